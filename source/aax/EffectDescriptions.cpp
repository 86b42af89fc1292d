// The library's answer to the host's registration. This library holds no processor to describe:
// it registers no effect and answers that registration is unimplemented.
#include "aax/sdk/AAX_PlugInBinding.h"

AAX_Result GetEffectDescriptions(AAX_ICollection*) { return AAX_ERROR_UNIMPLEMENTED; }

// A plug-in library built without the diagnostics service (ZGL_DIAGNOSTICS_SERVICE=OFF), as a
// library for a console is: the entry points neither list the service nor hand out a factory.
#include "aax/sdk/AAX_PlugInBinding.h"

AAX_IClassFactory* GetDiagnosticsServiceFactory() { return nullptr; }

/*
 * Supplies the default readiness answer, so a factory accepts unless a subclass overrides it.
 */
#include "reflector/ReflectSessionFactory.h"

namespace zorbel {

bool ReflectSessionFactory::IsReadyToAccept() const { return true; }

}  // namespace zorbel

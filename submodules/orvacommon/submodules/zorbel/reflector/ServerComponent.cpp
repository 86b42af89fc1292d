/*
 * Holds the default behaviour of components living in a server loop and their access to that
 * server. The attach, detach and message hooks do nothing here, so a subclass overrides just those
 * it needs. Requests for sessions, factories or shutdown go through GetOwnerOrDie to the owner,
 * which ReflectServer sets and clears as a friend. A type name for reports comes from the run-time
 * type.
 */
#include "reflector/ServerComponent.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "reflector/ReflectServer.h"

namespace zorbel {

namespace {

constexpr char kNamespaceSeparator[] = "::";
constexpr char kUndemangledName[] = "???";

constexpr char kAddNewSessionDetached[] = "Can not call AddNewSession() while not attached to the server";
constexpr char kAddNewConnectSessionDetached[] =
    "Can not call AddNewConnectSession() while not attached to the server";
constexpr char kEndServerDetached[] = "Can not call EndServer() while not attached to the server";
constexpr char kGetFactoriesDetached[] = "Can not call GetFactories() while not attached to the server";
constexpr char kGetSessionsDetached[] = "Can not call GetSessions() while not attached to the server";
constexpr char kDeletedWhileAttached[] =
    "ServerComponent deleted while still attached to its ReflectServer!  Maybe you did not call Cleanup() on the "
    "ReflectServer object, or did not forward an AboutToDetachFromServer() call to your superclass's "
    "implementation?";

}  // namespace

String GetQualifiedClassName(const std::type_info& type) {
  int demangleStatus = -1;
  // The demangler allocates its answer with malloc; it is copied and freed at once.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &demangleStatus);
  // Both failure cases share this exit, since free accepts a null pointer.
  if ((demangleStatus != 0) || (demangled == nullptr)) {
    free(demangled);
    return String(kUndemangledName);
  }
  String ret(demangled);
  free(demangled);
  return ret;
}

ServerComponent::ServerComponent() : mOwner(nullptr), mFullyAttached(false) {}

ServerComponent::~ServerComponent() { ZORBEL_ASSERT(mOwner == nullptr, kDeletedWhileAttached); }

// The cache is trusted only while fully attached, because during construction or destruction
// typeid yields the class whose constructor or destructor is running, not the final one. Calls
// outside that state recompute the name and overwrite the cache, so don't keep the returned
// pointer across them.
const char* ServerComponent::GetTypeName() const {
  if (mFullyAttached && mTypeNameCache.HasChars()) return mTypeNameCache.GetChars();

  const String qualified = GetQualifiedClassName(typeid(*this));
  const int32 separatorAt = qualified.IndexOf(kNamespaceSeparator);
  // For "zorbel::ServerComponent" the separator is at 6 and has length 2, so the name is taken
  // from position 8. A class outside any namespace keeps its whole name.
  if (separatorAt >= 0)
    (void)mTypeNameCache.SetFromSubstring(qualified, uint32(separatorAt) + uint32(strlen(kNamespaceSeparator)));
  else
    mTypeNameCache = qualified;
  return mTypeNameCache.GetChars();
}

// Succeeding by default lets a component without setup work become fully attached.
status_t ServerComponent::AttachedToServer() { return kOK; }

void ServerComponent::AboutToDetachFromServer() {}

void ServerComponent::ReceiveMessageFromSession(AbstractReflectSession&, const MessageRef&, void*) {}

// Each forwarding method passes its own text, so the report tells which operation was called while
// detached.
ReflectServer& ServerComponent::GetOwnerOrDie(const char* notAttachedMessage) const {
  ZORBEL_ASSERT(mOwner != nullptr, notAttachedMessage);
  return *mOwner;
}

status_t ServerComponent::AddNewSession(const AbstractReflectSessionRef& session, const ConstSocketRef& socket) {
  return GetOwnerOrDie(kAddNewSessionDetached).AddNewSession(session, socket);
}

status_t ServerComponent::AddNewConnectSession(const AbstractReflectSessionRef& session, const IPAddress& destination,
                                               uint16 port, uint64 autoReconnectDelay, uint64 connectTimeoutPeriod) {
  return GetOwnerOrDie(kAddNewConnectSessionDetached)
      .AddNewConnectSession(session, destination, port, autoReconnectDelay, connectTimeoutPeriod);
}

void ServerComponent::EndServer() { GetOwnerOrDie(kEndServerDetached).EndServer(); }

const SessionTable& ServerComponent::GetSessions() const {
  return GetOwnerOrDie(kGetSessionsDetached).GetSessions();
}

const FactoryTable& ServerComponent::GetFactories() const {
  return GetOwnerOrDie(kGetFactoriesDetached).GetFactories();
}

}  // namespace zorbel

// zorbel::ServerComponent: the common base of everything that lives inside a ReflectServer's event
// loop (sessions and accept factories).
//
// A component is held by reference; the server's tables hold such references. The server attaches
// it (sets its owner, then calls AttachedToServer and marks it fully attached) and detaches it
// again (clears the mark, calls AboutToDetachFromServer, clears the owner). A component must be
// detached before it is destroyed. The operations that reach the server require attachment; called
// while detached they are a broken invariant.
//
// Used only on the thread that runs its server's loop; nothing here locks.
#ifndef ZORBEL_REFLECTOR_SERVERCOMPONENT_H
#define ZORBEL_REFLECTOR_SERVERCOMPONENT_H

#include "message/Message.h"
#include "net/IPAddress.h"
#include "reflector/PulseNode.h"
#include "support/NotCopyable.h"
#include "util/HashFunctor.h"
#include "util/Hashtable.h"
#include "util/RefCount.h"
#include "util/Socket.h"
#include "util/String.h"

namespace zorbel {

class AbstractReflectSession;
class ReflectServer;
class ReflectSessionFactory;

typedef Ref<AbstractReflectSession> AbstractReflectSessionRef;
typedef Ref<ReflectSessionFactory> ReflectSessionFactoryRef;

/** A server's sessions: keyed by a pointer to each session's ID string (hashed and compared by the
 *  text, so a lookup may pass any String with the same digits), in attach order. */
typedef Hashtable<const String*, AbstractReflectSessionRef, DereferencingHashFunctor<String>> SessionTable;

/** A server's accept factories, keyed by (local interface address, port); the invalid address
 *  stands for all interfaces. */
typedef Hashtable<IPAddressAndPort, ReflectSessionFactoryRef> FactoryTable;

class ServerComponent : public RefCountable, public PulseNode, private NotCopyable {
 public:
  ServerComponent();
  /** A broken invariant while still attached. */
  ~ServerComponent() override;

  /** The run-time class name without its namespace ("AbstractReflectSession"); cached once the
   *  component is fully attached, computed afresh before that. */
  virtual const char* GetTypeName() const;

  /** The server has set the owner; a failure detaches the component again at once. */
  virtual status_t AttachedToServer();

  /** The component is about to leave its server (the owner is still set). */
  virtual void AboutToDetachFromServer();

  /** A Message that another session of the same server hands to this component. */
  virtual void ReceiveMessageFromSession(AbstractReflectSession& sender, const MessageRef& message, void* userData);

  // ---- Reaching the server (each requires attachment) ----------------------------------------------

  /** The server's AddNewSession: attaches the session, building its DataIO and gateway from the
   *  socket (none: from the session's CreateDefaultSocket). */
  status_t AddNewSession(const AbstractReflectSessionRef& session, const ConstSocketRef& socket = ConstSocketRef());

  /** The server's AddNewConnectSession: attaches the session and starts an asynchronous connect.
   *  autoReconnectDelay kNever keeps the session's own delay; connectTimeoutPeriod kNever: no limit.
   *  Both in microseconds. */
  status_t AddNewConnectSession(const AbstractReflectSessionRef& session, const IPAddress& destination, uint16 port,
                                uint64 autoReconnectDelay = kNever, uint64 connectTimeoutPeriod = kNever);

  /** Asks the server to leave its loop at the end of the current iteration. */
  void EndServer();

  const SessionTable& GetSessions() const;
  const FactoryTable& GetFactories() const;

  // ---- State --------------------------------------------------------------------------------------

  /** The server this component is attached to; null while detached. */
  ReflectServer* GetOwner() const { return mOwner; }
  bool IsAttachedToServer() const { return mOwner != nullptr; }
  /** Set once AttachedToServer succeeded; cleared just before AboutToDetachFromServer. */
  bool IsFullyAttachedToServer() const { return mFullyAttached; }

 protected:
  /** The owner, asserting that there is one; operation names the caller in the report. */
  ReflectServer& GetOwnerOrDie(const char* notAttachedMessage) const;

 private:
  friend class ReflectServer;

  void SetOwner(ReflectServer* owner) { mOwner = owner; }
  void SetFullyAttached(bool fullyAttached) { mFullyAttached = fullyAttached; }

  ReflectServer* mOwner;  // null while detached
  bool mFullyAttached;
  mutable String mTypeNameCache;  // what GetTypeName answered last
};

typedef Ref<ServerComponent> ServerComponentRef;

/** The run-time class name of the object, demangled, as the compiler writes it (namespace
 *  included); "???" when it cannot be demangled. Used for type names in log lines. */
String GetQualifiedClassName(const std::type_info& type);

}  // namespace zorbel

#endif

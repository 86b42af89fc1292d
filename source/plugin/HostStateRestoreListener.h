// HostStateRestoreListener: what a processor implements to hear that the host is about to hand back
// a saved state: the host's own chunk of parameter values or the processor's state chunk, in
// either order. The values of a restore set the host parameters at once; what they would make the
// processor send to the outside world may wait until the processor has seen the whole state (the
// system it names, say). The host wrapper tells it before each chunk it restores, on the message
// thread, in order with the host's parameter writes; a processor that does not implement it is not
// told.
#ifndef PLUGIN_HOSTSTATERESTORELISTENER_H
#define PLUGIN_HOSTSTATERESTORELISTENER_H

class HostStateRestoreListener {
 public:
  virtual ~HostStateRestoreListener() = default;

  /** Message thread: a chunk of a saved state comes next. */
  virtual void hostStateRestoreBegins() = 0;
};

#endif

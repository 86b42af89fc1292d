// AAXClasses::HostChangeMark: which parameter value the adapter is pushing from the host into the
// processor on this thread, so that the change notice coming back from that push is not sent to
// the host again. One mark per thread (a thread-local value), set for the duration of one push.
//
// Only the notice of the pushed parameter carrying the pushed value consumes the mark. Notices of
// other parameters that the push sets off on the same thread pass: on the message thread a
// parameter's bound function runs inside the push, and a change of channel there delivers the
// new channel's values at once; those must reach the host. A mark that no notice consumed (a
// parameter outside the processor's list, whose notices the adapter never hears) ends with its
// push and cannot swallow a later notice.
//
//   {
//     HostChangeMark::Scope pushing(inHostChange, parameter->getParameterIndex(), value);
//     parameter->sendValueChangedMessageToListeners(value);
//   }
//   ...  // and in the processor's listener:
//   if (inHostChange.consume(index, value)) return;
//
// Any thread; each thread sees only its own mark. Takes no lock (the first use on a thread links
// in its record without one).
#ifndef AAX_HOSTCHANGEMARK_H
#define AAX_HOSTCHANGEMARK_H

#include <juce_core/juce_core.h>

namespace AAXClasses {

class HostChangeMark {
 public:
  /** Marks a push of value into the parameter of processor index parameterIndex on this thread
   *  while it lives; a push inside a push is marked on its own and the outer mark comes back. */
  class Scope {
   public:
    Scope(HostChangeMark& mark, int parameterIndex, float value);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    HostChangeMark& mMark;
    const bool mOuterActive;
    const int mOuterIndex;
    const float mOuterValue;
  };

  /** True, and the mark cleared, when this thread is pushing exactly this value into this
   *  parameter; false otherwise (the notice is the processor's own). */
  bool consume(int parameterIndex, float value);
  /** Whether this thread has a push marked that no notice has consumed. */
  bool isSet() const;
  /** Clears this thread's mark. */
  void clear();

 private:
  struct Mark {
    bool active = false;
    int index = -1;
    float value = 0.0f;
  };

  juce::ThreadLocalValue<Mark> mMarks;
};

}  // namespace AAXClasses

#endif

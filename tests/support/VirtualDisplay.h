// testsupport::VirtualDisplay: gives a test program that needs a display one, when it has none:
// a virtual X server (Debian's xvfb) of its own on a free display number (never 0, where the
// framework looks when DISPLAY is unset, so that no other program finds it), started before the
// framework looks for displays and stopped with the object. Programs that start one side by side
// (ctest -j) never meet. Where DISPLAY is set already, that display is used and nothing is
// started. Make it first thing in main, before the framework starts.
//
//   int main(int argc, char** argv) {
//     testsupport::VirtualDisplay display;
//     ...
//   }
#ifndef TESTSUPPORT_VIRTUALDISPLAY_H
#define TESTSUPPORT_VIRTUALDISPLAY_H

#include <sys/types.h>

#include <string>

namespace testsupport {

class VirtualDisplay {
 public:
  VirtualDisplay();
  /** Stops the server this object started. */
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  /** Why there is no display (no Xvfb installed, it did not start); empty when there is one. */
  const std::string& Problem() const { return mProblem; }

 private:
  pid_t mServer = -1;
  std::string mProblem;
};

}  // namespace testsupport

#endif

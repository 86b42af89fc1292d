// aaxhost::RegistrationRecorder: what the recording objects of one registration share: the
// transcript they write to and the numbering of the objects they hand out ("effect#1",
// "component#2", "map#3"). Used on the registering thread.
#ifndef AAXHOST_REGISTRATIONRECORDER_H
#define AAXHOST_REGISTRATIONRECORDER_H

#include <map>
#include <string>

#include "Transcript.h"

namespace aaxhost {

class RegistrationRecorder {
 public:
  /** The next name of the kind: kind#1, kind#2, ... */
  std::string NewName(const std::string& kind) { return kind + "#" + std::to_string(++mCounts[kind]); }
  Transcript& GetTranscript() { return mTranscript; }
  void Add(const std::string& line) { mTranscript.Add(line); }

 private:
  Transcript mTranscript;
  std::map<std::string, int> mCounts;
};

}  // namespace aaxhost

#endif

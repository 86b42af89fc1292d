// aaxhost::Transcript: the lines that the host's recording objects write, one per call the plug-in
// made, in call order. Thread-safe (a plug-in may call the host from any thread).
#ifndef AAXHOST_TRANSCRIPT_H
#define AAXHOST_TRANSCRIPT_H

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace aaxhost {

class Transcript {
 public:
  void Add(const std::string& line);
  std::vector<std::string> Lines() const;
  /** The lines joined, each ending in a newline. */
  std::string Text() const;
  void Print(FILE* out) const;

  /** A text as the transcript shows it: in double quotes, with \", \\ and \xNN escapes. */
  static std::string Quoted(const char* text);
  /** A 32-bit value as the transcript shows it: decimal, and 'abcd' when its four bytes are letters
   *  or digits. */
  static std::string Value(int32_t value);

 private:
  mutable std::mutex mLock;
  std::vector<std::string> mLines;
};

}  // namespace aaxhost

#endif

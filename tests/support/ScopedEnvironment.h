// testsupport::ScopedEnvironment: sets environment variables for one test and puts every one it
// touched back as it was (set or unset) when it goes out of scope.
//
//   testsupport::ScopedEnvironment env;
//   env.Set("TZ", "UTC");       // the time-zone rules follow at once (tzset)
//   env.Set("HOME", nullptr);   // unset
//
// The environment is process-wide: use it from the test's own thread, while nothing else reads it.
#ifndef TESTSUPPORT_SCOPEDENVIRONMENT_H
#define TESTSUPPORT_SCOPEDENVIRONMENT_H

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <utility>

namespace testsupport {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  ~ScopedEnvironment() {
    for (const auto& saved : mSaved)
      Apply(saved.first.c_str(), saved.second.first ? saved.second.second.c_str() : nullptr);
  }

  /** Sets name to value, or unsets it for a null value. */
  void Set(const char* name, const char* value) {
    if (mSaved.count(name) == 0) {
      const char* old = getenv(name);
      mSaved[name] = {old != nullptr, old ? old : ""};
    }
    Apply(name, value);
  }

 private:
  static void Apply(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
    tzset();  // cheap, and a changed TZ must reach the time functions at once
  }

  std::map<std::string, std::pair<bool, std::string>> mSaved;  // name -> (was set, old value)
};

}  // namespace testsupport

#endif

// The adapter's tests run with the framework's message thread on the program's main thread, as a
// host's main thread is: the adapters they make keep the framework alive themselves, and a
// test pumps the message loop where the console's idle time would run it. A pop-up menu needs a
// display: when the program runs a test that opens one and has no display, it starts a virtual X
// server of its own (only then: a server takes a second or more to start, and ctest runs each
// test in a process of its own).
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "support/VirtualDisplay.h"

namespace {

const char* const kTestsNeedingADisplay[] = {"EditorWindow.ClosesAnOpenPopUpMenuBeforeTheContentGoes"};

/** Whether the glob pattern ('*' any text, '?' one character) matches the whole name. */
bool Matches(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') return Matches(pattern + 1, name) || ((*name != '\0') && Matches(pattern, name + 1));
  return (*name != '\0') && ((*pattern == '?') || (*pattern == *name)) && Matches(pattern + 1, name + 1);
}

/** Whether the test filter's positive patterns (those before a '-') select the named test. */
bool Selects(const std::string& filter, const std::string& test) {
  const std::string positive = filter.substr(0, filter.find('-'));
  for (size_t start = 0; start <= positive.size();) {
    const size_t end = std::min(positive.find(':', start), positive.size());
    const std::string pattern = (start == 0 && end == 0) ? std::string("*") : positive.substr(start, end - start);
    if (Matches(pattern.c_str(), test.c_str())) return true;
    start = end + 1;
  }
  return false;
}

bool RunsATestNeedingADisplay() {
  const std::string filter = ::testing::GTEST_FLAG(filter);
  for (const char* test : kTestsNeedingADisplay)
    if (Selects(filter, test)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<testsupport::VirtualDisplay> display;
  if (RunsATestNeedingADisplay()) {
    display = std::make_unique<testsupport::VirtualDisplay>();
    if (!display->Problem().empty()) std::fprintf(stderr, "no display: %s\n", display->Problem().c_str());
  }
  const juce::ScopedJuceInitialiser_GUI framework;
  juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
  return RUN_ALL_TESTS();
}

// The host script's reading: words, options, comments and quoted words.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "HostScript.h"

namespace {

// Runs each one-line script through ParseHostScript and compares the single step it yields field
// by field, then checks line numbers and error messages on scripts of several lines.
TEST(HostScript, WordsOptionsCommentsAndQuotesAreRead) {
  struct Case {
    const char* line;
    const char* verb;
    // Words with quotes and escapes resolved: a # inside a word (TextButton#1) or inside quotes
    // stays part of it and starts no comment.
    std::vector<std::string> arguments;
    // A repeated key keeps its values in order, joined by a comma (stereo:1,mono:2); the bare word
    // throw is held with an empty value.
    std::map<std::string, std::string> options;
    // The step as written, less its comment and surplus spaces; quotes and backslashes stay.
    const char* text;
  };
  const Case cases[] = {
      {"  update   ZGL_X 0.5  thread=host  # a comment", "update", {"ZGL_X", "0.5"}, {{"thread", "host"}},
       "update ZGL_X 0.5 thread=host"},
      {"view wait Pane/juce::TextButton#1 toggle=1", "view", {"wait", "Pane/juce::TextButton#1"}, {{"toggle", "1"}},
       "view wait Pane/juce::TextButton#1 toggle=1"},
      {"view wait Box text=\"1: Vocals\" timeout=50", "view", {"wait", "Box"}, {{"text", "1: Vocals"}, {"timeout", "50"}},
       "view wait Box text=\"1: Vocals\" timeout=50"},
      {"view type Box \"a \\\"b\\\" # \\\\c\"", "view", {"type", "Box", "a \"b\" # \\c"}, {}, "view type Box \"a \\\"b\\\" # \\\\c\""},
      {"register property=stereo:1 property=mono:2 throw", "register", {}, {{"property", "stereo:1,mono:2"}, {"throw", ""}},
       "register property=stereo:1 property=mono:2 throw"},
  };
  for (const Case& c : cases) {
    std::vector<aaxhost::ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(aaxhost::ParseHostScript(c.line, steps, error)) << c.line << ": " << error;
    // Fatal, since steps[0] is read below.
    ASSERT_EQ(steps.size(), 1u) << c.line;
    EXPECT_EQ(steps[0].verb, c.verb) << c.line;
    EXPECT_EQ(steps[0].arguments, c.arguments) << c.line;
    EXPECT_EQ(steps[0].options, c.options) << c.line;
    EXPECT_EQ(steps[0].text, c.text) << c.line;
  }

  std::vector<aaxhost::ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(aaxhost::ParseHostScript("# only a comment\n\n   #\nstartup\n", steps, error));
  EXPECT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].line, 4);
  EXPECT_FALSE(aaxhost::ParseHostScript("startup\nview type Box \"open\n", steps, error));
  EXPECT_EQ(error, "line 2: a quote is not closed");
  // An unknown verb already fails the parse, before a step could run.
  EXPECT_FALSE(aaxhost::ParseHostScript("startup\nlaunch now\n", steps, error));
  EXPECT_EQ(error, "line 2: unknown step \"launch\"");
}

}  // namespace

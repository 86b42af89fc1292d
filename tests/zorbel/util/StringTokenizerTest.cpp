/*
 * Runs StringTokenizer over text with hard and soft separator sets and checks the tokens. A table
 * of cases goes through one helper that drains the tokenizer, and a second test holds two tokens
 * at once to check where they point.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/StringTokenizer.h"

using namespace zorbel;

namespace {

// Copies each token, so the result outlives the tokenizer. Only null ends the loop; an empty token
// is a non-null pointer to "" and is kept.
std::vector<std::string> TokensOf(const char* text, const char* hard, const char* soft) {
  std::vector<std::string> tokens;
  StringTokenizer tok(text, hard, soft);
  while (const char* t = tok.NextToken()) tokens.push_back(t);
  // Once used up it stays used up.
  EXPECT_EQ(tok.NextToken(), nullptr);
  return tokens;
}

const char kWhite[] = " \t\r\n";

}  // namespace

TEST(StringTokenizer, Cases) {
  // Must outlive kCases, which holds only its c_str() pointer.
  const std::string longText = std::string(99, 'x') + "," + std::string(100, 'y');  // 200 chars
  struct Case {
    const char* text;
    const char* hard;
    const char* soft;
    std::vector<std::string> tokens;
  };
  // With both kinds set, "a ,b" gives three tokens: the space ends "a", then the comma ends an
  // empty one.
  const Case kCases[] = {
      {"a,,b", ",", nullptr, {"a", "", "b"}},
      {"a,", ",", nullptr, {"a", ""}},
      {",", ",", nullptr, {"", ""}},
      {"  a   b  ", nullptr, kWhite, {"a", "b"}},
      {"a ,b", ",", " ", {"a", "", "b"}},
      {" a , b ", ",", " ", {"a", "", "b"}},
      {"a\t\r\nb", nullptr, kWhite, {"a", "b"}},
      {"a, ", ",", " ", {"a"}},  // the owed empty token needs the hard separator last
      {"1;2:3", ";:", nullptr, {"1", "2", "3"}},
      {"", ",", kWhite, {}},
      {"   ", ",", kWhite, {}},
      {nullptr, ",", kWhite, {}},
      {"abc", nullptr, nullptr, {"abc"}},
      {longText.c_str(), ",", kWhite, {std::string(99, 'x'), std::string(100, 'y')}},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(TokensOf(c.text, c.hard, c.soft), c.tokens) << '"' << (c.text ? c.text : "(null)") << '"';
}

TEST(StringTokenizer, TokensPointIntoItsOwnCopy) {
  // Both sizes: the inline area and the heap copy. The caller's text is never written.
  for (size_t length : {size_t(10), size_t(300)}) {
    std::string text(length, 'q');
    // The comma at index 3 leaves "qqq" before it and 6 or 296 characters from index 4 on.
    text[3] = ',';
    const std::string original = text;
    StringTokenizer tok(text.c_str(), ",", nullptr);
    const char* first = tok.NextToken();
    const char* second = tok.NextToken();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first, "qqq");
    EXPECT_EQ(std::string(second), original.substr(4));
    EXPECT_EQ(text, original);
    EXPECT_FALSE(first >= text.c_str() && first < text.c_str() + text.size());
  }
}

// The text of a log record: text arguments have their control characters and the bytes that are
// no UTF-8 escaped, everything else reads as vsnprintf writes it, and a name with CR LF stays on
// its one line through the line assembly of the callbacks and through the file sink.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "support/CountingAllocator.h"
#include "support/Utf8Check.h"
#include "syslog/LogCallbackArgs.h"
#include "syslog/LogLineCallback.h"
#include "syslog/LogText.h"
#include "util/String.h"

using namespace zorbel;

namespace {

// The attribute sits on a declaration of its own because GCC does not take it on a definition.
// Parameter 3 is the format and the checked arguments start at 4.
std::string LogFormatCut(size_t size, int* length, const char* format, ...) __attribute__((format(printf, 3, 4)));
std::string LogFormatCut(size_t size, int* length, const char* format, ...) {
  // One character more than the formatter is told about: the '#' at index size must survive, so a
  // terminator written one place too far shows up. It also keeps the vector non-empty when size is
  // 0.
  std::vector<char> buffer(size + 1, '#');
  va_list args;
  va_start(args, format);
  const int n = FormatLogText(buffer.data(), size, format, args);
  va_end(args);
  if (length) *length = n;
  EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
  // At size 0 not even a terminator may be written, so the buffer holds only the '#' and must not
  // be read as a string.
  return (size > 0) ? std::string(buffer.data()) : std::string();
}

std::string LogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats through FormatLogText and checks its return value against strlen. The two agree only if
// the whole text fits into 511 characters and holds no NUL, so a longer case would fail here and
// not in the test that called it.
std::string LogFormat(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = FormatLogText(buffer, sizeof(buffer), format, args);
  va_end(args);
  EXPECT_EQ(n, int(strlen(buffer))) << format;
  return buffer;
}

/** The allocations that the formatting alone makes (into a buffer on the stack). */
uint64_t AllocationsOfLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Stays apart from LogFormat because that one returns a std::string, whose own allocation would
// blur the count.
uint64_t AllocationsOfLogFormat(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  // Created after va_start and read straight after the call, so strings that the caller built for
  // its arguments are not counted.
  testsupport::AllocationCounter counter;
  (void)FormatLogText(buffer, sizeof(buffer), format, args);
  const uint64_t allocations = counter.Allocations();
  va_end(args);
  return allocations;
}

std::string LibcFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The reference side of the comparisons: the same arguments through the C library, cut at 511
// characters.
std::string LibcFormat(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

TEST(LogText, TextArgumentsHaveTheirControlCharactersEscaped) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // The hex case passes its length of 7 explicitly: 0x01, 0x1b, '[', '2', 'J', 0x1f and 0x7f. The
  // long plain runs put a control character far from the start and at the very end, where a scan
  // that skips over several bytes at a time could miss it.
  const Case cases[] = {
      {"CR LF", "Stage\r\n2024-01-01 00:00:00 [I] Stage is now ONLINE", "Stage\\r\\n2024-01-01 00:00:00 [I] Stage is now ONLINE"},
      {"tab and bell", "a\tb\x07", "a\\tb\\x07"},
      {"the other controls in hex", std::string("\x01\x1b[2J\x1f\x7f", 7), "\\x01\\x1b[2J\\x1f\\x7f"},
      {"after long plain runs", "Main Stage Left\x7fTower 3 of the hall\x1f", "Main Stage Left\\x7fTower 3 of the hall\\x1f"},
      {"UTF-8 and backslashes pass unchanged", "B\xc3\xbchne \\n", "B\xc3\xbchne \\n"},
      {"nothing to escape", "Stage", "Stage"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each text goes through both routes, as a %s argument and directly through
    // EscapeControlCharacters, and both must give the same escapes.
    EXPECT_EQ(LogFormat("QVX Core system [%s] is now %s\n", c.text.c_str(), "ONLINE"),
              "QVX Core system [" + c.expected + "] is now ONLINE\n")
        << "the format's own line end stays";
    EXPECT_EQ(EscapeControlCharacters(c.text.c_str()).GetChars(), c.expected);
  }
  // The 0 becomes the four characters \x00, so the 0x7f and the bracket behind it still appear and
  // the strlen check in LogFormat holds.
  EXPECT_EQ(LogFormat("[%c%c%c%c]", 'a', '\n', 0, 0x7f), "[a\\n\\x00\\x7f]") << "a NUL character no longer ends the text";
  static const char* volatile none = nullptr;  // hidden from the compiler's format checks
  EXPECT_EQ(LogFormat("%s", none), "(null)");
  // The two routes differ on null: as a %s argument it reads "(null)", while the direct call gives
  // an empty string.
  EXPECT_STREQ(EscapeControlCharacters(static_cast<const char*>(nullptr)).GetChars(), "");
}

TEST(LogText, BytesThatAreNoUtf8AreEscapedAndWellFormedCharactersStay) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // Bytes of an ill-formed sequence are escaped one by one and reading resumes at the next byte
  // that can start a character. In f0 e2 82 ac only f0 is escaped, because e2 82 ac is a whole
  // character; in e2 82 'y' both bytes are escaped and the letter stays.
  const Case cases[] = {
      {"two-byte characters", "B\xc3\xbchne", "B\xc3\xbchne"},
      {"three-byte characters", "\xe8\x88\x9e\xe5\x8f\xb0", "\xe8\x88\x9e\xe5\x8f\xb0"},
      {"an emoji", "Stage \xf0\x9f\x8e\x9a", "Stage \xf0\x9f\x8e\x9a"},
      {"the ends of each length", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
      {"beside the surrogates", "\xed\x9f\xbf\xee\x80\x80", "\xed\x9f\xbf\xee\x80\x80"},
      {"Latin-1", "B\xfchne", "B\\xfchne"},
      {"overlong two bytes", "\xc0\xaf\xc1\xbf", "\\xc0\\xaf\\xc1\\xbf"},
      {"overlong three bytes", "\xe0\x80\xaf\xe0\x9f\xbf", "\\xe0\\x80\\xaf\\xe0\\x9f\\xbf"},
      {"overlong four bytes", "\xf0\x8f\xbf\xbf", "\\xf0\\x8f\\xbf\\xbf"},
      {"surrogates", "\xed\xa0\x80|\xed\xbf\xbf", "\\xed\\xa0\\x80|\\xed\\xbf\\xbf"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"bytes that start nothing", "\xf5\x80\x80\x80|\xf8|\xfe\xff", "\\xf5\\x80\\x80\\x80|\\xf8|\\xfe\\xff"},
      {"cut short at the end", "ab\xe2\x82", "ab\\xe2\\x82"},
      {"four bytes cut short at the end", "x\xf0\x9f\x8e", "x\\xf0\\x9f\\x8e"},
      {"cut short before a letter", "\xc3x\xe2\x82y", "\\xc3x\\xe2\\x82y"},
      {"lone continuation bytes", "\x80" "a\xbf", "\\x80a\\xbf"},
      {"a bad lead before a whole character", "\xf0\xe2\x82\xac", "\\xf0\xe2\x82\xac"},
      {"beside control characters", "\r\xff\n", "\\r\\xff\\n"},
      {"after a long plain run", "Main Stage Left Tower\xff 3 of the hall\xc3", "Main Stage Left Tower\\xff 3 of the hall\\xc3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Guards the table: a text must be well-formed exactly when it is expected back unchanged. A
    // new case with control characters but valid UTF-8 would fail here, since it changes although
    // it is well-formed; such cases belong in the test above.
    ASSERT_EQ(testsupport::IsWellFormedUtf8(c.text), c.text == c.expected) << "the case itself";
    EXPECT_EQ(AllocationsOfLogFormat("[%s] %d", c.text.c_str(), 5), 0u);
    const std::string formatted = LogFormat("[%s] %d", c.text.c_str(), 5);
    EXPECT_EQ(formatted, "[" + c.expected + "] 5");
    EXPECT_TRUE(testsupport::IsWellFormedUtf8(formatted));
    EXPECT_EQ(EscapeControlCharacters(c.text.c_str()).GetChars(), c.expected);
  }
  // The escape of 0x80 takes four characters, so a width of 5 adds one space.
  EXPECT_EQ(LogFormat("[%c|%-5c]", 0xe9, 0x80), "[\\xe9|\\x80 ]") << "one byte is never a character of its own";
}

TEST(LogText, WidthAndPrecisionOfTextCountTheEscapedCharacters) {
  struct Case {
    int width;      // negative: left-aligned
    int precision;  // negative: none
    const char* expected;
  };
  // The text "a\nb" counts as four characters once escaped. Width 8 therefore adds four spaces and
  // width 3 none; precision 3 keeps the a and the escape, while precision 2 would split the escape
  // and keeps only the a. Width 6 then pads that one character with five spaces.
  const Case cases[] = {
      {0, -1, "[a\\nb]"},  {8, -1, "[    a\\nb]"}, {-8, -1, "[a\\nb    ]"}, {3, -1, "[a\\nb]"},
      {0, 3, "[a\\n]"},    {0, 2, "[a]"},  // the escape is not cut apart
      {6, 2, "[     a]"}, {-3, 0, "[   ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "." + std::to_string(c.precision));
    // As in printf, a negative width taken from an argument means left-aligned and a negative
    // precision counts as not given.
    EXPECT_EQ(LogFormat("[%*.*s]", c.width, c.precision, "a\nb"), c.expected);
  }
  EXPECT_EQ(LogFormat("[%-6s|%4c|%-5c]", "a\n", '\a', '\a'), "[a\\n   |\\x07|\\x07 ]");
  // A precision that falls inside a character or before an escape ends the text before it.
  const char* const euros = "\xe2\x82\xac\xe2\x82\xac";
  // The euro sign has three bytes and precision counts bytes here: 3, 4 and 5 each leave one whole
  // sign, 2 leaves none. Width counts bytes as well, so %5.4s puts two spaces before the three
  // bytes.
  EXPECT_EQ(LogFormat("[%.3s|%.4s|%.5s|%.2s|%5.4s]", euros, euros, euros, euros, euros),
            "[\xe2\x82\xac|\xe2\x82\xac|\xe2\x82\xac||  \xe2\x82\xac]");
  // Escaped, the text has five characters: precision 4 drops the whole escape, precision 5 keeps
  // it, and width 6 adds one space.
  EXPECT_EQ(LogFormat("[%.4s|%.5s|%-6.5s]", "a\xff", "a\xff", "a\xff"), "[a|a\\xff|a\\xff ]");
  // With a precision the text is read no further than it: the bytes need no terminator.
  const char unterminated[4] = {'a', '\r', 'b', '!'};
  // Three source bytes already fill the precision of 4, because the carriage return counts as two;
  // the '!' is never part of the result.
  EXPECT_EQ(LogFormat("%.4s|%5.2s|%-4.1s|", unterminated, unterminated, unterminated), "a\\rb|    a|a   |");
}

// Compared with the C library and not with literals, because the text of conversions such as %p
// and %a is up to the platform. The oversized %hhd and %hd arguments check the narrowing: 300
// reads as 44 and 70000 as 4464.
TEST(LogText, EverythingElseReadsAsPrintfWritesIt) {
  const std::string s = "plain";
  EXPECT_EQ(LogFormat("%d %i %5d %-5d| %05d %+d % d %hhd %hd %ld %lld", -42, 7, 3, 3, 42, 5, 5, 300, 70000, -1L, -1LL),
            LibcFormat("%d %i %5d %-5d| %05d %+d % d %hhd %hd %ld %lld", -42, 7, 3, 3, 42, 5, 5, 300, 70000, -1L, -1LL));
  EXPECT_EQ(LogFormat("%u %o %x %X %#x %08X %llu %zu %jd %td", 4000000000u, 8u, 255u, 255u, 255u, 0xBEEFu,
                   18446744073709551615ull, size_t(12), intmax_t(-3), ptrdiff_t(-4)),
            LibcFormat("%u %o %x %X %#x %08X %llu %zu %jd %td", 4000000000u, 8u, 255u, 255u, 255u, 0xBEEFu,
                   18446744073709551615ull, size_t(12), intmax_t(-3), ptrdiff_t(-4)));
  EXPECT_EQ(LogFormat("%f %.2f %10.3e %g %G %a %Lf %*.*f", 3.25, 1.005, 12345.678, 0.0001, 1e20, 1.0, 2.5L, 9, 2, 3.14159),
            LibcFormat("%f %.2f %10.3e %g %G %a %Lf %*.*f", 3.25, 1.005, 12345.678, 0.0001, 1e20, 1.0, 2.5L, 9, 2, 3.14159));
  const void* pointer = &s;
  EXPECT_EQ(LogFormat("%p %% %s %5s%%", pointer, s.c_str(), "ab"), LibcFormat("%p %% %s %5s%%", pointer, s.c_str(), "ab"));
  EXPECT_EQ(LogFormat("no conversion at all\r\n"), "no conversion at all\r\n");
  int written = -1;
  // This one cannot be compared with the C library, which would store 1 in the variable. Here the
  // conversion adds no text and the -1 stays.
  EXPECT_EQ(LogFormat("a%nb", &written), "ab");
  EXPECT_EQ(written, -1) << "%n writes into nobody's memory";
}

TEST(LogText, ACutTextEndsInATerminatorAndCountsTheWhole) {
  struct Case {
    size_t size;
    const char* expected;
  };
  // The whole text, ab\rcd 17 with its escape, has nine characters. Size 5 leaves room for four of
  // them and the terminator, size 6 for five, and size 1 for the terminator alone.
  const Case cases[] = {{0, ""}, {1, ""}, {5, "ab\\r"}, {6, "ab\\rc"}, {20, "ab\\rcd 17"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    int length = 0;
    EXPECT_EQ(LogFormatCut(c.size, &length, "%s %d", "ab\rcd", 17), c.expected);
    // The same 9 at each size, 0 included, so a caller can detect a cut by comparing the result
    // with its buffer size.
    EXPECT_EQ(length, 9) << "the length of the whole text, as vsnprintf answers";
  }
}

int WriteLogTo(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int WriteLogTo(FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = WriteLogText(file, format, args);
  va_end(args);
  return n;
}

TEST(LogText, WrittenToAFileAsIntoABuffer) {
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  const int n = WriteLogTo(file, "System [%s] %-4s|%c %d\n", "a\r\nb", "on", '\t', 5);
  const std::string expected = "System [a\\r\\nb] on  |\\t 5\n";
  EXPECT_EQ(n, int(expected.size()));
  // A stream open for both needs a reposition between writing and reading; this also goes back to
  // the first byte.
  rewind(file);
  // Zeroed and read with one byte to spare, so the content is terminated for the string comparison
  // below.
  char buffer[128] = {};
  EXPECT_EQ(fread(buffer, 1, sizeof(buffer) - 1, file), expected.size());
  EXPECT_EQ(buffer, expected);
  fclose(file);
}

// Keeps its own copy of each assembled line, so the lines can be examined after the Log call that
// delivered them.
class AssembledLines : public LogLineCallback {
 public:
  std::vector<std::string> mLines;

 protected:
  void LogLine(const LogCallbackArgs& line) override { mLines.push_back(line.GetText()); }
};

void FeedRecord(LogLineCallback& cb, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The record carries a pointer to args, so it is usable only until va_end; the callback has to
// finish formatting within Log.
void FeedRecord(LogLineCallback& cb, const char* format, ...) {
  va_list args;
  va_start(args, format);
  cb.Log(LogCallbackArgs(1000, 3, "f.cpp", "fn", 1, format, &args));
  va_end(args);
}

// Lines are split at the line breaks of the formatted text. The argument's CR LF is already
// escaped by then, so only the format's own \n ends a line and two records give two lines, not
// three.
TEST(LogText, ANameWithLineBreaksStaysOnItsLineThroughTheLineAssembly) {
  AssembledLines cb;
  FeedRecord(cb, "Refused a datagram from [%s]\n", "fe80::1\r\n[W] forged line");
  FeedRecord(cb, "next\n");
  ASSERT_EQ(cb.mLines.size(), 2u);
  EXPECT_EQ(cb.mLines[0], "Refused a datagram from [fe80::1\\r\\n[W] forged line]");
  EXPECT_EQ(cb.mLines[1], "next");
}

}  // namespace

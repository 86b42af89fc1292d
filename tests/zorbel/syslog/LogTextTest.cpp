// The text of a log record: text arguments have their control characters escaped, everything else
// reads as vsnprintf writes it, and a name with CR LF stays on its one line through the line
// assembly of the callbacks and through the file sink.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "syslog/LogCallbackArgs.h"
#include "syslog/LogLineCallback.h"
#include "syslog/LogText.h"
#include "util/String.h"

using namespace zorbel;

namespace {

std::string LogFormatCut(size_t size, int* length, const char* format, ...) __attribute__((format(printf, 3, 4)));
std::string LogFormatCut(size_t size, int* length, const char* format, ...) {
  std::vector<char> buffer(size + 1, '#');
  va_list args;
  va_start(args, format);
  const int n = FormatLogText(buffer.data(), size, format, args);
  va_end(args);
  if (length) *length = n;
  EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
  return (size > 0) ? std::string(buffer.data()) : std::string();
}

std::string LogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string LogFormat(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = FormatLogText(buffer, sizeof(buffer), format, args);
  va_end(args);
  EXPECT_EQ(n, int(strlen(buffer))) << format;
  return buffer;
}

std::string LibcFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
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
  const Case cases[] = {
      {"CR LF", "Stage\r\n2024-01-01 00:00:00 [I] Stage is now ONLINE", "Stage\\r\\n2024-01-01 00:00:00 [I] Stage is now ONLINE"},
      {"tab and bell", "a\tb\x07", "a\\tb\\x07"},
      {"the other controls in hex", std::string("\x01\x1b[2J\x1f\x7f", 7), "\\x01\\x1b[2J\\x1f\\x7f"},
      {"UTF-8 and backslashes pass unchanged", "B\xc3\xbchne \\n", "B\xc3\xbchne \\n"},
      {"nothing to escape", "Stage", "Stage"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LogFormat("QVX Core system [%s] is now %s\n", c.text.c_str(), "ONLINE"),
              "QVX Core system [" + c.expected + "] is now ONLINE\n")
        << "the format's own line end stays";
    EXPECT_EQ(EscapeControlCharacters(c.text.c_str()).GetChars(), c.expected);
  }
  EXPECT_EQ(LogFormat("[%c%c%c%c]", 'a', '\n', 0, 0x7f), "[a\\n\\x00\\x7f]") << "a NUL character no longer ends the text";
  static const char* volatile none = nullptr;  // hidden from the compiler's format checks
  EXPECT_EQ(LogFormat("%s", none), "(null)");
  EXPECT_STREQ(EscapeControlCharacters(static_cast<const char*>(nullptr)).GetChars(), "");
}

TEST(LogText, WidthAndPrecisionOfTextCountTheEscapedCharacters) {
  struct Case {
    int width;      // negative: left-aligned
    int precision;  // negative: none
    const char* expected;
  };
  const Case cases[] = {
      {0, -1, "[a\\nb]"},  {8, -1, "[    a\\nb]"}, {-8, -1, "[a\\nb    ]"}, {3, -1, "[a\\nb]"},
      {0, 3, "[a\\n]"},    {0, 2, "[a]"},  // the escape is not cut apart
      {6, 2, "[     a]"}, {-3, 0, "[   ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "." + std::to_string(c.precision));
    EXPECT_EQ(LogFormat("[%*.*s]", c.width, c.precision, "a\nb"), c.expected);
  }
  EXPECT_EQ(LogFormat("[%-6s|%4c|%-5c]", "a\n", '\a', '\a'), "[a\\n   |\\x07|\\x07 ]");
  // With a precision the text is read no further than it: the bytes need no terminator.
  const char unterminated[4] = {'a', '\r', 'b', '!'};
  EXPECT_EQ(LogFormat("%.4s|%5.2s|%-4.1s|", unterminated, unterminated, unterminated), "a\\rb|    a|a   |");
}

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
  EXPECT_EQ(LogFormat("a%nb", &written), "ab");
  EXPECT_EQ(written, -1) << "%n writes into nobody's memory";
}

TEST(LogText, ACutTextEndsInATerminatorAndCountsTheWhole) {
  struct Case {
    size_t size;
    const char* expected;
  };
  const Case cases[] = {{0, ""}, {1, ""}, {5, "ab\\r"}, {6, "ab\\rc"}, {20, "ab\\rcd 17"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    int length = 0;
    EXPECT_EQ(LogFormatCut(c.size, &length, "%s %d", "ab\rcd", 17), c.expected);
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
  rewind(file);
  char buffer[128] = {};
  EXPECT_EQ(fread(buffer, 1, sizeof(buffer) - 1, file), expected.size());
  EXPECT_EQ(buffer, expected);
  fclose(file);
}

class AssembledLines : public LogLineCallback {
 public:
  std::vector<std::string> mLines;

 protected:
  void LogLine(const LogCallbackArgs& line) override { mLines.push_back(line.GetText()); }
};

void FeedRecord(LogLineCallback& cb, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FeedRecord(LogLineCallback& cb, const char* format, ...) {
  va_list args;
  va_start(args, format);
  cb.Log(LogCallbackArgs(1000, 3, "f.cpp", "fn", 1, format, &args));
  va_end(args);
}

TEST(LogText, ANameWithLineBreaksStaysOnItsLineThroughTheLineAssembly) {
  AssembledLines cb;
  FeedRecord(cb, "Refused a datagram from [%s]\n", "fe80::1\r\n[W] forged line");
  FeedRecord(cb, "next\n");
  ASSERT_EQ(cb.mLines.size(), 2u);
  EXPECT_EQ(cb.mLines[0], "Refused a datagram from [fe80::1\\r\\n[W] forged line]");
  EXPECT_EQ(cb.mLines[1], "next");
}

}  // namespace

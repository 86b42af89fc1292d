#include "syslog/LogText.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "util/String.h"

namespace zorbel {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kNullText[] = "(null)";
constexpr char kBlanks[] = "                                ";
constexpr size_t kMaxSpecLength = 48;  // "%", flags, two 10-digit numbers, ".", length, conversion

bool IsControlCharacter(unsigned char u) { return (u < 0x20) || (u == 0x7F); }

/** Whether the eight bytes at p are all ASCII, and none of them a control character unless
 *  keepControls: the usual bit tricks over one word, exact for the answer "any" (a borrow may
 *  mark the wrong byte, never a word without one). */
bool IsPlainAsciiWord(const unsigned char* p, bool keepControls) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  uint64_t w;
  memcpy(&w, p, sizeof(w));
  if ((w & kHighBits) != 0) return false;
  if (keepControls) return true;
  const uint64_t belowBlank = (w - 0x20 * kOnes) & ~w & kHighBits;  // a byte below 0x20
  const uint64_t del = w ^ (0x7F * kOnes);
  const uint64_t isDel = (del - kOnes) & ~del & kHighBits;  // a byte equal to 0x7F
  return (belowBlank | isDel) == 0;
}

/** The length of the well-formed UTF-8 character of two to four bytes at p (n bytes, the first
 *  0x80 or above), or 0 when none starts there. The second byte's range keeps out the overlong
 *  forms (E0 80..9F, F0 80..8F), the surrogates (ED A0..BF) and the codes past U+10FFFF
 *  (F4 90..BF); C0, C1 and F5..FF never start one, nor does a continuation byte (80..BF). */
size_t MultiByteCharacterLength(const unsigned char* p, size_t n) {
  const unsigned char lead = p[0];
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (n < length || p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < length; i++)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return length;
}

// ---- Where the text goes ----------------------------------------------------------------------

// The conversion specs handed to the printf family are built here, one conversion each, from a
// format the compiler checked at the log call: they are not literals, and '%m' takes no argument.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

/** Into a buffer, counting what does not fit as vsnprintf does. */
class BufferSink {
 public:
  BufferSink(char* buffer, size_t size) : mBuffer(buffer), mSize(size), mLength(0), mFailed(false) {}

  void Put(const char* text, size_t n) {
    const size_t room = (mSize > mLength + 1) ? (mSize - 1 - mLength) : 0;
    if (room > 0 && n > 0) memcpy(mBuffer + mLength, text, (n < room) ? n : room);
    mLength += n;
  }

  template <class... Args>
  void PutFormatted(const char* spec, Args... args) {
    const bool fits = mLength < mSize;
    const int n = snprintf(fits ? (mBuffer + mLength) : nullptr, fits ? (mSize - mLength) : 0, spec, args...);
    if (n < 0)
      mFailed = true;
    else
      mLength += size_t(n);
  }

  int Finish() {
    if (mSize > 0) mBuffer[(mLength < mSize) ? mLength : (mSize - 1)] = '\0';
    if (mFailed || (mLength > size_t(INT_MAX))) return -1;
    return int(mLength);
  }

 private:
  char* mBuffer;
  size_t mSize;
  size_t mLength;  // of the whole text, also the part that did not fit
  bool mFailed;
};

/** Into a file, counting what was written as vfprintf does. */
class FileSink {
 public:
  explicit FileSink(FILE* file) : mFile(file), mLength(0), mFailed(false) {}

  void Put(const char* text, size_t n) {
    if (n == 0) return;
    if (fwrite(text, 1, n, mFile) != n) mFailed = true;
    mLength += n;
  }

  template <class... Args>
  void PutFormatted(const char* spec, Args... args) {
    const int n = fprintf(mFile, spec, args...);
    if (n < 0)
      mFailed = true;
    else
      mLength += size_t(n);
  }

  int Finish() const { return (mFailed || (mLength > size_t(INT_MAX))) ? -1 : int(mLength); }

 private:
  FILE* mFile;
  size_t mLength;
  bool mFailed;
};

template <class Sink>
void PutBlanks(Sink& sink, size_t n) {
  while (n > 0) {
    const size_t chunk = (n < sizeof(kBlanks) - 1) ? n : (sizeof(kBlanks) - 1);
    sink.Put(kBlanks, chunk);
    n -= chunk;
  }
}

/** The first n bytes of text as a log line writes a text argument, cut after at most precision
 *  bytes (negative: no limit) without cutting an escape or a character apart, padded with blanks
 *  to width (on the right when leftAlign). */
template <class Sink>
void PutEscaped(Sink& sink, const char* text, size_t n, int width, int precision, bool leftAlign) {
  constexpr LogTextEscapes kEscapes = LogTextEscapes::kControlsAndInvalidUtf8;
  const size_t limit = (precision < 0) ? SIZE_MAX : size_t(precision);
  const size_t wanted = (width > 0) ? size_t(width) : 0;
  // Right-aligned, the blanks go first: one walk over the text that only counts.
  if (!leftAlign && wanted > 0) {
    const size_t shown = PutLogText(text, n, kEscapes, limit, [](const char*, size_t) {});
    if (wanted > shown) PutBlanks(sink, wanted - shown);
  }
  const size_t shown =
      PutLogText(text, n, kEscapes, limit, [&sink](const char* piece, size_t length) { sink.Put(piece, length); });
  if (leftAlign && wanted > shown) PutBlanks(sink, wanted - shown);
}

/** Appends the decimal digits of a non-negative value to spec. */
void AppendDigits(char*& spec, int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = char('0' + (value % 10));
    value /= 10;
  } while (value > 0);
  while (n > 0) *spec++ = digits[--n];
}

/** Reads a run of decimal digits as an int (saturating); p moves past them. */
int ReadNumber(const char*& p) {
  long long value = 0;
  for (; (*p >= '0') && (*p <= '9'); p++) {
    value = value * 10 + (*p - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  return int(value);
}

/** An integer conversion: its argument read as the signed (kSigned) or unsigned type that its
 *  length modifier (lengthChars characters at length) names. */
template <bool kSigned, class Sink>
void PutInteger(Sink& sink, const char* spec, const char* length, size_t lengthChars, va_list* args) {
  using Int = typename std::conditional<kSigned, int, unsigned int>::type;
  using Long = typename std::conditional<kSigned, long, unsigned long>::type;
  using LongLong = typename std::conditional<kSigned, long long, unsigned long long>::type;
  using Max = typename std::conditional<kSigned, intmax_t, uintmax_t>::type;
  using Size = typename std::make_signed<size_t>::type;
  using SizeType = typename std::conditional<kSigned, Size, size_t>::type;
  const char l0 = (lengthChars > 0) ? length[0] : '\0';
  if ((l0 == 'l' && lengthChars == 2) || l0 == 'q' || l0 == 'L')
    sink.PutFormatted(spec, va_arg(*args, LongLong));
  else if (l0 == 'l')
    sink.PutFormatted(spec, va_arg(*args, Long));
  else if (l0 == 'j')
    sink.PutFormatted(spec, va_arg(*args, Max));
  else if (l0 == 'z' || l0 == 'Z')
    sink.PutFormatted(spec, va_arg(*args, SizeType));
  else if (l0 == 't')
    sink.PutFormatted(spec, va_arg(*args, ptrdiff_t));
  else  // none, h and hh: promoted to int
    sink.PutFormatted(spec, va_arg(*args, Int));
}

/** Formats into sink, reading the arguments from *args (a list of the caller's own). */
template <class Sink>
int FormatInto(Sink& sink, const char* format, va_list* args) {
  const char* p = (format != nullptr) ? format : "";
  while (*p != '\0') {
    const char* percent = strchr(p, '%');
    if (percent == nullptr) {
      sink.Put(p, strlen(p));
      break;
    }
    sink.Put(p, size_t(percent - p));
    const char* q = percent + 1;
    if (*q == '%') {
      sink.Put("%", 1);
      p = q + 1;
      continue;
    }

    // ---- One conversion: flags, width, precision, length, conversion character
    char spec[kMaxSpecLength];
    char* s = spec;
    *s++ = '%';
    bool leftAlign = false;
    bool positional = false;
    for (; (*q != '\0') && (strchr("-+ #0'", *q) != nullptr); q++) {
      if (*q == '-') leftAlign = true;
      if (s < spec + 8) *s++ = *q;
    }
    int width = -1;
    if (*q == '*') {
      width = va_arg(*args, int);
      q++;
      if (width < 0) {
        leftAlign = true;
        width = (width == INT_MIN) ? INT_MAX : -width;
        *s++ = '-';
      }
    } else if ((*q >= '0') && (*q <= '9')) {
      width = ReadNumber(q);
      positional = (*q == '$');
    }
    if (width >= 0) AppendDigits(s, width);
    int precision = -1;
    if (!positional && (*q == '.')) {
      q++;
      if (*q == '*') {
        precision = va_arg(*args, int);  // negative: as if none were given
        q++;
      } else {
        precision = ReadNumber(q);
        positional = (*q == '$');
      }
      if (precision >= 0) {
        *s++ = '.';
        AppendDigits(s, precision);
      }
    }
    const char* lengthStart = q;
    while ((*q != '\0') && (strchr("hlLqjzZt", *q) != nullptr) && (q - lengthStart < 2)) *s++ = *q++;
    const size_t lengthChars = size_t(q - lengthStart);
    const char l0 = (lengthChars > 0) ? lengthStart[0] : '\0';
    const char conversion = *q;
    if (positional || (conversion == '\0') || (strchr("diouxXfFeEgGaAcspnm", conversion) == nullptr)) {
      // Not a conversion understood here: its text is written as it stands, and no argument is
      // taken for it.
      const char* end = (conversion == '\0') ? q : (q + 1);
      sink.Put(percent, size_t(end - percent));
      p = end;
      continue;
    }
    *s++ = conversion;
    *s = '\0';
    p = q + 1;

    switch (conversion) {
      case 'd':
      case 'i':
        PutInteger<true>(sink, spec, lengthStart, lengthChars, args);
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        PutInteger<false>(sink, spec, lengthStart, lengthChars, args);
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (l0 == 'L')
          sink.PutFormatted(spec, va_arg(*args, long double));
        else
          sink.PutFormatted(spec, va_arg(*args, double));
        break;
      case 'c':
        if (l0 == 'l') {
          sink.PutFormatted(spec, va_arg(*args, wint_t));
        } else {
          const char c = char(va_arg(*args, int));
          PutEscaped(sink, &c, 1, width, -1, leftAlign);
        }
        break;
      case 's':
        if (l0 == 'l') {
          sink.PutFormatted(spec, va_arg(*args, const wchar_t*));
        } else {
          const char* text = va_arg(*args, const char*);
          if (text == nullptr) text = kNullText;
          // With a precision the text need not end in a terminator: read no further than it.
          const size_t n = (precision < 0) ? strlen(text) : strnlen(text, size_t(precision));
          PutEscaped(sink, text, n, width, precision, leftAlign);
        }
        break;
      case 'p':
        sink.PutFormatted(spec, va_arg(*args, void*));
        break;
      case 'n':
        (void)va_arg(*args, void*);  // a log line writes into nobody's memory
        break;
      default:  // 'm': the text of errno, no argument
        sink.PutFormatted(spec);
        break;
    }
  }
  return sink.Finish();
}

}  // namespace

size_t LogTextPlainRun(const char* text, size_t n, LogTextEscapes escapes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const bool keepControls = (escapes == LogTextEscapes::kInvalidUtf8Only);
  size_t i = 0;
  while (i < n) {
    // Eight bytes at a time while they are plain ASCII, the usual text of a log line.
    while (n - i >= sizeof(uint64_t) && IsPlainAsciiWord(p + i, keepControls)) i += sizeof(uint64_t);
    if (i == n) break;
    const unsigned char u = p[i];
    if (u < 0x80) {
      if (!keepControls && IsControlCharacter(u)) break;
      i++;
      continue;
    }
    const size_t length = MultiByteCharacterLength(p + i, n - i);
    if (length == 0) break;
    i += length;
  }
  return i;
}

const char* EscapeLogTextByte(char c, char (&buffer)[kLogTextEscapeSize]) {
  buffer[0] = '\\';
  switch (c) {
    case '\r': buffer[1] = 'r'; buffer[2] = '\0'; break;
    case '\n': buffer[1] = 'n'; buffer[2] = '\0'; break;
    case '\t': buffer[1] = 't'; buffer[2] = '\0'; break;
    default: {
      const unsigned char u = static_cast<unsigned char>(c);
      buffer[1] = 'x';
      buffer[2] = kHexDigits[u >> 4];
      buffer[3] = kHexDigits[u & 0x0F];
      buffer[4] = '\0';
      break;
    }
  }
  return buffer;
}

String EscapeControlCharacters(const char* text) {
  if (text == nullptr) return String();
  const size_t n = strlen(text);
  if (LogTextPlainRun(text, n, LogTextEscapes::kControlsAndInvalidUtf8) == n) return String(text);
  String out;
  (void)PutLogText(text, n, LogTextEscapes::kControlsAndInvalidUtf8, SIZE_MAX,
                   [&out](const char* piece, size_t length) { out += String(piece, uint32(length)); });
  return out;
}

String EscapeControlCharacters(const String& text) { return EscapeControlCharacters(text.GetChars()); }

// The list is copied so that its address can be handed on: a va_list parameter may be a pointer
// in disguise, and its address would then have another type.
int FormatLogText(char* buffer, size_t size, const char* format, va_list args) {
  BufferSink sink(buffer, size);
  va_list own;
  va_copy(own, args);
  const int ret = FormatInto(sink, format, &own);
  va_end(own);
  return ret;
}

int WriteLogText(FILE* file, const char* format, va_list args) {
  FileSink sink(file);
  va_list own;
  va_copy(own, args);
  const int ret = FormatInto(sink, format, &own);
  va_end(own);
  return ret;
}

}  // namespace zorbel

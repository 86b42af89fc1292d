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

bool IsControlCharacter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u < 0x20) || (u == 0x7F);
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

/** The first n bytes of text with their control characters escaped, cut after at most precision
 *  output characters (negative: no limit) without cutting an escape, padded with blanks to width
 *  (on the right when leftAlign). */
template <class Sink>
void PutEscaped(Sink& sink, const char* text, size_t n, int width, int precision, bool leftAlign) {
  char escape[kControlCharacterEscapeSize];
  const size_t limit = (precision < 0) ? SIZE_MAX : size_t(precision);
  size_t shown = 0;  // output characters
  size_t used = 0;   // source bytes
  for (; used < n; used++) {
    const char* e = EscapeControlCharacter(text[used], escape);
    const size_t length = (e != nullptr) ? strlen(e) : 1;
    if (length > limit - shown) break;
    shown += length;
  }
  const size_t pad = (width > 0 && size_t(width) > shown) ? (size_t(width) - shown) : 0;
  if (!leftAlign) PutBlanks(sink, pad);
  size_t runStart = 0;
  for (size_t i = 0; i < used; i++) {
    const char* e = EscapeControlCharacter(text[i], escape);
    if (e == nullptr) continue;
    sink.Put(text + runStart, i - runStart);
    sink.Put(e, strlen(e));
    runStart = i + 1;
  }
  sink.Put(text + runStart, used - runStart);
  if (leftAlign) PutBlanks(sink, pad);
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

const char* EscapeControlCharacter(char c, char (&buffer)[kControlCharacterEscapeSize]) {
  if (!IsControlCharacter(c)) return nullptr;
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
  String out;
  char escape[kControlCharacterEscapeSize];
  const char* runStart = text;
  for (const char* p = text; *p != '\0'; p++) {
    const char* e = EscapeControlCharacter(*p, escape);
    if (e == nullptr) continue;
    out += String(runStart, uint32(p - runStart));
    out += e;
    runStart = p + 1;
  }
  if (runStart == text) return String(text);
  out += runStart;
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

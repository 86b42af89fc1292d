#include "regex/StringMatcher.h"

#include <cstring>

namespace zorbel {

namespace {

const char kSourceFile[] = "regex/StringMatcher";

constexpr char kNegateChar = '~';
constexpr char kRawChar = '`';  // grave accent
constexpr char kRangeOpenChar = '<';
constexpr char kRangeCloseChar = '>';
constexpr uint32 kRangeMaxValue = 0xFFFFFFFFu;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/** The decimal number formed by the leading digits; saturates at the largest uint32. */
uint32 ParseLeadingDigits(const char* s) {
  uint64 value = 0;
  while (IsDigit(*s)) {
    value = value * 10 + uint64(*s - '0');
    if (value > kRangeMaxValue) value = kRangeMaxValue + 1ull;  // keeps growing bounded
    s++;
  }
  return (value > kRangeMaxValue) ? kRangeMaxValue : uint32(value);
}

/** The digits of s[first, afterLast) read as one number (other characters dropped); false when
 *  the range holds no digit at all. Saturates like ParseLeadingDigits. */
bool ParseDigitsOnly(const char* s, uint32 first, uint32 afterLast, uint32& out) {
  uint64 value = 0;
  bool any = false;
  for (uint32 i = first; i < afterLast; i++) {
    if (!IsDigit(s[i])) continue;
    any = true;
    value = value * 10 + uint64(s[i] - '0');
    if (value > kRangeMaxValue) value = kRangeMaxValue + 1ull;
  }
  out = (value > kRangeMaxValue) ? kRangeMaxValue : uint32(value);
  return any;
}

bool IsTrimmedChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/** The C library's regcomp takes an empty expression and empty alternatives ("a||b", "|a",
 *  "(a|)") as matching the empty text; our dialect refuses them. Returns true for such an
 *  expression. Bracket expressions and escaped characters are single atoms; "()" is allowed. */
bool HasEmptyAlternative(const char* expr) {
  enum BranchState { kStartOfGroup, kStartAfterBar, kNonEmpty };
  BranchState state = kStartOfGroup;
  for (uint32 i = 0; expr[i] != '\0'; i++) {
    const char c = expr[i];
    switch (c) {
      case '\\':
        if (expr[i + 1] != '\0') i++;
        state = kNonEmpty;
        break;
      case '[': {
        uint32 j = i + 1;
        if (expr[j] == '^') j++;
        if (expr[j] == ']') j++;  // a leading ']' is a member, not the end
        while (expr[j] != '\0' && expr[j] != ']') {
          const char d = expr[j + 1];
          if (expr[j] == '[' && (d == ':' || d == '.' || d == '=')) {
            const char* close = nullptr;
            for (uint32 k = j + 2; expr[k] != '\0'; k++) {
              if (expr[k] == d && expr[k + 1] == ']') {
                close = &expr[k];
                break;
              }
            }
            if (close == nullptr) return false;  // unterminated: regcomp reports it
            j = uint32(close - expr) + 2;
          } else {
            j++;
          }
        }
        if (expr[j] == '\0') return false;  // unterminated: regcomp reports it
        i = j;
        state = kNonEmpty;
        break;
      }
      case '(':
        state = kStartOfGroup;
        break;
      case ')':
        if (state == kStartAfterBar) return true;  // bar at the end of a group
        state = kNonEmpty;
        break;
      case '|':
        if (state != kNonEmpty) return true;  // bar at a start, or two bars in a row
        state = kStartAfterBar;
        break;
      default:
        state = kNonEmpty;
        break;
    }
  }
  return state != kNonEmpty;  // empty expression, or a bar at its end
}

/** The characters that an escaped character keeps its backslash for: those whose escape is
 *  literal in every POSIX engine. Escaped letters, digits and < > ` ' are GNU operators in the C
 *  library here (word boundaries, back-references), so the simple syntax drops their backslash
 *  to keep them literal. */
bool KeepsBackslash(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c)) return false;
  return c != '<' && c != '>' && c != '`' && c != '\'';
}

}  // namespace

// ---- Pool ---------------------------------------------------------------------------------------

ObjectPool<StringMatcher, 4096>& GetStringMatcherPool() {
  static ObjectPool<StringMatcher, 4096> sPool(kDefaultPoolSpareLimit);
  return sPool;
}

namespace {
// Builds the pool while the library loads, so that its first use from any thread finds it made.
ObjectPool<StringMatcher, 4096>& sStringMatcherPoolAtLoad = GetStringMatcherPool();
}  // namespace

// ---- Matcher ------------------------------------------------------------------------------------

StringMatcher::StringMatcher() : mFlags(0) { std::memset(&mRegex, 0, sizeof(mRegex)); }

StringMatcher::StringMatcher(const String& pattern, bool isSimple) : StringMatcher() {
  (void)SetPattern(pattern, isSimple);
}

StringMatcher::StringMatcher(const StringMatcher& other) : RefCountable(other), mFlags(0) {
  std::memset(&mRegex, 0, sizeof(mRegex));
  (void)SetPattern(other.mPattern, other.IsPatternSimple());
}

StringMatcher::~StringMatcher() { Reset(); }

StringMatcher& StringMatcher::operator=(const StringMatcher& other) {
  if (this != &other) {
    RefCountable::operator=(other);
    if (other.mFlags == 0 && other.mPattern.IsEmpty()) {
      Reset();  // the pool's reset: no pattern to compile
    } else {
      (void)SetPattern(other.mPattern, other.IsPatternSimple());
    }
  }
  return *this;
}

void StringMatcher::FreeRegex() {
  if (mFlags & kFlagRegexValid) {
    regfree(&mRegex);
    mFlags &= ~kFlagRegexValid;
  }
}

void StringMatcher::Reset() {
  FreeRegex();
  mFlags = 0;
  mRanges.Clear();
  mPattern.Clear();
}

void StringMatcher::SwapContents(StringMatcher& other) {
  if (this == &other) return;
  const uint32 flags = mFlags;
  mFlags = other.mFlags;
  other.mFlags = flags;
  mPattern.SwapContents(other.mPattern);
  regex_t temp = mRegex;  // the compiled form holds no pointer back to its regex_t
  mRegex = other.mRegex;
  other.mRegex = temp;
  mRanges.SwapContents(other.mRanges);
}

status_t StringMatcher::ParseRanges(const String& text, uint32 first, uint32 afterLast) {
  // text[first, afterLast) runs from after the "<" up to and including the closing ">".
  const char* s = text.GetChars();
  uint32 itemStart = first;
  while (true) {
    uint32 itemEnd = itemStart;
    while (itemEnd < afterLast && s[itemEnd] != ',') itemEnd++;

    uint32 dash = itemStart;
    while (dash < itemEnd && s[dash] != '-') dash++;

    IDRange range;
    if (dash < itemEnd) {
      uint32 lo, hi;
      if (!ParseDigitsOnly(s, itemStart, dash, lo)) lo = 0;
      if (!ParseDigitsOnly(s, dash + 1, itemEnd, hi)) hi = kRangeMaxValue;
      range = (lo <= hi) ? IDRange(lo, hi) : IDRange(hi, lo);
    } else if (itemStart < itemEnd && s[itemStart] == kRangeCloseChar) {
      range = IDRange(0, kRangeMaxValue);
    } else {
      uint32 p = itemStart;
      while (p < itemEnd && IsTrimmedChar(s[p])) p++;
      const uint32 value = (p < itemEnd) ? ParseLeadingDigits(&s[p]) : 0;
      range = IDRange(value, value);
    }
    ZRETURN_ON_ERROR(mRanges.AddTail(range));

    if (itemEnd >= afterLast) break;
    itemStart = itemEnd + 1;  // past the comma
  }
  return kOK;
}

status_t StringMatcher::Compile(const char* expression) {
  if (HasEmptyAlternative(expression)) return kBadArgument;
  const int result = regcomp(&mRegex, expression, REG_EXTENDED);
  if (result == 0) {
    mFlags |= kFlagRegexValid;
    return kOK;
  }
  if (result == REG_ESPACE) {
    WarnOutOfMemory(kSourceFile, __LINE__);
    return kOutOfMemory;
  }
  return kBadArgument;
}

status_t StringMatcher::SetPattern(const String& pattern, bool isSimple) {
  FreeRegex();
  mRanges.Clear();
  if (&pattern != &mPattern) {
    const status_t ret = mPattern.SetFromChars(pattern.GetChars());
    if (ret.IsError()) {
      mFlags = 0;
      mPattern.Clear();
      return ret;
    }
  }
  mFlags = isSimple ? kFlagSimple : 0;

  if (!isSimple) return Compile(mPattern.GetChars());

  const char* work = mPattern.GetChars();
  uint32 workLength = mPattern.Length();
  if (workLength > 0 && work[0] == kNegateChar) {
    mFlags |= kFlagNegate;
    work++;
    workLength--;
  }

  if (workLength > 0 && work[0] == kRawChar) return Compile(work + 1);

  // Numeric form: "<" first and the first ">" after it is the last character.
  if (workLength > 0 && work[0] == kRangeOpenChar) {
    const char* close = std::strchr(work + 1, kRangeCloseChar);
    if (close != nullptr && close == work + workLength - 1) {
      const uint32 base = uint32(work - mPattern.GetChars());
      const status_t ret = ParseRanges(mPattern, base + 1, base + workLength);
      if (ret.IsError()) mRanges.Clear();
      return ret;
    }
  }

  // Simple syntax: convert into "^(...)$".
  uint32 i = 0;
  if (workLength >= 2 && work[0] == '\\' && work[1] == kRangeOpenChar) i = 1;  // literal "<"

  String expression;
  ZRETURN_ON_ERROR(expression.ReserveBuffer(2 * workLength + 6));
  expression += "^(";
  bool escaped = false;
  for (; i < workLength; i++) {
    const char c = work[i];
    if (escaped) {
      if (KeepsBackslash(c)) expression += '\\';
      expression += c;
      escaped = false;
      continue;
    }
    switch (c) {
      case '*': expression += ".*"; break;
      case '?': expression += '.'; break;
      case ',': expression += '|'; break;
      case '.': expression += "\\."; break;
      case '+': expression += "\\+"; break;
      case '\\': escaped = true; break;
      default: expression += c; break;
    }
  }
  if (escaped) expression += "\\\\";  // a trailing backslash matches a literal backslash
  expression += ")$";
  return Compile(expression.GetChars());
}

bool StringMatcher::Match(const char* text) const {
  if (text == nullptr) text = "";
  bool result = false;
  if (mRanges.HasItems()) {
    if (IsDigit(text[0])) {
      const uint32 value = ParseLeadingDigits(text);
      for (uint32 i = 0; i < mRanges.GetNumItems(); i++) {
        const IDRange& r = mRanges[i];
        if (value >= r.mMin && value <= r.mMax) {
          result = true;
          break;
        }
      }
    }
  } else if (mFlags & kFlagRegexValid) {
    result = (regexec(&mRegex, text, 0, nullptr, 0) != REG_NOMATCH);
  }
  return (mFlags & kFlagNegate) ? !result : result;
}

// ---- Free functions -----------------------------------------------------------------------------

bool IsRegexToken(char c, bool isFirstCharacter) {
  switch (c) {
    case '$': case '(': case ')': case '*': case '+': case ',': case '-': case '=': case '?':
    case '[': case ']': case '\\': case '^': case '{': case '}': case '|':
      return true;
    case '<': case '~':
      return isFirstCharacter;
    default:
      return false;  // the full stop, letters, digits and bytes outside "$".."~"
  }
}

String EscapeRegexTokens(const String& text, const char* charsToEscape) {
  String result;
  if (result.ReserveBuffer(2 * text.Length() + 1).IsError()) return String();
  const char* s = text.GetChars();
  for (uint32 i = 0; i < text.Length(); i++) {
    const char c = s[i];
    const bool escape = charsToEscape ? (std::strchr(charsToEscape, c) != nullptr)
                                      : IsRegexToken(c, i == 0);
    if (escape) result += '\\';
    result += c;
  }
  return result;
}

}  // namespace zorbel

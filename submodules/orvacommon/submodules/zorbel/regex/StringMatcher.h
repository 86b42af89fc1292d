// zorbel::StringMatcher: decides whether a text fits a pattern.
//
// A pattern is either a POSIX extended regular expression or a pattern in the matcher's simple
// syntax, which is turned into an anchored extended expression:
//   *  any run of characters      ?  any one character      ,  separates whole alternatives
//   ~  (first character) negates the result
//   `  (first character, after an optional ~) the rest is a raw, unanchored regular expression
//   <1-5,9,20->  (the whole pattern) matches texts that start with a decimal number in a range
//   \  makes the next character literal; "\<" at the start gives a literal "<"
// Simple patterns always match the whole text and are case-sensitive.
//
//   StringMatcher m;
//   if (m.SetPattern("mix*,cue?", true).IsOK() && m.Match("mix12")) ...
//
// No lock: one thread uses a matcher at a time. Matchers are pooled (GetStringMatcherPool); a
// matcher given back to its pool is reset to the empty state, which matches nothing.
#ifndef ZORBEL_REGEX_STRINGMATCHER_H
#define ZORBEL_REGEX_STRINGMATCHER_H

#include <regex.h>

#include "support/ZorbelSupport.h"
#include "util/ObjectPool.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace zorbel {

class StringMatcher : public RefCountable {
 public:
  /** One inclusive range of the numeric form; mMin is never above mMax. */
  struct IDRange {
    IDRange() : mMin(0), mMax(0) {}
    IDRange(uint32 min, uint32 max) : mMin(min), mMax(max) {}
    bool operator==(const IDRange& o) const { return mMin == o.mMin && mMax == o.mMax; }
    bool operator!=(const IDRange& o) const { return !(*this == o); }
    uint32 mMin;
    uint32 mMax;
  };

  /** Empty: no pattern, nothing compiled; matches nothing. */
  StringMatcher();
  /** SetPattern with the arguments; its status is dropped (a pattern that does not compile leaves
   *  a matcher that matches nothing, or everything when negated). */
  StringMatcher(const String& pattern, bool isSimple);
  /** A new matcher of the other's pattern text and syntax (compiled afresh). */
  StringMatcher(const StringMatcher& other);
  ~StringMatcher() override;

  /** SetPattern with the other's pattern text and syntax; the status is dropped. */
  StringMatcher& operator=(const StringMatcher& other);

  /** Replaces the whole state with the given pattern. Returns kBadArgument for an expression
   *  that does not compile (an empty alternative included) and kOutOfMemory when memory runs out;
   *  the matcher then keeps the pattern text and flags but matches as if nothing were compiled. */
  status_t SetPattern(const String& pattern, bool isSimple);

  /** Whether the text fits the pattern (inverted for a negated simple pattern). */
  bool Match(const char* text) const;

  /** Frees the compiled expression and returns to the empty state. */
  void Reset();

  /** Exchanges the whole state with the other matcher; nothing is recompiled. */
  void SwapContents(StringMatcher& other);

  /** The pattern text exactly as given to SetPattern, "~" and markers included. */
  const String& GetPattern() const { return mPattern; }
  bool IsPatternSimple() const { return (mFlags & kFlagSimple) != 0; }
  bool IsPatternNegated() const { return (mFlags & kFlagNegate) != 0; }
  /** True while a compiled expression is held. */
  bool IsRegexValid() const { return (mFlags & kFlagRegexValid) != 0; }
  /** The ranges of the numeric form, in pattern order; empty for every other form. */
  const Queue<IDRange>& GetRanges() const { return mRanges; }

 private:
  static constexpr uint32 kFlagRegexValid = 1u << 0;
  static constexpr uint32 kFlagNegate = 1u << 1;
  static constexpr uint32 kFlagSimple = 1u << 2;

  void FreeRegex();
  status_t ParseRanges(const String& text, uint32 first, uint32 afterLast);
  status_t Compile(const char* expression);

  uint32 mFlags;            // kFlag* bits
  String mPattern;
  regex_t mRegex;           // valid only while kFlagRegexValid is set
  Queue<IDRange> mRanges;   // non-empty only for the numeric form
};

typedef Ref<StringMatcher> StringMatcherRef;
typedef ConstRef<StringMatcher> ConstStringMatcherRef;

/** The process-wide pool of matchers (spare limit 100), built when the library loads. */
ObjectPool<StringMatcher, 4096>& GetStringMatcherPool();

/** True when c is a pattern character of the simple syntax: $ ( ) * + , - = ? [ ] \ ^ { } |
 *  always, and < ~ only as the first character of a text. Bytes outside "$".."~" are ordinary. */
bool IsRegexToken(char c, bool isFirstCharacter);

/** A copy of the text with a backslash before every character that needs escaping: those that
 *  IsRegexToken marks (the first character taken as first) or, when charsToEscape is given, the
 *  characters that it holds. */
String EscapeRegexTokens(const String& text, const char* charsToEscape = nullptr);

}  // namespace zorbel

#endif

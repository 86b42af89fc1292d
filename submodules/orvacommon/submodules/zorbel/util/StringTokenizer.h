// zorbel::StringTokenizer: splits a text into tokens at separator characters.
//
// Hard separators each end one token, so two in a row give an empty token between them and a
// trailing one gives a last, empty token. Soft separators (typically white space) vanish around
// tokens and several in a row count as one.
//
//   StringTokenizer tok("a, b,,c", ",", " \t\r\n");
//   while (const char* t = tok.NextToken()) ...   // "a", "b", "", "c"
//
// The tokenizer works on its own copy of the text (inline for short texts, on the heap otherwise)
// and returns pointers into that copy, so a token stays valid for as long as the tokenizer lives.
// One thread at a time.
#ifndef ZORBEL_UTIL_STRINGTOKENIZER_H
#define ZORBEL_UTIL_STRINGTOKENIZER_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class StringTokenizer {
 public:
  /** Bytes of the inline copy area; longer inputs (text plus both separator sets, each with its
   *  terminator) are copied to the heap. */
  static constexpr uint32 kInlineBytes = 128;

  /** A null argument counts as the empty text. When the heap copy cannot be made, the
   *  out-of-memory report is made and the tokenizer yields no token. */
  StringTokenizer(const char* text, const char* hardSeparators, const char* softSeparators = nullptr);
  ~StringTokenizer();

  StringTokenizer(const StringTokenizer&) = delete;
  StringTokenizer& operator=(const StringTokenizer&) = delete;

  /** The next token, or null when the text is used up. */
  const char* NextToken();

 private:
  bool IsHard(char c) const;
  bool IsSoft(char c) const;

  bool mOweEmptyToken;   // a trailing hard separator still owes its empty token
  char* mCopy;           // the three copied texts, one after the other: mInline or a heap block
  const char* mHard;     // NUL-terminated set of hard separators inside mCopy
  const char* mSoft;     // NUL-terminated set of soft separators inside mCopy
  char* mNext;           // where the next token search starts
  char mInline[kInlineBytes];
};

}  // namespace zorbel

#endif

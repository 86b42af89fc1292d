// orvacommon::IndexTextTokenizer: splits the texts of index lists and range sets into items.
//
// Soft separators before an item are skipped, and an item ends at any hard or soft separator.
// Every hard separator ends exactly one item, so two hard separators in a row give an empty item
// between them and a hard separator at the very end gives one last, empty item; an empty text
// gives no item. (A soft separator directly before a hard one therefore ends an item, and the hard
// one then ends an empty item.) This is the splitting rule of the foundation's string tokenizer;
// the index readers keep their own copy of it so that they depend on nothing else.
//
//   IndexTextTokenizer items("1,,3", ",", "");
//   zorbel::String item;
//   while (items.GetNextItem(item)) ...   // "1", "", "3"
//
// Works on its own copy of the text; belongs to the thread that made it.
#ifndef ORVACOMMON_UTIL_INDEXTEXTTOKENIZER_H
#define ORVACOMMON_UTIL_INDEXTEXTTOKENIZER_H

#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

class IndexTextTokenizer {
 public:
  /** hardSeparators and softSeparators are sets of characters; null or "" means none. */
  IndexTextTokenizer(const zorbel::String& text, const char* hardSeparators, const char* softSeparators);

  IndexTextTokenizer(const IndexTextTokenizer&) = delete;
  IndexTextTokenizer& operator=(const IndexTextTokenizer&) = delete;

  /** Sets item to the next item and answers true, or answers false when the text is used up (item
   *  is then left alone). */
  bool GetNextItem(zorbel::String& item);

 private:
  bool IsHard(char c) const;
  bool IsSoft(char c) const;

  zorbel::String mText;
  const char* mHard;
  const char* mSoft;
  zorbel::uint32 mPosition;  // index into mText of the first character not yet consumed
  bool mOweEmptyItem;        // a hard separator ended the text: one more, empty item is due
};

}  // namespace orvacommon

#endif

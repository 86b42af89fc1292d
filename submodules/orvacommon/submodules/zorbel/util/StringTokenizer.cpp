#include "util/StringTokenizer.h"

#include <cstring>
#include <new>

namespace zorbel {

namespace {
const char kEmptyText[] = "";
}  // namespace

StringTokenizer::StringTokenizer(const char* text, const char* hardSeparators,
                                 const char* softSeparators)
    : mOweEmptyToken(false), mCopy(mInline) {
  if (text == nullptr) text = kEmptyText;
  if (hardSeparators == nullptr) hardSeparators = kEmptyText;
  if (softSeparators == nullptr) softSeparators = kEmptyText;

  const size_t hardLen = std::strlen(hardSeparators) + 1;
  const size_t softLen = std::strlen(softSeparators) + 1;
  const size_t textLen = std::strlen(text) + 1;
  const size_t total = hardLen + softLen + textLen;

  if (total > kInlineBytes) {
    char* block = new (std::nothrow) char[total];
    if (block == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      // Behave as an empty text: every pointer aims at the one NUL of the inline area.
      mInline[0] = '\0';
      mHard = mSoft = mNext = mInline;
      return;
    }
    mCopy = block;
  }

  char* p = mCopy;
  std::memcpy(p, hardSeparators, hardLen);
  mHard = p;
  p += hardLen;
  std::memcpy(p, softSeparators, softLen);
  mSoft = p;
  p += softLen;
  std::memcpy(p, text, textLen);
  mNext = p;
}

StringTokenizer::~StringTokenizer() {
  if (mCopy != mInline) delete[] mCopy;
}

bool StringTokenizer::IsHard(char c) const { return std::strchr(mHard, c) != nullptr; }
bool StringTokenizer::IsSoft(char c) const { return std::strchr(mSoft, c) != nullptr; }

const char* StringTokenizer::NextToken() {
  // strchr also finds the terminator itself, so every test below first excludes the NUL.
  while (*mNext != '\0' && IsSoft(*mNext)) mNext++;

  if (*mNext == '\0') {
    if (!mOweEmptyToken) return nullptr;
    mOweEmptyToken = false;
    return mNext;  // the terminating NUL: an empty token
  }

  mOweEmptyToken = false;
  char* token = mNext;
  while (*mNext != '\0' && !IsHard(*mNext) && !IsSoft(*mNext)) mNext++;
  if (*mNext == '\0') return token;

  const bool wasHard = IsHard(*mNext);
  *mNext++ = '\0';
  if (wasHard && *mNext == '\0') mOweEmptyToken = true;
  return token;
}

}  // namespace zorbel

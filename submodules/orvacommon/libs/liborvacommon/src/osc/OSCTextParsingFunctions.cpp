#include "osc/OSCTextParsingFunctions.h"

#include <cstdint>

#include "util/StringTokenizer.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

namespace {

constexpr char kCommandSeparators[] = ";";
constexpr char kWordSeparators[] = " ";
constexpr char kEscapedSemicolon[] = "\\;";
// Stands for an escaped semicolon while the text is split at the real ones. A 0x01 byte that was
// in the text already therefore reads as a semicolon too, which no command text relies on.
constexpr char kSemicolonStandIn = '\x01';
constexpr char kSemicolon = ';';

const char* const kActionWords[] = {"recall", "update"};
const char* const kTargetWords[] = {"cue", "subcue"};

constexpr uint32 kNumCommandWords = 3;

template <size_t N>
bool IsOneOf(const char* word, const char* const (&words)[N]) {
  for (const char* w : words) {
    if (String(w) == word) return true;
  }
  return false;
}

bool IsDecimalDigit(char c) { return (c >= '0') && (c <= '9'); }

// The value of the word's leading digits; false when the word does not begin with a digit or the
// digits exceed the int32 range.
bool ParseTargetNumber(const char* word, int32& number) {
  if (!IsDecimalDigit(word[0])) return false;
  int64 value = 0;
  for (const char* p = word; IsDecimalDigit(*p); p++) {
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) return false;
  }
  number = int32(value);
  return true;
}

}  // namespace

status_t ParseCommandTarget(const String& command, CommandTargetTable& targets) {
  zorbel::StringTokenizer tokenizer(command.GetChars(), nullptr, kWordSeparators);
  const char* words[kNumCommandWords];
  for (uint32 i = 0; i < kNumCommandWords; i++) {
    words[i] = tokenizer.NextToken();
    if (words[i] == nullptr) return zorbel::kOK;
  }
  if (!IsOneOf(words[0], kActionWords) || !IsOneOf(words[1], kTargetWords)) return zorbel::kOK;
  int32 number = 0;
  if (!ParseTargetNumber(words[2], number)) return zorbel::kOK;

  zorbel::Queue<int32>* numbers = targets.GetOrPut(String(words[1]));
  ZRETURN_OUT_OF_MEMORY_ON_NULL(numbers);
  if (numbers->Contains(number)) return zorbel::kOK;
  if (numbers->AddTail(number).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  return zorbel::kOK;
}

status_t ParseCommandTextTargets(const String& text, CommandTargetTable& targets) {
  String copy(text);
  // Replacing two characters by one never needs a larger buffer.
  (void)copy.Replace(String(kEscapedSemicolon), String(&kSemicolonStandIn, 1));
  const String lowered = copy.ToLowerCase();

  zorbel::StringTokenizer tokenizer(lowered.GetChars(), kCommandSeparators, nullptr);
  while (const char* token = tokenizer.NextToken()) {
    String command(token);
    (void)command.Replace(kSemicolonStandIn, kSemicolon);
    ZRETURN_ON_ERROR(ParseCommandTarget(command, targets));
  }
  return zorbel::kOK;
}

}  // namespace orvacommon

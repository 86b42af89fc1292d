/*
 * Brings a serial settings text of baud rate, frame and flow control into one canonical form.
 * Normalize asks for the long form and Denormalize for the short one, both through the same
 * function. Missing or unknown parts get defaults, so only an empty text stays empty.
 */
#include "norm/valueparse/SerialSettingsStringNormalizer.h"

#include <algorithm>

#include "norm/DisplayNormalizerSupport.h"
#include "util/StringTokenizer.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::uint32;

namespace {

const int32 kStandardRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
constexpr int64 kDefaultRate = 38400;

struct FlowControl {
  char code;
  const char* word;
};

// The first one also stands for any unknown code.
const FlowControl kFlowControls[] = {{'H', "Hardware"}, {'N', "None"}, {'S', "Software"}};

}  // namespace

zorbel::String CanonicalSerialSettingsString(const zorbel::String& text, bool longForm) {
  if (text.IsEmpty()) return text;
  const zorbel::String upper = text.ToUpperCase();
  zorbel::StringTokenizer tokenizer(upper.GetChars(), ",", " \t\r\n");
  const char* baudToken = tokenizer.NextToken();
  const char* frameToken = baudToken ? tokenizer.NextToken() : nullptr;
  const char* flowToken = frameToken ? tokenizer.NextToken() : nullptr;

  const int32 baud = NearestOf(baudToken ? ReadDecimalInteger(baudToken) : kDefaultRate, kStandardRates,
                               sizeof(kStandardRates) / sizeof(kStandardRates[0]));

  char dataBits = '8', parity = 'N', stopBits = '1';
  if (frameToken && *frameToken) {
    // Clamping works on the characters because digits are consecutive: '5' becomes '7' and '9'
    // becomes '8'.
    dataBits = std::clamp(frameToken[0], '7', '8');
    const char p = frameToken[1];
    parity = ((p == 'N') || (p == 'O') || (p == 'E')) ? p : 'N';
    // The parity character is tested first: a frame of one character ends at index 1, and index 2
    // would lie beyond its terminator.
    if (p != '\0') stopBits = frameToken[2] ? std::clamp(frameToken[2], '1', '2') : '1';
  }

  const FlowControl* flow = &kFlowControls[0];
  for (const FlowControl& f : kFlowControls) {
    // Only the first letter counts, so the words of the long form read back as their codes.
    if (flowToken && (flowToken[0] == f.code)) flow = &f;
  }

  // "9600,7e2,s" gives "9600, 7E2, Software" in the long form and "9600,7E2,S" in the short one.
  const ControlPointValue formatted =
      longForm ? FormattedText("%i, %c%c%c, %s", baud, dataBits, parity, stopBits, flow->word)
               : FormattedText("%i,%c%c%c,%c", baud, dataBits, parity, stopBits, flow->code);
  return formatted.GetString();
}

ControlPointValue SerialSettingsStringNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  return ControlPointValue(CanonicalSerialSettingsString(TextOf(raw), true));
}

ControlPointValue SerialSettingsStringNormalizer::Denormalize(const ControlPointValue& value,
                                                              const uint32& flags) const {
  (void)flags;
  return ControlPointValue(CanonicalSerialSettingsString(TextOf(value), false));
}

}  // namespace orvacommon

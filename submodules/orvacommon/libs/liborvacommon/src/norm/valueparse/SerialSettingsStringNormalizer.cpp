#include "norm/valueparse/SerialSettingsStringNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"
#include "util/StringTokenizer.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::uint32;

namespace {

const int64 kStandardRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
constexpr int64 kDefaultRate = 38400;

struct FlowControl {
  char code;
  const char* word;
};

// The first one also stands for any unknown code.
const FlowControl kFlowControls[] = {{'H', "Hardware"}, {'N', "None"}, {'S', "Software"}};

int64 Distance(int64 a, int64 b) { return (a > b) ? (a - b) : (b - a); }

int64 NearestStandardRate(int64 baud) {
  int64 nearest = kStandardRates[0];
  for (int64 rate : kStandardRates) {
    if (Distance(baud, rate) < Distance(baud, nearest)) nearest = rate;
  }
  return nearest;
}

char Limited(char c, char low, char high) { return (c < low) ? low : ((c > high) ? high : c); }

}  // namespace

zorbel::String CanonicalSerialSettingsString(const zorbel::String& text, bool longForm) {
  if (text.IsEmpty()) return text;
  const zorbel::String upper = text.ToUpperCase();
  zorbel::StringTokenizer tokenizer(upper.GetChars(), ",", " \t\r\n");
  const char* baudToken = tokenizer.NextToken();
  const char* frameToken = baudToken ? tokenizer.NextToken() : nullptr;
  const char* flowToken = frameToken ? tokenizer.NextToken() : nullptr;

  const int64 baud = NearestStandardRate(baudToken ? ReadDecimalInteger(baudToken) : kDefaultRate);

  char dataBits = '8', parity = 'N', stopBits = '1';
  if (frameToken && *frameToken) {
    dataBits = Limited(frameToken[0], '7', '8');
    const char p = frameToken[1];
    parity = ((p == 'N') || (p == 'O') || (p == 'E')) ? p : 'N';
    if (p != '\0') stopBits = frameToken[2] ? Limited(frameToken[2], '1', '2') : '1';
  }

  const FlowControl* flow = &kFlowControls[0];
  for (const FlowControl& f : kFlowControls) {
    if (flowToken && (flowToken[0] == f.code)) flow = &f;
  }

  const ControlPointValue formatted =
      longForm ? FormattedText("%lli, %c%c%c, %s", static_cast<long long>(baud), dataBits, parity, stopBits, flow->word)
               : FormattedText("%lli,%c%c%c,%c", static_cast<long long>(baud), dataBits, parity, stopBits, flow->code);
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

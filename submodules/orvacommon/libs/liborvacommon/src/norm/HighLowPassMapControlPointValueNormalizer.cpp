/*
 * Fills the inherited map with pairs of raw numbers and filter names. Numbers 1 to 10 are the same
 * for both kinds of filter, while 11 and 12 depend on the constructor's flag.
 */
#include "norm/HighLowPassMapControlPointValueNormalizer.h"

namespace orvacommon {

using zorbel::int32;

namespace {

const char* const kSecondOrderText = "2nd Order";
const char* const kEllipticalText = "Elliptical";
const char* const kLowPassText = "Low Pass";

// One number with two texts: "2nd Order" for high pass, "Low Pass" otherwise. 12 is mapped for
// high pass only.
constexpr int32 kSecondOrderOrLowPass = 11;
constexpr int32 kElliptical = 12;

// Raw values 1 to 10, in table order.
const char* const kSlopeTexts[] = {
    "Butterworth 6dB/Oct",     "Butterworth 12dB/Oct",    "Butterworth 18dB/Oct", "Butterworth 24dB/Oct",
    "Butterworth 30dB/Oct",    "Butterworth 36dB/Oct",    "Butterworth 42dB/Oct", "Butterworth 48dB/Oct",
    "Linkwitz-Reily 12dB/Oct", "Linkwitz-Reily 24dB/Oct",
};

}  // namespace

HighLowPassMapControlPointValueNormalizer::HighLowPassMapControlPointValueNormalizer(bool highPass)
    : MapControlPointValueNormalizer(true) {
  (void)AddMapping(ControlPointValue(), ControlPointValue(""));
  if (highPass) {
    (void)AddMapping(ControlPointValue(kSecondOrderOrLowPass), ControlPointValue(kSecondOrderText));
    (void)AddMapping(ControlPointValue(kElliptical), ControlPointValue(kEllipticalText));
  } else {
    (void)AddMapping(ControlPointValue(kSecondOrderOrLowPass), ControlPointValue(kLowPassText));
  }
  // Numbers follow table position, so inserting or reordering texts renumbers them, and an
  // eleventh text would collide with 11.
  int32 raw = 1;
  for (const char* text : kSlopeTexts) (void)AddMapping(ControlPointValue(raw++), ControlPointValue(text));
}

}  // namespace orvacommon

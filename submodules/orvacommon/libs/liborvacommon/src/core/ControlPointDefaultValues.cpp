/*
 * Maps a category number to a constant value through one switch and returns it by const reference,
 * so the caller owns and frees nothing. The constants are function-local statics, built on the
 * first request for their category, and C++ guarantees that this happens once even when threads
 * race. Category 112 wraps the default time base, which is likewise built on demand, so no
 * start-up order has to be kept. Categories with several defaults log an error and then answer the
 * same unset object as unknown numbers.
 */
#include "core/ControlPointDefaultValues.h"

#include "controlpoints/ControlPointValue.h"
#include "controlpoints/CoreGeometry.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "syslog/SysLog.h"
#include "util/DefaultObject.h"

namespace orvacommon {

namespace {
// The text carries no category number, so the log entry alone does not tell which of the five
// grouped categories was asked for.
constexpr char kMultipleDefaultsMessage[] =
    "GetDefaultValueForCategory:  This category has multiple defaults.  Please call the appropriate custom "
    "function instead.\n";
}  // namespace

// Construction and Reset both run inside the initializer of the static reference, so a thread that
// arrives while another is still building waits, and sees the object only after the reset.
const TrajectoryPlaybackTimeBase& GetDefaultTrajectoryPlaybackTimeBase() {
  // Outside any pool and never counted, so no reference can free it before unload.
  static const TrajectoryPlaybackTimeBase& sDefault = []() -> const TrajectoryPlaybackTimeBase& {
    // Static because the lambda returns a reference to it; an automatic local would be gone once
    // the lambda returned.
    static TrajectoryPlaybackTimeBase sTimeBase;
    // Kept inside the lambda so that it runs once; in the function body it would rewrite, on every
    // call, an object that other threads may be reading.
    sTimeBase.Reset();
    return sTimeBase;
  }();
  return sDefault;
}

// The reference stays valid until unload, so callers may keep it. Equal defaults are not shared:
// categories 5, 6 and 8 each build their own 1.0f, so one can change without touching the others.
const ControlPointValue& GetDefaultValueForCategory(zorbel::uint32 category) {
  // One constant per category, each built the first time its category is asked for. Categories
  // without a default share the process-wide unset value (the default branch).
  switch (category) {
    // The category is listed, yet its default is a default-constructed value. It is an object of
    // its own, so its address differs from that of the shared fallback.
    case 0: {
      static const ControlPointValue sDefault;
      return sDefault;
    }
    // The cast fixes the argument's type, and with it the constructor overload that is chosen.
    // Category 24 also defaults to zero but passes an int64, category 4 passes a float and
    // category 3 passes false, so these zeros are not interchangeable.
    case 1: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 3: {
      static const ControlPointValue sDefault(false);
      return sDefault;
    }
    case 4: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    case 5: {
      static const ControlPointValue sDefault(1.0f);
      return sDefault;
    }
    case 6: {
      static const ControlPointValue sDefault(1.0f);
      return sDefault;
    }
    case 8: {
      static const ControlPointValue sDefault(1.0f);
      return sDefault;
    }
    case 9: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    case 10: {
      static const ControlPointValue sDefault(zorbel::int32(-1));
      return sDefault;
    }
    case 11: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    // An input level address has ValueCat 12, so passing its category here answers -90.0, not 0.0.
    // Categories 32 and 111 hold the same number in constants of their own.
    case 12: {
      static const ControlPointValue sDefault(-90.0f);
      return sDefault;
    }
    case 13: {
      static const ControlPointValue sDefault(false);
      return sDefault;
    }
    case 14: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    case 15: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    case 16: {
      static const ControlPointValue sDefault("");
      return sDefault;
    }
    case 17: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 18: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    // 2000000000 would fit in a signed 32-bit number, whose maximum is 2147483647, so the int64
    // cast is about the type and not the range. Category 115 does the same with 2000000.
    case 19: {
      static const ControlPointValue sDefault(zorbel::int64(2000000000));
      return sDefault;
    }
    // -32765 is three above the lowest signed 16-bit number, -32768, but is passed as an int32.
    // Category 61 repeats it in a separate constant, so an edit here does not reach that one.
    case 23: {
      static const ControlPointValue sDefault(zorbel::int32(-32765));
      return sDefault;
    }
    case 24: {
      static const ControlPointValue sDefault(zorbel::int64(0));
      return sDefault;
    }
    case 25: {
      static const ControlPointValue sDefault(zorbel::int32(-1));
      return sDefault;
    }
    case 26: {
      static const ControlPointValue sDefault(10.0f);
      return sDefault;
    }
    case 27: {
      static const ControlPointValue sDefault(26.0f);
      return sDefault;
    }
    case 28: {
      static const ControlPointValue sDefault(1.0f);
      return sDefault;
    }
    case 29: {
      static const ControlPointValue sDefault;
      return sDefault;
    }
    case 30: {
      static const ControlPointValue sDefault(zorbel::int64(0));
      return sDefault;
    }
    case 31: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 32: {
      static const ControlPointValue sDefault(-90.0f);
      return sDefault;
    }
    case 33: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    case 34: {
      static const ControlPointValue sDefault(zorbel::int32(8));
      return sDefault;
    }
    case 36: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 37: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 38: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 39: {
      static const ControlPointValue sDefault(zorbel::int64(0));
      return sDefault;
    }
    case 40: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 41: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 43: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    case 44: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    // Braces are needed here: with parentheses, sDefault(CoreGeometryRef()) would be parsed as the
    // declaration of a function and not as a value. Categories 50, 56, 77 and 93 use braces for
    // the same reason.
    case 45: {
      static const ControlPointValue sDefault{CoreGeometryRef()};
      return sDefault;
    }
    case 46: {
      static const ControlPointValue sDefault(zorbel::int64(0));
      return sDefault;
    }
    case 47: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 48: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    case 49: {
      static const ControlPointValue sDefault(1.0f);
      return sDefault;
    }
    // Wraps a default-constructed reference; no message object is created for it.
    case 50: {
      static const ControlPointValue sDefault{zorbel::MessageRef()};
      return sDefault;
    }
    case 51: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 52: {
      static const ControlPointValue sDefault(zorbel::int64(0));
      return sDefault;
    }
    case 53: {
      static const ControlPointValue sDefault(1.0f);
      return sDefault;
    }
    case 54: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 55: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 56: {
      static const ControlPointValue sDefault{ControlPointAddress()};
      return sDefault;
    }
    case 57: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    // The first two parts read as a serial line setting: 38400 baud, then 8 data bits, no parity
    // and 1 stop bit. The default is kept as one text, and nothing here parses it.
    case 58: {
      static const ControlPointValue sDefault("38400,8N1,N");
      return sDefault;
    }
    case 60: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 61: {
      static const ControlPointValue sDefault(zorbel::int32(-32765));
      return sDefault;
    }
    case 62: {
      static const ControlPointValue sDefault("");
      return sDefault;
    }
    case 63: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 64: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 68: {
      static const ControlPointValue sDefault(zorbel::int32(-1));
      return sDefault;
    }
    case 73: {
      static const ControlPointValue sDefault(zorbel::int32(96000));
      return sDefault;
    }
    case 74: {
      static const ControlPointValue sDefault(zorbel::int32(12));
      return sDefault;
    }
    case 77: {
      static const ControlPointValue sDefault{zorbel::MessageRef()};
      return sDefault;
    }
    case 78: {
      static const ControlPointValue sDefault(zorbel::int64(0));
      return sDefault;
    }
    case 79: {
      static const ControlPointValue sDefault(zorbel::int64(0));
      return sDefault;
    }
    case 80: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    case 81: {
      static const ControlPointValue sDefault(zorbel::int32(1));
      return sDefault;
    }
    case 82: {
      static const ControlPointValue sDefault(zorbel::int32(1));
      return sDefault;
    }
    // Categories 83 to 86 form a series in which each default is four times the one before: 62.5,
    // 250, 1000, 4000. Changing a single one breaks that spacing.
    case 83: {
      static const ControlPointValue sDefault(62.5f);
      return sDefault;
    }
    case 84: {
      static const ControlPointValue sDefault(250.0f);
      return sDefault;
    }
    case 85: {
      static const ControlPointValue sDefault(1000.0f);
      return sDefault;
    }
    case 86: {
      static const ControlPointValue sDefault(4000.0f);
      return sDefault;
    }
    case 87: {
      static const ControlPointValue sDefault(zorbel::int64(0));
      return sDefault;
    }
    case 88: {
      static const ControlPointValue sDefault(zorbel::int64(0));
      return sDefault;
    }
    case 90: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 91: {
      static const ControlPointValue sDefault(zorbel::int32(1));
      return sDefault;
    }
    case 92: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 93: {
      static const ControlPointValue sDefault{zorbel::MessageRef()};
      return sDefault;
    }
    case 94: {
      static const ControlPointValue sDefault(zorbel::int32(1));
      return sDefault;
    }
    case 95: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 103: {
      static const ControlPointValue sDefault(zorbel::int32(1));
      return sDefault;
    }
    case 104: {
      static const ControlPointValue sDefault(10.0f);
      return sDefault;
    }
    case 105: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 106: {
      static const ControlPointValue sDefault(zorbel::int32(1));
      return sDefault;
    }
    case 107: {
      static const ControlPointValue sDefault(zorbel::int32(12));
      return sDefault;
    }
    case 108: {
      static const ControlPointValue sDefault(zorbel::int32(1));
      return sDefault;
    }
    case 109: {
      static const ControlPointValue sDefault(zorbel::int32(1));
      return sDefault;
    }
    case 110: {
      static const ControlPointValue sDefault(zorbel::int32(0));
      return sDefault;
    }
    case 111: {
      static const ControlPointValue sDefault(-90.0f);
      return sDefault;
    }
    // The first request for this category also builds the time base if nobody has asked for it
    // yet. The time base is therefore complete before this value is, and since statics are
    // destroyed in reverse order, it outlives the value that points at it without a count.
    case 112: {
      // Uncounted: the default time base lives until unload and is never pooled.
      static const ControlPointValue sDefault(
          ConstTrajectoryPlaybackTimeBaseRef(&GetDefaultTrajectoryPlaybackTimeBase(), false));
      return sDefault;
    }
    case 113: {
      static const ControlPointValue sDefault(1.0f);
      return sDefault;
    }
    case 114: {
      static const ControlPointValue sDefault(zorbel::int64(0));
      return sDefault;
    }
    case 115: {
      static const ControlPointValue sDefault(zorbel::int64(2000000));
      return sDefault;
    }
    case 116: {
      static const ControlPointValue sDefault(false);
      return sDefault;
    }
    case 117: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    case 118: {
      static const ControlPointValue sDefault(0.0f);
      return sDefault;
    }
    // Each such request logs again, not just the first. The caller still gets a valid reference,
    // but to an unset value, so code that handles these kinds must take the default from the
    // address facts.
    case 7:
    case 20:
    case 21:
    case 22:
    case 35:
      ZLOG(zorbel::ZORBEL_LOG_ERROR, kMultipleDefaultsMessage);
      return zorbel::GetDefaultObject<ControlPointValue>();
    // Reached without a log entry, both by gaps in the list such as 2, 42 or 59 and by numbers
    // above 118. A new category that gets no case of its own therefore answers the unset value
    // silently.
    default:
      return zorbel::GetDefaultObject<ControlPointValue>();
  }
}

}  // namespace orvacommon

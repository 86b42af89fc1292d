// What every display normalizer class shares: a clone is an independent copy of the same class and
// settings, an archive read back into an instance of the class set up otherwise gives the same
// checksum, and an archive of another class is refused.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "NormTestSupport.h"
#include "norm/NormalizerTypeCodes.h"
#include "norm/display/AESClockSourceDisplayNormalizer.h"
#include "norm/display/ANZ5LocationDisplayNormalizer.h"
#include "norm/display/AVBPathNameDisplayNormalizer.h"
#include "norm/display/AnalogScaleDisplayNormalizer.h"
#include "norm/display/CueListEntryIDChordDisplayNormalizer.h"
#include "norm/display/DelayDisplayNormalizer.h"
#include "norm/display/EQGainDisplayNormalizer.h"
#include "norm/display/EQTypeDisplayNormalizer.h"
#include "norm/display/IndexDisplayNormalizer.h"
#include "norm/display/MTCCountDisplayNormalizer.h"
#include "norm/display/MTCDisplayNormalizer.h"
#include "norm/display/NanosecondSMPTEDisplayNormalizer.h"
#include "norm/display/PanDisplayNormalizer.h"
#include "norm/display/PreampGainDisplayNormalizer.h"
#include "norm/display/QREVERDelayDisplayNormalizer.h"
#include "norm/display/SampleRateDisplayNormalizer.h"
#include "norm/display/UDPOutputRateDisplayNormalizer.h"
#include "norm/display/WaitFadeDisplayNormalizer.h"
#include "norm/valueparse/AddressInfoStringNormalizer.h"
#include "norm/valueparse/CategoryControlPointValueNormalizer.h"
#include "norm/valueparse/ChannelTestAudioTypeStringNormalizer.h"
#include "norm/valueparse/ChannelTestCategoryStringNormalizer.h"
#include "norm/valueparse/ChannelTestStatusStringNormalizer.h"
#include "norm/valueparse/DecibelStringNormalizer.h"
#include "norm/valueparse/DynamicsTimeDisplayNormalizer.h"
#include "norm/valueparse/FRLXTrackStringNormalizer.h"
#include "norm/valueparse/IndexSequenceStringNormalizer.h"
#include "norm/valueparse/InputModeDisplayNormalizer.h"
#include "norm/valueparse/MakeupGainDecibelStringNormalizer.h"
#include "norm/valueparse/MeterGeometryDisplayNormalizer.h"
#include "norm/valueparse/NormFloatStringControlPointValueNormalizer.h"
#include "norm/valueparse/PointStringNormalizer.h"
#include "norm/valueparse/RGBStringNormalizer.h"
#include "norm/valueparse/RepetitionsDisplayNormalizer.h"
#include "norm/valueparse/SerialSettingsStringNormalizer.h"
#include "norm/valueparse/TaperTypeStringNormalizer.h"
#include "norm/valueparse/TimeCodeHintStringNormalizer.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::uint32;

namespace {

// Runs the same clone and archive checks over one table of normalizer classes, so a new class is
// covered by adding a row. Each row supplies two factories and a sample value, and both tests go
// through the table and build fresh instances from it, so nothing done to one instance reaches
// another test. The clone test compares a configured instance with its copy, then changes the
// copy. The archive test saves a configured instance, loads it into one set up differently, and
// finally offers a foreign archive. Equality is judged by checksum and by the text or value shown
// for the sample.
typedef std::unique_ptr<IControlPointValueNormalizer> Owned;

// T is named by the caller and the argument types are deduced, so a string literal arrives as a
// const char pointer. The arguments are taken by value and copied into the constructor.
template <class T, class... Args>
Owned Make(zorbel::int32 key, Args... args) {
  Owned n(new T(args...));
  // Set after construction, so the row's key replaces whatever key the constructor chose.
  n->SetKey(key);
  return n;
}

// One class: an instance with settings other than the defaults (and a key), a factory of an
// instance of the same class set up otherwise, and a raw value it shows.
struct ClassCase {
  // Added to every check's message, because the loops give no other hint of which class failed.
  const char* name;
  // The key has to be one that gets archived and must not be 0 or 999, since the tests use those
  // two numbers as markers.
  std::function<Owned()> configured;
  // Uses key -1 in each row. Where both factories pass the same constructor arguments, as for EQ
  // gain or wait/fade, the key is the only setting that differs.
  std::function<Owned()> other;
  // Only compared between two instances, so no expected text is needed. Rows with an empty CPV
  // compare the results for an unset value.
  CPV sample;
};

const std::vector<ClassCase>& Classes() {
  // Built once, on the first call, and then shared by both tests through a const reference. It
  // holds factories and not instances, so sharing it carries no normalizer state along.
  static const std::vector<ClassCase> kClasses = {
      {"pan", [] { return Make<PanDisplayNormalizer>(4, true); }, [] { return Make<PanDisplayNormalizer>(-1, false); },
       F(0.5f)},
      {"EQ gain", [] { return Make<EQGainDisplayNormalizer>(11, false); },
       [] { return Make<EQGainDisplayNormalizer>(-1, false); }, F(3.0f)},
      {"EQ type", [] { return Make<EQTypeDisplayNormalizer>(34, 3); },
       [] { return Make<EQTypeDisplayNormalizer>(-1, 0); }, I32(8)},
      {"preamp gain", [] { return Make<PreampGainDisplayNormalizer>(26, "dBu"); },
       [] { return Make<PreampGainDisplayNormalizer>(-1, "dBu"); }, F(40.0f)},
      {"analog scale", [] { return Make<AnalogScaleDisplayNormalizer>(27, "dB"); },
       [] { return Make<AnalogScaleDisplayNormalizer>(-1, "dB"); }, F(16.0f)},
      {"ANZ5 location", [] { return Make<ANZ5LocationDisplayNormalizer>(90); },
       [] { return Make<ANZ5LocationDisplayNormalizer>(-1); }, I32(2)},
      {"time code", [] { return Make<NanosecondSMPTEDisplayNormalizer>(30, 6u); },
       [] { return Make<NanosecondSMPTEDisplayNormalizer>(-1, 7u); }, I64(1500000000)},
      {"MTC", [] { return Make<MTCDisplayNormalizer>(40, false, true); },
       [] { return Make<MTCDisplayNormalizer>(-1, true, false); }, I32(7 << 3)},
      {"MTC count", [] { return Make<MTCCountDisplayNormalizer>(69); },
       [] { return Make<MTCCountDisplayNormalizer>(-1); }, I32(-30)},
      {"delay", [] { return Make<DelayDisplayNormalizer>(24, 6u, false, true, zorbel::int64(-7), zorbel::int64(9)); },
       [] { return Make<DelayDisplayNormalizer>(-1); }, I64(1234567)},
      {"room-acoustics delay", [] { return Make<QREVERDelayDisplayNormalizer>(22); },
       [] { return Make<QREVERDelayDisplayNormalizer>(-1); }, I64(1500000)},
      {"wait/fade", [] { return Make<WaitFadeDisplayNormalizer>(17, true); },
       [] { return Make<WaitFadeDisplayNormalizer>(-1, true); }, I32(12345)},
      {"cue chord", [] { return Make<CueListEntryIDChordDisplayNormalizer>(75); },
       [] { return Make<CueListEntryIDChordDisplayNormalizer>(-1); }, I32((3 << 16) | 7)},
      {"index", [] { return Make<IndexDisplayNormalizer>(70, zorbel::String("Ch "), 31u); },
       [] { return Make<IndexDisplayNormalizer>(-1, zorbel::String(), 31u); }, I32(4)},
      {"sample rate", [] { return Make<SampleRateDisplayNormalizer>(73, true); },
       [] { return Make<SampleRateDisplayNormalizer>(-1, true); }, I32(44100)},
      {"AES clock source", [] { return Make<AESClockSourceDisplayNormalizer>(40); },
       [] { return Make<AESClockSourceDisplayNormalizer>(-1); }, I32(3)},
      {"AVB path name", [] { return Make<AVBPathNameDisplayNormalizer>(71, 2u, 3u); },
       [] { return Make<AVBPathNameDisplayNormalizer>(-1, 0xFFFFFFFFu, 0xFFFFFFFFu); }, S("a.b.c.d, e, f")},
      {"UDP output rate", [] { return Make<UDPOutputRateDisplayNormalizer>(68); },
       [] { return Make<UDPOutputRateDisplayNormalizer>(-1); }, I32(2048)},
      {"point", [] { return Make<PointStringNormalizer>(13); }, [] { return Make<PointStringNormalizer>(-1); },
       CPV(zorbel::Point(1.0f, 2.0f))},
      {"keyword", [] { return Make<CategoryControlPointValueNormalizer>(23); },
       [] { return Make<CategoryControlPointValueNormalizer>(-1); }, I32(-32758)},
      {"deck track", [] { return Make<FRLXTrackStringNormalizer>(36); },
       [] { return Make<FRLXTrackStringNormalizer>(-1); }, I32(0x0203)},
      {"colour", [] { return Make<RGBStringNormalizer>(51); }, [] { return Make<RGBStringNormalizer>(-1); },
       I32(0x00102030)},
      {"address facts", [] { return Make<AddressInfoStringNormalizer>(50); },
       [] { return Make<AddressInfoStringNormalizer>(-1); }, CPV()},
      {"time-code hint", [] { return Make<TimeCodeHintStringNormalizer>(54); },
       [] { return Make<TimeCodeHintStringNormalizer>(-1); }, I32(0x0101)},
      {"serial settings", [] { return Make<SerialSettingsStringNormalizer>(58); },
       [] { return Make<SerialSettingsStringNormalizer>(-1); }, S("9600,8N1,S")},
      {"taper type", [] { return Make<TaperTypeStringNormalizer>(60); },
       [] { return Make<TaperTypeStringNormalizer>(-1); }, I32(1)},
      {"channel test category", [] { return Make<ChannelTestCategoryStringNormalizer>(61); },
       [] { return Make<ChannelTestCategoryStringNormalizer>(-1); }, I32(-32757)},
      {"index sequence", [] { return Make<IndexSequenceStringNormalizer>(62); },
       [] { return Make<IndexSequenceStringNormalizer>(-1); }, S("1 2 3")},
      {"channel test audio", [] { return Make<ChannelTestAudioTypeStringNormalizer>(63); },
       [] { return Make<ChannelTestAudioTypeStringNormalizer>(-1); }, I32(2)},
      {"channel test status", [] { return Make<ChannelTestStatusStringNormalizer>(64); },
       [] { return Make<ChannelTestStatusStringNormalizer>(-1); }, I32(3)},
      {"input mode", [] { return Make<InputModeDisplayNormalizer>(89); },
       [] { return Make<InputModeDisplayNormalizer>(-1); }, I32(4)},
      {"meter geometry", [] { return Make<MeterGeometryDisplayNormalizer>(93); },
       [] { return Make<MeterGeometryDisplayNormalizer>(-1); }, CPV()},
      {"dynamics time",
       [] { return Make<DynamicsTimeDisplayNormalizer>(35, zorbel::int64(100000), zorbel::int64(200000)); },
       [] { return Make<DynamicsTimeDisplayNormalizer>(-1, zorbel::int64(100000), zorbel::int64(0)); }, I64(12345678)},
      {"decibel", [] { return Make<DecibelStringNormalizer>(12, -90.0f, 10.0f); },
       [] { return Make<DecibelStringNormalizer>(-1, -60.0f, 0.0f); }, F(-3.0f)},
      {"make-up gain", [] { return Make<MakeupGainDecibelStringNormalizer>(43); },
       [] { return Make<MakeupGainDecibelStringNormalizer>(-1); }, F(6.0f)},
      {"repetitions",
       [] { return Make<RepetitionsDisplayNormalizer>(28, zorbel::String("%.02f"), F(-1.0f), F(1000.0f)); },
       [] { return Make<RepetitionsDisplayNormalizer>(-1, zorbel::String("%.1f"), F(0.0f), F(9.0f)); }, F(3.0f)},
      {"normalized float",
       [] {
         Owned n = Make<NormFloatStringControlPointValueNormalizer>(15, zorbel::String("%.2f%%"), F(0.0f), F(1.0f));
         // The scale is not a constructor argument, and the pointer has the interface type, so a
         // cast is needed to reach the setter. The static_cast is valid because Make has just
         // created exactly this class. The other factory leaves the scale alone, so a restored
         // instance can only get 100 from the archive.
         static_cast<NormFloatStringControlPointValueNormalizer*>(n.get())->SetScale(F(100.0f));
         return n;
       },
       [] { return Make<NormFloatStringControlPointValueNormalizer>(-1, zorbel::String("%.1f"), F(0.0f), F(9.0f)); },
       F(0.25f)},
  };
  return kClasses;
}

}  // namespace

TEST(DisplayNormalizerCloneAndArchiveTest, ClonesAreIndependentCopiesOfTheSameClass) {
  for (const ClassCase& c : Classes()) {
    const Owned source = c.configured();
    // Clone hands over a raw pointer that the caller has to delete, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<IControlPointValueNormalizer> clone(source->Clone());
    // The lines below dereference the clone, so a null result has to stop the test here. That also
    // leaves the remaining rows unchecked, unlike a failed EXPECT.
    ASSERT_NE(clone, nullptr) << c.name;
    // typeid of a dereferenced polymorphic object gives its real class. This catches a class that
    // inherits Clone from its parent and so returns a parent object, which might still show the
    // sample in the same way.
    EXPECT_EQ(typeid(*clone), typeid(*source)) << c.name;
    EXPECT_EQ(clone->TypeCode(), source->TypeCode()) << c.name;
    EXPECT_EQ(clone->GetKey(), source->GetKey()) << c.name;
    EXPECT_EQ(clone->CalculateChecksum(), source->CalculateChecksum()) << c.name;
    EXPECT_EQ(clone->Normalize(c.sample, kAbsolute), source->Normalize(c.sample, kAbsolute)) << c.name;
    // A new clone starts without references, whatever the source has. The unique_ptr is its only
    // owner and deletes it directly.
    EXPECT_EQ(clone->GetRefCount(), 0u) << c.name;
    // No row uses 999 as its key, so finding it in the source would mean that the two objects
    // share state.
    clone->SetKey(999);
    EXPECT_NE(source->GetKey(), 999) << c.name;
  }
}

TEST(DisplayNormalizerCloneAndArchiveTest, ArchivesRestoreTheSettingsAndRefuseOtherClasses) {
  for (const ClassCase& c : Classes()) {
    const Owned source = c.configured();
    zorbel::Message archive;
    // Everything below reads this archive, so a failed save ends the test.
    ASSERT_EQ(source->SaveToArchive(archive), zorbel::kOK) << c.name;
    EXPECT_EQ(archive.What(), source->TypeCode()) << c.name;
    // Starts at 0, which no configured key equals, so a lookup that left the variable untouched
    // would fail the comparison below.
    zorbel::int32 key = 0;
    EXPECT_EQ(archive.FindInt32("_dtk", key), zorbel::kOK) << c.name;
    EXPECT_EQ(key, source->GetKey()) << c.name;

    // Begins with key -1 and, in many rows, other constructor arguments, so equality after loading
    // has to come from the archive and not from the starting state.
    const Owned restored = c.other();
    ASSERT_EQ(restored->SetFromArchive(ThroughBytes(archive)), zorbel::kOK) << c.name;
    EXPECT_EQ(restored->CalculateChecksum(), source->CalculateChecksum()) << c.name;
    // Compares behaviour as well as the checksum, which would not reveal a restored setting that
    // it leaves out.
    EXPECT_EQ(restored->Normalize(c.sample, kAbsolute), source->Normalize(c.sample, kAbsolute)) << c.name;

    // Reading another class's archive changes nothing.
    const Owned untouched = c.other();
    // Taken from a fresh instance, as the restored one already matches the source and would hide a
    // partial load.
    const uint32 before = untouched->CalculateChecksum();
    // Carries a valid key field under a type code that the rows must all refuse. A reader that
    // took the key before checking the type would change from -1 to 5, which the checksum
    // comparison is there to notice.
    zorbel::Message foreign(NormalizerTypeCode(99));
    (void)foreign.AddInt32("_dtk", 5);
    EXPECT_EQ(untouched->SetFromArchive(foreign), zorbel::kTypeMismatch) << c.name;
    EXPECT_EQ(untouched->CalculateChecksum(), before) << c.name;
  }
}

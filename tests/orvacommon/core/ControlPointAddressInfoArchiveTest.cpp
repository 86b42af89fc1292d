// The address facts archive ("i_win" .. "i_vals") and its reading, the text form, the parser that is
// not implemented, and who owns the default value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "core/ControlPointAddressInfo.h"
#include "core/ControlPointAddressInfoTable.h"
#include "core/ControlPointDefaultValues.h"
#include "message/Message.h"
#include "support/LogLineCatcher.h"
#include "support/MessageThroughBytes.h"
#include "util/ByteBuffer.h"
#include "util/DefaultObject.h"

namespace orvacommon {
namespace {

using testsupport::LogLineCatcher;
using testsupport::ThroughBytes;
using zorbel::int32;
using zorbel::uint32;
using zorbel::uint8;

typedef ControlPointValue CPV;

// Returns the raw bytes of the first "i_vals" item, or an empty vector when the lookup fails or
// yields no buffer. Each expected run starts with a four-byte count, so an empty result fails the
// comparison instead of passing unnoticed.
std::vector<uint8> ValuesBytes(const zorbel::Message& archive) {
  zorbel::ByteBufferRef bytes;
  if (archive.FindFlat("i_vals", 0, bytes).IsError() || !bytes()) return {};
  return std::vector<uint8>(bytes()->GetBuffer(), bytes()->GetBuffer() + bytes()->GetNumBytes());
}

// The buffer must have its full size before Flatten writes into it. Expected bytes thus come from
// the value's own encoding, and the tests fix only the count, the order and the repeat byte around
// it.
std::vector<uint8> FlattenedValue(const CPV& v) {
  std::vector<uint8> out(v.FlattenedSize());
  (void)v.Flatten(out.data());
  return out;
}

// Joins the runs in order with nothing between them, just as the values follow each other in
// "i_vals".
std::vector<uint8> Cat(std::initializer_list<std::vector<uint8>> parts) {
  std::vector<uint8> out;
  for (const std::vector<uint8>& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The count takes four bytes, lowest first. One value means the default alone; three mean default,
// minimum and maximum, in that order.
const std::vector<uint8> kCountOfOne = {1, 0, 0, 0};
const std::vector<uint8> kCountOfThree = {3, 0, 0, 0};
// Takes the place of a value equal to the one just before it, so a repeated value costs one byte
// instead of its whole flattened form.
const std::vector<uint8> kOneRepeat = {0x80};

// Leaves out the default value, because its address and ownership differ between the two records
// and the caller checks them itself. EXPECT instead of ASSERT reports each differing field in one
// run.
void ExpectSameScalars(const ControlPointAddressInfo& a, const ControlPointAddressInfo& b, const char* what) {
  EXPECT_EQ(a.WinType, b.WinType) << what;
  EXPECT_EQ(a.setP, b.setP) << what;
  EXPECT_EQ(a.synP, b.synP) << what;
  EXPECT_EQ(a.GetFlagsWord(), b.GetFlagsWord()) << what;
  EXPECT_EQ(a.IsolateCat[0], b.IsolateCat[0]) << what;
  EXPECT_EQ(a.IsolateCat[1], b.IsolateCat[1]) << what;
  EXPECT_EQ(a.IsolateIdx, b.IsolateIdx) << what;
  EXPECT_EQ(a.NumTokens, b.NumTokens) << what;
  EXPECT_EQ(a.ValueCat, b.ValueCat) << what;
}

TEST(ControlPointAddressInfoArchiveTest, RoundTripKeepsEveryFieldAndTheCategoryRange) {
  const CPV pulse(zorbel::int64(123));
  const CPV text("38400,8N1,N");
  struct Case {
    const char* name;
    // A reference, so the records must outlive the array of cases. They in turn borrow pulse and
    // text through plain pointers, which is why those are declared first.
    const ControlPointAddressInfo& info;
    std::vector<uint8> values;  // the expected bytes of "i_vals"
  };
  // Category 12 (a level) has a normalizer whose minimum, -90 dB, is also the default: the second
  // value is a repeat byte. Category 29 has none, so only the default travels; so does category 0.
  const ControlPointAddressInfo level(zorbel::FourCC("qnw2"), 0, 2, CPFlagBits(4, 5), CPK_Input, CPK_Unknown, 2, 12, 3,
                                      &GetDefaultValueForCategory(12));
  const ControlPointAddressInfo noNormalizer(zorbel::FourCC("qnw?"), 1, 24, CPFlagBits(2, 3, 18), CPK_System,
                                             CPK_Output, 0, 29, 4, &text);
  // Values at the upper end of the fields: the token count 255 travels in a signed byte, where it
  // is -1, and must come back as 255 without sign extension.
  const ControlPointAddressInfo pulseFacts(0xFFFFFFFF, 1, 0, CPFlagBits(0), CPK_System, CPK_Unknown, 255, 0, 255,
                                           &pulse);
  // The default is int64 123 while the range of category 68 is int32, 0 to 134217728. Each value
  // is expected in its own type, so the default is not converted to that of the range.
  const ControlPointAddressInfo rate(0, 0, 0, CPFlagBits(), CPK_Unknown, CPK_Unknown, 0, 68, 2, &pulse);
  const Case cases[] = {
      {"level", level, Cat({kCountOfThree, FlattenedValue(CPV(-90.0f)), kOneRepeat, FlattenedValue(CPV(10.0f))})},
      {"no normalizer", noNormalizer, Cat({kCountOfOne, FlattenedValue(text)})},
      {"extreme scalars", pulseFacts, Cat({kCountOfOne, FlattenedValue(pulse)})},
      // A default of another type than the range: three values, none repeated.
      {"int64 default on an int32 range", rate,
       Cat({kCountOfThree, FlattenedValue(pulse), FlattenedValue(CPV(int32(0))),
            FlattenedValue(CPV(int32(134217728)))})},
  };
  for (const Case& c : cases) {
    // The what code is set beforehand so that a save that overwrites it shows up below.
    zorbel::Message archive(0x12345678);
    ASSERT_EQ(c.info.SaveToArchive(archive), zorbel::kOK) << c.name;
    EXPECT_EQ(archive.What(), 0x12345678u) << c.name << ": the what code is left alone";
    // The field types are part of the format: a reader that asks for another type does not find
    // the item and falls back to zero.
    EXPECT_EQ(archive.GetFieldTypeCode("i_vals"), zorbel::kRawDataTypeCode) << c.name;
    EXPECT_EQ(archive.GetFieldTypeCode("i_icat"), zorbel::FourCC("SHRT")) << c.name;
    EXPECT_EQ(archive.GetFieldTypeCode("i_nt"), zorbel::FourCC("BYTE")) << c.name;
    EXPECT_EQ(ValuesBytes(archive), c.values) << c.name;

    // A new record starts with setP 3 and synP 38. Since "level" holds 0 and 2, a field that the
    // read skipped would be noticed.
    ControlPointAddressInfo back;
    EXPECT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK) << c.name;
    ExpectSameScalars(back, c.info, c.name);
    ASSERT_TRUE(back.HasDefaultValue()) << c.name;
    // The value read from the archive has no other holder, so the record must free it. The source
    // record only borrows its default.
    EXPECT_TRUE(back.OwnsDefaultValue()) << c.name;
    EXPECT_NE(&back.GetDefaultValue(), &c.info.GetDefaultValue()) << c.name << ": a copy of its own";
    EXPECT_EQ(back.GetDefaultValue(), c.info.GetDefaultValue()) << c.name;
    EXPECT_EQ(back.ToString(), c.info.ToString()) << c.name;
  }
}

TEST(ControlPointAddressInfoArchiveTest, AMissingDefaultTravelsAsTheUnsetValue) {
  ControlPointAddressInfo info;
  // With no default set, GetDefaultValue still returns a usable reference, to the shared default
  // object. Only HasDefaultValue tells the two situations apart.
  info.SetDefaultValue(nullptr, false);
  EXPECT_FALSE(info.HasDefaultValue());
  EXPECT_EQ(&info.GetDefaultValue(), &zorbel::GetDefaultObject<CPV>());

  zorbel::Message archive;
  ASSERT_EQ(info.SaveToArchive(archive), zorbel::kOK);
  ControlPointAddressInfo back;
  ASSERT_EQ(back.SetFromArchive(archive), zorbel::kOK);
  // The trip is not symmetric here: the archive holds a value even for a missing default, so the
  // reader ends up owning an unset value where the source had none.
  ASSERT_TRUE(back.HasDefaultValue());
  EXPECT_TRUE(back.OwnsDefaultValue());
  EXPECT_EQ(back.GetDefaultValue().GetType(), CPV_TYPE_UNSET);
  // Shown as "None" before the trip, as the unset value's text after it.
  EXPECT_NE(std::string(info.ToString().GetChars()).find("DefaultVal=[None]"), std::string::npos);
  const std::string unsetText = std::string("DefaultVal=[") + CPV().ToString().GetChars() + "]";
  EXPECT_NE(std::string(back.ToString().GetChars()).find(unsetText), std::string::npos) << back.ToString().GetChars();
}

TEST(ControlPointAddressInfoArchiveTest, AnEmptyMessageReadsAsTheEmptyRecord) {
  ControlPointAddressInfo info(zorbel::FourCC("qnw2"), 1, 2, CPFlagBits(6), CPK_Input, CPK_Output, 2, 12, 3, nullptr);
  // Gives the record an owned default first, so the read also has to drop a value it already
  // holds, not just leave an empty one empty.
  info.SetDefaultValue(new CPV(5.0f), true);
  ASSERT_EQ(info.SetFromArchive(zorbel::Message(zorbel::FourCC("what"))), zorbel::kOK);
  EXPECT_EQ(info.WinType, 0u);
  // Missing fields read as zero, not as the constructor's facts: a new record has setP 3 and synP
  // 38, but this one ends with 0 and 0.
  EXPECT_EQ(info.setP, 0u);
  EXPECT_EQ(info.synP, 0u);
  EXPECT_EQ(info.ValueCat, 0);
  EXPECT_EQ(info.GetFlagsWord(), 0u);
  EXPECT_EQ(info.IsolateCat[0], 0u);
  EXPECT_EQ(info.IsolateCat[1], 0u);
  EXPECT_EQ(info.IsolateIdx, 0u);
  EXPECT_EQ(info.NumTokens, 0u);
  EXPECT_FALSE(info.HasDefaultValue());
  EXPECT_FALSE(info.OwnsDefaultValue());
  EXPECT_STREQ(info.ToString().GetChars(),
               (std::string("(WinType=0 ValueCat=0 NumTokens=0 Flags=[00 00 00] IsolateCat=") +
                ControlPointAddress().ToString(true).GetChars() + " IsolateIdx=0 DefaultVal=[None] setP=0 synP=0)")
                   .c_str());
}

TEST(ControlPointAddressInfoArchiveTest, UnreadableFieldsReadAsZeroAndTheFlagsAsNineteenBits) {
  zorbel::Message archive;
  // All 32 bits are set, but only bits 0 to 18 have a flag. The read keeps 0x7FFFF and drops the
  // upper 13 bits.
  ASSERT_EQ(archive.AddInt32("i_flag", int32(0xFFFFFFFF)), zorbel::kOK);
  ASSERT_EQ(archive.AddInt16("i_win", 7), zorbel::kOK);                    // another type: 0
  ASSERT_EQ(archive.AddInt16("i_icat", int16_t(CPK_Input)), zorbel::kOK);  // no second item: 0
  ASSERT_EQ(archive.AddInt32("i_nt", 3), zorbel::kOK);                     // int32, not int8: 0
  // A well-formed field among the bad ones: its 12 must arrive, which shows that one unreadable
  // field does not stop the reading of the others.
  ASSERT_EQ(archive.AddInt32("i_vc", 12), zorbel::kOK);
  // A count of values that the bytes cannot hold: no default, and no attempt to make room.
  const uint8 badValues[] = {0xFF, 0xFF, 0xFF, 0x7F, 0x01};
  ASSERT_EQ(archive.AddData("i_vals", zorbel::kRawDataTypeCode, badValues, sizeof(badValues)), zorbel::kOK);

  ControlPointAddressInfo info;
  // Bad fields are not an error for the caller, the unusable value list included; the status stays
  // kOK and the fields fall back one by one.
  ASSERT_EQ(info.SetFromArchive(archive), zorbel::kOK);
  EXPECT_EQ(info.GetFlagsWord(), 0x7FFFFu);
  for (uint32 bit = 0; bit < NUM_CP_FLAGS; bit++) EXPECT_TRUE(info.Flags.IsBitSet(bit)) << bit;
  EXPECT_EQ(info.WinType, 0u);
  EXPECT_EQ(info.IsolateCat[0], CPK_Input);
  EXPECT_EQ(info.IsolateCat[1], 0u);
  EXPECT_EQ(info.NumTokens, 0u);
  EXPECT_EQ(info.ValueCat, 12);
  EXPECT_FALSE(info.HasDefaultValue());
}

TEST(ControlPointAddressInfoArchiveTest, TextShowsFlagBytesHighFirstAndTheIsolateKeyword) {
  const CPV minusNinety(-90.0f);
  struct Case {
    const char* name;
    CPFlagBits flags;
    zorbel::uint16 isolate;
    int32 valueCat;
    const char* expectedFlags;
    std::string range;  // "" for a category without normalizer
  };
  // The flag word is printed as three hex bytes. Bits 1 and 18 make 0x040002, shown as "04 00 02";
  // bits 4, 5 and 13 make 0x002030, shown as "00 20 30".
  const Case cases[] = {
      {"bits 1 and 18", CPFlagBits(1, 18), CPK_Unknown, 29, "04 00 02", ""},
      {"no flags", CPFlagBits(), CPK_Input, 12, "00 00 00",
       std::string("MinVal=[") + CPV(-90.0f).ToString().GetChars() + "] MaxVal=[" + CPV(10.0f).ToString().GetChars() +
           "] "},
      {"bits 4, 5 and 13", CPFlagBits(4, 5, 13), CPK_MatrixRow, 3, "00 20 30",
       std::string("MinVal=[") + CPV(false).ToString().GetChars() + "] MaxVal=[" + CPV(true).ToString().GetChars() +
           "] "},
  };
  for (const Case& c : cases) {
    const ControlPointAddressInfo info(zorbel::FourCC("qnw2"), 1, 22, c.flags, c.isolate, CPK_Output, 2, c.valueCat, 3,
                                       &minusNinety);
    // The window type is printed as a decimal number: "qnw2" is 0x716E7732, which is 1903064882.
    // The range text carries its own trailing space, so an empty one leaves no gap before setP.
    const std::string expected =
        std::string("(WinType=1903064882 ValueCat=") + std::to_string(c.valueCat) + " NumTokens=3 Flags=[" +
        c.expectedFlags + "] IsolateCat=" + ControlPointAddress(c.isolate).ToString(true).GetChars() +
        " IsolateIdx=2 DefaultVal=[" + minusNinety.ToString().GetChars() + "] " + c.range + "setP=1 synP=22)";
    EXPECT_EQ(info.ToString().GetChars(), expected) << c.name;
  }
  // The isolate text is the keyword's name; the second isolate token is not shown.
  EXPECT_NE(std::string(ControlPointAddressInfo().ToString().GetChars()).find(" IsolateCat=Unknown IsolateIdx=0 "),
            std::string::npos);
}

TEST(ControlPointAddressInfoArchiveTest, AFailingAppendStopsTheArchive) {
  const ControlPointAddressInfo& info = GetControlPointAddressInfo(ControlPointAddress(CPK_Input, CPK_Level, 3));
  zorbel::Message archive;
  // A string field under this name makes the later append of the int32 category fail. Fields are
  // written in a fixed order, so "i_synp" is already there and stays, while "i_flag" and "i_vals"
  // are never reached. Callers must not use an archive after a failed save as if it were whole.
  ASSERT_EQ(archive.AddString("i_vc", "taken"), zorbel::kOK);
  EXPECT_NE(info.SaveToArchive(archive), zorbel::kOK);
  EXPECT_NE(archive.LookupField("i_synp"), nullptr);
  EXPECT_EQ(archive.LookupField("i_flag"), nullptr);
  EXPECT_EQ(archive.LookupField("i_vals"), nullptr);
}

TEST(ControlPointAddressInfoArchiveTest, ParsingIsNotImplemented) {
  ControlPointAddressInfo info(zorbel::FourCC("qnw2"), 1, 2, CPFlagBits(6), CPK_Input, CPK_Output, 2, 12, 3, nullptr);
  const std::string before = info.ToString().GetChars();
  LogLineCatcher& catcher = LogLineCatcher::Get();
  // Discards lines logged earlier, so that the count of one below covers this call alone.
  catcher.Take();
  EXPECT_EQ(info.SetFromString("(WinType=0 ValueCat=3)"), zorbel::kUnimplemented);
  // The refused call must leave the record as it was, not half cleared.
  EXPECT_EQ(info.ToString().GetChars(), before);
  const std::vector<LogLineCatcher::Line> lines = catcher.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, zorbel::ZORBEL_LOG_WARNING);
  EXPECT_EQ(lines[0].text,
            "ControlPointAddressInfo::SetFromString not implemented!  Can not parse [(WinType=0 ValueCat=3)]");
}

TEST(ControlPointAddressInfoArchiveTest, SettingTheOwnedDefaultAgainKeepsIt) {
  // The reference count serves as a probe for the value's lifetime: this reference counts one, and
  // a live value holding the message adds another.
  zorbel::MessageRef message = zorbel::GetMessageFromPool(7);
  ASSERT_TRUE(message.IsValid());
  const CPV borrowed(1.0f);
  {
    ControlPointAddressInfo info;
    const CPV* owned = new CPV(message);
    info.SetDefaultValue(owned, true);
    // Freeing the old default before comparing pointers would leave the record with a dangling
    // one. The count of 2 shows that the value is still alive.
    info.SetDefaultValue(owned, true);  // not freed: it is still the default
    EXPECT_EQ(&info.GetDefaultValue(), owned);
    EXPECT_EQ(message.GetItemPointer()->GetRefCount(), 2u);
    info.SetDefaultValue(&borrowed, false);  // frees the owned one
    EXPECT_EQ(message.GetItemPointer()->GetRefCount(), 1u);
    EXPECT_FALSE(info.OwnsDefaultValue());
    // The ownership flag is dropped along with the pointer, so a null default is never reported as
    // owned, even when the caller passes true.
    info.SetDefaultValue(nullptr, true);  // nothing to own
    EXPECT_FALSE(info.OwnsDefaultValue());
  }
  // Read after the record is gone: neither replacing a borrowed default nor destroying the record
  // may touch it.
  EXPECT_EQ(borrowed.GetFloat(), 1.0f);
}

}  // namespace
}  // namespace orvacommon

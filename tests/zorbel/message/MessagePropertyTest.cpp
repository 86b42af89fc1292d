// Properties of the byte form over randomly built Messages (fixed seed): Flatten writes exactly
// FlattenedSize() bytes, the entry count matches the entries written, and Unflatten gives back an
// equal Message with the same checksum and the same bytes. The Messages use every type code,
// nest, hold arrays (some of them wrapped around their ring storage by prepends) and empty fields.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "FlatBytes.h"
#include "MessageTestUtil.h"
#include "message/Message.h"

using namespace zorbel;
using testsupport::FlattenChecked;

namespace {

typedef zorbel_message_imp::MessageField Field;

class RandomMessages {
 public:
  explicit RandomMessages(uint32_t seed) : mRng(seed) {}

  MessageRef Make(uint32_t depth) {
    MessageRef m = GetMessageFromPool(uint32(mRng()));
    const uint32_t numFields = Uniform(0, depth == 0 ? 14 : 6);
    for (uint32_t i = 0; i < numFields; i++) AddField(*m(), String((std::to_string(i) + Text(0, 10)).c_str()), depth);
    return m;
  }

 private:
  uint32_t Uniform(uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(mRng); }
  bool Chance(uint32_t percent) { return Uniform(0, 99) < percent; }

  std::string Text(uint32_t minLength, uint32_t maxLength) {
    std::string s(Uniform(minLength, maxLength), ' ');
    for (char& c : s) c = char(Uniform(1, 255));  // no NUL: names and strings end at one
    return s;
  }
  float Float() {
    static const float kSpecial[] = {0.0f, -0.0f, 1.0f, -1.5e30f, 3.25e-38f, 1.0f / 0.0f};
    return Chance(20) ? kSpecial[Uniform(0, 5)] : std::uniform_real_distribution<float>(-1e6f, 1e6f)(mRng);
  }
  double Double() { return Chance(20) ? -0.0 : std::uniform_real_distribution<double>(-1e300, 1e300)(mRng); }

  uint32_t Count(uint32_t depth) {
    if (Chance(50)) return 1;
    return (Chance(80) || depth > 0) ? Uniform(2, 12) : Uniform(13, 300);
  }

  void AddField(Message& m, const String& name, uint32_t depth) {
    // Fields that are not written (pointers, tags, fields without items) only at the top, where
    // the expected read-back Message leaves them out.
    uint32_t kind = Uniform(0, 17);
    if (depth > 0 && (kind == 13 || kind == 14 || kind == 16)) kind = 3;
    const uint32_t n = Count(depth);
    // Prepending after appending makes the ring storage of an array wrap around its end.
    const bool mixPrepends = Chance(40);
    // Raw bytes go under 'RAWT' or under a code of no array class of its own ('z' + 3 letters).
    const uint32 rawCode = (kind == 11) ? kRawDataTypeCode : (FourCC("zaaa") | (Uniform(0, 25) << 16) | Uniform(0, 25));
    auto data = [&](uint32 code, const void* item, uint32 size) {
      ASSERT_EQ(m.AddData(name, code, item, size, mixPrepends && Chance(50)), kOK);
    };
    for (uint32_t k = 0; k < n; k++) {
      switch (kind) {
        case 0: { const bool v = Chance(50); data(kBoolTypeCode, &v, sizeof(v)); break; }
        case 1: { const int8 v = int8(mRng()); data(kInt8TypeCode, &v, sizeof(v)); break; }
        case 2: { const int16 v = int16(mRng()); data(kInt16TypeCode, &v, sizeof(v)); break; }
        case 3: { const int32 v = int32(mRng()); data(kInt32TypeCode, &v, sizeof(v)); break; }
        case 4: { const int64 v = int64((uint64(mRng()) << 32) | mRng()); data(kInt64TypeCode, &v, sizeof(v)); break; }
        case 5: { const float v = Float(); data(kFloatTypeCode, &v, sizeof(v)); break; }
        case 6: { const double v = Double(); data(kDoubleTypeCode, &v, sizeof(v)); break; }
        case 7: { const Point v(Float(), Float()); data(kPointTypeCode, &v, sizeof(v)); break; }
        case 8: { const Rect v(Float(), Float(), Float(), Float()); data(kRectTypeCode, &v, sizeof(v)); break; }
        case 9: ASSERT_EQ(m.AddString(name, Text(0, 40).c_str()), kOK); break;
        case 10: {
          MessageRef nested = (depth < 3) ? Make(depth + 1) : GetMessageFromPool(uint32(mRng()));
          ASSERT_EQ(Chance(30) ? m.PrependMessage(name, nested) : m.AddMessage(name, nested), kOK);
          break;
        }
        case 11:
        case 12: {
          const std::string bytes = Text(0, 30);
          ByteBufferRef buf = GetByteBufferFromPool(uint32(bytes.size()), reinterpret_cast<const uint8*>(bytes.data()));
          ASSERT_NE(buf(), nullptr);
          ASSERT_EQ(m.AddFlatWithTypeCode(name, FlatCountableRef(buf), rawCode, mixPrepends && Chance(50)), kOK);
          break;
        }
        case 13: ASSERT_EQ(m.AddPointer(name, reinterpret_cast<const void*>(uintptr_t(k + 1))), kOK); break;
        case 14: ASSERT_EQ(m.AddTag(name, RefCountableRef(GetMessageFromPool(1))), kOK); break;
        case 15: {
          // A field whose data held no items: an array with none.
          static const uint32 kCodes[] = {kInt32TypeCode, kStringTypeCode, kMessageTypeCode, kRawDataTypeCode,
                                          kBoolTypeCode, kRectTypeCode};
          const uint32 code = kCodes[Uniform(0, 5)];
          Field* f = m.GetOrCreateField(name, code);
          ASSERT_NE(f, nullptr);
          const testsupport::FlatBytes emptyForm =
              (code == kStringTypeCode || code == kRawDataTypeCode) ? testsupport::FlatBytes().U32(0) : testsupport::FlatBytes();
          ASSERT_EQ(f->Unflatten(emptyForm.Data(), emptyForm.Size()), kOK);
          ASSERT_EQ(f->GetState(), Field::kStateArray);
          return;
        }
        case 16: ASSERT_NE(m.GetOrCreateField(name, kInt16TypeCode), nullptr); return;  // no items at all
        default: {
          // Several items removed again: arrays that shrank, possibly down to one item.
          const int32 v = int32(k);
          data(kInt32TypeCode, &v, sizeof(v));
          if (k + 1 == n && n > 1) {
            ASSERT_EQ(m.RemoveItem(name, Uniform(0, n - 1)), kOK);
          }
          break;
        }
      }
    }
  }

  std::mt19937 mRng;
};

// What a Message reads back as: without the fields the byte form leaves out.
MessageRef WithoutUnwrittenFields(const Message& m) {
  MessageRef copy = GetMessageFromPool(m);
  std::vector<String> drop;
  for (MessageFieldIterator it = m.GetFieldIterator(); it.HasData(); it++) {
    const Field& f = it.GetField();
    const bool notWritten = f.GetState() == Field::kStateEmpty || f.TypeCode() == kPointerTypeCode ||
                            f.TypeCode() == kTagTypeCode;
    if (notWritten) drop.push_back(it.GetFieldName());
  }
  for (const String& name : drop) EXPECT_EQ(copy()->RemoveField(name), kOK);
  return copy;
}

}  // namespace

TEST(MessageProperty, RandomMessagesReadBackEqual) {
  RandomMessages random(20261215);
  for (int round = 0; round < 400; round++) {
    SCOPED_TRACE(round);
    MessageRef m = random.Make(0);
    const std::vector<uint8_t> bytes = FlattenChecked(*m());
    ASSERT_GE(bytes.size(), 12u);

    MessageRef expected = WithoutUnwrittenFields(*m());
    uint32 numEntries;
    memcpy(&numEntries, bytes.data() + 8, 4);
    EXPECT_EQ(numEntries, expected()->CountFields());

    Message back;
    ASSERT_EQ(back.Unflatten(bytes.data(), uint32(bytes.size())), kOK);
    EXPECT_TRUE(back == *expected()) << "original:\n" << m()->ToString().GetChars() << "read back:\n"
                                     << back.ToString().GetChars();
    EXPECT_EQ(back.CalculateChecksum(false), expected()->CalculateChecksum(false));
    EXPECT_EQ(FlattenChecked(back), bytes);
  }
}

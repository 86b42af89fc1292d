// Properties of the byte form over randomly built Messages (fixed seed): Flatten writes exactly
// FlattenedSize() bytes, the entry count matches the entries written, and Unflatten gives back an
// equal Message with the same checksum and the same bytes. The Messages use every type code,
// nest, hold arrays (some of them wrapped around their ring storage by prepends) and empty fields.
#include <gtest/gtest.h>

#include <algorithm>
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
  /** With a name pool the fields are named from a few fixed names (in shuffled order), so that
   *  Messages made one after the other often share names, types and order. */
  explicit RandomMessages(uint32_t seed, bool namePool = false) : mRng(seed), mNamePool(namePool) {}

  MessageRef Make(uint32_t depth) {
    MessageRef m = GetMessageFromPool(uint32(mRng()));
    const uint32_t numFields = Uniform(0, depth == 0 ? 14 : 6);
    if (mNamePool) {
      static const char* const kNames[] = {"a", "v", "flags", "k", "a name longer than eight", "", "uk", "minv"};
      std::vector<const char*> names(std::begin(kNames), std::end(kNames));
      // Mostly the pool's order with one neighbour swap, so that consecutive Messages line up.
      if (Chance(70)) {
        const uint32_t at = Uniform(0, uint32_t(names.size()) - 2);
        std::swap(names[at], names[at + 1]);
      } else {
        std::shuffle(names.begin(), names.end(), mRng);
      }
      for (uint32_t i = 0; i < numFields && i < names.size(); i++) AddField(*m(), names[i], depth);
      return m;
    }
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
    // With a name pool a few kinds come up more often, so that a name keeps its type now and then.
    uint32_t kind = (mNamePool && Chance(60)) ? std::vector<uint32_t>{3, 9, 10, 11, 17}[Uniform(0, 4)] : Uniform(0, 17);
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
  bool mNamePool;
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

// A Message that held other fields reads the same bytes into the same Message as an empty one
// does (what it can, it reads into in place): equal fields, in the same order, the same bytes when
// written again. Consecutive Messages of the name pool share names, types and order in part, so
// the reader meets matching fields, fields of another type, fields left over and missing ones.
TEST(MessageProperty, ReadingIntoAUsedMessageEqualsAFreshRead) {
  RandomMessages random(20261216, true);
  Message reused;
  for (int round = 0; round < 1500; round++) {
    SCOPED_TRACE(round);
    MessageRef m = random.Make(0);
    const std::vector<uint8_t> bytes = FlattenChecked(*m());
    Message fresh;
    ASSERT_EQ(fresh.Unflatten(bytes.data(), uint32(bytes.size())), kOK);
    for (int again = 0; again < (round % 4 == 0 ? 2 : 1); again++) {
      ASSERT_EQ(reused.Unflatten(bytes.data(), uint32(bytes.size())), kOK);
      ASSERT_TRUE(reused == fresh) << "expected:\n" << fresh.ToString().GetChars() << "read:\n"
                                   << reused.ToString().GetChars();
      ASSERT_EQ(FlattenChecked(reused), bytes);
    }
  }
}

namespace {

void AppendWord(std::vector<uint8_t>& out, uint32 v) {
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
}

template <class T>
void AppendValue(std::vector<uint8_t>& out, const T& v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

// The byte form written plainly, one item at a time through the public finds: the oracle the
// writer has to match byte for byte.
std::vector<uint8_t> PlainForm(const Message& m) {
  std::vector<uint8_t> out;
  AppendWord(out, FourCC("PM00"));
  AppendWord(out, m.What());
  AppendWord(out, 0);  // the entry count, below
  uint32 numEntries = 0;
  for (MessageFieldIterator it = m.GetFieldIterator(); it.HasData(); it++) {
    const String& name = it.GetFieldName();
    const uint32 code = it.GetField().TypeCode();
    if (it.GetField().GetState() == Field::kStateEmpty || code == kPointerTypeCode || code == kTagTypeCode) continue;
    const uint32 n = m.CountFieldItems(name);
    std::vector<uint8_t> data;
    switch (code) {
      case kBoolTypeCode:
        for (uint32 i = 0; i < n; i++) {
          bool b = false;
          EXPECT_EQ(m.FindBool(name, i, b), kOK);
          data.push_back(b ? 1 : 0);
        }
        break;
      case kInt8TypeCode:
      case kInt16TypeCode:
      case kInt32TypeCode:
      case kInt64TypeCode:
      case kFloatTypeCode:
      case kDoubleTypeCode:
        for (uint32 i = 0; i < n; i++) {
          const void* item = nullptr;
          uint32 size = 0;
          EXPECT_EQ(m.FindData(name, code, i, &item, &size), kOK);
          data.insert(data.end(), static_cast<const uint8_t*>(item), static_cast<const uint8_t*>(item) + size);
        }
        break;
      case kPointTypeCode:
        for (uint32 i = 0; i < n; i++) {
          Point p;
          EXPECT_EQ(m.FindPoint(name, i, p), kOK);
          AppendValue(data, p.x);
          AppendValue(data, p.y);
        }
        break;
      case kRectTypeCode:
        for (uint32 i = 0; i < n; i++) {
          Rect r;
          EXPECT_EQ(m.FindRect(name, i, r), kOK);
          for (float f : {r.left, r.top, r.right, r.bottom}) AppendValue(data, f);
        }
        break;
      case kStringTypeCode:
        AppendWord(data, n);
        for (uint32 i = 0; i < n; i++) {
          const String* s = nullptr;
          EXPECT_EQ(m.FindString(name, i, s), kOK);
          AppendWord(data, s->Length() + 1);
          data.insert(data.end(), s->GetChars(), s->GetChars() + s->Length() + 1);
        }
        break;
      case kMessageTypeCode:
        for (uint32 i = 0; i < n; i++) {
          MessageRef nested;
          EXPECT_EQ(m.FindMessage(name, i, nested), kOK);
          const std::vector<uint8_t> inner = PlainForm(*nested());
          AppendWord(data, uint32(inner.size()));
          data.insert(data.end(), inner.begin(), inner.end());
        }
        break;
      default:
        AppendWord(data, n);
        for (uint32 i = 0; i < n; i++) {
          ByteBufferRef buf;
          EXPECT_EQ(m.FindFlat(name, i, buf), kOK);
          AppendWord(data, buf()->GetNumBytes());
          data.insert(data.end(), buf()->GetBuffer(), buf()->GetBuffer() + buf()->GetNumBytes());
        }
        break;
    }
    AppendWord(out, name.Length() + 1);
    out.insert(out.end(), name.GetChars(), name.GetChars() + name.Length() + 1);
    AppendWord(out, code);
    AppendWord(out, uint32(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    numEntries++;
  }
  memcpy(out.data() + 8, &numEntries, 4);
  return out;
}

}  // namespace

TEST(MessageProperty, FlattenWritesThePlainForm) {
  RandomMessages random(20261217);
  for (int round = 0; round < 400; round++) {
    SCOPED_TRACE(round);
    MessageRef m = random.Make(0);
    EXPECT_EQ(FlattenChecked(*m()), PlainForm(*m()));
  }
}

/*
 * Implements a tagged value that holds one payload out of several kinds, from a bool to a nested
 * value set, in a union beside a time stamp, a cue list player index and a subcue index. SetType
 * ends the old union member and starts the new one; the setters, assignment and Unflatten all go
 * through it, so the type bits tell which member is alive. Comparison, arithmetic and hashing
 * dispatch on that type. FlattenedSize and Flatten work as a pair and share a cached archive for
 * geometry. GetInterpolatedValueAtTime reads the value for one moment out of a set of time-stamped
 * values.
 */
#include "controlpoints/ControlPointValue.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "controlpoints/CoreGeometry.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "norm/IControlPointValueNormalizer.h"
#include "support/HashFunctions.h"
#include "syslog/SysLog.h"
#include "util/DefaultObject.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

// The type word packs two fields: the type in the top four bits and the cue list player index plus
// one in the low twelve. Type 3 with player 5 is stored as 0x3006, and a low part of zero means no
// player.
constexpr uint16 kTypeShift = 12;
constexpr uint16 kClpMask = 0x0FFF;

// The seed is fixed at 0, so equal bytes give equal hashes in every call.
uint32 MH2(const void* data, uint32 numBytes) { return zorbel::MurmurHash2(data, numBytes, 0); }

// Checksums treat 0.0 and -0.0 alike: both count as four zero bytes.
uint32 ChecksumOfFloat(float f) {
  // -0.0f compares equal to 0.0f although its sign bit is set, so its bits 0x80000000 are replaced
  // by plain zero bits before hashing. Other values, NaN included, keep their own bits.
  const float canonical = (f == 0.0f) ? 0.0f : f;
  return MH2(&canonical, sizeof(canonical));
}

// Hashes the flat byte form rather than the object's memory, so padding inside the object cannot
// reach the hash.
uint32 HashOfAddress(const ControlPointAddress& a) {
  uint8 bytes[ControlPointAddress::kFlattenedSize];
  a.Flatten(bytes);
  return MH2(bytes, sizeof(bytes));
}

// These payloads need no constructor or destructor. The unset type is not among them, so SetType
// also clears the bits when a value goes from unset to a scalar.
bool IsScalarType(uint32 type) {
  return (type == CPV_TYPE_BOOL) || (type == CPV_TYPE_FLOAT) || (type == CPV_TYPE_INT32) ||
         (type == CPV_TYPE_INT64);
}

// Ends the life of a union member that SetType started.
template <class T>
void Destroy(T& member) {
  member.~T();
}

// The Message checksum without non-flattenable fields. Until Message has its text form and
// checksum, Message payloads hash as 0 (equal Messages still hash alike).
template <class M>
auto MessageChecksum(const M& m, int) -> decltype(uint32(m.CalculateChecksum(false))) {
  return m.CalculateChecksum(false);
}
// The literal 0 that callers pass is an int, so the overload above is the better match whenever it
// exists. If M has no CalculateChecksum(bool), its return type fails to form, it drops out of the
// choice, and this one takes the 0 as a long.
template <class M>
uint32 MessageChecksum(const M&, long) {
  return 0;
}

// std::less orders pointers to unrelated objects consistently, which the built-in < does not
// promise.
bool LessByAddress(const void* a, const void* b) { return std::less<const void*>()(a, b); }

// Has an answer for each pair of operands: a zero divisor gives 0, and other quotients are cut
// toward zero, so -7 / 2 gives -3.
int32 DivideInt32(int32 a, int32 b) {
  if (b == 0) return 0;
  if (b == -1) return static_cast<int32>(0u - static_cast<uint32>(a));  // INT32_MIN / -1 wraps
  return a / b;
}

int64 DivideInt64(int64 a, int64 b) {
  if (b == 0) return 0;
  // INT64_MIN / -1 has no int64 result and would be undefined, so the negation is done unsigned
  // and wraps back to INT64_MIN.
  if (b == -1) return static_cast<int64>(uint64(0) - static_cast<uint64>(a));
  return a / b;
}

enum class Op { kAdd, kSubtract, kMultiply, kDivide };

// Signed overflow is undefined in C++, so sums, differences and products are formed as uint32 and
// cast back: 2147483647 + 1 gives -2147483648.
int32 ApplyInt32(Op op, int32 a, int32 b) {
  const uint32 ua = static_cast<uint32>(a), ub = static_cast<uint32>(b);  // wrap-around, no overflow
  switch (op) {
    case Op::kAdd: return static_cast<int32>(ua + ub);
    case Op::kSubtract: return static_cast<int32>(ua - ub);
    case Op::kMultiply: return static_cast<int32>(ua * ub);
    case Op::kDivide: return DivideInt32(a, b);
  }
  return a;
}

int64 ApplyInt64(Op op, int64 a, int64 b) {
  const uint64 ua = static_cast<uint64>(a), ub = static_cast<uint64>(b);
  switch (op) {
    case Op::kAdd: return static_cast<int64>(ua + ub);
    case Op::kSubtract: return static_cast<int64>(ua - ub);
    case Op::kMultiply: return static_cast<int64>(ua * ub);
    case Op::kDivide: return DivideInt64(a, b);
  }
  return a;
}

// Division has no zero test here, unlike the integer versions: with IEEE floats 1 / 0 gives
// infinity and 0 / 0 gives NaN.
float ApplyFloat(Op op, float a, float b) {
  switch (op) {
    case Op::kAdd: return a + b;
    case Op::kSubtract: return a - b;
    case Op::kMultiply: return a * b;
    case Op::kDivide: return a / b;
  }
  return a;
}

// Sums, differences and products keep the low 16 bits, which come out the same whether the tokens
// are read as signed or unsigned. 0xFFFF + 2 gives 1.
uint16 ApplyToken(Op op, uint16 a, uint16 b) {
  switch (op) {
    case Op::kAdd: return static_cast<uint16>(uint32(a) + b);
    case Op::kSubtract: return static_cast<uint16>(uint32(a) - b);
    // The operand is widened to uint32 first, because two uint16 values would be promoted to int,
    // where 0xFFFF * 0xFFFF overflows.
    case Op::kMultiply: return static_cast<uint16>(uint32(a) * b);
    case Op::kDivide: {
      // Unlike the other operations, a quotient depends on the sign, so both tokens are read as
      // int16: 0xFFFE / 2 is -2 / 2 and gives 0xFFFF, where unsigned division would give 0x7FFF. A
      // zero divisor gives 0.
      const int32 sb = static_cast<int16>(b);
      return (sb == 0) ? 0 : static_cast<uint16>(int32(static_cast<int16>(a)) / sb);
    }
  }
  return a;
}

// Little-endian readers and writers of the byte form.
void WriteLE16(uint8* p, uint16 v) {
  // Bytes are written one by one from the lowest up, so the result does not depend on the host's
  // byte order or on the alignment of p: 0x1234 becomes 34 12.
  p[0] = static_cast<uint8>(v);
  p[1] = static_cast<uint8>(v >> 8);
}
void WriteLE32(uint8* p, uint32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8>(v >> (8 * i));
}
void WriteLE64(uint8* p, uint64 v) {
  for (int i = 0; i < 8; i++) p[i] = static_cast<uint8>(v >> (8 * i));
}
uint16 ReadLE16(const uint8* p) { return static_cast<uint16>(p[0] | (uint16(p[1]) << 8)); }
uint32 ReadLE32(const uint8* p) {
  uint32 v = 0;
  // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more shifted by
  // 24 would run into the sign bit.
  for (int i = 0; i < 4; i++) v |= uint32(p[i]) << (8 * i);
  return v;
}
uint64 ReadLE64(const uint8* p) {
  uint64 v = 0;
  for (int i = 0; i < 8; i++) v |= uint64(p[i]) << (8 * i);
  return v;
}
float ReadFloat(const uint8* p) {
  const uint32 bits = ReadLE32(p);
  float f;
  // memcpy moves the bits without breaking the aliasing rules, as a pointer cast would. NaN bits
  // and the sign of zero are carried over as they are.
  memcpy(&f, &bits, sizeof(f));
  return f;
}
void WriteFloat(uint8* p, float f) {
  uint32 bits;
  memcpy(&bits, &f, sizeof(bits));
  WriteLE32(p, bits);
}

}  // namespace

// ---- Life cycle ---------------------------------------------------------------------------------

ControlPointValue::ControlPointValue() : mTimeStamp(0), mTypeWord(0), mSubcue(-1) { mPayload.l = 0; }

// Delegating to the default constructor first matters: assignment reads the current type to
// release the old payload, so it needs a valid unset value to start from.
ControlPointValue::ControlPointValue(const ControlPointValue& other) : ControlPointValue() { *this = other; }

ControlPointValue::~ControlPointValue() { ReleasePayload(); }

// The constructors from here on start as an unset value with no time info and then call the
// matching setter, so SetType finds a defined old type to release.
ControlPointValue::ControlPointValue(bool b) : ControlPointValue() { SetBool(b); }
ControlPointValue::ControlPointValue(float f) : ControlPointValue() { SetFloat(f); }
ControlPointValue::ControlPointValue(int32 i) : ControlPointValue() { SetInt32(i); }
ControlPointValue::ControlPointValue(int64 l) : ControlPointValue() { SetInt64(l); }
ControlPointValue::ControlPointValue(const char* s) : ControlPointValue() { SetString(String(s)); }
ControlPointValue::ControlPointValue(const String& s) : ControlPointValue() { SetString(s); }
ControlPointValue::ControlPointValue(const zorbel::Point& p) : ControlPointValue() { SetPoint(p); }
ControlPointValue::ControlPointValue(const ControlPointAddress& a) : ControlPointValue() { SetAddress(a); }
ControlPointValue::ControlPointValue(const zorbel::MessageRef& m) : ControlPointValue() { SetMessage(m); }
ControlPointValue::ControlPointValue(const CoreGeometryRef& g) : ControlPointValue() { SetCoreGeometry(g); }
ControlPointValue::ControlPointValue(const ControlPointValueSetRef& vs) : ControlPointValue() { SetValueSet(vs); }
ControlPointValue::ControlPointValue(const zorbel::ByteBufferRef& bb) : ControlPointValue() { SetByteBuffer(bb); }
ControlPointValue::ControlPointValue(const ConstTrajectoryPlaybackTimeBaseRef& tb) : ControlPointValue() {
  SetTrajectoryPlaybackTimeBase(tb);
}

// Copies the time info directly and the payload through the setter of the other value's type. A
// geometry archive cached in the other value is not taken over, since SetCoreGeometry starts with
// an empty cache.
ControlPointValue& ControlPointValue::operator=(const ControlPointValue& o) {
  if (&o == this) return *this;
  mTimeStamp = o.mTimeStamp;
  // Only the player bits are taken here. The type bits must go on naming this value's present
  // payload until SetType has destroyed it; copying the whole word would make ReleasePayload treat
  // the old bytes as the new type.
  mTypeWord = static_cast<uint16>((mTypeWord & ~kClpMask) | (o.mTypeWord & kClpMask));
  mSubcue = o.mSubcue;
  switch (o.GetType()) {
    case CPV_TYPE_BOOL: SetBool(o.mPayload.b); break;
    case CPV_TYPE_FLOAT: SetFloat(o.mPayload.f); break;
    case CPV_TYPE_INT32: SetInt32(o.mPayload.i); break;
    case CPV_TYPE_STRING: SetString(o.mPayload.s); break;
    case CPV_TYPE_POINT: SetPoint(o.mPayload.p); break;
    case CPV_TYPE_MESSAGE: SetMessage(o.mPayload.m); break;
    case CPV_TYPE_GEOMETRY: SetCoreGeometry(o.mPayload.g.geometry); break;
    case CPV_TYPE_ADDRESS: SetAddress(o.mPayload.a); break;
    case CPV_TYPE_INT64: SetInt64(o.mPayload.l); break;
    case CPV_TYPE_VALUE_SET: SetValueSet(o.mPayload.v); break;
    case CPV_TYPE_BYTE_BUFFER: SetByteBuffer(o.mPayload.bb); break;
    case CPV_TYPE_TIME_BASE: SetTrajectoryPlaybackTimeBase(o.mPayload.t); break;
    // Covers unset as well as type numbers with no payload of their own, so an invalid type is not
    // passed on by copying.
    default: SetType(CPV_TYPE_UNSET); break;
  }
  return *this;
}

// Destroys the live member but leaves the type bits alone. A caller must therefore start a new
// payload at once, as SetType does, or be ending the value's life, as the destructor does; a
// second call would destroy the same member twice.
void ControlPointValue::ReleasePayload() {
  switch (GetType()) {
    case CPV_TYPE_STRING: Destroy(mPayload.s); break;
    case CPV_TYPE_POINT: Destroy(mPayload.p); break;
    case CPV_TYPE_ADDRESS: Destroy(mPayload.a); break;
    case CPV_TYPE_MESSAGE: Destroy(mPayload.m); break;
    case CPV_TYPE_GEOMETRY: Destroy(mPayload.g); break;
    case CPV_TYPE_VALUE_SET: Destroy(mPayload.v); break;
    case CPV_TYPE_BYTE_BUFFER: Destroy(mPayload.bb); break;
    case CPV_TYPE_TIME_BASE: Destroy(mPayload.t); break;
    default: break;  // scalars and invalid types own nothing
  }
}

// Builds an empty object in the raw union storage, so that the setters can then use ordinary
// assignment. The previous member must already be destroyed. Scalars need no construction.
void ControlPointValue::InitPayload(uint32 type) {
  switch (type) {
    case CPV_TYPE_STRING: new (&mPayload.s) String(); break;
    case CPV_TYPE_POINT: new (&mPayload.p) zorbel::Point(); break;
    case CPV_TYPE_ADDRESS: new (&mPayload.a) ControlPointAddress(); break;
    case CPV_TYPE_MESSAGE: new (&mPayload.m) zorbel::MessageRef(); break;
    case CPV_TYPE_GEOMETRY: new (&mPayload.g) GeometryPayload(); break;
    case CPV_TYPE_VALUE_SET: new (&mPayload.v) ControlPointValueSetRef(); break;
    case CPV_TYPE_BYTE_BUFFER: new (&mPayload.bb) zorbel::ByteBufferRef(); break;
    case CPV_TYPE_TIME_BASE: new (&mPayload.t) ConstTrajectoryPlaybackTimeBaseRef(); break;
    default: break;
  }
}

// Changes the kind of payload and leaves the time info untouched. After a change, an object
// payload is default-constructed and waits for the setter to fill it.
void ControlPointValue::SetType(uint32 type) {
  // Only four bits are available for the type; a higher bit would be shifted out of the 16-bit
  // word anyway, and masking here keeps the comparison below correct.
  type &= 0x0F;
  const uint32 old = GetType();
  // With an unchanged type the live object stays in place with its content, which lets SetPoint
  // and SetAddress accept a reference to this value's own payload.
  if (type == old) return;
  // The release must come before the type word is rewritten, because ReleasePayload picks the
  // destructor from the old type bits.
  ReleasePayload();
  mTypeWord = static_cast<uint16>((type << kTypeShift) | (mTypeWord & kClpMask));
  // Scalar bits are the caller's to write; after an object payload they start from zero rather
  // than from the bytes of the object just destroyed.
  if (IsScalarType(type) && !IsScalarType(old)) mPayload.l = 0;
  InitPayload(type);
}

void ControlPointValue::SetCueListPlayerIndex(int32 clp) {
  // Stored as index plus one, so that -1, meaning no player, becomes 0: player 0 is stored as 1
  // and player 5 as 6. Lower values count as -1 and higher ones are clamped, which keeps the
  // number from spilling into the type bits.
  const int32 stored = (clp < -1) ? 0 : ((clp > kMaxCueListPlayerIndex) ? kMaxCueListPlayerIndex + 1 : clp + 1);
  mTypeWord = static_cast<uint16>((mTypeWord & ~kClpMask) | static_cast<uint16>(stored));
}

bool ControlPointValue::HasTimeInfo() const {
  // Player 0 counts as time info because it is stored as 1. Negative subcues do not count by
  // themselves, so a default value with stamp 0, no player and subcue -1 has none and flattens
  // without the extra block.
  return (mTimeStamp != 0) || ((mTypeWord & kClpMask) != 0) || (mSubcue >= 0);
}

// ---- Getters and setters ------------------------------------------------------------------------

bool ControlPointValue::GetBool(bool d) const { return (GetType() == CPV_TYPE_BOOL) ? mPayload.b : d; }
// No getter converts between types: an int32 value of 7 read with GetFloat(1.0f) gives 1.0f, not
// 7.0f.
float ControlPointValue::GetFloat(float d) const { return (GetType() == CPV_TYPE_FLOAT) ? mPayload.f : d; }
int32 ControlPointValue::GetInt32(int32 d) const { return (GetType() == CPV_TYPE_INT32) ? mPayload.i : d; }
int64 ControlPointValue::GetInt64(int64 d) const { return (GetType() == CPV_TYPE_INT64) ? mPayload.l : d; }

const String& ControlPointValue::GetString() const {
  // On another type the caller gets a shared default object, so the reference is usable either
  // way. A reference to the real payload ends as soon as this value changes type or is destroyed.
  return (GetType() == CPV_TYPE_STRING) ? mPayload.s : zorbel::GetDefaultObject<String>();
}
const zorbel::Point& ControlPointValue::GetPoint() const {
  return (GetType() == CPV_TYPE_POINT) ? mPayload.p : zorbel::GetDefaultObject<zorbel::Point>();
}
const ControlPointAddress& ControlPointValue::GetAddress() const {
  return (GetType() == CPV_TYPE_ADDRESS) ? mPayload.a : zorbel::GetDefaultObject<ControlPointAddress>();
}
const zorbel::MessageRef& ControlPointValue::GetMessage() const {
  return (GetType() == CPV_TYPE_MESSAGE) ? mPayload.m : zorbel::GetDefaultObject<zorbel::MessageRef>();
}
const CoreGeometryRef& ControlPointValue::GetCoreGeometry() const {
  return (GetType() == CPV_TYPE_GEOMETRY) ? mPayload.g.geometry : zorbel::GetDefaultObject<CoreGeometryRef>();
}
const ControlPointValueSetRef& ControlPointValue::GetValueSet() const {
  return (GetType() == CPV_TYPE_VALUE_SET) ? mPayload.v : zorbel::GetDefaultObject<ControlPointValueSetRef>();
}
const zorbel::ByteBufferRef& ControlPointValue::GetByteBuffer() const {
  return (GetType() == CPV_TYPE_BYTE_BUFFER) ? mPayload.bb : zorbel::GetDefaultObject<zorbel::ByteBufferRef>();
}
const ConstTrajectoryPlaybackTimeBaseRef& ControlPointValue::GetTrajectoryPlaybackTimeBase() const {
  return (GetType() == CPV_TYPE_TIME_BASE) ? mPayload.t
                                           : zorbel::GetDefaultObject<ConstTrajectoryPlaybackTimeBaseRef>();
}

void ControlPointValue::SetBool(bool b) {
  SetType(CPV_TYPE_BOOL);
  mPayload.b = b;
}
void ControlPointValue::SetFloat(float f) {
  SetType(CPV_TYPE_FLOAT);
  mPayload.f = f;
}
void ControlPointValue::SetInt32(int32 i) {
  SetType(CPV_TYPE_INT32);
  mPayload.i = i;
}
void ControlPointValue::SetInt64(int64 l) {
  SetType(CPV_TYPE_INT64);
  mPayload.l = l;
}
void ControlPointValue::SetString(const String& s) {
  // Setting a value to its own string changes nothing. The type is tested first because mPayload.s
  // is a live object only while the type says string.
  if ((GetType() == CPV_TYPE_STRING) && (&s == &mPayload.s)) return;
  SetType(CPV_TYPE_STRING);
  mPayload.s = s;
}
void ControlPointValue::SetPoint(const zorbel::Point& p) {
  SetType(CPV_TYPE_POINT);
  mPayload.p = p;
}
void ControlPointValue::SetAddress(const ControlPointAddress& a) {
  SetType(CPV_TYPE_ADDRESS);
  mPayload.a = a;
}
void ControlPointValue::SetMessage(const zorbel::MessageRef& m) {
  const zorbel::MessageRef keep(m);  // m may live inside this value
  SetType(CPV_TYPE_MESSAGE);
  mPayload.m = keep;
}
void ControlPointValue::SetCoreGeometry(const CoreGeometryRef& g) {
  // The reference is copied before SetType, which may destroy the object that g is stored in. The
  // same holds for the other reference setters below.
  const CoreGeometryRef keep(g);
  SetType(CPV_TYPE_GEOMETRY);
  mPayload.g.geometry = keep;
  // An archive made from the earlier geometry must not be written out for the new one, so the
  // cache is dropped even when the type stays the same.
  mPayload.g.archive.Reset();
  mPayload.g.archived = false;
}
void ControlPointValue::SetValueSet(const ControlPointValueSetRef& vs) {
  const ControlPointValueSetRef keep(vs);
  SetType(CPV_TYPE_VALUE_SET);
  mPayload.v = keep;
}
void ControlPointValue::SetByteBuffer(const zorbel::ByteBufferRef& bb) {
  const zorbel::ByteBufferRef keep(bb);
  SetType(CPV_TYPE_BYTE_BUFFER);
  mPayload.bb = keep;
}
void ControlPointValue::SetTrajectoryPlaybackTimeBase(const ConstTrajectoryPlaybackTimeBaseRef& tb) {
  const ConstTrajectoryPlaybackTimeBaseRef keep(tb);
  SetType(CPV_TYPE_TIME_BASE);
  mPayload.t = keep;
}

// ---- Comparison ---------------------------------------------------------------------------------

bool ControlPointValue::operator==(const ControlPointValue& o) const {
  // Besides saving work, this makes a value holding NaN equal to itself, while it is not equal to
  // a copy of itself.
  if (&o == this) return true;
  // Only type and payload are compared. Two values that differ just in time stamp, player or
  // subcue are equal.
  const uint32 type = GetType();
  if (type != o.GetType()) return false;
  switch (type) {
    case CPV_TYPE_UNSET: return true;
    case CPV_TYPE_BOOL: return mPayload.b == o.mPayload.b;
    case CPV_TYPE_FLOAT: return mPayload.f == o.mPayload.f;
    case CPV_TYPE_INT32: return mPayload.i == o.mPayload.i;
    case CPV_TYPE_STRING: return mPayload.s == o.mPayload.s;
    case CPV_TYPE_POINT: return (mPayload.p.x == o.mPayload.p.x) && (mPayload.p.y == o.mPayload.p.y);
    case CPV_TYPE_MESSAGE: return mPayload.m == o.mPayload.m;
    case CPV_TYPE_GEOMETRY: return mPayload.g.geometry == o.mPayload.g.geometry;
    case CPV_TYPE_ADDRESS: return mPayload.a == o.mPayload.a;
    case CPV_TYPE_INT64: return mPayload.l == o.mPayload.l;
    case CPV_TYPE_VALUE_SET: return mPayload.v == o.mPayload.v;
    case CPV_TYPE_BYTE_BUFFER: return mPayload.bb == o.mPayload.bb;
    case CPV_TYPE_TIME_BASE: return mPayload.t == o.mPayload.t;
    default: return false;  // invalid types equal nothing
  }
}

bool ControlPointValue::operator<(const ControlPointValue& o) const {
  if (&o == this) return false;
  const uint32 type = GetType();
  // Values of different types are ordered by type number alone, so mixed values still sort into
  // groups by type.
  if (type != o.GetType()) return type < o.GetType();
  switch (type) {
    // false sorts before true.
    case CPV_TYPE_BOOL: return !mPayload.b && o.mPayload.b;
    case CPV_TYPE_FLOAT: return mPayload.f < o.mPayload.f;
    case CPV_TYPE_INT32: return mPayload.i < o.mPayload.i;
    case CPV_TYPE_STRING: return zorbel::NaturalCompare(mPayload.s.GetChars(), o.mPayload.s.GetChars()) < 0;
    case CPV_TYPE_POINT: {
      const zorbel::Point& a = mPayload.p;
      const zorbel::Point& b = o.mPayload.p;
      // Points are ordered by distance from the origin, compared as squares to save the root. (3,
      // 4) and (5, 0) both give 25, so neither is less although operator== tells them apart.
      return (a.x * a.x + a.y * a.y) < (b.x * b.x + b.y * b.y);
    }
    case CPV_TYPE_ADDRESS:
      for (uint32 i = 0; i < ControlPointAddress::kNumTokens; i++) {
        // Tokens are compared as signed numbers, first difference deciding. Keyword tokens start
        // at 0x8000 and so read as negative: 0x8018 is -32744 and sorts before token 1.
        const int16 a = static_cast<int16>(mPayload.a.GetToken(i));
        const int16 b = static_cast<int16>(o.mPayload.a.GetToken(i));
        if (a != b) return a < b;
      }
      return false;
    case CPV_TYPE_INT64: return mPayload.l < o.mPayload.l;
    // Payloads held by reference are ordered by the address of the object, not by content. The
    // order holds within one run but can differ in the next.
    case CPV_TYPE_MESSAGE: return LessByAddress(mPayload.m(), o.mPayload.m());
    case CPV_TYPE_GEOMETRY: return LessByAddress(mPayload.g.geometry(), o.mPayload.g.geometry());
    case CPV_TYPE_VALUE_SET: return LessByAddress(mPayload.v(), o.mPayload.v());
    case CPV_TYPE_BYTE_BUFFER: return LessByAddress(mPayload.bb(), o.mPayload.bb());
    case CPV_TYPE_TIME_BASE: return LessByAddress(mPayload.t(), o.mPayload.t());
    default: return false;  // unset and invalid types are never less
  }
}

bool ControlPointValue::operator>(const ControlPointValue& o) const { return o < *this; }

// ---- Arithmetic ---------------------------------------------------------------------------------

namespace {

// The one place where the four compound operators act; see the class comment for the rules.
void Combine(Op op, ControlPointValue& left, const ControlPointValue& right) {
  const uint32 type = left.GetType();
  // Operands of different types, and types outside the range from bool to int64, leave the left
  // value as it was. The setters used below touch only the payload, so the result keeps the left
  // value's time info.
  if ((type != right.GetType()) || (type < CPV_TYPE_BOOL) || (type > CPV_TYPE_INT64)) return;
  switch (type) {
    case CPV_TYPE_BOOL: {
      // Addition acts as a logical or, multiplication as a logical and, and subtraction clears the
      // left side when the right is true: true - true and false - true both give false. Division
      // changes nothing.
      const bool r = right.GetBool();
      if ((op == Op::kAdd) && r) left.SetBool(true);
      if ((op == Op::kSubtract) && r) left.SetBool(false);
      if ((op == Op::kMultiply) && !r) left.SetBool(false);
      break;
    }
    case CPV_TYPE_FLOAT: left.SetFloat(ApplyFloat(op, left.GetFloat(), right.GetFloat())); break;
    case CPV_TYPE_INT32: left.SetInt32(ApplyInt32(op, left.GetInt32(), right.GetInt32())); break;
    case CPV_TYPE_INT64: left.SetInt64(ApplyInt64(op, left.GetInt64(), right.GetInt64())); break;
    case CPV_TYPE_STRING: {
      String s = left.GetString();
      // Strings know only addition and subtraction; with the other two operators the unchanged
      // text is set again.
      if (op == Op::kAdd) s += right.GetString();
      if (op == Op::kSubtract) s -= right.GetString();
      left.SetString(s);
      break;
    }
    case CPV_TYPE_POINT: {
      const zorbel::Point& a = left.GetPoint();
      const zorbel::Point& b = right.GetPoint();
      // Both coordinates are worked out into a new point before SetPoint runs, since a refers to
      // the very payload that is about to be overwritten.
      left.SetPoint(zorbel::Point(ApplyFloat(op, a.x, b.x), ApplyFloat(op, a.y, b.y)));
      break;
    }
    case CPV_TYPE_ADDRESS: {
      ControlPointAddress a = left.GetAddress();
      const ControlPointAddress& b = right.GetAddress();
      // Each token is combined on its own, with no carry into its neighbour.
      for (uint32 i = 0; i < ControlPointAddress::kNumTokens; i++)
        a.SetToken(i, ApplyToken(op, a.GetToken(i), b.GetToken(i)));
      left.SetAddress(a);
      break;
    }
    default: break;  // Message and geometry payloads do not combine
  }
}

}  // namespace

ControlPointValue& ControlPointValue::operator+=(const ControlPointValue& o) {
  Combine(Op::kAdd, *this, ControlPointValue(o));  // a copy: o may be this value
  return *this;
}
ControlPointValue& ControlPointValue::operator-=(const ControlPointValue& o) {
  Combine(Op::kSubtract, *this, ControlPointValue(o));
  return *this;
}
ControlPointValue& ControlPointValue::operator*=(const ControlPointValue& o) {
  Combine(Op::kMultiply, *this, ControlPointValue(o));
  return *this;
}
ControlPointValue& ControlPointValue::operator/=(const ControlPointValue& o) {
  Combine(Op::kDivide, *this, ControlPointValue(o));
  return *this;
}

// The numeric branches build a fresh value from the payload, so their result has default time
// info. The other types come back as a plain copy.
ControlPointValue ControlPointValue::operator-() const {
  switch (GetType()) {
    case CPV_TYPE_FLOAT: return ControlPointValue(-mPayload.f);
    // Written as 0 - x in wrapping arithmetic, because negating INT32_MIN directly would overflow;
    // here it stays INT32_MIN.
    case CPV_TYPE_INT32: return ControlPointValue(ApplyInt32(Op::kSubtract, 0, mPayload.i));
    case CPV_TYPE_INT64: return ControlPointValue(ApplyInt64(Op::kSubtract, 0, mPayload.l));
    case CPV_TYPE_POINT: return ControlPointValue(zorbel::Point(-mPayload.p.x, -mPayload.p.y));
    default: return *this;
  }
}

ControlPointValue operator*(const ControlPointValue& a, const ControlPointValue& b) {
  // The result starts as a copy of a, so it carries the time info of a, and with operands of
  // different types it is simply a.
  ControlPointValue ret(a);
  ret *= b;
  return ret;
}

// ---- Hash and checksum --------------------------------------------------------------------------

uint32 ControlPointValue::HashCode() const {
  // Covers the type and payload but not the time info, in line with operator==. Null references
  // contribute 0.
  const uint32 type = GetType();
  uint32 part = 0;
  switch (type) {
    case CPV_TYPE_BOOL: part = mPayload.b ? 1 : 0; break;
    case CPV_TYPE_FLOAT: part = MH2(&mPayload.f, sizeof(mPayload.f)); break;
    case CPV_TYPE_INT32: part = MH2(&mPayload.i, sizeof(mPayload.i)); break;
    case CPV_TYPE_STRING: part = MH2(mPayload.s.GetChars(), mPayload.s.Length()); break;
    case CPV_TYPE_POINT: part = MH2(&mPayload.p.x, sizeof(float)) + MH2(&mPayload.p.y, sizeof(float)); break;
    case CPV_TYPE_MESSAGE: part = mPayload.m() ? MessageChecksum(*mPayload.m(), 0) : 0; break;
    case CPV_TYPE_GEOMETRY: part = mPayload.g.geometry() ? mPayload.g.geometry()->CalculateChecksum() : 0; break;
    case CPV_TYPE_ADDRESS: part = HashOfAddress(mPayload.a); break;
    case CPV_TYPE_INT64: part = MH2(&mPayload.l, sizeof(mPayload.l)); break;
    case CPV_TYPE_VALUE_SET: part = mPayload.v() ? mPayload.v()->CalculateChecksum() : 0; break;
    case CPV_TYPE_BYTE_BUFFER:
      part = mPayload.bb() ? MH2(mPayload.bb()->GetBuffer(), mPayload.bb()->GetNumBytes()) : 0;
      break;
    case CPV_TYPE_TIME_BASE: part = mPayload.t() ? mPayload.t()->HashCode() : 0; break;
    default: break;
  }
  // The type adds its own bit, so payloads whose part is the same still hash apart by type: a
  // false bool and a null Message both have part 0 but get different sums.
  return (uint32(1) << type) + part;
}

// Unlike HashCode, this sum also takes in the time stamp, player and subcue, so a value that only
// moved in time gets a different checksum in the ordinary case.
uint32 ControlPointValue::CalculateChecksum() const {
  const uint32 type = GetType();
  uint32 part = 0;
  switch (type) {
    case CPV_TYPE_BOOL: part = mPayload.b ? 1 : 0; break;
    case CPV_TYPE_FLOAT: part = ChecksumOfFloat(mPayload.f); break;
    case CPV_TYPE_INT32: part = static_cast<uint32>(mPayload.i); break;
    // The factor 3 makes the order of the coordinates count; with a plain sum (1, 2) and (2, 1)
    // would come out alike.
    case CPV_TYPE_POINT: part = ChecksumOfFloat(mPayload.p.x) + 3 * ChecksumOfFloat(mPayload.p.y); break;
    // Uses the address's own hash, not the hash over flattened bytes that HashCode takes.
    case CPV_TYPE_ADDRESS: part = mPayload.a.HashCode(); break;
    case CPV_TYPE_STRING:
    case CPV_TYPE_MESSAGE:
    case CPV_TYPE_GEOMETRY:
    case CPV_TYPE_INT64:
    case CPV_TYPE_VALUE_SET:
    case CPV_TYPE_BYTE_BUFFER:
    // Takes off the type bit that HashCode added. Unsigned wrap-around makes this exact even when
    // that addition overflowed.
    case CPV_TYPE_TIME_BASE: part = HashCode() - (uint32(1) << type); break;  // the same payload part
    default: break;
  }
  const int64 ts = mTimeStamp;
  // The player and subcue are added as wrapped numbers, so an index of -1 adds 0xFFFFFFFF, the
  // same as taking off 1.
  return type + part + MH2(&ts, sizeof(ts)) + static_cast<uint32>(GetCueListPlayerIndex()) +
         static_cast<uint32>(int32(mSubcue));
}

// ---- Interpolation ------------------------------------------------------------------------------

ControlPointValue ControlPointValue::GetInterpolatedValueAtTime(int64 time, bool& stillChanging,
                                                                const IControlPointValueNormalizer* normalizer) const {
  // Stays false on each path where the result can no longer change: a value that is not a set, a
  // set that cannot be walked, and a time past the last entry.
  stillChanging = false;
  if ((GetType() != CPV_TYPE_VALUE_SET) || (mPayload.v() == nullptr)) return *this;

  ControlPointValueSetIteratorRef it;
  // A set that gives no iterator yields an unset value rather than the set itself.
  if (mPayload.v()->GetIterator(it).IsError()) return ControlPointValue();

  // The entries are the set's size many values: a list value set goes on repeating its last one
  // past its end, so a walk to the iterator's end would never finish for a time after the list.
  // The size is the sender's word, and a set that reports billions of values must not hold the
  // thread for seconds: the walk ends after kMaxInterpolatedEntries, as if the list ended there.
  uint32 numEntries = 0;
  // A failed size query uses the cap too, so the walk still has a limit; it can end earlier when
  // the iterator returns null.
  if (mPayload.v()->GetSize(numEntries).IsError() || numEntries > kMaxInterpolatedEntries)
    numEntries = kMaxInterpolatedEntries;
  // Kept as a copy, so it does not depend on the iterator's earlier pointer staying valid after
  // the next GetNext.
  ControlPointValue prev;
  bool havePrev = false;
  for (uint32 taken = 0; taken < numEntries; taken++) {
    const ControlPointValue* next = it()->GetNext();
    if (next == nullptr) break;
    // The walk stops at the first entry not before the asked time, so the entries have to come in
    // time order. Of several earlier entries, the last one read stays in prev.
    if (next->GetTimeStamp() < time) {
      prev = *next;
      havePrev = true;
      continue;
    }
    if (!havePrev) {
      // Before the first entry, or exactly on it, its value is used as it is. More change is to be
      // expected unless its stamp is the largest possible time.
      stillChanging = (next->GetTimeStamp() != INT64_MAX);
      return *next;
    }
    stillChanging = true;
    // Differences in unsigned arithmetic: time stamps far apart must not overflow.
    const double elapsed = static_cast<double>(static_cast<int64>(uint64(time) - uint64(prev.GetTimeStamp())));
    // prev lies before the asked time and next does not, so the two stamps differ and the division
    // below never meets a zero span.
    const double span =
        static_cast<double>(static_cast<int64>(uint64(next->GetTimeStamp()) - uint64(prev.GetTimeStamp())));
    const float frac = static_cast<float>(elapsed / span);

    // This comes before the type check, so with a normalizer the two entries may be of different
    // types. One flags word is passed to both Normalize calls and on to Denormalize. A normalized
    // result that is not a float counts as -1.
    if (normalizer) {
      uint32 flags = 0;
      const float p = normalizer->Normalize(prev, flags).GetFloat(-1.0f);
      const float n = normalizer->Normalize(*next, flags).GetFloat(-1.0f);
      return normalizer->Denormalize(ControlPointValue((1.0f - frac) * p + frac * n), flags);
    }
    // Values of different types cannot be mixed: the earlier one holds, unless it is unset, in
    // which case the later one is used.
    if (prev.GetType() != next->GetType()) return (prev.GetType() == CPV_TYPE_UNSET) ? *next : prev;
    if (prev.GetType() == CPV_TYPE_FLOAT) {
      // With 0.0 at time 100 and 10.0 at time 200, time 125 gives frac 0.25 and a result of 10 *
      // 0.25 + 0 * 0.75 = 2.5. The product starts as a copy of the later entry and keeps that
      // entry's time info.
      ControlPointValue ret = *next * ControlPointValue(frac);
      ret += prev * ControlPointValue(1.0f - frac);
      return ret;
    }
    if (prev.GetType() == CPV_TYPE_POINT) {
      // Positions glide like floats, coordinate by coordinate.
      const zorbel::Point& a = prev.GetPoint();
      const zorbel::Point& b = next->GetPoint();
      // Starting from the later entry gives the result that entry's time info, as in the float
      // case.
      ControlPointValue ret(*next);
      ret.SetPoint(zorbel::Point(b.x * frac + a.x * (1.0f - frac), b.y * frac + a.y * (1.0f - frac)));
      return ret;
    }
    return prev;  // other kinds do not blend: the earlier entry holds until the later one's time
  }
  // Past the last entry its value stays in force. If the set had no entries, the result is unset.
  return havePrev ? prev : ControlPointValue();
}

// ---- Byte form ----------------------------------------------------------------------------------

namespace {

// The first byte of the form holds the type in its low four bits and flags above them.
constexpr uint8 kHeaderTypeMask = 0x0F;
// Set when a reference payload is null, in which case no payload bytes follow.
constexpr uint8 kHeaderNullReference = 0x10;
// Flatten sets this in each header it writes. Unflatten uses it to tell the two layouts of time
// info apart: with it 12 bytes follow, without it just the 8-byte time stamp.
constexpr uint8 kHeaderAlwaysSet = 0x20;
constexpr uint8 kHeaderTimeInfo = 0x40;
constexpr uint32 kTimeInfoSize = 12;    // time stamp, clp, subcue
constexpr uint32 kTimeStampOnlySize = 8;
constexpr uint32 kCountSize = 4;        // byte count before a value set, byte buffer or time base

const char* const kGeometrySizeFailure = "ControlPointValue:  could not determine flattened size for geometry!!! [%s]\n";

uint32 MinU32(uint32 a, uint32 b) { return (a < b) ? a : b; }

}  // namespace

// Saves the geometry into a Message and remembers both the outcome and the result, although the
// method is const. The geometry reference must not be null, so callers test that first.
status_t ControlPointValue::ArchiveGeometry() const {
  const GeometryPayload& g = mPayload.g;
  // Marked as done even if saving fails, so that Flatten reuses the failed status and stays in
  // step with the size already reported.
  g.archived = true;
  g.archive.Reset();
  zorbel::MessageRef msg = zorbel::GetMessageFromPool(0);
  if (msg() == nullptr) {
    g.archiveStatus = zorbel::kOutOfMemory;
  } else {
    g.archiveStatus = g.geometry()->SaveToArchive(*msg());
    if (g.archiveStatus.IsOK()) g.archive = msg;
  }
  return g.archiveStatus;
}

uint32 ControlPointValue::PayloadFlattenedSize() const {
  switch (GetType()) {
    case CPV_TYPE_BOOL: return 1;
    case CPV_TYPE_FLOAT:
    case CPV_TYPE_INT32: return 4;
    // The closing zero byte is part of the form, as Unflatten finds the end of the string by it.
    case CPV_TYPE_STRING: return mPayload.s.Length() + 1;
    case CPV_TYPE_POINT: return 8;
    case CPV_TYPE_MESSAGE: return mPayload.m() ? mPayload.m()->FlattenedSize() : 0;
    case CPV_TYPE_GEOMETRY: {
      if (mPayload.g.geometry() == nullptr) return 0;
      // Made anew on each call, since the geometry may have changed since the last one. The
      // Flatten that follows writes this same archive.
      const status_t ret = ArchiveGeometry();
      if (ret.IsError()) {
        ZLOG(zorbel::ZORBEL_LOG_CRITICAL_ERROR, kGeometrySizeFailure, ret.GetText());
        return 0;  // Flatten then writes the header alone and fails
      }
      return mPayload.g.archive()->FlattenedSize();
    }
    case CPV_TYPE_ADDRESS: return ControlPointAddress::kFlattenedSize;
    case CPV_TYPE_INT64: return 8;
    // A null reference takes no bytes at all, not even the count; the header flag alone tells of
    // it.
    case CPV_TYPE_VALUE_SET: return mPayload.v() ? kCountSize + mPayload.v()->FlattenedSize() : 0;
    case CPV_TYPE_BYTE_BUFFER: return mPayload.bb() ? kCountSize + mPayload.bb()->GetNumBytes() : 0;
    case CPV_TYPE_TIME_BASE: return mPayload.t() ? kCountSize + mPayload.t()->FlattenedSize() : 0;
    default: return 0;
  }
}

// For geometry this does real work, and its result is kept for Flatten, so call it right before
// Flatten on the same value. A float with time info takes 1 + 12 + 4 = 17 bytes.
uint32 ControlPointValue::FlattenedSize() const {
  return (HasTimeInfo() ? 1 + kTimeInfoSize : 1) + PayloadFlattenedSize();
}

// The buffer must have room for FlattenedSize() bytes, as nothing here checks its length. An error
// can come only from geometry or a value set.
status_t ControlPointValue::Flatten(uint8* buffer) const {
  const uint32 type = GetType();
  // Kept apart from the write position because later steps still add the time info and null flags
  // to this byte.
  uint8* const header = buffer;
  *header = static_cast<uint8>(type | kHeaderAlwaysSet);
  uint8* p = buffer + 1;
  if (HasTimeInfo()) {
    *header |= kHeaderTimeInfo;
    WriteLE64(p, static_cast<uint64>(mTimeStamp));
    // The player goes out as a plain signed index, not in its stored form of index plus one, so no
    // player is written as FF FF.
    WriteLE16(p + 8, static_cast<uint16>(static_cast<int16>(GetCueListPlayerIndex())));
    WriteLE16(p + 10, static_cast<uint16>(mSubcue));
    p += kTimeInfoSize;
  }
  switch (type) {
    case CPV_TYPE_BOOL: *p = mPayload.b ? 1 : 0; break;
    case CPV_TYPE_FLOAT: WriteFloat(p, mPayload.f); break;
    case CPV_TYPE_INT32: WriteLE32(p, static_cast<uint32>(mPayload.i)); break;
    case CPV_TYPE_STRING: memcpy(p, mPayload.s.GetChars(), mPayload.s.Length() + 1); break;
    case CPV_TYPE_POINT:
      WriteFloat(p, mPayload.p.x);
      WriteFloat(p + 4, mPayload.p.y);
      break;
    case CPV_TYPE_MESSAGE:
      if (mPayload.m()) mPayload.m()->Flatten(p);
      else *header |= kHeaderNullReference;
      break;
    case CPV_TYPE_GEOMETRY: {
      const GeometryPayload& g = mPayload.g;
      if (g.geometry() == nullptr) {
        *header |= kHeaderNullReference;
        break;
      }
      // The archive of the FlattenedSize call before this one, so the bytes match its count.
      const status_t ret = g.archived ? g.archiveStatus : ArchiveGeometry();
      if (ret.IsOK()) g.archive()->Flatten(p);
      else *header |= kHeaderNullReference;  // the header alone, as the size said
      // Released after each write, on failure too, so a later Flatten without a new FlattenedSize
      // call saves the geometry's current state.
      g.archive.Reset();
      g.archived = false;
      if (ret.IsError()) return ret;
      break;
    }
    case CPV_TYPE_ADDRESS: mPayload.a.Flatten(p); break;
    case CPV_TYPE_INT64: WriteLE64(p, static_cast<uint64>(mPayload.l)); break;
    case CPV_TYPE_VALUE_SET:
      if (mPayload.v() == nullptr) {
        *header |= kHeaderNullReference;
      } else {
        WriteLE32(p, mPayload.v()->FlattenedSize());
        // The set's own status is passed on, so a set that fails to write makes the whole call
        // fail.
        return mPayload.v()->FlattenWithStatus(p + kCountSize);
      }
      break;
    case CPV_TYPE_BYTE_BUFFER:
      if (mPayload.bb() == nullptr) {
        *header |= kHeaderNullReference;
      } else {
        const uint32 n = mPayload.bb()->GetNumBytes();
        WriteLE32(p, n);
        // An empty buffer may have no memory behind it, and memcpy must not get a null pointer
        // even for zero bytes.
        if (n > 0) memcpy(p + kCountSize, mPayload.bb()->GetBuffer(), n);
      }
      break;
    case CPV_TYPE_TIME_BASE:
      if (mPayload.t() == nullptr) {
        *header |= kHeaderNullReference;
      } else {
        WriteLE32(p, mPayload.t()->FlattenedSize());
        mPayload.t()->Flatten(p + kCountSize);
      }
      break;
    default: break;  // unset and invalid types: the header alone
  }
  return zorbel::kOK;
}

// Reads one value from the front of the data and reports how much it took, so values can be read
// one after another; bytesUsed may be null and is 0 on failure. A failing payload leaves the old
// payload in place, but the time info may already have been replaced by then.
status_t ControlPointValue::Unflatten(const uint8* data, uint32 size, uint32* bytesUsed) {
  if (bytesUsed) *bytesUsed = 0;
  if (size == 0) return zorbel::kError;

  const uint8 h = data[0];
  uint32 pos = 1;
  if ((h & kHeaderTimeInfo) == 0) {
    mTimeStamp = 0;
    SetCueListPlayerIndex(-1);
    mSubcue = -1;
  } else if ((h & kHeaderAlwaysSet) == 0) {
    // pos is 1 and size at least 1 here, so the subtraction cannot wrap. Comparing what is left
    // avoids adding to pos.
    if (size - pos < kTimeStampOnlySize) return zorbel::kBadData;
    mTimeStamp = static_cast<int64>(ReadLE64(data + pos));
    SetCueListPlayerIndex(-1);
    mSubcue = -1;
    pos += kTimeStampOnlySize;
  } else {
    if (size - pos < kTimeInfoSize) return zorbel::kBadData;
    mTimeStamp = static_cast<int64>(ReadLE64(data + pos));
    // The cast to int16 brings FF FF back as -1 rather than 65535, which would be clamped to the
    // highest player.
    SetCueListPlayerIndex(static_cast<int16>(ReadLE16(data + pos + 8)));  // clamped there
    mSubcue = static_cast<int16>(ReadLE16(data + pos + 10));
    pos += kTimeInfoSize;
  }

  const uint32 type = h & kHeaderTypeMask;
  // Four bits can hold numbers beyond the known types; these are refused before any payload is
  // read.
  if (type >= NUM_CPV_TYPES) return zorbel::kError;

  uint32 used = 0;
  ZRETURN_ON_ERROR(UnflattenPayload(type, (h & kHeaderNullReference) != 0, data + pos, size - pos, used));
  if (bytesUsed) *bytesUsed = pos + used;
  return zorbel::kOK;
}

// Each case checks or decodes its input completely before calling a setter, so an error return
// leaves the present payload as it was. used counts payload bytes only; Unflatten adds the header
// and time info.
status_t ControlPointValue::UnflattenPayload(uint32 type, bool nullReference, const uint8* data, uint32 size,
                                             uint32& used) {
  used = 0;
  switch (type) {
    case CPV_TYPE_UNSET: SetType(CPV_TYPE_UNSET); return zorbel::kOK;
    case CPV_TYPE_BOOL:
      if (size < 1) return zorbel::kError;
      SetBool(data[0] != 0);
      used = 1;
      return zorbel::kOK;
    case CPV_TYPE_FLOAT:
      if (size < 4) return zorbel::kError;
      SetFloat(ReadFloat(data));
      used = 4;
      return zorbel::kOK;
    case CPV_TYPE_INT32:
      if (size < 4) return zorbel::kError;
      SetInt32(static_cast<int32>(ReadLE32(data)));
      used = 4;
      return zorbel::kOK;
    case CPV_TYPE_STRING: {
      // A string must end inside the input; reading on to find its end would run past the data.
      const void* nul = memchr(data, 0, size);
      if (nul == nullptr) return zorbel::kError;
      const uint32 length = static_cast<uint32>(static_cast<const uint8*>(nul) - data);
      String s;
      if (s.SetFromChars(reinterpret_cast<const char*>(data), length).IsError()) return zorbel::kError;
      SetString(s);
      // The zero byte counts as read: the bytes of "abc" and its zero give length 3 and used 4,
      // and whatever follows is left for the next reader.
      used = length + 1;
      return zorbel::kOK;
    }
    case CPV_TYPE_POINT:
      if (size < 8) return zorbel::kError;
      SetPoint(zorbel::Point(ReadFloat(data), ReadFloat(data + 4)));
      used = 8;
      return zorbel::kOK;
    case CPV_TYPE_ADDRESS: {
      if (size < ControlPointAddress::kFlattenedSize) return zorbel::kError;
      ControlPointAddress a;
      a.Unflatten(data);
      SetAddress(a);
      used = ControlPointAddress::kFlattenedSize;
      return zorbel::kOK;
    }
    case CPV_TYPE_INT64:
      if (size < 8) return zorbel::kError;
      SetInt64(static_cast<int64>(ReadLE64(data)));
      used = 8;
      return zorbel::kOK;
    case CPV_TYPE_MESSAGE: {
      // An empty rest is taken as a null reference even without the flag, since no Message can be
      // read from it.
      if (nullReference || (size == 0)) {
        SetMessage(zorbel::MessageRef());
        return zorbel::kOK;
      }
      zorbel::MessageRef msg = zorbel::GetMessageFromPool(0);
      if ((msg() == nullptr) || msg()->Unflatten(data, size).IsError()) return zorbel::kError;
      // A Message has no byte count before it, so its length is worked out again from what was
      // read. The limit keeps the caller from stepping past the end of the input.
      used = MinU32(msg()->FlattenedSize(), size);
      SetMessage(msg);
      return zorbel::kOK;
    }
    case CPV_TYPE_GEOMETRY: {
      if (nullReference || (size == 0)) {
        SetCoreGeometry(CoreGeometryRef());
        return zorbel::kOK;
      }
      zorbel::MessageRef msg = zorbel::GetMessageFromPool(0);
      if ((msg() == nullptr) || msg()->Unflatten(data, size).IsError()) return zorbel::kError;
      CoreGeometry* geometry = new (std::nothrow) CoreGeometry();
      if (geometry == nullptr) {
        ZWARN_OUT_OF_MEMORY;
        return zorbel::kError;
      }
      // The reference takes over the new object before it is filled, so the error return below
      // needs no delete of its own.
      const CoreGeometryRef ref(geometry);
      if (geometry->SetFromArchive(*msg()).IsError()) return zorbel::kError;
      used = MinU32(msg()->FlattenedSize(), size);
      SetCoreGeometry(ref);
      return zorbel::kOK;
    }
    case CPV_TYPE_VALUE_SET: {
      // Too few bytes for the count are taken as a null set and leave used at 0, not as an error.
      // Byte buffers and time bases do the same.
      if (nullReference || (size < kCountSize)) {
        SetValueSet(ControlPointValueSetRef());
        return zorbel::kOK;
      }
      // Sets inside values inside sets recurse; untrusted input must not nest without bound. Every
      // refusal of the payload, the set's own included, answers "Error" as the other payloads do.
      zorbel::NestCount& depth = GetValueSetReadingDepth();
      if (depth.GetCount() >= kMaxValueSetNestingDepth) return zorbel::kError;
      // Must be in place before the set is read, because values inside the set come back through
      // this method and have to see the raised count.
      zorbel::NestCountGuard guard(depth);
      // A count larger than what is left is cut down to it: with 10 bytes left and a count of 100,
      // n is 6 and used becomes 10.
      const uint32 n = MinU32(ReadLE32(data), size - kCountSize);
      ControlPointValueSetRef set = ControlPointValueSetFactory::GetInstance().GetControlPointValueSet(kListValueSetTypeCode);
      if (set() == nullptr) return zorbel::kError;
      if (set()->Unflatten(data + kCountSize, n).IsError()) return zorbel::kError;
      used = kCountSize + n;
      SetValueSet(set);
      return zorbel::kOK;
    }
    case CPV_TYPE_BYTE_BUFFER: {
      if (nullReference || (size < kCountSize)) {
        SetByteBuffer(zorbel::ByteBufferRef());
        return zorbel::kOK;
      }
      const uint32 n = MinU32(ReadLE32(data), size - kCountSize);
      // n was limited above, so a huge count in the input can neither ask for more memory than the
      // input is long nor read past its end.
      zorbel::ByteBufferRef buf = zorbel::GetByteBufferFromPool(n, data + kCountSize);
      if (buf() == nullptr) return zorbel::kError;
      used = kCountSize + n;
      SetByteBuffer(buf);
      return zorbel::kOK;
    }
    case CPV_TYPE_TIME_BASE: {
      if (nullReference || (size < kCountSize)) {
        SetTrajectoryPlaybackTimeBase(ConstTrajectoryPlaybackTimeBaseRef());
        return zorbel::kOK;
      }
      const uint32 n = MinU32(ReadLE32(data), size - kCountSize);
      // Decoded into a local object first and then exchanged for a shared one from the pool, so a
      // failed read never reaches the pool.
      TrajectoryPlaybackTimeBase temp;
      temp.Reset();
      if (temp.Unflatten(data + kCountSize, n).IsError()) return zorbel::kError;
      const ConstTrajectoryPlaybackTimeBaseRef shared = GetTrajectoryPlaybackTimeBaseFromPool(temp);
      if (shared() == nullptr) return zorbel::kError;
      used = kCountSize + n;
      SetTrajectoryPlaybackTimeBase(shared);
      return zorbel::kOK;
    }
    default: return zorbel::kError;
  }
}

// Gives a single unset value, built on the first call, whose time info sets it apart. operator==
// ignores time info and finds it equal to any other unset value, so it has to be told by its
// address or its indices.
const ControlPointValue& GetNoPreviousValueMarker() {
  static const ControlPointValue sMarker = [] {
    ControlPointValue v;
    // All bits set is -1 as a signed stamp. As it is not 0, the marker counts as having time info,
    // so Flatten writes the stamp and subcue -2 along with it.
    v.SetTimeStamp(static_cast<int64>(~uint64(0)));
    v.SetCueListPlayerIndex(-1);
    v.SetSubcueIndex(-2);
    return v;
  }();
  return sMarker;
}

}  // namespace orvacommon

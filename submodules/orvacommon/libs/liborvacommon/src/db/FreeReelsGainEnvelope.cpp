/*
 * Holds a gain envelope as three tables of time and level points (before, in and after the loop)
 * and converts it to text, a checksum and bytes. GetConstantLevel decides the shape of both
 * outputs: an envelope that is one level throughout gets a short form, any other is written point
 * by point. FlattenedSize and Flatten must take the same decisions, since the caller sizes the
 * buffer with the first and fills it with the second. Unflatten reads either form back through
 * PutPoint.
 */
#include "db/FreeReelsGainEnvelope.h"

#include "db/FreeReelsUtilityFunctions.h"
#include "db/OrderedTablePut.h"
#include "support/ByteOrder.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint8;

namespace {

// The second byte of the flattened form; it tells Unflatten how to read what follows the header.
enum : uint8 { FORM_CONSTANT = 0, FORM_POINTS = 1 };

constexpr uint32 kHeaderSize = 2;  // type, form
constexpr uint32 kConstantSize = kHeaderSize + sizeof(float);
constexpr uint32 kCountSize = sizeof(uint32);
constexpr uint32 kPointSize = sizeof(int64) + sizeof(float);

// Indexed by section, so the order must follow the section constants. Times in the later two
// sections are marked as offsets.
const char* const kSectionMarkers[FreeReelsGainEnvelope::NUM_SECTIONS] = {"@", "@L+", "@O+"};
const char* const kPointSeparator = ", ";

typedef zorbel::HashtableIterator<int64, float> PointIterator;

}  // namespace

FreeReelsGainEnvelope::FreeReelsGainEnvelope() : mType(ENVELOPE_TYPE_LOOPED) {}

FreeReelsGainEnvelope::~FreeReelsGainEnvelope() = default;

// section is not checked here and must be below NUM_SECTIONS. GetInitialLevel and GetConstantLevel
// look only at the first key, so they depend on the points staying in time order.
status_t FreeReelsGainEnvelope::PutPoint(uint32 section, int64 time, float levelDB) {
  return PutInKeyOrder(mSections[section], time, levelDB);
}

void FreeReelsGainEnvelope::ClearPoints() {
  for (SectionTable& section : mSections) section.Clear();
}

float FreeReelsGainEnvelope::GetInitialLevel() const {
  const SectionTable& first = mSections[SECTION_BEFORE_LOOP];
  // Only a point at exactly time 0 sets the initial level; with a first point at any later time,
  // or none, it is 0 dB.
  const int64* time = first.GetFirstKey();
  return ((time != nullptr) && (*time == 0)) ? *first.GetFirstValue() : 0.0f;
}

// Constant means at most one point before the loop, at time 0, and none in the sections examined.
// Two points of equal level do not count as constant. With skipUnusedSections, an envelope that is
// not looped ignores points in its later sections; the text and byte forms pass false, so that
// such points are not lost.
bool FreeReelsGainEnvelope::GetConstantLevel(bool skipUnusedSections, float* optLevel) const {
  const SectionTable& first = mSections[SECTION_BEFORE_LOOP];
  if (first.GetCount() > 1) return false;
  if ((first.GetCount() == 1) && (*first.GetFirstKey() != 0)) return false;
  const bool examineLaterSections = !skipUnusedSections || (mType == ENVELOPE_TYPE_LOOPED);
  if (examineLaterSections) {
    for (uint32 s = SECTION_LOOP; s < NUM_SECTIONS; s++) {
      if (mSections[s].HasItems()) return false;
    }
  }
  if (optLevel) *optLevel = GetInitialLevel();
  return true;
}

uint32 FreeReelsGainEnvelope::CalculateChecksum() const {
  uint32 sum = mType;
  for (const SectionTable& section : mSections) {
    // The iterator is not registered with the table, so the table must not change during the loop.
    for (PointIterator it(section, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry())
      sum += ChecksumOfInt64(it.GetKey()) + ChecksumOfFloat(it.GetValue());
  }
  return sum;
}

String FreeReelsGainEnvelope::ToString(uint32 timeCodeFormat) const {
  const bool looped = (mType == ENVELOPE_TYPE_LOOPED);
  if (GetConstantLevel(false)) {
    const String level = FreeReelsLevelText(GetInitialLevel());
    return looped ? level : ("(" + level + ")");
  }
  String text(looped ? "[" : "(");
  // Spans all the sections, so the separator also falls between the last point of one section and
  // the first of the next.
  bool first = true;
  for (uint32 s = 0; s < NUM_SECTIONS; s++) {
    for (PointIterator it(mSections[s], zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
         it.IterateToNextEntry()) {
      if (!first) text += kPointSeparator;
      first = false;
      text += FreeReelsLevelText(it.GetValue());
      text += kSectionMarkers[s];
      text += FreeReelsTimeText(it.GetKey(), timeCodeFormat);
    }
  }
  text += looped ? "]" : ")";
  return text;
}

// ---- Byte form ----------------------------------------------------------------------------------

uint32 FreeReelsGainEnvelope::GetNumWrittenSections() const {
  // Only empty sections at the end are dropped. One before a used section is still written with a
  // count of 0, because a section is known by its position alone: points only in the loop give 2
  // written sections.
  uint32 n = NUM_SECTIONS;
  while ((n > 0) && mSections[n - 1].IsEmpty()) n--;
  return n;
}

uint32 FreeReelsGainEnvelope::FlattenedSize() const {
  if (GetConstantLevel(false)) return kConstantSize;
  uint32 size = kHeaderSize;
  // For example, one point before the loop and two in it take 2 + (4 + 12) + (4 + 24) = 46 bytes.
  for (uint32 s = 0; s < GetNumWrittenSections(); s++) size += kCountSize + kPointSize * mSections[s].GetCount();
  return size;
}

void FreeReelsGainEnvelope::Flatten(uint8* buffer) const {
  buffer[0] = mType;
  if (GetConstantLevel(false)) {
    // A single 0 dB point at time 0 also takes this form and reads back as no points, which gives
    // the same initial level.
    buffer[1] = FORM_CONSTANT;
    zorbel::WriteLittleEndian32(buffer + kHeaderSize, zorbel::FloatBits(GetInitialLevel()));
    return;
  }
  buffer[1] = FORM_POINTS;
  uint8* out = buffer + kHeaderSize;
  for (uint32 s = 0; s < GetNumWrittenSections(); s++) {
    zorbel::WriteLittleEndian32(out, mSections[s].GetCount());
    out += kCountSize;
    for (PointIterator it(mSections[s], zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
         it.IterateToNextEntry()) {
      zorbel::WriteLittleEndian64(out, zorbel::uint64(it.GetKey()));
      zorbel::WriteLittleEndian32(out + sizeof(int64), zorbel::FloatBits(it.GetValue()));
      out += kPointSize;
    }
  }
}

status_t FreeReelsGainEnvelope::Unflatten(const uint8* buffer, uint32 numBytes) {
  // Tested before anything is cleared, so a short buffer or unknown type leaves the envelope as it
  // was. Failures further down leave it cleared or partly filled.
  if ((numBytes < kHeaderSize) || (buffer[0] >= NUM_ENVELOPE_TYPES)) return zorbel::kBadData;
  ClearPoints();
  mType = buffer[0];
  switch (buffer[1]) {
    case FORM_CONSTANT: {
      if (numBytes < kConstantSize) return zorbel::kBadArgument;
      const float level = zorbel::FloatFromBits(zorbel::ReadLittleEndian32(buffer + kHeaderSize));
      // A constant 0 dB is an envelope without points.
      if ((level != 0.0f) && PutPoint(SECTION_BEFORE_LOOP, 0, level).IsError()) return zorbel::kOutOfMemory;
      return zorbel::kOK;
    }
    case FORM_POINTS: {
      uint32 offset = kHeaderSize;
      // Running out of bytes between sections is a normal end: the sections that were not written
      // stay empty. Inside the loop offset is below numBytes, so the subtraction cannot wrap.
      for (uint32 s = 0; (s < NUM_SECTIONS) && (offset < numBytes); s++) {
        if (numBytes - offset < kCountSize) return zorbel::kBadArgument;
        const uint32 count = zorbel::ReadLittleEndian32(buffer + offset);
        // The check that follows divides the bytes left instead of multiplying the count, which
        // could overflow. With 30 bytes in all, 24 are left after the first count, so it may be 2
        // at most.
        offset += kCountSize;
        // Checked before anything is put, so a count cannot claim more points than the bytes hold.
        if (count > (numBytes - offset) / kPointSize) return zorbel::kBadArgument;
        for (uint32 i = 0; i < count; i++, offset += kPointSize) {
          const int64 time = int64(zorbel::ReadLittleEndian64(buffer + offset));
          const float level = zorbel::FloatFromBits(zorbel::ReadLittleEndian32(buffer + offset + sizeof(int64)));
          if (PutPoint(s, time, level).IsError()) return zorbel::kOutOfMemory;
        }
      }
      return zorbel::kOK;
    }
    default:
      return zorbel::kBadData;
  }
}

status_t FreeReelsGainEnvelope::CopyFrom(const zorbel::Flattenable& source) {
  const FreeReelsGainEnvelope* envelope = dynamic_cast<const FreeReelsGainEnvelope*>(&source);
  if (envelope == nullptr) return zorbel::Flattenable::CopyFrom(source);
  // Without this test, copying an envelope onto itself would clear its own source in the loop
  // below.
  if (envelope == this) return zorbel::kOK;
  mType = envelope->mType;
  for (uint32 s = 0; s < NUM_SECTIONS; s++) {
    mSections[s].Clear();
    // A failure here leaves the new type and the sections copied so far in place, so the envelope
    // is then a mixture.
    ZRETURN_ON_ERROR(mSections[s].CopyFrom(envelope->mSections[s]));
  }
  return zorbel::kOK;
}

}  // namespace orvacommon

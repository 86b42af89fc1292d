// Fuzzes the multitrack deck readers, which read what the connected system sends: a deck archive
// (a flattened Message, its what code set to the deck's so that every input reaches the deck's own
// reader) and a gain envelope's byte form. Whatever they read must print, sum, name its command
// targets and give envelope levels and play durations at any time without crashing, reading or
// writing out of bounds or overflowing; and once written and read again, a deck's archive must
// stay the same when it is written and read once more.
//
// Input: byte 0 picks the reader (even: deck archive, odd: one envelope), the rest is its bytes.
#include <cstdint>
#include <vector>

#include "../FuzzSupport.h"
#include "db/FreeReelsDeckData.h"
#include "db/FreeReelsGainEnvelopeIterator.h"
#include "db/FreeReelsUtilityFunctions.h"
#include "message/Message.h"

using namespace orvacommon;
using fuzzsupport::Check;
using zorbel::int64;
using zorbel::uint32;
using zorbel::uint8;

namespace {

constexpr int64 kSecond = 1000000000;
const int64 kProbeTimes[] = {0, 1, kSecond, 7 * kSecond, -kSecond, INT64_MAX, INT64_MIN, INT64_MAX / 3};
const int64 kFileLengths[] = {-1, 0, 10 * kSecond, INT64_MAX};

template <class Flat>
std::vector<uint8> FlatBytes(const Flat& object) {
  std::vector<uint8> bytes(object.FlattenedSize());
  object.Flatten(bytes.data());
  return bytes;
}

void UseEnvelope(const FreeReelsGainEnvelope& envelope, const FreeReelsDeckEntry& entry) {
  float level = 0.0f;
  (void)envelope.GetConstantLevel(true, &level);
  (void)envelope.ToString(FREE_REELS_TEXT_TIME_CODE_FORMAT);
  for (int64 fileLength : kFileLengths) {
    for (int64 t : kProbeTimes) (void)FreeReelsGainEnvelopeIterator(envelope, t, entry, fileLength).GetLevel();
    for (int64 t : {entry.GetLoopStart(), entry.GetLoopEnd(), entry.GetPlayLength()})
      (void)FreeReelsGainEnvelopeIterator(envelope, t, entry, fileLength).GetLevel();
  }
}

void UseEntry(const FreeReelsDeckEntry& entry) {
  (void)entry.GetDescription();
  (void)entry.CalculateChecksum();
  (void)GetFreeReelsEntryPlayDuration(entry.GetLoopStart(), entry.GetCrossfade(), entry.GetLoopCount(),
                                      SaturatingSubtract(entry.GetLoopEnd(), entry.GetLoopStart()),
                                      SaturatingSubtract(entry.GetPlayLength(), entry.GetLoopEnd()));
  if (const FreeReelsGainEnvelopeList* list = entry.GetGainEnvelopes()()) {
    for (uint32 i = 0; i < list->GetNumEnvelopes(); i++) UseEnvelope(list->GetEnvelopeAt(i), entry);
  }
}

void FuzzDeck(const uint8* bytes, uint32 numBytes) {
  zorbel::Message archive;
  if (archive.Unflatten(bytes, numBytes).IsError()) return;
  archive.SetWhat(FreeReelsDeckData::kTypeCode);
  FreeReelsDeckData deck;
  if (deck.SetFromArchive(archive).IsError()) return;
  (void)deck.GetDescription();
  (void)deck.CalculateChecksum();
  (void)deck.CollectCommandTargets();
  for (zorbel::HashtableIterator<zorbel::int16, FreeReelsDeckEntryRef> it(deck.GetEntries()); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    Check(it.GetKey() >= 0, "entry ids are not negative");
    UseEntry(*it.GetValue()());
  }

  // The first write settles what the archive cannot say twice (an empty units set, a single
  // empty envelope, points that say 0 dB); from then on writing and reading change nothing.
  zorbel::Message first, second, third;
  Check(deck.SaveToArchive(first).IsOK(), "first write");
  FreeReelsDeckData again;
  Check(again.SetFromArchive(first).IsOK(), "read of the first write");
  Check(again.SaveToArchive(second).IsOK(), "second write");
  FreeReelsDeckData thrice;
  Check(thrice.SetFromArchive(second).IsOK(), "read of the second write");
  Check(thrice.SaveToArchive(third).IsOK(), "third write");
  // Compared as bytes: a NaN level is the same NaN, but no NaN equals itself as a float.
  Check(FlatBytes(second) == FlatBytes(third), "archive after two round trips");
  Check(again.CalculateChecksum() == thrice.CalculateChecksum(), "checksum after two round trips");
}

void FuzzEnvelope(const uint8* bytes, uint32 numBytes) {
  FreeReelsGainEnvelope envelope;
  if (envelope.Unflatten(bytes, numBytes).IsError()) return;
  FreeReelsDeckEntry entry;
  entry.SetLoopStart(kSecond);
  entry.SetLoopEnd(3 * kSecond);
  entry.SetLoopCount(2);
  UseEnvelope(envelope, entry);
  entry.SetLoopCount(-1);
  UseEnvelope(envelope, entry);

  // Its byte form reads back as an envelope with the same byte form (a point that says 0 dB at
  // time 0 may become no point on the way, as in the system's own constant form).
  const std::vector<uint8> flat = FlatBytes(envelope);
  FreeReelsGainEnvelope back;
  Check(back.Unflatten(flat.data(), uint32(flat.size())).IsOK(), "read of a written envelope");
  const std::vector<uint8> flatAgain = FlatBytes(back);
  FreeReelsGainEnvelope backAgain;
  Check(backAgain.Unflatten(flatAgain.data(), uint32(flatAgain.size())).IsOK(), "read of a rewritten envelope");
  Check(FlatBytes(backAgain) == flatAgain, "envelope bytes after two round trips");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFFFFFFu) return 0;
  if ((data[0] & 1) == 0)
    FuzzDeck(data + 1, uint32(size - 1));
  else
    FuzzEnvelope(data + 1, uint32(size - 1));
  return 0;
}

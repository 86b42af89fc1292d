/*
 * Turns a deck into a Message archive and back, and derives a checksum, a readable text and the
 * command targets from its fields. SetFromArchive hands the archive to SubcueData first, then
 * reads the scalars, the two range sets, the entries and last the auto-select table; SaveToArchive
 * writes these groups in the same order. Reading and writing are tied by their defaults: a scalar
 * equal to its default is not written, and a missing one reads as that default. An entry travels
 * as a nested Message that carries its id beside its own fields.
 */
#include "db/FreeReelsDeckData.h"

#include <initializer_list>
#include <new>

#include "controlpoints/CoreDBObject.h"
#include "db/FreeReelsUtilityFunctions.h"
#include "message/TypeCodes.h"
#include "util/ByteBuffer.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::int64;
using zorbel::Message;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;

namespace {

// ---- Archive fields -----------------------------------------------------------------------------
const char* const kEnabledField = "frd_enb";
const char* const kRecallActionField = "frd_ra";
const char* const kCompleteActionField = "frd_ca";
const char* const kTimeCodeCompleteActionField = "frd_tca";
const char* const kCommandTextField = "frd_cc";
const char* const kPlayOffsetField = "frd_off";
const char* const kRofField = "frd_rof";
const char* const kSenField = "frd_sen";
const char* const kStmField = "frd_stm";
const char* const kEntriesField = "frd_e";
// Sits in an entry's nested Message, not in the deck's archive. The entry's own fields begin with
// "fre_", so the names do not collide.
const char* const kEntryIdField = "frd_id";
const char* const kUnitsField = "frd_uni";
const char* const kDecksField = "frd_dek";
const char* const kCddField = "frd_cdd";
const char* const kGnuField = "frd_gnu";
const char* const kKeyTextField = "frd_key";
const char* const kTrimField = "frd_trm";
const char* const kFadeTimeField = "frd_fad";

// The what code of an entry's nested Message.
constexpr uint32 kEntryWhatCode = 0;
// Without a units set a deck applies to the first unit.
const IndexRange kDefaultUnitRange(0, 0);

// ---- Texts --------------------------------------------------------------------------------------
const char* const kRecallActionNames[FreeReelsDeckData::NUM_RECALL_ACTIONS] = {
    "Continue", "Stop", "Play", "PlayNow", "Record", "RecordNow", "PlayFromTop", "RecordFromTop"};
// Indexed by the stored action value, so the order has to follow the enum in the header: value 3
// is COMPLETE_ACTION_DISABLE_DECK and shows as "DisableDeck".
const char* const kCompleteActionNames[FreeReelsDeckData::NUM_COMPLETE_ACTIONS] = {
    "Stop", "Pause", "ClearDeck", "DisableDeck", "Continue", "ResetDeck", "ContinueFromTop"};
const char* const kTimeCodeCompleteActionNames[FreeReelsDeckData::NUM_TIME_CODE_COMPLETE_ACTIONS] = {"Continue",
                                                                                                     "Rewind"};

// The conversions are matched by position with the arguments in GetDescription, so a change here
// needs the same change there. The bracket opened by "Units=[" is closed there after the range
// text.
const char* const kDescriptionHeadFormat =
    "DeckEnabled=%i OnRecall=%s OnComplete=%s OnTCComplete=%s DeckPlayOffset=%s Trim=%.02f FadeTime=%iuS Units=[";
const char* const kCommandTextFormat = "OnCCmd=[%1] ";
const char* const kEntryLineFormat = "%1. ";
const char* const kEntryIdFormat = "%u";

// A range set as the deck archive holds it: a raw item of one little-endian word per range.
status_t SaveRanges(const char* field, const IndexRangeSet& set, Message& archive) {
  // An empty set adds no field. For the decks that reads back as an empty set; for the units it
  // reads back as the first unit, because SetFromArchive then fills in kDefaultUnitRange.
  if (set.IsEmpty()) return zorbel::kOK;
  zorbel::ByteBufferRef bytes = zorbel::GetByteBufferFromPool(set.GetFlattenedSize());
  ZRETURN_OUT_OF_MEMORY_ON_NULL(bytes());
  // Range i starts at byte i * kFlattenedSize, so the ranges lie back to back in set order with no
  // count in front of them.
  for (uint32 i = 0; i < set.GetNumRanges(); i++)
    set.GetRangeAt(i).Flatten(bytes()->GetBuffer() + i * IndexRange::kFlattenedSize);
  return archive.AddFlat(field, bytes);
}

// False when the field is absent or does not read as a range set.
bool RestoreRanges(const char* field, const Message& archive, IndexRangeSet& set) {
  const void* data = nullptr;
  uint32 numBytes = 0;
  if (archive.FindData(field, zorbel::kRawDataTypeCode, &data, &numBytes).IsError()) return false;
  // Both callers clear the set on false, so nothing depends on what a failed Unflatten leaves in
  // it.
  return set.Unflatten(static_cast<const zorbel::uint8*>(data), numBytes).IsOK();
}

typedef zorbel::HashtableIterator<int16, FreeReelsDeckEntryRef> EntryIterator;

}  // namespace

// The units start empty here, whereas a deck read from an archive without a units field gets the
// first unit.
FreeReelsDeckData::FreeReelsDeckData()
    : mEnabled(true),
      mRecallAction(kDefaultRecallAction),
      mCompleteAction(COMPLETE_ACTION_STOP),
      mTimeCodeCompleteAction(TIME_CODE_COMPLETE_ACTION_CONTINUE),
      mPlayOffset(0),
      mRof(0),
      mSen(false),
      mStm(0),
      mCdd(false),
      mGnu(false),
      mTrim(0.0f),
      mFadeTime(0) {}

FreeReelsDeckData::~FreeReelsDeckData() = default;

// ---- Reading ------------------------------------------------------------------------------------

status_t FreeReelsDeckData::SetFromArchive(const Message& archive) {
  // A failure here returns before a field of this class is touched, so the deck keeps its entries
  // and settings.
  ZRETURN_ON_ERROR(SubcueData::SetFromArchive(archive));
  // RestoreEntries only puts entries into the table, so without this the ids of the previous deck
  // would stay beside the new ones.
  mEntries.Clear();

  // Each field starts from its default, so that nothing of the previous deck survives.
  auto readBool = [&](const char* field, bool defaultValue) {
    // The status of the find is dropped on purpose: a missing field has to read as the default and
    // must not fail the deck.
    bool value = defaultValue;
    (void)archive.FindBool(field, value);
    return value;
  };
  auto readInt32 = [&](const char* field, int32 defaultValue) {
    int32 value = defaultValue;
    (void)archive.FindInt32(field, value);
    return value;
  };
  auto readInt64 = [&](const char* field) {
    int64 value = 0;
    (void)archive.FindInt64(field, value);
    return value;
  };
  auto readString = [&](const char* field) {
    String value;
    // A failed find gives an empty text, whatever it did to the value.
    if (archive.FindString(field, 0, value).IsError()) value.Clear();
    return value;
  };
  mEnabled = readBool(kEnabledField, true);
  // The action values are taken without a range check. An unknown one, say 12, stays in the field
  // and SaveScalars writes it out again as 12.
  mRecallAction = readInt32(kRecallActionField, kDefaultRecallAction);
  mCompleteAction = readInt32(kCompleteActionField, COMPLETE_ACTION_STOP);
  mTimeCodeCompleteAction = readInt32(kTimeCodeCompleteActionField, TIME_CODE_COMPLETE_ACTION_CONTINUE);
  mCommandText = readString(kCommandTextField);
  mPlayOffset = readInt64(kPlayOffsetField);
  mRof = readInt64(kRofField);
  mSen = readBool(kSenField, false);
  mStm = readInt64(kStmField);
  mCdd = readBool(kCddField, false);
  mGnu = readBool(kGnuField, false);
  mKeyText = readString(kKeyTextField);
  mTrim = 0.0f;
  (void)archive.FindFloat(kTrimField, mTrim);
  mFadeTime = readInt32(kFadeTimeField, 0);

  // A units field that is absent and one that cannot be read are treated alike. The set is cleared
  // first, so the default range is the sole content even after a partial read.
  if (!RestoreRanges(kUnitsField, archive, mUnits)) {
    mUnits.Clear();
    if (mUnits.AddRange(kDefaultUnitRange).IsError()) ZWARN_OUT_OF_MEMORY;
  }
  // Unlike the units, the decks have no fallback range: a missing field leaves the set empty.
  if (!RestoreRanges(kDecksField, archive, mDecks)) mDecks.Clear();

  // Returns nothing, so an entry that cannot be restored costs that entry alone and does not fail
  // the deck.
  RestoreEntries(archive);
  return AutoSelectState::SetFromArchive(archive);
}

void FreeReelsDeckData::RestoreEntries(const Message& archive) {
  zorbel::MessageRef entryMsg;
  // The index counts archive items, not restored entries, so the loop goes on past skipped ones
  // and ends at the first index without a Message.
  for (uint32 i = 0; archive.FindMessage(kEntriesField, i, entryMsg).IsOK(); i++) {
    FreeReelsDeckEntryRef entry(new (std::nothrow) FreeReelsDeckEntry);
    if (entry() == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      continue;
    }
    int16 id = -1;
    zorbel::int8 shortId;
    // The id is looked for as an int16, the type SaveEntries writes, and then as an int8. With
    // neither it becomes -1, which the test below rejects together with negative ids that were
    // really stored.
    if (entryMsg()->FindInt16(kEntryIdField, id).IsError())
      id = entryMsg()->FindInt8(kEntryIdField, shortId).IsOK() ? int16(shortId) : int16(-1);
    // The id is tested first, so an entry without a usable one is dropped without being parsed.
    if ((id < 0) || entry()->SetFromArchive(*entryMsg()).IsError()) continue;
    if (mEntries.Put(id, entry).IsError()) ZWARN_OUT_OF_MEMORY;
  }
}

// ---- Writing ------------------------------------------------------------------------------------

status_t FreeReelsDeckData::SaveToArchive(Message& archive) const {
  // Each step returns at its first failure, and the archive then keeps whatever was added before
  // it.
  ZRETURN_ON_ERROR(SubcueData::SaveToArchive(archive));
  ZRETURN_ON_ERROR(SaveScalars(archive));
  ZRETURN_ON_ERROR(SaveRanges(kUnitsField, mUnits, archive));
  ZRETURN_ON_ERROR(SaveRanges(kDecksField, mDecks, archive));
  ZRETURN_ON_ERROR(SaveEntries(archive));
  return AutoSelectState::SaveToArchive(archive);
}

status_t FreeReelsDeckData::SaveScalars(Message& archive) const {
  // Every field is attempted; the first failure, in reading order, is the result.
  status_t result;
  // The conditions from here on mirror the defaults that SetFromArchive passes to its readers. A
  // default changed in one place only would make an unwritten field come back with another value.
  // This flag defaults to true, so false is the value that gets written; the other flags work the
  // opposite way.
  if (!mEnabled) result |= archive.AddBool(kEnabledField, false);
  if (mRecallAction != kDefaultRecallAction) result |= archive.AddInt32(kRecallActionField, mRecallAction);
  if (mCompleteAction != 0) result |= archive.AddInt32(kCompleteActionField, mCompleteAction);
  if (mTimeCodeCompleteAction != 0) result |= archive.AddInt32(kTimeCodeCompleteActionField, mTimeCodeCompleteAction);
  if (mCommandText.HasChars()) result |= archive.AddString(kCommandTextField, mCommandText);
  if (mPlayOffset != 0) result |= archive.AddInt64(kPlayOffsetField, mPlayOffset);
  if (mRof != 0) result |= archive.AddInt64(kRofField, mRof);
  if (mSen) result |= archive.AddBool(kSenField, true);
  if (mStm != 0) result |= archive.AddInt64(kStmField, mStm);
  if (mCdd) result |= archive.AddBool(kCddField, true);
  if (mGnu) result |= archive.AddBool(kGnuField, true);
  if (mKeyText.HasChars()) result |= archive.AddString(kKeyTextField, mKeyText);
  if (mTrim != 0.0f) result |= archive.AddFloat(kTrimField, mTrim);
  if (mFadeTime != 0) result |= archive.AddInt32(kFadeTimeField, mFadeTime);
  return result;
}

status_t FreeReelsDeckData::SaveEntries(Message& archive) const {
  // Ascending ids, whatever order the entries were read in, so equal decks give equal archives.
  zorbel::Queue<int16> ids;
  // Reserves room for all ids before collecting them. If that fails the queue stays empty.
  if (ids.EnsureSize(mEntries.GetCount()).IsOK()) {
    for (EntryIterator it(mEntries, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry())
      (void)ids.AddTail(it.GetKey());
  }
  // Catches a failed reservation and a failed append with one test: with three entries and no
  // memory, 0 differs from 3 and the save fails rather than dropping entries silently. An empty
  // table passes, as 0 equals 0.
  if (ids.GetNumItems() != mEntries.GetCount()) return zorbel::kLogicError;
  ids.Sort();

  for (uint32 i = 0; i < ids.GetNumItems(); i++) {
    // The id was taken from this same table, so the lookup finds it and can be dereferenced; the
    // reference it yields may still be null, and such an entry is skipped.
    const FreeReelsDeckEntry* entry = (*mEntries.FindValue(ids[i]))();
    if (entry == nullptr) continue;
    zorbel::MessageRef entryMsg = zorbel::GetMessageFromPool(kEntryWhatCode);
    // Dropping the Message when the entry fails to save leaves one null check for both cases, so
    // whatever the entry's own error was, it is returned as out of memory.
    if ((entryMsg() != nullptr) && entry->SaveToArchive(*entryMsg()).IsError()) entryMsg.Reset();
    ZRETURN_OUT_OF_MEMORY_ON_NULL(entryMsg());
    ZRETURN_ON_ERROR(entryMsg()->AddInt16(kEntryIdField, ids[i]));
    ZRETURN_ON_ERROR(archive.AddMessage(kEntriesField, entryMsg));
  }
  return zorbel::kOK;
}

// ---- Checksum, text and command targets ---------------------------------------------------------

uint32 FreeReelsDeckData::CalculateChecksum() const {
  // Terms are added modulo 2^32, so the order in which the table yields its entries has no effect.
  // Different decks can share a sum: fade time 2 with complete action 1 adds as much as fade time
  // 1 with complete action 2.
  uint32 sum = ChecksumOfText(mCommandText) + ChecksumOfText(mKeyText);
  sum += ChecksumOfInt64(mPlayOffset) + ChecksumOfInt64(mRof) + ChecksumOfInt64(mStm);
  sum += ChecksumOfFloat(mTrim);
  sum += mUnits.CalculateChecksum() + mDecks.CalculateChecksum();
  sum += AutoSelectState::CalculateChecksum();
  // A set flag adds 1 whichever it is, so what counts is how many of the four are set.
  for (bool flag : {mGnu, mCdd, mSen, mEnabled}) sum += flag ? 1 : 0;
  sum += uint32(mFadeTime) + uint32(mCompleteAction) + uint32(mRecallAction);
  for (EntryIterator it(mEntries, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    // The cast keeps the id from being sign-extended. An entry whose reference is null still
    // contributes its id.
    sum += uint16(it.GetKey());
    if (const FreeReelsDeckEntry* entry = it.GetValue()()) sum += entry->CalculateChecksum();
  }
  return sum;
}

String FreeReelsDeckData::GetDescription() const {
  // The String returned by FreeReelsTimeText is a temporary that lives until the end of this
  // statement, so its GetChars() pointer stays valid while the text is formatted.
  String text = FormatFreeReelsText(
      kDescriptionHeadFormat, mEnabled ? 1 : 0, FreeReelsChoiceName(kRecallActionNames, mRecallAction),
      FreeReelsChoiceName(kCompleteActionNames, mCompleteAction),
      FreeReelsChoiceName(kTimeCodeCompleteActionNames, mTimeCodeCompleteAction),
      FreeReelsTimeText(mPlayOffset, FREE_REELS_TEXT_TIME_CODE_FORMAT).GetChars(), double(mTrim), int(mFadeTime));
  text += mUnits.ToString(true, true);
  text += "] ";
  if (mCommandText.HasChars()) text += String(kCommandTextFormat).SubstituteArg(BalanceSquareBrackets(mCommandText));
  text += "Decks=[";
  text += mDecks.ToString(true, true);
  text += "]\n";
  // Lines come in the table's own order, not in the ascending order SaveEntries uses.
  for (EntryIterator it(mEntries, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const FreeReelsDeckEntry* entry = it.GetValue()();
    if (entry == nullptr) continue;
    text += String(kEntryLineFormat).SubstituteArg(uint32(uint16(it.GetKey())), kEntryIdFormat);
    text += entry->GetDescription();
    text += "\n";
  }
  return text;
}

CommandTargetTable FreeReelsDeckData::CollectCommandTargets() const {
  // An allocation failure leaves the table with what was collected before it; the parser has
  // reported it already.
  CommandTargetTable targets;
  (void)ParseCommandTextTargets(mCommandText, targets);
  // Entries add to the targets already found in the deck's own text, which is parsed even when the
  // deck is disabled. For a command entry the file name field holds the command text, hence
  // GetFileName().
  for (EntryIterator it(mEntries, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const FreeReelsDeckEntry* entry = it.GetValue()();
    if ((entry != nullptr) && entry->IsEnabled() && (entry->GetType() == FreeReelsDeckEntry::ENTRY_TYPE_COMMAND))
      (void)ParseCommandTextTargets(entry->GetFileName(), targets);
  }
  return targets;
}

}  // namespace orvacommon

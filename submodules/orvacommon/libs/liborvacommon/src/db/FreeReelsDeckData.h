// orvacommon::FreeReelsDeckData: one multitrack playback deck of a Zonegram system: whether it is
// enabled, what it does on a cue recall and when its playback completes, a command text, offsets,
// a trim and a fade time, the units and decks it applies to, an auto-select table, and its entries
// by 16-bit id.
//
// The system sends a deck as the Message payload of the deck's control point (what code 3, "frd_"
// fields, one nested Message per entry in "frd_e" with its id in "frd_id"). An archive holds only
// the fields that differ from their defaults, and a field that is absent or of another type reads
// as its default; an absent units set reads as the first unit alone.
//
//   FreeReelsDeckData deck;
//   if (deck.SetFromArchive(msg).IsOK())
//     if (const FreeReelsDeckEntryRef* entry = deck.GetEntries().FindValue(id)) ...
//
// Made by the deck watcher and shared read-only through references with the callback records.
// Message thread; no locks.
#ifndef ORVACOMMON_DB_FREEREELSDECKDATA_H
#define ORVACOMMON_DB_FREEREELSDECKDATA_H

#include "controlpoints/IndexRangeSet.h"
#include "db/AutoSelectState.h"
#include "db/FreeReelsDeckEntry.h"
#include "db/SubcueData.h"
#include "util/Hashtable.h"

namespace orvacommon {

class FreeReelsDeckData : public SubcueData, public AutoSelectState {
 public:
  /** Entry id (never negative) to entry. */
  typedef zorbel::Hashtable<zorbel::int16, FreeReelsDeckEntryRef> EntryTable;

  /** The what code of a deck's archive. */
  static constexpr zorbel::uint32 kTypeCode = 3;

  /** What the deck does when a cue is recalled ("frd_ra"). */
  enum : zorbel::int32 {
    RECALL_ACTION_CONTINUE = 0,
    RECALL_ACTION_STOP,
    RECALL_ACTION_PLAY,
    RECALL_ACTION_PLAY_NOW,
    RECALL_ACTION_RECORD,
    RECALL_ACTION_RECORD_NOW,
    RECALL_ACTION_PLAY_FROM_TOP,
    RECALL_ACTION_RECORD_FROM_TOP,
    NUM_RECALL_ACTIONS
  };
  /** What it does when playback completes ("frd_ca"). */
  enum : zorbel::int32 {
    COMPLETE_ACTION_STOP = 0,
    COMPLETE_ACTION_PAUSE,
    COMPLETE_ACTION_CLEAR_DECK,
    COMPLETE_ACTION_DISABLE_DECK,
    COMPLETE_ACTION_CONTINUE,
    COMPLETE_ACTION_RESET_DECK,
    COMPLETE_ACTION_CONTINUE_FROM_TOP,
    NUM_COMPLETE_ACTIONS
  };
  /** What it does when time-code playback completes ("frd_tca"). */
  enum : zorbel::int32 {
    TIME_CODE_COMPLETE_ACTION_CONTINUE = 0,
    TIME_CODE_COMPLETE_ACTION_REWIND,
    NUM_TIME_CODE_COMPLETE_ACTIONS
  };

  static constexpr zorbel::int32 kDefaultRecallAction = RECALL_ACTION_PLAY_FROM_TOP;

  /** Every field at its default; units and decks empty, no entries. */
  FreeReelsDeckData();
  ~FreeReelsDeckData() override;

  // ---- SubcueData -----------------------------------------------------------------------------
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** "Type Mismatch" (nothing changed) for another what code. Otherwise every field is replaced:
   *  read from the archive or set to its default. Entries without a non-negative id or that fail
   *  to restore are left out; a later entry of the same id replaces an earlier one. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;
  /** Writes the fields that differ from their defaults, then the entries in ascending id order,
   *  then the auto-select table. The first failure is the result. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  zorbel::uint32 CalculateChecksum() const override;
  /** "DeckEnabled=1 OnRecall=PlayFromTop ... Units=[1] Decks=[*]" and a line per entry. */
  zorbel::String GetDescription() const override;
  /** The targets of the deck's command text and of the texts of its enabled command entries. */
  CommandTargetTable CollectCommandTargets() const override;

  // ---- Fields ---------------------------------------------------------------------------------
  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool enabled) { mEnabled = enabled; }
  zorbel::int32 GetRecallAction() const { return mRecallAction; }
  void SetRecallAction(zorbel::int32 action) { mRecallAction = action; }
  zorbel::int32 GetCompleteAction() const { return mCompleteAction; }
  void SetCompleteAction(zorbel::int32 action) { mCompleteAction = action; }
  zorbel::int32 GetTimeCodeCompleteAction() const { return mTimeCodeCompleteAction; }
  void SetTimeCodeCompleteAction(zorbel::int32 action) { mTimeCodeCompleteAction = action; }
  const zorbel::String& GetCommandText() const { return mCommandText; }
  void SetCommandText(const zorbel::String& text) { mCommandText = text; }
  /** Nanoseconds. */
  zorbel::int64 GetPlayOffset() const { return mPlayOffset; }
  void SetPlayOffset(zorbel::int64 nanos) { mPlayOffset = nanos; }
  zorbel::int64 GetRof() const { return mRof; }
  void SetRof(zorbel::int64 value) { mRof = value; }
  bool GetSen() const { return mSen; }
  void SetSen(bool flag) { mSen = flag; }
  zorbel::int64 GetStm() const { return mStm; }
  void SetStm(zorbel::int64 value) { mStm = value; }
  const EntryTable& GetEntries() const { return mEntries; }
  EntryTable& GetEntries() { return mEntries; }
  /** Zero-based unit indices. */
  const IndexRangeSet& GetUnits() const { return mUnits; }
  IndexRangeSet& GetUnits() { return mUnits; }
  /** Zero-based deck indices. */
  const IndexRangeSet& GetDecks() const { return mDecks; }
  IndexRangeSet& GetDecks() { return mDecks; }
  bool GetCdd() const { return mCdd; }
  void SetCdd(bool flag) { mCdd = flag; }
  bool GetGnu() const { return mGnu; }
  void SetGnu(bool flag) { mGnu = flag; }
  const zorbel::String& GetKeyText() const { return mKeyText; }
  void SetKeyText(const zorbel::String& text) { mKeyText = text; }
  /** dB. */
  float GetTrim() const { return mTrim; }
  void SetTrim(float trim) { mTrim = trim; }
  /** Microseconds. */
  zorbel::int32 GetFadeTime() const { return mFadeTime; }
  void SetFadeTime(zorbel::int32 micros) { mFadeTime = micros; }

 private:
  void RestoreEntries(const zorbel::Message& archive);
  zorbel::status_t SaveScalars(zorbel::Message& archive) const;
  zorbel::status_t SaveEntries(zorbel::Message& archive) const;

  bool mEnabled;
  zorbel::int32 mRecallAction;
  zorbel::int32 mCompleteAction;
  zorbel::int32 mTimeCodeCompleteAction;
  zorbel::String mCommandText;
  zorbel::int64 mPlayOffset;
  zorbel::int64 mRof;
  bool mSen;
  zorbel::int64 mStm;
  EntryTable mEntries;
  IndexRangeSet mUnits;
  IndexRangeSet mDecks;
  bool mCdd;
  bool mGnu;
  zorbel::String mKeyText;
  float mTrim;
  zorbel::int32 mFadeTime;
};

typedef zorbel::Ref<FreeReelsDeckData> FreeReelsDeckDataRef;
typedef zorbel::ConstRef<FreeReelsDeckData> ConstFreeReelsDeckDataRef;

}  // namespace orvacommon

#endif

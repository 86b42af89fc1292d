// orvacommon::FreeReelsDeckEntry: one entry of a multitrack playback deck: a playback file, a
// recording, a signal generator or a command, with the channels it plays on, its gain envelopes,
// where and for how long it plays, its loop, a crossfade, a colour and a few flags.
//
// Entries live in their deck's entries table under a 16-bit id and travel as the nested Messages of
// the deck archive ("fre_" fields). An archive holds only the fields that differ from their
// defaults, and a field that is absent or of another type reads as its default. All times are
// int64 nanoseconds; a negative play length, loop end or length hint means "none" (up to the file's
// end, the end of the file, no hint) and a negative loop count loops forever.
//
//   FreeReelsDeckEntry entry;
//   if (entry.SetFromArchive(entryMsg).IsOK() && entry.IsEnabled()) ... entry.GetGainEnvelopes() ...
//
// Made by the deck reader, then shared read-only by reference with the callback records. Message
// thread; no locks.
#ifndef ORVACOMMON_DB_FREEREELSDECKENTRY_H
#define ORVACOMMON_DB_FREEREELSDECKENTRY_H

#include "db/FreeReelsGainEnvelopeList.h"
#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "util/Hashtable.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class FreeReelsDeckEntry : public zorbel::RefCountable {
 public:
  /** Texts under small numeric keys, ascending by key. */
  typedef zorbel::Hashtable<zorbel::uint8, zorbel::String> KeyTextTable;
  typedef zorbel::Queue<zorbel::int16> ChannelQueue;

  /** Entry types ("fre_acn"). */
  enum : zorbel::uint8 {
    ENTRY_TYPE_PLAYBACK = 0,
    ENTRY_TYPE_RECORD,
    ENTRY_TYPE_SINE_WAVE,
    ENTRY_TYPE_PINK_NOISE,
    ENTRY_TYPE_WHITE_NOISE,
    ENTRY_TYPE_FREQUENCY_SWEEP,
    ENTRY_TYPE_SQUARE_WAVE,
    ENTRY_TYPE_TRIANGLE_WAVE,
    ENTRY_TYPE_SAWTOOTH_WAVE,
    ENTRY_TYPE_COMMAND,  // the file name holds a command text
    ENTRY_TYPE_SMPTE_TIME_CODE,
    ENTRY_TYPE_REHEARSAL_POINT,
    ENTRY_TYPE_CLICK_TRACK,
    ENTRY_TYPE_SILENCE,
    ENTRY_TYPE_SPEECH_MUSIC_CLASSIFIER,
    NUM_ENTRY_TYPES
  };

  static constexpr zorbel::int64 kDefaultPlayLength = -1;
  static constexpr zorbel::int64 kDefaultLoopCount = 1;
  static constexpr zorbel::int64 kDefaultLoopEnd = -1;
  static constexpr zorbel::int64 kDefaultCrossfade = 10000000;  // 10 ms
  static constexpr zorbel::int64 kDefaultLengthHint = -1;
  static constexpr zorbel::uint8 kDefaultRecordFileFormat = 2;
  static constexpr float kDefaultThm = 1.0f;
  /** The fade and splice flags keep only these bits. */
  static constexpr zorbel::int32 kFadeSpliceFlagsMask = 3;

  /** Every field at its default. */
  FreeReelsDeckEntry();
  ~FreeReelsDeckEntry() override;

  /** Releases the envelope list, empties the key texts, the channels and the file name and sets
   *  every other field to its default. */
  void Reset();

  /** Starts from Reset, then reads every field it finds; the what code is not looked at. Bad
   *  envelope items are logged and left out. "Out of Memory" (logged) only when an envelope list or
   *  envelope of the 'FRge' form cannot be made; the fields not read by then keep their defaults. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive);
  /** Adds the fields that differ from their defaults (the caller chooses the what code). The first
   *  failure of a Message addition is the result. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const;

  /** A wrapping sum over every field, equal for equal entries. */
  zorbel::uint32 CalculateChecksum() const;
  /** One line: "Enabled=1 Type=Playback Sends=p1-2 FileName=[...] Level=(...) PlayAt=..." and so
   *  on to the colour. */
  zorbel::String GetDescription() const;
  /** The type's text: "Playback", "Record WAV 24bit", "Sine Wave" ..., "???" for a command entry
   *  and unknown types. */
  zorbel::String GetTypeName() const;

  // ---- Fields ---------------------------------------------------------------------------------
  const KeyTextTable& GetKeyTexts() const { return mKeyTexts; }
  /** Puts a text at its key's place; "Out of Memory" when the table cannot grow. */
  zorbel::status_t PutKeyText(zorbel::uint8 key, const zorbel::String& text);

  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool enabled) { mEnabled = enabled; }
  /** Zero-based channel indices, in order. */
  const ChannelQueue& GetChannels() const { return mChannels; }
  ChannelQueue& GetChannels() { return mChannels; }
  const zorbel::String& GetFileName() const { return mFileName; }
  void SetFileName(const zorbel::String& fileName) { mFileName = fileName; }
  zorbel::int64 GetPlayAtTime() const { return mPlayAtTime; }
  void SetPlayAtTime(zorbel::int64 t) { mPlayAtTime = t; }
  zorbel::int64 GetFileOffset() const { return mFileOffset; }
  void SetFileOffset(zorbel::int64 t) { mFileOffset = t; }
  zorbel::int64 GetPlayLength() const { return mPlayLength; }
  void SetPlayLength(zorbel::int64 t) { mPlayLength = t; }
  zorbel::int64 GetLoopCount() const { return mLoopCount; }
  void SetLoopCount(zorbel::int64 n) { mLoopCount = n; }
  zorbel::int64 GetLoopStart() const { return mLoopStart; }
  void SetLoopStart(zorbel::int64 t) { mLoopStart = t; }
  zorbel::int64 GetLoopEnd() const { return mLoopEnd; }
  void SetLoopEnd(zorbel::int64 t) { mLoopEnd = t; }
  zorbel::int64 GetCrossfade() const { return mCrossfade; }
  void SetCrossfade(zorbel::int64 t) { mCrossfade = t; }
  zorbel::int64 GetLengthHint() const { return mLengthHint; }
  void SetLengthHint(zorbel::int64 t) { mLengthHint = t; }
  zorbel::uint8 GetType() const { return mType; }
  void SetType(zorbel::uint8 type) { mType = type; }
  /** Of a recording: 0 WAV, 1 AIFF, 2 RF64, 3 CAF, 4 FLAC, 5 Ogg. */
  zorbel::uint8 GetRecordFileFormat() const { return mRecordFileFormat; }
  void SetRecordFileFormat(zorbel::uint8 format) { mRecordFileFormat = format; }
  /** Of a recording: 0 float, 1 32bit, 2 24bit, 3 16bit, 4 8bit. */
  zorbel::uint8 GetRecordSampleFormat() const { return mRecordSampleFormat; }
  void SetRecordSampleFormat(zorbel::uint8 format) { mRecordSampleFormat = format; }
  /** 0 'p', 1 'U', 2 'b'. */
  zorbel::int32 GetSendMode() const { return mSendMode; }
  void SetSendMode(zorbel::int32 mode) { mSendMode = mode; }
  zorbel::int32 GetFadeSpliceFlags() const { return mFadeSpliceFlags; }
  void SetFadeSpliceFlags(zorbel::int32 flags) { mFadeSpliceFlags = flags; }
  /** Red in bits 24-31, green 16-23, blue 8-15, alpha 0-7. */
  zorbel::int32 GetColor() const { return mColor; }
  void SetColor(zorbel::int32 color) { mColor = color; }
  float GetThm() const { return mThm; }
  void SetThm(float thm) { mThm = thm; }
  /** Null until an archive gave envelopes; an entry without a list has no gain (0 dB). */
  const ConstFreeReelsGainEnvelopeListRef& GetGainEnvelopes() const { return mGainEnvelopes; }
  void SetGainEnvelopes(const ConstFreeReelsGainEnvelopeListRef& list) { mGainEnvelopes = list; }

 private:
  zorbel::status_t RestoreFlattenedEnvelopes(const zorbel::Message& archive, zorbel::uint32 numItems);
  void RestoreLevelEnvelopes(const zorbel::Message& archive);
  zorbel::status_t SaveEnvelopes(zorbel::Message& archive) const;
  zorbel::status_t SaveScalars(zorbel::Message& archive) const;

  KeyTextTable mKeyTexts;
  bool mEnabled;
  ChannelQueue mChannels;
  zorbel::String mFileName;
  zorbel::int64 mPlayAtTime;
  zorbel::int64 mFileOffset;
  zorbel::int64 mPlayLength;
  zorbel::int64 mLoopCount;
  zorbel::int64 mLoopStart;
  zorbel::int64 mLoopEnd;
  zorbel::int64 mCrossfade;
  zorbel::int64 mLengthHint;
  zorbel::uint8 mType;
  zorbel::uint8 mRecordFileFormat;
  zorbel::uint8 mRecordSampleFormat;
  zorbel::int32 mSendMode;
  zorbel::int32 mFadeSpliceFlags;
  zorbel::int32 mColor;
  float mThm;
  ConstFreeReelsGainEnvelopeListRef mGainEnvelopes;
};

typedef zorbel::Ref<FreeReelsDeckEntry> FreeReelsDeckEntryRef;
typedef zorbel::ConstRef<FreeReelsDeckEntry> ConstFreeReelsDeckEntryRef;

}  // namespace orvacommon

#endif

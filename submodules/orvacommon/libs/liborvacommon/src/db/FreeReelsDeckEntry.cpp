/*
 * Restores one deck entry from its nested Message, writes it back, and produces its checksum and
 * readable text. Reading begins with Reset, so a field the archive lacks keeps its default;
 * SaveScalars compares against the same defaults and leaves such fields out. Gain envelopes have
 * two forms that are written, flattened objects or one plain level each, and reading also accepts
 * a list of linear gains. A failure to allocate while reading flattened envelopes fails the entry,
 * while an envelope that cannot be read is logged and skipped.
 */
#include "db/FreeReelsDeckEntry.h"

#include <cmath>
#include <new>

#include "controlpoints/CoreDBObject.h"
#include "db/FreeReelsUtilityFunctions.h"
#include "db/OrderedTablePut.h"
#include "message/TypeCodes.h"
#include "syslog/SysLog.h"
#include "util/ByteBuffer.h"
#include "util/CoreUtilityFunctions.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::int64;
using zorbel::int8;
using zorbel::Message;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint8;

namespace {

// ---- Archive fields -----------------------------------------------------------------------------
const char* const kKeyTextsField = "fre_saa";
const char* const kEnabledField = "fre_act";
const char* const kChannelsField = "fre_chn";
const char* const kFileNameField = "fre_fn";
const char* const kPlayAtField = "fre_so";
const char* const kFileOffsetField = "fre_fso";
const char* const kPlayLengthField = "fre_frl";
const char* const kLoopCountField = "fre_loo";
const char* const kLoopStartField = "fre_lsp";
const char* const kLoopEndField = "fre_lep";
const char* const kCrossfadeField = "fre_xfd";
const char* const kLengthHintField = "fre_flh";
const char* const kTypeField = "fre_acn";
// The type and the two record formats travel as int8 and are cast back to uint8 on reading, so a
// value of 200 is stored as -56 and returns as 200.
const char* const kRecordFileFormatField = "fre_fft";
const char* const kRecordSampleFormatField = "fre_biw";
const char* const kSendModeField = "fre_ccm";
const char* const kLegacySendsField = "fre_usp";  // read only: the bool that preceded the send mode
const char* const kFadeSpliceFlagsField = "fre_flg";
const char* const kColorField = "fre_clr";
const char* const kThmField = "fre_thm";
const char* const kEnvelopesField = "fre_dbe";   // flattened envelopes
const char* const kLevelsField = "fre_db";       // one constant level (dB) per envelope
const char* const kLegacyGainsField = "fre_gn";  // read only: one linear gain per envelope

const char* const kEnvelopeRestoreFailed = "FreeReelsDeckEntry: Error unflattening FreeReelsGainEnvelope! [%s]\n";

// A linear gain of 0 or below reads as this level.
constexpr float kSilentGainLevel = -90.0f;

// ---- Texts --------------------------------------------------------------------------------------
const char* const kTypeNames[FreeReelsDeckEntry::NUM_ENTRY_TYPES] = {
    "Playback",        nullptr,           "Sine Wave",     "Pink Noise",    "White Noise",
    "Frequency Sweep", "Square Wave",     "Triangle Wave", "Sawtooth Wave", nullptr,
    "SMPTE Time Code", "Rehearsal Point", "Click Track",   "Silence",       "Speech/Music Classifier"};
const char* const kRecordTypeName = "Record %1 %2";
const char* const kRecordFileFormatNames[] = {"WAV", "AIFF", "RF64", "CAF", "FLAC", "Ogg"};
const char* const kRecordSampleFormatNames[] = {"float", "32bit", "24bit", "16bit", "8bit"};
// Indexed by the send mode: 0 gives 'p', 1 gives 'U', 2 gives 'b'. The array has no terminating
// zero, so its sizeof is the number of modes, which GetDescription relies on.
const char kSendModeLetters[] = {'p', 'U', 'b'};
constexpr char kUnknownSendModeLetter = '?';

const char* const kDescriptionHeadFormat = "Enabled=%i Type=%s Sends=%c";
// The %1 to %5 places are filled by successive SubstituteArg calls, so the order of those calls
// decides which color byte lands where.
const char* const kDescriptionColorFormat = " Color=R%1,G%2,B%3,A%4 thm=%5";
const char* const kLoopCountFormat = "%lli";
const char* const kFlagsFormat = "%s%02x";
const char* const kFlagsPrefix = "";
const char* const kFileLengthText = "(FileLength)";
const char* const kInfiniteText = "(Infinite)";
const char* const kEndOfFileText = "(EndOfFile)";
const char* const kNoHintText = "(None)";
const char* const kColorComponentFormat = "%u";
constexpr uint32 kChannelTextOffset = 1;  // channels are shown one-based

String TimeText(int64 nanos) { return FreeReelsTimeText(nanos, FREE_REELS_TEXT_TIME_CODE_FORMAT); }

// A time, or the text of its "none" when it is negative.
String TimeOrNoneText(int64 nanos, const char* noneText) { return (nanos < 0) ? String(noneText) : TimeText(nanos); }

// Whether an envelope can travel as a single level of the "fre_db" form.
bool IsPlainLevel(const FreeReelsGainEnvelope& envelope) {
  // The level form holds one float per envelope and nothing about its type, so an envelope of
  // another type has to be flattened to survive.
  return (envelope.GetType() == FreeReelsGainEnvelope::ENVELOPE_TYPE_LOOPED) && envelope.GetConstantLevel(false);
}

// The logarithm of 0 is minus infinity and that of a negative number is undefined, so both are
// caught first. A gain of 1.0 gives a level of 0.
float GainToLevel(float gain) { return (gain <= 0.0f) ? kSilentGainLevel : 10.0f * std::log10(gain); }

// Keeps the failure of the field that ranks first: the scalars are added from the lowest-ranked
// field up, so each later failure outranks the earlier ones.
void KeepHigherRanked(status_t& result, status_t added) {
  if (added.IsError()) result = added;
}

}  // namespace

FreeReelsDeckEntry::FreeReelsDeckEntry() { Reset(); }

FreeReelsDeckEntry::~FreeReelsDeckEntry() = default;

// The one place that sets the defaults, shared by the constructor and SetFromArchive. A new field
// has to be set here, and SaveScalars has to compare it with the same value, or it will not
// survive a round trip.
void FreeReelsDeckEntry::Reset() {
  // Lets go of the list instead of emptying it, so another holder of the same list is not
  // affected. A null reference stands for no envelopes.
  mGainEnvelopes.Reset();
  mKeyTexts.Clear();
  mChannels.Clear();
  mFileName.Clear();
  mEnabled = true;
  mPlayAtTime = 0;
  mFileOffset = 0;
  mPlayLength = kDefaultPlayLength;
  mLoopCount = kDefaultLoopCount;
  mLoopStart = 0;
  mLoopEnd = kDefaultLoopEnd;
  mCrossfade = kDefaultCrossfade;
  mLengthHint = kDefaultLengthHint;
  mType = ENTRY_TYPE_PLAYBACK;
  mRecordFileFormat = kDefaultRecordFileFormat;
  mRecordSampleFormat = 0;
  mSendMode = 0;
  mFadeSpliceFlags = 0;
  mColor = 0;
  mThm = kDefaultThm;
}

// SaveToArchive writes the key texts in table order without sorting them, so the position an entry
// gets here decides its position in the archive.
status_t FreeReelsDeckEntry::PutKeyText(uint8 key, const String& text) { return PutInKeyOrder(mKeyTexts, key, text); }

// ---- Reading ------------------------------------------------------------------------------------

status_t FreeReelsDeckEntry::SetFromArchive(const Message& archive) {
  // Needed before any field is read: the channels are appended to the list, and the scalar reads
  // below rely on the defaults being in place.
  Reset();

  const char* keyText = nullptr;
  for (uint32 i = 0; archive.FindString(kKeyTextsField, i, keyText).IsOK(); i++) {
    // An empty item has no key character, so there is nothing to file it under.
    if (keyText[0] == '\0') continue;
    // The first character is the key counted from '0' and the rest is the text: "3abc" gives key 3
    // with "abc", and "3" alone gives key 3 with an empty text.
    const uint8 key = uint8(keyText[0] - '0');
    if (PutKeyText(key, String(keyText + 1)).IsError()) ZWARN_OUT_OF_MEMORY;
  }

  // A name holds one type only, so at most one of the two loops finds items.
  bool channelsComplete = true;
  // SaveToArchive writes the channels as int16 items; int8 items are accepted as well and widened
  // with their sign. Both loops stop at the first append that fails, so the list is then a leading
  // part of the channels without gaps.
  int8 smallChannel;
  for (uint32 i = 0; channelsComplete && archive.FindInt8(kChannelsField, i, smallChannel).IsOK(); i++)
    channelsComplete = mChannels.AddTail(int16(smallChannel)).IsOK();
  int16 channel;
  for (uint32 i = 0; channelsComplete && archive.FindInt16(kChannelsField, i, channel).IsOK(); i++)
    channelsComplete = mChannels.AddTail(channel).IsOK();
  // A shortened channel list is reported but does not fail the entry.
  if (!channelsComplete) ZWARN_OUT_OF_MEMORY;

  // Flattened envelopes take precedence: if there is even one, the level and gain fields are not
  // looked at.
  const uint32 numFlattenedEnvelopes = archive.CountFieldItems(kEnvelopesField, FreeReelsGainEnvelope::kTypeCode);
  if (numFlattenedEnvelopes > 0) {
    // An error returns before the scalars are read, leaving them at their defaults; the deck drops
    // such an entry.
    ZRETURN_ON_ERROR(RestoreFlattenedEnvelopes(archive, numFlattenedEnvelopes));
  } else {
    RestoreLevelEnvelopes(archive);
  }

  // The bool is consulted only when the int32 is missing, and true becomes mode 1. With neither
  // field the mode stays 0 from Reset.
  if (archive.FindInt32(kSendModeField, mSendMode).IsError()) {
    bool legacySends;
    if (archive.FindBool(kLegacySendsField, legacySends).IsOK()) mSendMode = legacySends ? 1 : 0;
  }

  // A field that is absent or of another type leaves the default in place.
  (void)archive.FindBool(kEnabledField, mEnabled);
  (void)archive.FindInt64(kPlayAtField, mPlayAtTime);
  (void)archive.FindInt64(kFileOffsetField, mFileOffset);
  (void)archive.FindInt64(kPlayLengthField, mPlayLength);
  (void)archive.FindInt64(kLoopCountField, mLoopCount);
  (void)archive.FindInt64(kLoopStartField, mLoopStart);
  (void)archive.FindInt64(kLoopEndField, mLoopEnd);
  (void)archive.FindInt64(kCrossfadeField, mCrossfade);
  (void)archive.FindInt64(kLengthHintField, mLengthHint);
  (void)archive.FindString(kFileNameField, mFileName);
  int8 byteValue;
  if (archive.FindInt8(kTypeField, byteValue).IsOK()) mType = uint8(byteValue);
  (void)archive.FindInt32(kFadeSpliceFlagsField, mFadeSpliceFlags);
  // Bits outside the mask are dropped here, so they reach neither the checksum nor a later save.
  mFadeSpliceFlags &= kFadeSpliceFlagsMask;
  (void)archive.FindInt32(kColorField, mColor);
  (void)archive.FindFloat(kThmField, mThm);
  if (archive.FindInt8(kRecordFileFormatField, byteValue).IsOK()) mRecordFileFormat = uint8(byteValue);
  if (archive.FindInt8(kRecordSampleFormatField, byteValue).IsOK()) mRecordSampleFormat = uint8(byteValue);
  return zorbel::kOK;
}

status_t FreeReelsDeckEntry::RestoreFlattenedEnvelopes(const Message& archive, uint32 numItems) {
  FreeReelsGainEnvelopeListRef list(new (std::nothrow) FreeReelsGainEnvelopeList);
  ZRETURN_OUT_OF_MEMORY_ON_NULL(list());
  // Attached before it is filled, so after an error further down the entry still refers to the
  // envelopes read up to that point.
  mGainEnvelopes = list;
  for (uint32 i = 0; i < numItems; i++) {
    FreeReelsGainEnvelopeRef envelope(new (std::nothrow) FreeReelsGainEnvelope);
    ZRETURN_OUT_OF_MEMORY_ON_NULL(envelope());

    // Starts as an error so that a failed lookup takes the same path as unreadable data: it is
    // logged and skipped.
    status_t restored = zorbel::kDataNotFound;
    uint32 typeCode = 0;
    if (const Message::MessageField* field = archive.LookupFieldAndTypeCode(kEnvelopesField, i, typeCode)) {
      if (!envelope()->AllowsTypeCode(typeCode)) {
        restored = zorbel::kTypeMismatch;
      } else {
        // An item is held either as a live object, which is copied, or as flattened bytes, which
        // are parsed. GetFieldItemData tells the two apart by setting the object pointer.
        uint32 numBytes = 0;
        const zorbel::FlatCountable* object = nullptr;
        const uint8* bytes = archive.GetFieldItemData(*field, i, numBytes, &object);
        // An empty byte buffer has no bytes to point at; it still reads as a (too short) envelope.
        restored = object ? envelope()->CopyFrom(*object) : envelope()->Unflatten(bytes, bytes ? numBytes : 0);
      }
    }
    // Skipping moves the later envelopes down: if the second of three cannot be read, the third
    // ends up at index 1.
    if (restored.IsError()) {
      ZLOG(zorbel::ZORBEL_LOG_ERROR, kEnvelopeRestoreFailed, restored.GetText());
      continue;
    }
    // Unlike unreadable data, a failed append ends the read with an error, which makes the whole
    // entry fail.
    if (list()->GetEnvelopes().AddTail(envelope).IsError()) {
      ZWARN_OUT_OF_MEMORY;
      return zorbel::kOutOfMemory;
    }
  }
  return zorbel::kOK;
}

void FreeReelsDeckEntry::RestoreLevelEnvelopes(const Message& archive) {
  // Linear gains win over levels when both fields are present.
  const bool fromGains = archive.CountFieldItems(kLegacyGainsField, zorbel::kFloatTypeCode) > 0;
  const char* field = fromGains ? kLegacyGainsField : kLevelsField;
  // With neither field the envelope reference stays null, and no empty list is made.
  if (archive.CountFieldItems(field, zorbel::kFloatTypeCode) == 0) return;

  FreeReelsGainEnvelopeListRef list(new (std::nothrow) FreeReelsGainEnvelopeList);
  if (list() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return;
  }
  // From here on failures only produce a warning. An envelope that could not be built or appended
  // is missing from the list, and the ones after it move down.
  mGainEnvelopes = list;
  float value;
  for (uint32 i = 0; archive.FindFloat(field, i, value).IsOK(); i++) {
    // Gains are converted, levels are used as stored, so the code below deals with levels alone.
    const float level = fromGains ? GainToLevel(value) : value;
    FreeReelsGainEnvelopeRef envelope(new (std::nothrow) FreeReelsGainEnvelope);
    // A level of 0 gets no point, since an envelope without points already means 0 dB;
    // SaveEnvelopes counts on this when it leaves out a single empty envelope. Another level
    // becomes one point at time 0 before the loop. The null test has to come first because the
    // other operands use the envelope.
    if ((envelope() == nullptr) ||
        ((level != 0.0f) && envelope()->PutPoint(FreeReelsGainEnvelope::SECTION_BEFORE_LOOP, 0, level).IsError()) ||
        list()->GetEnvelopes().AddTail(envelope).IsError()) {
      ZWARN_OUT_OF_MEMORY;
    }
  }
}

// ---- Writing ------------------------------------------------------------------------------------

status_t FreeReelsDeckEntry::SaveToArchive(Message& archive) const {
  for (zorbel::HashtableIterator<uint8, String> it(mKeyTexts, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    // The reverse of the split in SetFromArchive: key 3 with "abc" is written as "3abc".
    const char keyChar = char('0' + it.GetKey());
    ZRETURN_ON_ERROR(archive.AddString(kKeyTextsField, String(&keyChar, 1) + it.GetValue()));
  }
  // Envelopes, channels and scalars follow the key texts, and the first group that fails ends the
  // save with the earlier items already in the archive.
  ZRETURN_ON_ERROR(SaveEnvelopes(archive));
  for (uint32 i = 0; i < mChannels.GetNumItems(); i++) ZRETURN_ON_ERROR(archive.AddInt16(kChannelsField, mChannels[i]));
  return SaveScalars(archive);
}

status_t FreeReelsDeckEntry::SaveEnvelopes(Message& archive) const {
  const FreeReelsGainEnvelopeList* list = mGainEnvelopes();
  // No list and an empty list are both written as nothing, so an empty list reads back as a null
  // reference.
  if ((list == nullptr) || (list->GetNumEnvelopes() == 0)) return zorbel::kOK;

  const FreeReelsGainEnvelope& first = list->GetEnvelopeAt(0);
  // Applies to a list of exactly one envelope. With two or more, even empty ones are written,
  // because dropping them would lose their number and positions.
  const bool onlyAnEmptyLevel = (list->GetNumEnvelopes() == 1) && IsPlainLevel(first) &&
                                first.GetSection(FreeReelsGainEnvelope::SECTION_BEFORE_LOOP).IsEmpty();
  if (onlyAnEmptyLevel) return zorbel::kOK;  // reads back as the same: no list is 0 dB as well

  // The form is chosen for the list as a whole, since a reader that finds a flattened envelope
  // ignores the levels. If the second of three is not a plain level, three flattened items are
  // written and none as a level.
  bool allPlainLevels = true;
  for (uint32 i = 0; allPlainLevels && (i < list->GetNumEnvelopes()); i++)
    allPlainLevels = IsPlainLevel(list->GetEnvelopeAt(i));
  for (uint32 i = 0; i < list->GetNumEnvelopes(); i++) {
    const FreeReelsGainEnvelope& envelope = list->GetEnvelopeAt(i);
    if (allPlainLevels) {
      ZRETURN_ON_ERROR(archive.AddFloat(kLevelsField, envelope.GetInitialLevel()));
      continue;
    }
    // The buffer is sized by the envelope itself, as Flatten is given no length to check against.
    zorbel::ByteBufferRef bytes = zorbel::GetByteBufferFromPool(envelope.FlattenedSize());
    ZRETURN_OUT_OF_MEMORY_ON_NULL(bytes());
    envelope.Flatten(bytes()->GetBuffer());
    // SetFromArchive counts items of this type code only, so under another one the envelopes would
    // go unnoticed.
    ZRETURN_ON_ERROR(archive.AddFlatWithTypeCode(kEnvelopesField, bytes, FreeReelsGainEnvelope::kTypeCode));
  }
  return zorbel::kOK;
}

status_t FreeReelsDeckEntry::SaveScalars(Message& archive) const {
  // The order of the lines below is part of the result: they run from the lowest rank to the
  // highest, and a later failure overwrites an earlier one. If adding both "fre_thm" and "fre_act"
  // fails, the error of "fre_act" is returned. A failure does not stop the remaining fields from
  // being added.
  status_t result;
  if (mRecordSampleFormat != 0)
    KeepHigherRanked(result, archive.AddInt8(kRecordSampleFormatField, int8(mRecordSampleFormat)));
  if (mRecordFileFormat != kDefaultRecordFileFormat)
    KeepHigherRanked(result, archive.AddInt8(kRecordFileFormatField, int8(mRecordFileFormat)));
  if (mThm != kDefaultThm) KeepHigherRanked(result, archive.AddFloat(kThmField, mThm));
  if (mColor != 0) KeepHigherRanked(result, archive.AddInt32(kColorField, mColor));
  if (mFadeSpliceFlags != 0) KeepHigherRanked(result, archive.AddInt32(kFadeSpliceFlagsField, mFadeSpliceFlags));
  if (mSendMode != 0) KeepHigherRanked(result, archive.AddInt32(kSendModeField, mSendMode));
  if (mType != ENTRY_TYPE_PLAYBACK) KeepHigherRanked(result, archive.AddInt8(kTypeField, int8(mType)));
  if (mFileName.HasChars()) KeepHigherRanked(result, archive.AddString(kFileNameField, mFileName));
  if (mLengthHint != kDefaultLengthHint) KeepHigherRanked(result, archive.AddInt64(kLengthHintField, mLengthHint));
  if (mCrossfade != kDefaultCrossfade) KeepHigherRanked(result, archive.AddInt64(kCrossfadeField, mCrossfade));
  if (mLoopEnd != kDefaultLoopEnd) KeepHigherRanked(result, archive.AddInt64(kLoopEndField, mLoopEnd));
  if (mLoopStart != 0) KeepHigherRanked(result, archive.AddInt64(kLoopStartField, mLoopStart));
  if (mLoopCount != kDefaultLoopCount) KeepHigherRanked(result, archive.AddInt64(kLoopCountField, mLoopCount));
  if (mPlayLength != kDefaultPlayLength) KeepHigherRanked(result, archive.AddInt64(kPlayLengthField, mPlayLength));
  if (mFileOffset != 0) KeepHigherRanked(result, archive.AddInt64(kFileOffsetField, mFileOffset));
  if (mPlayAtTime != 0) KeepHigherRanked(result, archive.AddInt64(kPlayAtField, mPlayAtTime));
  if (!mEnabled) KeepHigherRanked(result, archive.AddBool(kEnabledField, false));
  return result;
}

// ---- Checksum and text --------------------------------------------------------------------------

uint32 FreeReelsDeckEntry::CalculateChecksum() const {
  // A plain sum modulo 2^32, so the order of the terms does not matter, and two entries that
  // merely swap their play time and file offset get the same checksum.
  uint32 sum = ChecksumOfText(mFileName);
  const int64 times[] = {mPlayAtTime, mFileOffset, mPlayLength, mLoopCount,
                         mLoopStart,  mLoopEnd,    mLengthHint, mCrossfade};
  for (int64 t : times) sum += ChecksumOfInt64(t);
  sum += uint32(mFadeSpliceFlags);
  sum += ChecksumOfFloat(mThm);
  sum += mEnabled ? 1 : 0;
  sum += uint32(mType) + uint32(mRecordFileFormat) + uint32(mRecordSampleFormat);
  sum += uint32(mColor) + uint32(mSendMode);
  for (zorbel::HashtableIterator<uint8, String> it(mKeyTexts, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry())
    sum += uint32(it.GetKey()) + ChecksumOfText(it.GetValue());
  // The channel is sign-extended before the cast, so -1 lowers the sum by 1. Channels 1, 2 and 2,
  // 1 add up alike.
  for (uint32 i = 0; i < mChannels.GetNumItems(); i++) sum += uint32(int32(mChannels[i]));
  // A null list adds nothing.
  if (const FreeReelsGainEnvelopeList* list = mGainEnvelopes()) {
    for (uint32 i = 0; i < list->GetNumEnvelopes(); i++) sum += list->GetEnvelopeAt(i).CalculateChecksum();
  }
  return sum;
}

String FreeReelsDeckEntry::GetTypeName() const {
  // A record entry is named after its two formats instead of the table: with both at 0 it reads
  // "Record WAV float".
  if (mType != ENTRY_TYPE_RECORD) return String(FreeReelsChoiceName(kTypeNames, mType));
  return String(kRecordTypeName)
      .SubstituteArg(FreeReelsChoiceName(kRecordFileFormatNames, mRecordFileFormat))
      .SubstituteArg(FreeReelsChoiceName(kRecordSampleFormatNames, mRecordSampleFormat));
}

String FreeReelsDeckEntry::GetDescription() const {
  // The mode is stored as any int32 the archive holds, so it is checked before it is used as an
  // index; 3 or -1 shows as '?'.
  const char sendLetter = ((mSendMode >= 0) && (uint32(mSendMode) < sizeof(kSendModeLetters)))
                              ? kSendModeLetters[mSendMode]
                              : kUnknownSendModeLetter;
  // The String from GetTypeName() is a temporary that lasts until this statement ends, long enough
  // for its characters to be copied into the text.
  String text = FormatFreeReelsText(kDescriptionHeadFormat, mEnabled ? 1 : 0, GetTypeName().GetChars(), sendLetter);
  text += IndexListToString(mChannels, kChannelTextOffset);
  text += " FileName=[";
  text += BalanceSquareBrackets(mFileName);
  text += "] Level=(";
  // Without envelopes the parentheses stay empty: "Level=()".
  if (const FreeReelsGainEnvelopeList* list = mGainEnvelopes()) {
    for (uint32 i = 0; i < list->GetNumEnvelopes(); i++) {
      if (i > 0) text += ", ";
      text += list->GetEnvelopeAt(i).ToString(FREE_REELS_TEXT_TIME_CODE_FORMAT);
    }
  }
  text += ") PlayAt=";
  text += TimeText(mPlayAtTime);
  text += " FileOffset=";
  text += TimeText(mFileOffset);
  text += " PlayLength=";
  // A negative play length stands for the length of the file, and the loop end and length hint
  // below likewise use negative values for their "none" texts.
  text += TimeOrNoneText(mPlayLength, kFileLengthText);
  text += " Loops=";
  // Any negative count is shown as infinite. The cast gives the argument the type that %lli
  // expects.
  text += (mLoopCount < 0) ? String(kInfiniteText) : FormatFreeReelsText(kLoopCountFormat, (long long)mLoopCount);
  text += " LoopStart=";
  text += TimeText(mLoopStart);
  text += " LoopEnd=";
  text += TimeOrNoneText(mLoopEnd, kEndOfFileText);
  text += " Crossfade=";
  text += TimeText(mCrossfade);
  text += " LengthHint=";
  text += TimeOrNoneText(mLengthHint, kNoHintText);
  text += " FadeSpliceFlags=";
  // Narrowed to a byte first, so a value such as 5 prints as the two hex digits "05" and a
  // negative one cannot print more than two.
  text += FormatFreeReelsText(kFlagsFormat, kFlagsPrefix, unsigned(uint8(mFadeSpliceFlags)));
  // Made unsigned before shifting, so the top byte comes out without sign bits: 0xFF102030 gives
  // R255, G16, B32, A48.
  const uint32 color = uint32(mColor);
  text += String(kDescriptionColorFormat)
              .SubstituteArg(uint32(color >> 24), kColorComponentFormat)
              .SubstituteArg(uint32((color >> 16) & 0xFF), kColorComponentFormat)
              .SubstituteArg(uint32((color >> 8) & 0xFF), kColorComponentFormat)
              .SubstituteArg(uint32(color & 0xFF), kColorComponentFormat)
              .SubstituteArg(double(mThm));
  return text;
}

}  // namespace orvacommon

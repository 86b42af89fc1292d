// orvacommon::SettingSwitch: one behaviour switch of the settings folder, looked up as often as its
// user needs it.
//
// Most switches must not change while the process runs (a connection thread that started without
// the system pulse keeps running without it), so they are read once and the answer is kept; a few
// are read afresh at every construction of their user. A switch is either a presence switch (on
// while a marker file or folder of its name exists) or a ticket toggle (on while a numbered case is
// in force, see IsCaseToggleEnabled).
//
//   // at namespace scope: constant-initialised, so usable from any static initialiser
//   const orvacommon::SettingSwitch kDebugMeters("debug_meters", orvacommon::SettingLookup::kOnce);
//   // a switch read at library load: read it once in a static initialiser of the same file
//   const bool kDebugMetersReadAtLoad = kDebugMeters.IsOn();
//
// Any thread may ask; the kept answer is one atomic word, so concurrent first uses simply both
// look it up. ResetSettingsForTesting makes every kept answer stale, so the next use reads again.
#ifndef ORVACOMMON_SETTINGS_SETTINGSWITCH_H
#define ORVACOMMON_SETTINGS_SETTINGSWITCH_H

#include <atomic>

#include "support/ZorbelSupport.h"

namespace orvacommon {

/** The version threshold that is never reached: only the marker decides a ticket toggle. */
constexpr zorbel::uint64 kNoVersionThreshold = 0xFFFFFFFFFFFFFFFFull;

/** How often a switch is looked up. */
enum class SettingLookup : zorbel::uint8 {
  kOnce,      // on first use (or in a static initialiser, for a switch read at library load)
  kEveryUse,  // at every IsOn call: its user calls it once per construction
};

class SettingSwitch {
 public:
  /** A presence switch: on while the setting `name` (a string literal) is present. */
  constexpr SettingSwitch(const char* name, SettingLookup lookup)
      : mName(name), mGroup(0), mCaseNumber(0), mDefaultEnabled(false), mLookup(lookup), mThreshold(0) {}

  /** A ticket toggle: on while the case `caseNumber` of ticket group `group` is in force. */
  constexpr SettingSwitch(zorbel::uint32 group, zorbel::uint32 caseNumber, bool defaultEnabled, SettingLookup lookup,
                          zorbel::uint64 versionThreshold = kNoVersionThreshold)
      : mName(nullptr),
        mGroup(group),
        mCaseNumber(caseNumber),
        mDefaultEnabled(defaultEnabled),
        mLookup(lookup),
        mThreshold(versionThreshold) {}

  SettingSwitch(const SettingSwitch&) = delete;
  SettingSwitch& operator=(const SettingSwitch&) = delete;

  /** The switch's state: the kept answer, or a lookup when there is none yet or none is kept. */
  bool IsOn() const;

  /** Makes the kept answers of every switch stale (ResetSettingsForTesting calls it). */
  static void ForgetKeptAnswers();

  /** The number that ForgetKeptAnswers advances; other caches of the settings compare against it. */
  static zorbel::uint32 GetKeptAnswerGeneration();

 private:
  bool LookUp() const;

  const char* mName;  // null for a ticket toggle
  zorbel::uint32 mGroup;
  zorbel::uint32 mCaseNumber;
  bool mDefaultEnabled;
  SettingLookup mLookup;
  zorbel::uint64 mThreshold;
  // 0 while nothing is kept; otherwise the generation (never 0) in the upper 32 bits and the
  // answer in bit 0.
  mutable std::atomic<zorbel::uint64> mKept{0};
};

}  // namespace orvacommon

#endif

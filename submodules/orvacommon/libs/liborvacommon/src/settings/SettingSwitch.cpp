#include "settings/SettingSwitch.h"

#include "settings/CoreSettings.h"

namespace orvacommon {

namespace {

// Starts at 1 so that a kept word is never 0 (0 means "nothing kept").
std::atomic<zorbel::uint32> gKeptAnswerGeneration{1};

constexpr zorbel::uint64 kAnswerBit = 1;

}  // namespace

bool SettingSwitch::LookUp() const {
  if (mName) return IsSettingPresent(mName);
  bool inForce = false;
  return IsCaseToggleEnabled(inForce, mGroup, mCaseNumber, mDefaultEnabled, mThreshold);
}

bool SettingSwitch::IsOn() const {
  if (mLookup == SettingLookup::kEveryUse) return LookUp();
  const zorbel::uint64 generation = GetKeptAnswerGeneration();
  const zorbel::uint64 kept = mKept.load(std::memory_order_acquire);
  if ((kept >> 32) == generation) return (kept & kAnswerBit) != 0;
  const bool answer = LookUp();
  mKept.store((generation << 32) | (answer ? kAnswerBit : 0), std::memory_order_release);
  return answer;
}

void SettingSwitch::ForgetKeptAnswers() {
  // Generation 0 would match a switch that never kept anything.
  if (gKeptAnswerGeneration.fetch_add(1, std::memory_order_acq_rel) + 1 == 0)
    gKeptAnswerGeneration.fetch_add(1, std::memory_order_acq_rel);
}

zorbel::uint32 SettingSwitch::GetKeptAnswerGeneration() {
  return gKeptAnswerGeneration.load(std::memory_order_acquire);
}

}  // namespace orvacommon

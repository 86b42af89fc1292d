// orvacommon::EffectiveLevelCallbackRecord: the level in dB at which the whole system, a VGroup
// or a channel is really heard, (System Effective Level), (VGroup Effective Level n),
// (Input|Output|Aux|Listen Effective Level n), and the effective trim of a matrix crosspoint,
// (MatrixRow Output Effective Trim r o); derived from levels, trims, mutes, solo, VGroup
// membership and the system master. Levels add with a floor at -90 dB and are capped at +10 dB
// (+20 dB for a crosspoint).
//
// A channel's or crosspoint's VGroup assignments are inputs themselves: when one changes, the
// record follows the new VGroup's effective level instead (another record of this kind) and keeps
// its previous value until that level has arrived.
//
// Pooled by the record factory (1000 spare). Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_DERIVED_EFFECTIVELEVELCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_DERIVED_EFFECTIVELEVELCALLBACKRECORD_H

#include "controlpoints/records/derived/DerivedFromInputsCallbackRecord.h"

namespace orvacommon {

/** The inputs of an effective level, by index. */
enum ELevelCPs {
  ELEVEL_CP_SYSTEM_EFFECTIVE_LEVEL = 0,  // Output, Aux and Listen channels only
  ELEVEL_CP_VGROUP_A,                    // int32 VGroup index, -1: none
  ELEVEL_CP_VGROUP_B,
  ELEVEL_CP_VGROUP_A_EFFECTIVE_LEVEL,    // follows ELEVEL_CP_VGROUP_A
  ELEVEL_CP_VGROUP_B_EFFECTIVE_LEVEL,    // follows ELEVEL_CP_VGROUP_B
  ELEVEL_CP_LEVEL,
  ELEVEL_CP_TRIM,
  ELEVEL_CP_MUTE,
  ELEVEL_CP_SYSTEM_ENABLE,               // Output, Aux and Listen channels only
  ELEVEL_CP_EFFECTIVE_SOLO,
  NUM_ELEVEL_CPS
};
class _bitchord_tag_class_ELevelCPs_NUM_ELEVEL_CPS {};

class EffectiveLevelCallbackRecord
    : public DerivedFromInputsCallbackRecord<zorbel::BitChord<NUM_ELEVEL_CPS, _bitchord_tag_class_ELevelCPs_NUM_ELEVEL_CPS>> {
 public:
  enum LevelScope : zorbel::uint32 { kScopeSystem = 0, kScopeVGroup, kScopeChannel, kScopeCrosspoint, kNoScope };

  EffectiveLevelCallbackRecord();
  ~EffectiveLevelCallbackRecord() override;

  /** Chooses the scope from the address and subscribes the scope's inputs. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** float dB. */
  void ComputeValue(ControlPointValue& out) override;
  /** A VGroup assignment re-aims the matching VGroup effective level input. */
  void InputValueUpdated(zorbel::uint32 index, const ControlPointValue& value) override;

  /** kNoScope until the first set-up; kept over a reset until the next. */
  LevelScope GetLevelScope() const { return mLevelScope; }

 private:
  LevelScope mLevelScope;
};

}  // namespace orvacommon

#endif

/*
 * The address picks one of four scopes at set-up, and the scope decides which inputs are
 * subscribed and how ComputeValue adds them. Inputs a scope does not use keep an empty address, so
 * they do not hold up readiness. VGroup assignments act in two stages: a delivered assignment
 * first re-aims a second input at that group's effective level, and a new sum waits until that
 * level has arrived. VGroup results thus feed channel and crosspoint records through ordinary
 * subscriptions.
 */
#include "controlpoints/records/derived/EffectiveLevelCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"

namespace orvacommon {

using zorbel::uint16;

namespace {

constexpr float kFloorDb = -90.0f;
constexpr float kCapDb = 10.0f;
constexpr float kCrosspointCapDb = 20.0f;

/** a ⊕ b: the floor when either is at or below it, else the sum. */
float AddWithFloor(float a, float b) { return (a <= kFloorDb || b <= kFloorDb) ? kFloorDb : a + b; }

// Two levels above the floor can still add up to less than it: -60 + -50 = -110 comes back as -90.
float Clamp(float sum, float cap) {
  if (sum < kFloorDb) return kFloorDb;
  return (sum < cap) ? sum : cap;
}

ControlPointAddress WithToken(ControlPointAddress address, zorbel::uint32 which, uint16 token) {
  address.SetToken(which, token);
  return address;
}

}  // namespace

EffectiveLevelCallbackRecord::EffectiveLevelCallbackRecord() : mLevelScope(kNoScope) {}
EffectiveLevelCallbackRecord::~EffectiveLevelCallbackRecord() = default;

void EffectiveLevelCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                 const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  // The first token is tested first because the system and VGroup addresses also have Effective as
  // their second token and would otherwise be taken for channels.
  if (address.GetToken(0) == CPK_System) {
    mLevelScope = kScopeSystem;
  } else if (address.GetToken(0) == CPK_VGroup) {
    mLevelScope = kScopeVGroup;
  } else if (address.GetToken(1) == CPK_Effective) {
    mLevelScope = kScopeChannel;
  } else {
    mLevelScope = kScopeCrosspoint;
  }

  const ControlPointAddress plain = address.WithTokenRemoved(CPK_Effective);
  const uint16 type = plain.GetToken(0);
  const uint16 n = plain.GetToken(2);
  IControlPointValueUpdateGateway* g = GetGateway();
  g->BeginUndoGroup(nullptr);
  switch (mLevelScope) {
    case kScopeSystem:
      SetInputAddress(ELEVEL_CP_LEVEL, ControlPointAddress(CPK_System, CPK_Level));
      SetInputAddress(ELEVEL_CP_TRIM, ControlPointAddress(CPK_System, CPK_Trim));
      SetInputAddress(ELEVEL_CP_MUTE, ControlPointAddress(CPK_System, CPK_Mute));
      break;
    case kScopeVGroup:
      SetInputAddress(ELEVEL_CP_LEVEL, plain);
      SetInputAddress(ELEVEL_CP_TRIM, WithToken(plain, 1, CPK_Trim));
      SetInputAddress(ELEVEL_CP_MUTE, WithToken(plain, 1, CPK_Mute));
      SetInputAddress(ELEVEL_CP_EFFECTIVE_SOLO, WithToken(address, 2, CPK_Solo));
      break;
    case kScopeChannel:
      // Other types, such as Input, leave both system inputs empty, and ComputeValue then skips
      // the master for them.
      if (type == CPK_Output || type == CPK_Aux || type == CPK_Listen) {
        SetInputAddress(ELEVEL_CP_SYSTEM_EFFECTIVE_LEVEL, ControlPointAddress(CPK_System, CPK_Effective, CPK_Level));
        SetInputAddress(ELEVEL_CP_SYSTEM_ENABLE, ControlPointAddress(type, CPK_System, CPK_Enable, n));
      }
      SetInputAddress(ELEVEL_CP_VGROUP_A, ControlPointAddress(type, CPK_VGroup, n, 0));
      SetInputAddress(ELEVEL_CP_VGROUP_B, ControlPointAddress(type, CPK_VGroup, n, 1));
      SetInputAddress(ELEVEL_CP_LEVEL, plain);
      SetInputAddress(ELEVEL_CP_TRIM, ControlPointAddress(type, CPK_Trim, n));
      SetInputAddress(ELEVEL_CP_EFFECTIVE_SOLO, ControlPointAddress(type, CPK_Effective, CPK_Solo, n));
      break;
    default: {
      // (MatrixRow Output Trim r o): the crosspoint's two VGroup assignments, (... VGroup r o 0|1).
      const ControlPointAddress assignment = WithToken(plain, 2, CPK_VGroup);
      // Three keywords plus r and o put the assignment number in token 5.
      const zorbel::uint32 after = assignment.GetNumKeywords() + 2;  // after r and o
      SetInputAddress(ELEVEL_CP_VGROUP_A, WithToken(assignment, after, 0));
      SetInputAddress(ELEVEL_CP_VGROUP_B, WithToken(assignment, after, 1));
      break;
    }
  }
  g->EndUndoGroup(nullptr);
}

void EffectiveLevelCallbackRecord::InputValueUpdated(zorbel::uint32 index, const ControlPointValue& value) {
  if (index != ELEVEL_CP_VGROUP_A && index != ELEVEL_CP_VGROUP_B) return;
  const zorbel::int32 group = value.GetInt32(-1);
  // An index token is below 0x8000; anything larger names no VGroup.
  const bool assigned = group >= 0 && group < 0x8000;
  // The offset of 2 depends on the enum order: assignment A is 1 and its level 3, B is 2 and its
  // level 4. A new address clears the input's received mark, and since this runs before the
  // readiness test, the old group's level is not used for the new assignment. An empty address
  // takes the input out of that test.
  SetInputAddress(index + 2, assigned ? ControlPointAddress(CPK_VGroup, CPK_Effective, CPK_Level, uint16(group))
                                      : ControlPointAddress());
}

void EffectiveLevelCallbackRecord::ComputeValue(ControlPointValue& out) {
  auto level = [this](zorbel::uint32 i) { return GetInputValue(i).GetFloat(kFloorDb); };
  auto on = [this](zorbel::uint32 i) { return GetInputValue(i).GetBool(false); };
  auto assigned = [this](zorbel::uint32 i) { return GetInputValue(i).GetInt32(-1) >= 0; };

  switch (mLevelScope) {
    case kScopeSystem:
    case kScopeVGroup: {
      // The system scope subscribes no solo input, so solo is asked only of a VGroup.
      if ((mLevelScope == kScopeVGroup && !on(ELEVEL_CP_EFFECTIVE_SOLO)) || on(ELEVEL_CP_MUTE)) {
        out.SetFloat(kFloorDb);
        return;
      }
      const float l = level(ELEVEL_CP_LEVEL), r = level(ELEVEL_CP_TRIM);
      out.SetFloat(Clamp(AddWithFloor(l, r), kCapDb));
      return;
    }
    case kScopeChannel: {
      if (!on(ELEVEL_CP_EFFECTIVE_SOLO)) {
        out.SetFloat(kFloorDb);
        return;
      }
      // A channel's own mute does not enter its effective level.
      float s = AddWithFloor(level(ELEVEL_CP_LEVEL), level(ELEVEL_CP_TRIM));
      // The cap waits until all parts are in: 10 + 10 with a VGroup at -15 gives 5, where capping
      // first would give -5. Once the sum is at or below the floor, later parts cannot raise it.
      if (HasInputAddress(ELEVEL_CP_SYSTEM_EFFECTIVE_LEVEL) && on(ELEVEL_CP_SYSTEM_ENABLE))
        s = AddWithFloor(s, level(ELEVEL_CP_SYSTEM_EFFECTIVE_LEVEL));
      if (assigned(ELEVEL_CP_VGROUP_A)) s = AddWithFloor(s, level(ELEVEL_CP_VGROUP_A_EFFECTIVE_LEVEL));
      if (assigned(ELEVEL_CP_VGROUP_B)) s = AddWithFloor(s, level(ELEVEL_CP_VGROUP_B_EFFECTIVE_LEVEL));
      out.SetFloat(Clamp(s, kCapDb));
      return;
    }
    default: {
      // Starting at 0 dB makes a crosspoint without VGroups come out at 0. Each group level is
      // itself capped at 10, so two reach at most 20.
      float s = 0.0f;
      if (assigned(ELEVEL_CP_VGROUP_A)) s = AddWithFloor(s, level(ELEVEL_CP_VGROUP_A_EFFECTIVE_LEVEL));
      if (assigned(ELEVEL_CP_VGROUP_B)) s = AddWithFloor(s, level(ELEVEL_CP_VGROUP_B_EFFECTIVE_LEVEL));
      out.SetFloat(Clamp(s, kCrosspointCapDb));
      return;
    }
  }
}

}  // namespace orvacommon

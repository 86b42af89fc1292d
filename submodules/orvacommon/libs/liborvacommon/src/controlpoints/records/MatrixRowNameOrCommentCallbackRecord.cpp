/*
 * Shows the name or comment of whichever object a matrix row currently uses, by following two
 * subscriptions in a chain. SetupCallback subscribes the row's number; each new number makes
 * ControlPointValueUpdated drop the old name subscription and open one for the new object.
 * ComputeValue then passes on the last name received. The address members double as filters that
 * tell the two kinds of input apart.
 */
#include "controlpoints/records/MatrixRowNameOrCommentCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/records/NameOrCommentCallbackRecord.h"
#include "controlpoints/records/TrajectoryRecordFunctions.h"
#include "controlpoints/sets/SingleAddressSet.h"

namespace orvacommon {

MatrixRowNameOrCommentCallbackRecord::MatrixRowNameOrCommentCallbackRecord() { ClearFields(); }

MatrixRowNameOrCommentCallbackRecord::~MatrixRowNameOrCommentCallbackRecord() = default;

void MatrixRowNameOrCommentCallbackRecord::ClearFields() {
  mIdAddress = ControlPointAddress();
  mIdValue = ControlPointValue();
  mNameAddress = ControlPointAddress();
  mNameValue.SetString(zorbel::String());
}

void MatrixRowNameOrCommentCallbackRecord::Reset() {
  SyntheticCallbackRecord::Reset();  // leaving the gateway drops both subscriptions
  ClearFields();
}

void MatrixRowNameOrCommentCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                         const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  // Starts from empty fields, so a reused record carries over no number or name.
  ClearFields();
  const zorbel::uint16 row = address.GetIndex(0, 0);
  if (FindToken(address, CPK_ZoneGram) < 0) {
    mIdAddress = ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_ID, row);
  } else {
    // Map A is the default when the address has no B token.
    const zorbel::uint16 map = (FindToken(address, CPK_B) >= 0) ? zorbel::uint16(CPK_B) : zorbel::uint16(CPK_A);
    mIdAddress = ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, map, row);
  }
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(mIdAddress), this);
}

void MatrixRowNameOrCommentCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                                    const ControlPointValue& value) {
  if (address == mIdAddress) {
    // A repeated number must not drop and reopen the name subscription, which would unset a name
    // already shown.
    if (value == mIdValue) return;
    if (mIdValue.GetInt32(-1) >= 0) DropName();
    // Stored between the two calls because SubscribeName reads the number from here.
    mIdValue = value;
    if (mIdValue.GetInt32(-1) >= 0) SubscribeName();
    // The zero address means no name is followed, so it must never count as a match.
    RequestRecompute();
  } else if ((mNameAddress != ControlPointAddress()) && (address == mNameAddress)) {
    mNameValue = value;
    RequestRecompute();
  }
}

void MatrixRowNameOrCommentCallbackRecord::SubscribeName() {
  const zorbel::int32 number = mIdValue.GetInt32(-1);
  // Index tokens stop below the one that stands for number 0: a larger number names no object.
  if (number > zorbel::int32(NameOrCommentCallbackRecord::kIndexOfNumberZero)) return;
  // Numbers count from 1 and index tokens from 0: number 7 becomes index 6, and number 0 takes the
  // reserved index.
  const zorbel::uint16 index =
      (number >= 1) ? zorbel::uint16(number - 1) : NameOrCommentCallbackRecord::kIndexOfNumberZero;
  const zorbel::uint16 attribute = (FindToken(GetAddress(), CPK_Comment) >= 0) ? CPK_Comment : CPK_Name;
  // Token 1 of the number address is ZoneGram or Trajectory, the object type that the name address
  // starts with. Both fields must be set before subscribing, or a name delivered inside the call
  // would be ignored or overwritten.
  mNameAddress = ControlPointAddress(mIdAddress.GetToken(1), attribute, index);
  mNameValue = ControlPointValue();  // unset until the name arrives
  // A name the gateway holds already arrives from inside this call.
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(mNameAddress), this);
}

void MatrixRowNameOrCommentCallbackRecord::DropName() {
  if (mNameAddress != ControlPointAddress()) {
    (void)GetGateway()->RemoveMixerSubscription(SingleAddressSet(mNameAddress), this);
  }
  mNameAddress = ControlPointAddress();
  mNameValue.SetString(zorbel::String());
}

void MatrixRowNameOrCommentCallbackRecord::ComputeValue(ControlPointValue& out) {
  if (mIdValue.GetType() == CPV_TYPE_UNSET) {
    out = ControlPointValue();
    return;
  }
  out = mNameValue;
}

}  // namespace orvacommon

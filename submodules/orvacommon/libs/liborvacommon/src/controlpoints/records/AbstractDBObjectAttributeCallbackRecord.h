// orvacommon::AbstractDBObjectAttributeCallbackRecord: the base of the records that serve one
// attribute (one named field) of one node of the system's automation database as a control point:
// names and comments of maps, trajectories, cue lists, cues and subcues, and settings of the
// system's setup node. The record subscribes the node's path at the automation gateway (one
// subscription per record; the gateway merges equal ones of several records into one upstream) and
// turns the field of every delivered node into its value at once, without waiting for the end of a
// value batch. A node without the attribute, or with it in a form that cannot be read, gives the
// kind's default; a removed node gives the unset value. Writes are withheld from the system and
// ignored.
//
// A kind names the path, the field and the default, and may refine how the field is read. The
// factory sets such a record up with SetupAttribute (instead of SetupCallback). The automation
// part is registered with the automation gateway given there; Reset, the destructor and a pool's
// reset by assignment leave it. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_ABSTRACTDBOBJECTATTRIBUTECALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_ABSTRACTDBOBJECTATTRIBUTECALLBACKRECORD_H

#include "automation/IAutomationSubscriber.h"
#include "controlpoints/records/SyntheticCallbackRecord.h"

namespace orvacommon {

class IAutomationUpdateGateway;

class AbstractDBObjectAttributeCallbackRecord : public SyntheticCallbackRecord, public IAutomationSubscriber {
 public:
  /** The field type of a flattened bit chord: a uint32 bit count, then 32-bit words. */
  static constexpr zorbel::uint32 kBitChordTypeCode = zorbel::FourCC("BTCH");
  /** The field type of a text kept as raw bytes. */
  static constexpr zorbel::uint32 kMimeTypeCode = zorbel::FourCC("MIME");

  AbstractDBObjectAttributeCallbackRecord();
  /** Leaves both gateways; the attribute value of other. */
  AbstractDBObjectAttributeCallbackRecord& operator=(const AbstractDBObjectAttributeCallbackRecord& other);
  /** Leaves the automation gateway, then the synthetic destruction. */
  ~AbstractDBObjectAttributeCallbackRecord() override;

  /** The synthetic reset, then leaves the automation gateway and unsets the attribute value. */
  void Reset() override;
  /** False: writes are withheld and ignored. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** A copy of the attribute value. */
  void ComputeValue(ControlPointValue& out) override;

  /** Registers the automation part with automationGateway (leaving the one it had, when another),
   *  runs the synthetic set-up and subscribes GetAttributePath with the permissions filter at that
   *  gateway (at the null gateway without one); an empty path subscribes nothing. */
  virtual void SetupAttribute(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address,
                              IAutomationUpdateGateway* automationGateway);
  /** The node path followed; empty for none. */
  virtual zorbel::String GetAttributePath() const = 0;
  /** The node field that is the value. */
  virtual zorbel::String GetAttributeName() const = 0;
  /** The value of a node without a readable field. */
  virtual ControlPointValue GetDefaultAttributeValue() const = 0;
  /** The field as a value, by its type code (GetDefaultAttributeValue when missing or unreadable). */
  virtual ControlPointValue ExtractAttributeValue(const zorbel::Message& node, const zorbel::String& fieldName) const;

  /** A new node state (null: removed) becomes the value at once when it differs. */
  void AutomationEntryUpdated(const zorbel::String& path, const zorbel::MessageRef& entry) override;

  const ControlPointValue& GetAttributeValue() const { return mAttributeValue; }

 private:
  ControlPointValue mAttributeValue;  // unset until a node arrives
};

}  // namespace orvacommon

#endif

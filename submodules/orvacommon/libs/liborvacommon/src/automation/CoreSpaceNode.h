// orvacommon::CoreSpaceNode: one node of a zone map, as the system's automation database stores it
// under "default/maps/<map>/nodes/<id>": a point of the map's plane with the output it drives,
// its type and its attenuation.
//
// Node types: 1 drives an output and shares in a row's spread, 2 passes what it receives on over
// its links, 3 takes its level from the nodes its links lead to, 4 withholds its triset weight; the
// map watcher gives these roles (other types are mirrored but play no part). The output number
// is read as a signed 16-bit number by the watcher: 32768 and above, 65535 included, is "none".
//
// Every own field is archived only when it differs from its default, and a restore sets a field
// that is missing (or stored with another type) to its default, so an update that lacks a field
// resets it. Reference-counted, not pooled; changed in place by SetFromArchive only, so every
// holder of a reference sees an update. Message thread only.
#ifndef ORVACOMMON_AUTOMATION_CORESPACENODE_H
#define ORVACOMMON_AUTOMATION_CORESPACENODE_H

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/CoreDBObject.h"
#include "message/Point.h"

namespace orvacommon {

class CoreSpaceNode : public CoreDBObject {
 public:
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("dboh");
  /** Archive fields. */
  static constexpr char kPositionField[] = "sn_pos";
  static constexpr char kTypeField[] = "sn_type";
  static constexpr char kOutputCategoryField[] = "sn_ocat";
  static constexpr char kOutputField[] = "sn_out";
  static constexpr char kAttenuationField[] = "sn_atn";

  /** Output categories are control point keyword tokens: Output (the default) or Aux. */
  static constexpr zorbel::uint16 kOutputCategoryOutput = CPK_Output;
  static constexpr zorbel::uint16 kOutputCategoryAux = CPK_Aux;
  static constexpr zorbel::int32 kDefaultType = 1;
  static constexpr zorbel::uint16 kNoOutput = 65535;

  CoreSpaceNode();
  ~CoreSpaceNode() override;

  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** Always succeeds; a Message of another what code still sets the node's own fields. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;
  zorbel::uint32 GetTypeCode() const override { return kTypeCode; }
  zorbel::uint32 HashCode() const override;
  bool HasModificationInfo() const override { return false; }
  /** Another CoreSpaceNode with equal base fields, position (as floats: a NaN never equals),
   *  type, output category, output and attenuation. */
  bool IsEqualTo(const CoreDBObject& other) const override;
  /** The base text, then " pos=[x,y] type=[t] ocat=[Output|Aux] output=[n] attenuation=[dB]". */
  zorbel::String ToString() const override;
  const char* GetClassName() const override { return "CoreSpaceNode"; }

  /** Types 1 and 3: the nodes that may receive level over links and carry an output level. */
  bool IsSpeaker() const { return (mType == 1) || (mType == 3); }
  /** The output number as the watcher reads it: negative (none) from 32768 up. */
  zorbel::int16 GetSignedOutput() const { return static_cast<zorbel::int16>(mOutput); }
  bool HasOutput() const { return GetSignedOutput() >= 0; }

  /** Position in the map's plane, in the panner's coordinates. */
  const zorbel::Point& GetPosition() const { return mPosition; }
  void SetPosition(const zorbel::Point& position) { mPosition = position; }
  zorbel::int32 GetType() const { return mType; }
  void SetType(zorbel::int32 type) { mType = type; }
  /** A keyword token: kOutputCategoryOutput or kOutputCategoryAux (any other reads as Output). */
  zorbel::uint16 GetOutputCategory() const { return mOutputCategory; }
  void SetOutputCategory(zorbel::uint16 category) { mOutputCategory = category; }
  /** Number of the output (of the category) that the node drives; kNoOutput: none. */
  zorbel::uint16 GetOutput() const { return mOutput; }
  void SetOutput(zorbel::uint16 output) { mOutput = output; }
  /** In dB; -90 or below silences the node. */
  float GetAttenuation() const { return mAttenuation; }
  void SetAttenuation(float attenuation) { mAttenuation = attenuation; }

 private:
  zorbel::Point mPosition;
  zorbel::int32 mType;
  zorbel::uint16 mOutputCategory;
  zorbel::uint16 mOutput;
  float mAttenuation;
};

/** Records are changed in place by their table's owner, so the tables hold mutable references. */
typedef zorbel::Ref<CoreSpaceNode> CoreSpaceNodeRef;

}  // namespace orvacommon

#endif

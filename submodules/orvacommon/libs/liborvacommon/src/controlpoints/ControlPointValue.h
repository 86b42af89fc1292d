// orvacommon::ControlPointValue: the value of one control point.
//
// A tagged union of twelve payload kinds plus the time information of the value: a time stamp, a
// cue-list-player index (clp) and a subcue index. Values travel in value sets between the connected
// system and the gateways, sit per address in the callback records, are compared to detect changes,
// hashed as table keys, checksummed to compare whole sets, combined where derived values are
// computed, and interpolated when the value is a list of time-stamped values (fades and moves that
// the system schedules ahead).
//
// Equality and HashCode look at type and payload only; CalculateChecksum includes the time
// information too. Reference payloads are shared by copies (counted); a value itself is not shared
// between threads without external locking, but copies may live on different threads.
//
//   ControlPointValue v(1.5f);
//   v.SetTimeStamp(100);
//   v.ToString();   // "value(f)=1.500000 (ts=100 clp=-1 subcue=-1)"
#ifndef ORVACOMMON_CONTROLPOINTS_CONTROLPOINTVALUE_H
#define ORVACOMMON_CONTROLPOINTS_CONTROLPOINTVALUE_H

#include "controlpoints/ControlPointAddress.h"
#include "message/Message.h"
#include "message/Point.h"
#include "support/ZorbelSupport.h"
#include "util/ByteBuffer.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class CoreGeometry;
class IControlPointValueSet;
class IControlPointValueNormalizer;
class TrajectoryPlaybackTimeBase;

typedef zorbel::Ref<CoreGeometry> CoreGeometryRef;
typedef zorbel::Ref<IControlPointValueSet> ControlPointValueSetRef;
/** Time bases come shared from their pool and are read-only there. */
typedef zorbel::ConstRef<TrajectoryPlaybackTimeBase> ConstTrajectoryPlaybackTimeBaseRef;

/** The payload kinds; the number is the type stored in the top four bits of the type word. */
enum : zorbel::uint32 {
  CPV_TYPE_UNSET = 0,
  CPV_TYPE_BOOL,
  CPV_TYPE_FLOAT,
  CPV_TYPE_INT32,
  CPV_TYPE_STRING,
  CPV_TYPE_POINT,
  CPV_TYPE_MESSAGE,
  CPV_TYPE_GEOMETRY,
  CPV_TYPE_ADDRESS,
  CPV_TYPE_INT64,
  CPV_TYPE_VALUE_SET,
  CPV_TYPE_BYTE_BUFFER,
  CPV_TYPE_TIME_BASE,
  NUM_CPV_TYPES  // 13 to 15 are invalid
};

class ControlPointValue {
 public:
  /** Highest cue-list-player index; -1 means none. */
  static constexpr zorbel::int32 kMaxCueListPlayerIndex = 4094;

  /** Unset, time stamp 0, clp none, subcue -1. */
  ControlPointValue();
  ControlPointValue(const ControlPointValue& other);
  ~ControlPointValue();
  ControlPointValue& operator=(const ControlPointValue& other);

  explicit ControlPointValue(bool b);
  explicit ControlPointValue(float f);
  explicit ControlPointValue(zorbel::int32 i);
  explicit ControlPointValue(zorbel::int64 l);
  /** A String value; null gives the empty String. */
  explicit ControlPointValue(const char* s);
  explicit ControlPointValue(const zorbel::String& s);
  explicit ControlPointValue(const zorbel::Point& p);
  explicit ControlPointValue(const ControlPointAddress& a);
  explicit ControlPointValue(const zorbel::MessageRef& m);
  explicit ControlPointValue(const CoreGeometryRef& g);
  explicit ControlPointValue(const ControlPointValueSetRef& vs);
  explicit ControlPointValue(const zorbel::ByteBufferRef& bb);
  explicit ControlPointValue(const ConstTrajectoryPlaybackTimeBaseRef& tb);

  // ---- Type and time information -------------------------------------------------------------

  /** 0 (unset) to 12; 13 to 15 are invalid types (only SetType can make them). */
  zorbel::uint32 GetType() const { return mTypeWord >> 12; }

  /** Releases the old payload when the type changes, stores the type (keeping the clp) and
   *  prepares the new payload: empty String, point (0, 0), null reference, all-zero address;
   *  scalar payloads keep whatever bits they held. Type 0 resets the value to unset. */
  void SetType(zorbel::uint32 type);

  /** Time at which the value holds (unit as the system sends it); 0 = none. */
  zorbel::int64 GetTimeStamp() const { return mTimeStamp; }
  void SetTimeStamp(zorbel::int64 ts) { mTimeStamp = ts; }

  /** Cue-list-player index, -1 (none) to 4094. */
  zorbel::int32 GetCueListPlayerIndex() const { return static_cast<zorbel::int32>(mTypeWord & 0x0FFF) - 1; }
  /** Clamped to -1 .. 4094: below -1 means none. */
  void SetCueListPlayerIndex(zorbel::int32 clp);

  /** Subcue index; -1 = none. */
  zorbel::int16 GetSubcueIndex() const { return mSubcue; }
  void SetSubcueIndex(zorbel::int16 subcue) { mSubcue = subcue; }

  /** True when the time stamp is not 0, a clp is set or the subcue is 0 or above. */
  bool HasTimeInfo() const;

  // ---- Getters: the payload, or the default when the type differs (never converted) ----------

  bool GetBool(bool defaultValue = false) const;
  float GetFloat(float defaultValue = -1.0f) const;
  zorbel::int32 GetInt32(zorbel::int32 defaultValue = 0) const;
  zorbel::int64 GetInt64(zorbel::int64 defaultValue = 0) const;
  const zorbel::String& GetString() const;
  const zorbel::Point& GetPoint() const;
  const ControlPointAddress& GetAddress() const;
  const zorbel::MessageRef& GetMessage() const;
  const CoreGeometryRef& GetCoreGeometry() const;
  const ControlPointValueSetRef& GetValueSet() const;
  const zorbel::ByteBufferRef& GetByteBuffer() const;
  const ConstTrajectoryPlaybackTimeBaseRef& GetTrajectoryPlaybackTimeBase() const;

  // ---- Setters: make the type current and store the payload; time information unchanged ------

  void SetBool(bool b);
  void SetFloat(float f);
  void SetInt32(zorbel::int32 i);
  void SetInt64(zorbel::int64 l);
  void SetString(const zorbel::String& s);
  void SetPoint(const zorbel::Point& p);
  void SetAddress(const ControlPointAddress& a);
  /** Reference setters keep the reference's counting flag. */
  void SetMessage(const zorbel::MessageRef& m);
  void SetCoreGeometry(const CoreGeometryRef& g);
  void SetValueSet(const ControlPointValueSetRef& vs);
  void SetByteBuffer(const zorbel::ByteBufferRef& bb);
  void SetTrajectoryPlaybackTimeBase(const ConstTrajectoryPlaybackTimeBaseRef& tb);

  // ---- Comparison, arithmetic, hashing --------------------------------------------------------

  /** Same type and equal payload (references by identity); time information is not compared. */
  bool operator==(const ControlPointValue& o) const;
  bool operator!=(const ControlPointValue& o) const { return !(*this == o); }
  /** Order by type number, then by payload (strings number-aware, points by squared length,
   *  references by object address); unset and invalid types are never less. */
  bool operator<(const ControlPointValue& o) const;
  bool operator>(const ControlPointValue& o) const;

  /** Act only on two values of one type 1 to 9; the left keeps its time information. Integer
   *  division by 0 gives 0. */
  ControlPointValue& operator+=(const ControlPointValue& o);
  ControlPointValue& operator-=(const ControlPointValue& o);
  ControlPointValue& operator*=(const ControlPointValue& o);
  ControlPointValue& operator/=(const ControlPointValue& o);
  /** Float, int32, int64 and point: negated, without time information; others: a copy. */
  ControlPointValue operator-() const;

  /** Type and payload only, in step with operator==. */
  zorbel::uint32 HashCode() const;
  /** Type, payload and time information (0.0 and -0.0 count alike). */
  zorbel::uint32 CalculateChecksum() const;

  /** Entries of a value set that the interpolation looks at, at most. A set may report far more
   *  values than it holds (a single value set stands for as many copies of its value as its count
   *  says, up to four billion), and the interpolation runs on every tick of a fade. */
  static constexpr zorbel::uint32 kMaxInterpolatedEntries = 65536;

  /** For a value-set value, the value of its time-stamped list at the given time: the entry at or
   *  after it, or the blend of the two entries around it (through the normalizer when one is
   *  given); stillChanging tells whether later times give other results. The entries are the
   *  first GetSize() values of the set (all it yields when it cannot tell its size), and no more
   *  than kMaxInterpolatedEntries: the list ends there. Any other value: a copy. */
  ControlPointValue GetInterpolatedValueAtTime(zorbel::int64 time, bool& stillChanging,
                                               const IControlPointValueNormalizer* normalizer = nullptr) const;

  // ---- Byte form and text form ----------------------------------------------------------------

  /** Bytes that Flatten writes. For a geometry the archive made here is kept for the Flatten that
   *  follows, so that size and bytes always come from one archive attempt. */
  zorbel::uint32 FlattenedSize() const;

  /** Writes FlattenedSize() bytes. Fails (after writing the announced number of bytes, without a
   *  payload) when a geometry cannot be archived: callers must fail their own flatten then. */
  zorbel::status_t Flatten(zorbel::uint8* buffer) const;

  /** Reads one value from the start of data; bytesUsed (when given) is never more than size.
   *  "Bad Data" for time information cut short; "Error" for empty input, an invalid type or a
   *  payload that cannot be read (a nested set's own status is not passed on). On failure the
   *  time information may already hold what the header said; the payload is kept. */
  zorbel::status_t Unflatten(const zorbel::uint8* data, zorbel::uint32 size, zorbel::uint32* bytesUsed = nullptr);

  /** One-line text. With full set a Message or byte buffer shows its contents, and a geometry its
   *  full text, instead of the short forms. */
  zorbel::String ToString(bool full = false) const;

  /** Console dump to standard output. */
  void PrintToStream() const;

 private:
  // The geometry payload carries the archive that FlattenedSize made, for the Flatten after it.
  struct GeometryPayload {
    CoreGeometryRef geometry;
    mutable zorbel::MessageRef archive;      // the archive, when archived and it succeeded
    mutable zorbel::status_t archiveStatus;  // the outcome of the last archive attempt
    mutable bool archived = false;           // an attempt waits for the next Flatten
  };

  union Payload {
    Payload() {}
    ~Payload() {}
    bool b;
    float f;
    zorbel::int32 i;
    zorbel::int64 l;
    zorbel::Point p;
    ControlPointAddress a;
    zorbel::String s;
    zorbel::MessageRef m;
    GeometryPayload g;
    ControlPointValueSetRef v;
    zorbel::ByteBufferRef bb;
    ConstTrajectoryPlaybackTimeBaseRef t;
  };

  void ReleasePayload();
  void InitPayload(zorbel::uint32 type);
  /** Archives the geometry into the cache unless it is there; returns the cache's status. */
  zorbel::status_t ArchiveGeometry() const;
  zorbel::uint32 PayloadFlattenedSize() const;
  zorbel::status_t UnflattenPayload(zorbel::uint32 type, bool nullReference, const zorbel::uint8* data,
                                    zorbel::uint32 size, zorbel::uint32& used);
  void PrintPayloadToStream() const;

  Payload mPayload;
  zorbel::int64 mTimeStamp;
  zorbel::uint16 mTypeWord;  // bits 12..15: type; bits 0..11: clp + 1 (0 = none)
  zorbel::int16 mSubcue;     // -1 = none
};

/** Product of a copy of a with b (operator*=). */
ControlPointValue operator*(const ControlPointValue& a, const ControlPointValue& b);

/** Time information of no real value (time stamp all bits set, clp none, subcue -2): what the
 *  value-list writers take as the previous value before the first one of a list. */
const ControlPointValue& GetNoPreviousValueMarker();

}  // namespace orvacommon

#endif

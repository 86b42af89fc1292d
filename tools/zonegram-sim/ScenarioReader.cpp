/*
 * Turns JSON text into a Scenario, checking keys, types and ranges as it goes. ReadFile loads the
 * text, ReadText parses it, and one Reader walks the tree: ReadScenario calls a method per
 * section, and these use small typed readers that take a value together with its place in the
 * tree. Failures go through Fail, which records place and reason and returns false, so that false
 * travels up and ends the pass. Maps, trajectories and plain entries become path and message pairs
 * in one queue. Values go straight into the caller's Scenario, so a failed read leaves it partly
 * filled.
 */
#include "ScenarioReader.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <initializer_list>

#include "MeterStreamSender.h"
#include "MeterValueEncoding.h"
#include "controlpoints/CoreStub.h"
#include "core/ControlPointAddressInfo.h"
#include "core/ControlPointAddressInfoTable.h"
#include "message/Point.h"

namespace zonegramsim {

using orvacommon::ControlPointAddress;
using orvacommon::ControlPointValue;
using zorbel::int32;
using zorbel::int64;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

namespace {

// The shortest period of a repeated action: a shorter one would keep the loop from its sessions.
constexpr zorbel::uint64 kMinimumRepeatMicros = 1000;

// ---- Database record forms (the fields the plug-in's records read) ------------------------------
constexpr uint32 kNodeTypeCode = zorbel::FourCC("dboh");
// Like the node code above, handed to ReadRecordBase by the method that reads this kind of record.
// Type code 0 is taken there: it selects the header form of a map or trajectory.
constexpr uint32 kLinkTypeCode = zorbel::FourCC("dboo");
constexpr uint32 kTrisetTypeCode = zorbel::FourCC("dboi");
constexpr uint32 kTrajectoryNodeTypeCode = zorbel::FourCC("dbok");
// A node of this type gets no sn_type field, whether the scenario names the type or leaves it out.
constexpr int32 kDefaultNodeType = 1;
constexpr int32 kOutputCategory = 0x800B;  // the keyword Output
constexpr int32 kAuxCategory = 0x800C;     // the keyword Aux
// Stands for a missing "output": ReadMapNode then writes no sn_out field. It is also the top of
// the accepted range, so writing 65535 in a scenario has the same effect.
constexpr int32 kNoOutput = 65535;
// A link with this target gets no sl_trg field; a triset corner may have it too, and there it is
// written.
constexpr int32 kNoNode = -1;
constexpr int32 kNoTimeCode = -1;
constexpr double kNanosPerSecond = 1e9;
// Relative to the cue project, as ScenarioEntry paths are. The decimal id is appended directly, so
// the trailing slash is needed: id 3 gives "default/maps/3".
constexpr char kMapsFolder[] = "default/maps/";
constexpr char kTrajectoriesFolder[] = "default/traj/";
// Put before a node's id to make its key: id 7 becomes "I7", both in the entry's path and in the
// trajectory's index.
constexpr char kTrajectoryNodePrefix[] = "I";

constexpr double kMicrosPerSecond = 1e6;

// The database object part of a map part or trajectory node: name and comment, no dates.
class RecordBase : public orvacommon::CoreDBObject {
 public:
  // A zero type code never gets here as a record in use: ReadRecordBase builds one but then works
  // on a CoreStub instead.
  explicit RecordBase(uint32 typeCode) : mTypeCode(typeCode) {}
  uint32 GetTypeCode() const override { return mTypeCode; }
  bool HasModificationInfo() const override { return false; }
  const char* GetClassName() const override { return "ScenarioRecord"; }

 private:
  uint32 mTypeCode;
};

// Hands the text over as UTF-8 bytes, so characters outside ASCII keep all their bytes.
String ToZ(const juce::String& s) { return String(s.toRawUTF8()); }

String Decimal(int64 v) {
  // The longest result, the smallest int64, has 20 characters with its sign; 24 leaves room for
  // the terminator.
  char buf[24];
  snprintf(buf, sizeof(buf), "%lli", (long long)v);
  return String(buf);
}

// Builds the place shown in error texts: At("system", "name") gives "system.name". An empty place,
// the root, gives the bare key without a leading dot.
String At(const String& where, const char* key) { return where.HasChars() ? where + "." + key : String(key); }
// The form for list items, zero-based: the third module is "system.modules[2]".
String At(const String& where, int index) { return where + "[" + Decimal(index) + "]"; }

// true and false are a kind of their own in juce::var, so they do not count as numbers.
bool IsNumber(const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }
// A double without a fraction counts as whole: 3.0 and 1e3 pass, 2.5 does not. Callers that care
// how the number was written test isDouble() themselves.
bool IsInteger(const juce::var& v) { return v.isInt() || v.isInt64() || (v.isDouble() && (std::floor(double(v)) == double(v))); }

// One reading pass; the first failure is kept, later ones are ignored.
class Reader {
 public:
  // Empty until the first Fail; ReadText hands it to its caller when ReadScenario returns false.
  String error;

  // Returning false lets callers write "return Fail(...)" or "x.IsOK() || Fail(...)", reporting
  // and stopping in one expression. Keeping the first text matters because it comes from the
  // innermost reader, which knows the exact place.
  bool Fail(const String& where, const String& what) {
    if (error.IsEmpty()) error = where.HasChars() ? where + ": " + what : what;
    return false;
  }

  // The object's keys must all be allowed.
  bool CheckObject(const juce::var& v, const String& where, std::initializer_list<const char*> allowed) {
    // Null for lists, texts, numbers and the empty value that Get returns for a missing key, so a
    // required object that is absent is reported here as well.
    juce::DynamicObject* obj = v.getDynamicObject();
    if (obj == nullptr) return Fail(where, "must be an object");
    for (const auto& p : obj->getProperties()) {
      bool known = false;
      // Refusing unknown keys turns a misspelled optional key into an error; otherwise it would
      // silently leave the default in place. Missing keys are not noticed here: the reader of each
      // required key does that.
      for (const char* a : allowed) known = known || (p.name.toString() == a);
      if (!known) return Fail(At(where, p.name.toString().toRawUTF8()), "unknown key");
    }
    return true;
  }

  // A key whose value is null counts as present, so "enabled": null goes on to ReadBool and is
  // refused there instead of being taken as absent.
  bool Has(const juce::var& obj, const char* key) { return obj.hasProperty(juce::Identifier(key)); }
  // Gives an empty var for a missing key. The typed readers refuse that, which is how required
  // keys are enforced without a Has test: a module without "sernum" fails with "must be a whole
  // number".
  juce::var Get(const juce::var& obj, const char* key) { return obj.getProperty(juce::Identifier(key), juce::var()); }

  // Nothing is converted: the number 5 is not accepted as the text "5". On failure out keeps its
  // value, which is how ReadSystem and others read directly into a Scenario field.
  bool ReadString(const juce::var& v, const String& where, String& out) {
    if (!v.isString()) return Fail(where, "must be a text");
    out = ToZ(v.toString());
    return true;
  }
  bool ReadBool(const juce::var& v, const String& where, bool& out) {
    if (!v.isBool()) return Fail(where, "must be true or false");
    out = bool(v);
    return true;
  }
  // Both bounds are part of the range. The number is stored before the range test, so out may hold
  // a refused value after false; callers use it only after true.
  bool ReadInteger(const juce::var& v, const String& where, int64 minimum, int64 maximum, int64& out) {
    if (!IsNumber(v) || !IsInteger(v)) return Fail(where, "must be a whole number");
    // A var holds small whole numbers as int and larger ones as int64. The conversion operator is
    // named outright because var converts to several types, and this one covers both.
    out = v.isDouble() ? int64(double(v)) : static_cast<int64>(v.operator juce::int64());
    if ((out < minimum) || (out > maximum)) return Fail(where, "is out of range");
    return true;
  }
  // Accepts whole numbers too, so 2 and 2.0 read alike.
  bool ReadNumber(const juce::var& v, const String& where, double& out) {
    if (!IsNumber(v)) return Fail(where, "must be a number");
    out = double(v);
    return true;
  }
  // Seconds to microseconds, not negative.
  bool ReadSeconds(const juce::var& v, const String& where, zorbel::uint64& outMicros) {
    double s = 0;
    if (!ReadNumber(v, where, s)) return false;
    if (s < 0) return Fail(where, "must not be negative");
    // Adding 0.5 before the cast rounds to the nearest microsecond: 0.0000007 s is 0.7, becomes
    // 1.2 and is stored as 1. A plain cast would give 0, and would also lose a microsecond where
    // the product falls just below a whole number.
    outMicros = zorbel::uint64(s * kMicrosPerSecond + 0.5);
    return true;
  }
  bool ReadPoint(const juce::var& v, const String& where, zorbel::Point& out) {
    // Exactly two numbers; the size is tested before the items are touched. Both coordinates are
    // then narrowed to float.
    if (!v.isArray() || (v.getArray()->size() != 2) || !IsNumber((*v.getArray())[0]) || !IsNumber((*v.getArray())[1]))
      return Fail(where, "must be a point [x, y]");
    out = zorbel::Point(float(double((*v.getArray())[0])), float(double((*v.getArray())[1])));
    return true;
  }
  // oneBased tells SetFromString how to read the numbers in the text, so callers must have read
  // that flag first.
  bool ReadAddress(const juce::var& v, const String& where, bool oneBased, ControlPointAddress& out) {
    String text;
    if (!ReadString(v, where, text)) return false;
    if (out.SetFromString(text, oneBased).IsError()) return Fail(where, String("is no control point address: \"") + text + "\"");
    return true;
  }

  // ---- Messages -----------------------------------------------------------------------------------

  bool ReadWhat(const juce::var& v, const String& where, uint32& out) {
    // A what code is either a text of four bytes or a number from 0 to 0xFFFFFFFF.
    if (v.isString()) {
      const juce::String s = v.toString();
      // Counts UTF-8 bytes, not letters: a letter outside ASCII takes two or more of the four.
      if (s.getNumBytesAsUTF8() != 4) return Fail(where, "a what code text has four characters");
      const char* c = s.toRawUTF8();
      // The first character becomes the highest byte: "abcd" gives 0x61626364. Going through
      // uint8_t keeps a byte of 0x80 or more from being sign-extended over the bytes above it.
      out = (uint32(uint8_t(c[0])) << 24) | (uint32(uint8_t(c[1])) << 16) | (uint32(uint8_t(c[2])) << 8) | uint8_t(c[3]);
      return true;
    }
    int64 n = 0;
    if (!ReadInteger(v, where, 0, 0xFFFFFFFFll, n)) return false;
    out = uint32(n);
    return true;
  }

  // Both keys are optional: {} gives an empty message with what code 0. Messages nest, since
  // ReadFields can come back here through ReadField and ReadItems for a field of type "message".
  bool ReadMessage(const juce::var& v, const String& where, MessageRef& out) {
    if (!CheckObject(v, where, {"what", "fields"})) return false;
    uint32 what = 0;
    if (Has(v, "what") && !ReadWhat(Get(v, "what"), At(where, "what"), what)) return false;
    // A fresh message each time, so whatever out referred to before is not altered.
    out = zorbel::GetMessageFromPool(what);
    if (out() == nullptr) return Fail(where, "out of memory");
    return !Has(v, "fields") || ReadFields(Get(v, "fields"), At(where, "fields"), *out());
  }

  // Adds to msg without clearing it, so a failure half way leaves the fields read so far.
  // ReadSystem also uses it directly for a module's extra reply fields, which have no what code.
  bool ReadFields(const juce::var& fields, const String& where, zorbel::Message& msg) {
    juce::DynamicObject* obj = fields.getDynamicObject();
    if (obj == nullptr) return Fail(where, "must be an object");
    for (const auto& p : obj->getProperties())
      if (!ReadField(msg, ToZ(p.name.toString()), p.value, At(where, p.name.toString().toRawUTF8()))) return false;
    return true;
  }

  // A field: a plain item or an array of them (text, true/false, whole number: int32, other number:
  // float), or an object naming the type: {"int64": [1, 2]}.
  bool ReadField(zorbel::Message& msg, const String& name, const juce::var& v, const String& where) {
    // An object is taken as a type name with its value, so a nested message needs its type spelled
    // out: {"message": {"what": "abcd"}}. The object's single key is the type.
    if (juce::DynamicObject* typed = v.getDynamicObject()) {
      if (typed->getProperties().size() != 1) return Fail(where, "a typed field names exactly one type");
      const String type = ToZ(typed->getProperties().getName(0).toString());
      return ReadItems(msg, name, type, typed->getProperties().getValueAt(0), where);
    }
    // The first item decides the type for the whole list. [1, 2.5] is int32 because of the 1, and
    // the 2.5 is then refused; [1.5, 2] is float and both items fit. An empty list leaves first as
    // the list itself, which matches no type and fails below; {"int32": []} is accepted and adds
    // nothing.
    const juce::var first = (v.isArray() && v.getArray()->size() > 0) ? (*v.getArray())[0] : v;
    // 3 becomes int32 but 3.0 becomes float, since the parser keeps the latter as a double. A
    // number too large for 32 bits still gets int32 here and fails the range test, so it must be
    // written as {"int64": 5000000000}. A plain [1, 2] is two int32 items, not a point.
    const char* type = first.isString() ? "string"
                       : first.isBool() ? "bool"
                       : (IsNumber(first) && IsInteger(first) && !first.isDouble()) ? "int32"
                       : IsNumber(first) ? "float"
                                         : nullptr;
    if (type == nullptr) return Fail(where, "is no field value");
    return ReadItems(msg, name, type, v, where);
  }

  bool ReadItems(zorbel::Message& msg, const String& name, const String& type, const juce::var& v, const String& where) {
    // Points are arrays themselves: [x, y] is one point, [[x, y], ...] several.
    const bool single = !v.isArray() || ((type == "point") && (v.getArray()->size() > 0) && !(*v.getArray())[0].isArray());
    const int count = single ? 1 : v.getArray()->size();
    for (int i = 0; i < count; i++) {
      // Each turn adds one item under the same name, so the field's items keep the order of the
      // list.
      const juce::var item = single ? v : (*v.getArray())[i];
      // A lone value keeps the field's own place, so its error text carries no "[0]".
      const String itemWhere = single ? where : At(where, i);
      status_t r;
      int64 n = 0;
      double d = 0;
      String s;
      bool b = false;
      zorbel::Point p;
      MessageRef m;
      if (type == "string") {
        if (!ReadString(item, itemWhere, s)) return false;
        r = msg.AddString(name, s);
      } else if (type == "bool") {
        if (!ReadBool(item, itemWhere, b)) return false;
        r = msg.AddBool(name, b);
      } else if (type == "int8") {
        // The range joins the signed and the unsigned byte: 200 and -56 are both accepted and
        // store the same bits. int16 and int32 below follow the same rule, so 65535 and 4294967295
        // each become -1.
        if (!ReadInteger(item, itemWhere, -128, 255, n)) return false;
        r = msg.AddInt8(name, zorbel::int8(n));
      } else if (type == "int16") {
        if (!ReadInteger(item, itemWhere, -32768, 65535, n)) return false;
        r = msg.AddInt16(name, zorbel::int16(n));
      } else if (type == "int32") {
        if (!ReadInteger(item, itemWhere, INT32_MIN, 0xFFFFFFFFll, n)) return false;
        r = msg.AddInt32(name, int32(n));
      } else if (type == "int64") {
        // The signed range in full; unlike the smaller types, numbers from 2^63 up are refused.
        if (!ReadInteger(item, itemWhere, INT64_MIN, INT64_MAX, n)) return false;
        r = msg.AddInt64(name, n);
      } else if (type == "float") {
        if (!ReadNumber(item, itemWhere, d)) return false;
        r = msg.AddFloat(name, float(d));
      } else if (type == "double") {
        if (!ReadNumber(item, itemWhere, d)) return false;
        r = msg.AddDouble(name, d);
      } else if (type == "point") {
        if (!ReadPoint(item, itemWhere, p)) return false;
        r = msg.AddPoint(name, p);
      } else if (type == "message") {
        if (!ReadMessage(item, itemWhere, m)) return false;
        r = msg.AddMessage(name, m);
      } else {
        return Fail(where, String("unknown field type \"") + type + "\"");
      }
      if (r.IsError()) return Fail(itemWhere, r.GetText());
    }
    return true;
  }

  // ---- Control point values -----------------------------------------------------------------------

  // A plain JSON value keeps its own kind (true/false, text, [x, y]); a number takes the numeric
  // type of the address's default value, else float when it has a fraction and int32 when not.
  // {"int64": 5} names the type itself.
  bool ReadValue(const juce::var& v, const String& where, const ControlPointAddress& address, ControlPointValue& out) {
    // Works in two steps: settle the type's name, from the value's own form or the address, then
    // read the item as that type. An object is looked at first, so its named type wins over the
    // one the address suggests.
    String type;
    juce::var item = v;
    if (juce::DynamicObject* typed = v.getDynamicObject()) {
      if (typed->getProperties().size() != 1) return Fail(where, "a typed value names exactly one type");
      type = ToZ(typed->getProperties().getName(0).toString());
      item = typed->getProperties().getValueAt(0);
    } else if (v.isBool()) {
      type = "bool";
    } else if (v.isArray()) {
      // Any list is taken as a point, so one that is not two numbers fails in ReadPoint.
      type = "point";
    } else if (v.isString()) {
      // A text becomes an address only where the address's default value is one; elsewhere it
      // stays a text even if it looks like an address.
      const bool isAddress =
          orvacommon::GetControlPointAddressInfo(address).GetDefaultValue().GetType() == orvacommon::CPV_TYPE_ADDRESS;
      type = isAddress ? "address" : "string";
    } else {
      // Taking the default's type keeps the scenario author from having to know it: 3 for a float
      // address is stored as 3.0f, while 2.5 for an int32 address is refused, not rounded.
      switch (orvacommon::GetControlPointAddressInfo(address).GetDefaultValue().GetType()) {
        case orvacommon::CPV_TYPE_FLOAT: type = "float"; break;
        case orvacommon::CPV_TYPE_INT32: type = "int32"; break;
        case orvacommon::CPV_TYPE_INT64: type = "int64"; break;
        // With no numeric default to follow, the way the number is written decides: 3 is int32,
        // 3.0 and 2.5 are float. Null also ends up here as "float", and ReadNumber refuses it.
        default: type = (IsNumber(v) && !v.isDouble()) ? "int32" : "float"; break;
      }
    }
    int64 n = 0;
    double d = 0;
    String s;
    bool b = false;
    zorbel::Point p;
    ControlPointAddress a;
    MessageRef m;
    if (type == "bool") {
      if (!ReadBool(item, where, b)) return false;
      out = ControlPointValue(b);
    } else if (type == "float") {
      if (!ReadNumber(item, where, d)) return false;
      out = ControlPointValue(float(d));
    } else if (type == "int32") {
      // Strictly signed, unlike an int32 message field: 4294967295 is accepted there and refused
      // here.
      if (!ReadInteger(item, where, INT32_MIN, INT32_MAX, n)) return false;
      out = ControlPointValue(int32(n));
    } else if (type == "int64") {
      if (!ReadInteger(item, where, INT64_MIN, INT64_MAX, n)) return false;
      out = ControlPointValue(n);
    } else if (type == "string") {
      if (!ReadString(item, where, s)) return false;
      out = ControlPointValue(s);
    } else if (type == "point") {
      if (!ReadPoint(item, where, p)) return false;
      out = ControlPointValue(p);
    } else if (type == "address") {
      // An address used as a value is read with oneBased false, even when the control point's own
      // address was given with oneBased true.
      if (!ReadAddress(item, where, false, a)) return false;
      out = ControlPointValue(a);
    } else if (type == "message") {
      if (!ReadMessage(item, where, m)) return false;
      out = ControlPointValue(m);
    } else {
      return Fail(where, String("unknown value type \"") + type + "\"");
    }
    return true;
  }

  // ---- Sections -----------------------------------------------------------------------------------

  bool ReadSystem(const juce::var& v, Scenario& s) {
    const String where("system");
    if (!CheckObject(v, where, {"name", "processorIndex", "modules", "reportWritesBack"})) return false;
    int64 n = 0;
    if (Has(v, "name") && !ReadString(Get(v, "name"), At(where, "name"), s.systemName)) return false;
    if (Has(v, "reportWritesBack") &&
        !ReadBool(Get(v, "reportWritesBack"), At(where, "reportWritesBack"), s.reportWritesBack))
      return false;
    if (Has(v, "processorIndex")) {
      // At the highest index, 254, the control point port comes to 38002 + 25400 = 63402, still
      // within 16 bits.
      if (!ReadInteger(Get(v, "processorIndex"), At(where, "processorIndex"), 0, 254, n)) return false;
      s.processorIndex = uint32(n);
    }
    if (!Has(v, "modules")) return true;
    const juce::var modules = Get(v, "modules");
    if (!modules.isArray()) return Fail(At(where, "modules"), "must be a list");
    // The list replaces the modules the Scenario already holds, while control points, entries and
    // actions are added to theirs. An empty list therefore leaves none, which stands for the
    // single default module.
    s.modules.Clear();
    for (int i = 0; i < modules.getArray()->size(); i++) {
      const juce::var m = (*modules.getArray())[i];
      const String mw = At(At(where, "modules"), i);
      if (!CheckObject(m, mw, {"sernum", "mlname", "fields"})) return false;
      ScenarioModule module;
      // "sernum" and "mlname" are both required: a missing one arrives as an empty value, which
      // the typed reader refuses.
      if (!ReadInteger(Get(m, "sernum"), At(mw, "sernum"), INT32_MIN, INT32_MAX, n)) return false;
      module.serialNumber = int32(n);
      if (!ReadString(Get(m, "mlname"), At(mw, "mlname"), module.moduleName)) return false;
      if (Has(m, "fields")) {
        // Created only when "fields" is given; otherwise extraFields stays null, which means no
        // extra fields. The message must exist before ReadFields can fill it.
        module.extraFields = zorbel::GetMessageFromPool();
        if (module.extraFields() == nullptr) return Fail(mw, "out of memory");
        if (!ReadFields(Get(m, "fields"), At(mw, "fields"), *module.extraFields())) return false;
      }
      if (s.modules.AddTail(module).IsError()) return Fail(mw, "out of memory");
    }
    return true;
  }

  // An absent key is no error and leaves out as it was. The text "standard" gives kStandardPort;
  // any other text goes on to ReadInteger and is refused. 0 is accepted and, for the ports kept as
  // int32, asks for any free port.
  bool ReadPort(const juce::var& obj, const char* key, const String& where, int32& out) {
    if (!Has(obj, key)) return true;
    const juce::var v = Get(obj, key);
    if (v.isString() && (v.toString() == "standard")) {
      out = kStandardPort;
      return true;
    }
    int64 n = 0;
    if (!ReadInteger(v, At(where, key), 0, 65535, n)) return false;
    out = int32(n);
    return true;
  }

  bool ReadNetwork(const juce::var& v, Scenario& s) {
    const String where("network");
    if (!CheckObject(v, where, {"bind", "discovery", "interfaces", "controlPointPort", "automationPort", "pingPort",
                                "discoveryPort", "maxOutgoingBytes"}))
      return false;
    if (Has(v, "bind")) {
      String bind;
      if (!ReadString(Get(v, "bind"), At(where, "bind"), bind)) return false;
      // Only the two words pass, so a numeric address is refused here instead of being taken as
      // one of them.
      if ((bind != "loopback") && (bind != "any")) return Fail(At(where, "bind"), "must be \"loopback\" or \"any\"");
      s.bindAny = (bind == "any");
    }
    if (Has(v, "discovery") && !ReadBool(Get(v, "discovery"), At(where, "discovery"), s.discovery)) return false;
    if (Has(v, "interfaces")) {
      const juce::var list = Get(v, "interfaces");
      if (!list.isArray()) return Fail(At(where, "interfaces"), "must be a list of interface names");
      // Names given here replace those already set; an empty list means all the interfaces the
      // library chooses.
      s.interfaces.Clear();
      for (int i = 0; i < list.getArray()->size(); i++) {
        String name;
        if (!ReadString((*list.getArray())[i], At(At(where, "interfaces"), i), name)) return false;
        (void)s.interfaces.AddTail(name);
      }
    }
    // Read through an int32 because ReadPort may return kStandardPort, -1, which the uint16 field
    // cannot hold. Starting from the present value keeps it when the key is absent.
    int32 discoveryPort = s.discoveryPort;
    if (!ReadPort(v, "controlPointPort", where, s.controlPointPort) ||
        !ReadPort(v, "automationPort", where, s.automationPort) || !ReadPort(v, "pingPort", where, s.pingPort) ||
        !ReadPort(v, "discoveryPort", where, discoveryPort))
      return false;
    // -1 is resolved to the real port here; cast directly, it would become port 65535. The other
    // three ports keep -1, as their fields are int32.
    s.discoveryPort = (discoveryPort == kStandardPort) ? orvacommon::kDiscoveryPort : zorbel::uint16(discoveryPort);
    if (Has(v, "maxOutgoingBytes")) {
      int64 bytes = 0;
      // 0 is refused, since a session must be able to hold at least one byte of answers.
      if (!ReadInteger(Get(v, "maxOutgoingBytes"), At(where, "maxOutgoingBytes"), 1, 0xFFFFFFFFll, bytes)) return false;
      s.maxOutgoingBytes = zorbel::uint32(bytes);
    }
    return true;
  }

  bool ReadClock(const juce::var& v, Scenario& s) {
    const String where("clock");
    if (!CheckObject(v, where, {"startNanos", "pushSeconds"})) return false;
    // Read straight into the field, which is possible because it is an int64 like the reader's
    // result. Negative start times are refused.
    if (Has(v, "startNanos") && !ReadInteger(Get(v, "startNanos"), At(where, "startNanos"), 0, INT64_MAX, s.clockStartNanos))
      return false;
    // 0 is a valid interval and turns the regular samples off. 0.25 is stored as 250000
    // microseconds.
    return !Has(v, "pushSeconds") || ReadSeconds(Get(v, "pushSeconds"), At(where, "pushSeconds"), s.clockPushMicros);
  }

  bool ReadControlPoints(const juce::var& v, Scenario& s) {
    const String where("controlPoints");
    if (!v.isArray()) return Fail(where, "must be a list");
    // The order inside the loop matters: oneBased decides how the address is read, and the address
    // decides which type a plain number or text gets, so the value comes last.
    for (int i = 0; i < v.getArray()->size(); i++) {
      const juce::var cp = (*v.getArray())[i];
      const String cw = At(where, i);
      if (!CheckObject(cp, cw, {"address", "oneBased", "value"})) return false;
      bool oneBased = false;
      if (Has(cp, "oneBased") && !ReadBool(Get(cp, "oneBased"), At(cw, "oneBased"), oneBased)) return false;
      ScenarioValue sv;
      if (!ReadAddress(Get(cp, "address"), At(cw, "address"), oneBased, sv.address)) return false;
      // Tested separately so that a missing value is reported as such; ReadValue would otherwise
      // complain about its type.
      if (!Has(cp, "value")) return Fail(cw, "needs a value");
      if (!ReadValue(Get(cp, "value"), At(cw, "value"), sv.address, sv.value)) return false;
      if (s.values.AddTail(sv).IsError()) return Fail(cw, "out of memory");
    }
    return true;
  }

  // Adds at the tail without comparing paths, so entries stay in reading order and the same path
  // can occur twice. The message is shared by reference, so it should be complete before it is
  // passed in.
  bool AddEntry(Scenario& s, const String& path, const MessageRef& data, const String& where) {
    ScenarioEntry e;
    e.path = path;
    e.data = data;
    return s.entries.AddTail(e).IsOK() || Fail(where, "out of memory");
  }

  // The database object part (name and comment) of a record of that type code; 0: a map's or a
  // trajectory's own entry, which keeps modification info.
  bool ReadRecordBase(const juce::var& v, const String& where, uint32 typeCode, MessageRef& out) {
    // Both objects live just for this call: they lend their SaveToArchive to write name and
    // comment in the form a real record has. Callers then add the fields of their own record to
    // out.
    orvacommon::CoreStub stub;
    RecordBase record(typeCode);
    // The cast gives both branches the type of the common base; CoreStub and RecordBase are
    // different classes, and the conditional would not compile without it.
    orvacommon::CoreDBObject& base = (typeCode == 0) ? static_cast<orvacommon::CoreDBObject&>(stub) : record;
    String text;
    if (Has(v, "name")) {
      // An absent name or comment leaves the object's own default, and SaveToArchive decides what
      // is stored for it.
      if (!ReadString(Get(v, "name"), At(where, "name"), text)) return false;
      base.SetName(text);
    }
    if (Has(v, "comment")) {
      if (!ReadString(Get(v, "comment"), At(where, "comment"), text)) return false;
      base.SetComment(text);
    }
    out = zorbel::GetMessageFromPool();
    if ((out() == nullptr) || base.SaveToArchive(*out()).IsError()) return Fail(where, "out of memory");
    return true;
  }

  // A number field written only when it differs from its default, as the records themselves do.
  bool OptionalInteger(const juce::var& v, const char* key, const String& where, int64 minimum, int64 maximum,
                       int64 defaultValue, int64& out) {
    // Set first, so out is defined when the key is absent. Callers then compare with the default
    // alone, which means that a key given with its default value is treated like an absent one:
    // "type": 1 writes no sn_type.
    out = defaultValue;
    return !Has(v, key) || ReadInteger(Get(v, key), At(where, key), minimum, maximum, out);
  }
  bool OptionalNumber(const juce::var& v, const char* key, const String& where, double defaultValue, double& out) {
    out = defaultValue;
    return !Has(v, key) || ReadNumber(Get(v, key), At(where, key), out);
  }

  // Flattens one map into entries: the map's header at its own path, then nodes, links and trisets
  // at paths below it.
  bool ReadMap(const juce::var& v, const String& where, Scenario& s) {
    if (!CheckObject(v, where, {"id", "name", "comment", "nodes", "links", "trisets"})) return false;
    int64 id = 0;
    if (!ReadInteger(Get(v, "id"), At(where, "id"), 0, INT32_MAX, id)) return false;
    const String mapPath = String(kMapsFolder) + Decimal(id);
    MessageRef header;
    // The header is queued before the parts, so that a parent comes ahead of its children in the
    // entries queue.
    if (!ReadRecordBase(v, where, 0, header) || !AddEntry(s, mapPath, header, where)) return false;
    // The && chain fixes the order, nodes before the links stored beneath them, and stops at the
    // first list that fails. The lambdas capture mapPath and s by reference, which holds because
    // ReadList calls them before it returns.
    return ReadList(v, "nodes", where, [&](const juce::var& n, const String& nw) { return ReadMapNode(n, nw, mapPath, s); }) &&
           ReadList(v, "links", where, [&](const juce::var& l, const String& lw) { return ReadMapLink(l, lw, mapPath, s); }) &&
           ReadList(v, "trisets", where, [&](const juce::var& t, const String& tw) { return ReadTriset(t, tw, mapPath, s); });
  }

  // Calls each(item, place) in list order and stops at the first false. An absent key counts as an
  // empty list; a value of another kind is an error. The callback reports its own failures, so
  // nothing is added here.
  template <class Each>
  bool ReadList(const juce::var& obj, const char* key, const String& where, Each each) {
    if (!Has(obj, key)) return true;
    const juce::var list = Get(obj, key);
    if (!list.isArray()) return Fail(At(where, key), "must be a list");
    for (int i = 0; i < list.getArray()->size(); i++)
      if (!each((*list.getArray())[i], At(At(where, key), i))) return false;
    return true;
  }

  bool ReadMapNode(const juce::var& v, const String& where, const String& mapPath, Scenario& s) {
    if (!CheckObject(v, where, {"id", "name", "comment", "pos", "type", "ocat", "output", "attenuation"})) return false;
    // category starts at Output and is changed only when "ocat" is given; the other numbers get
    // their defaults from the Optional readers below.
    int64 id = 0, type = 0, output = 0, category = kOutputCategory;
    double attenuation = 0;
    zorbel::Point pos;
    if (!ReadInteger(Get(v, "id"), At(where, "id"), 0, INT32_MAX, id)) return false;
    if (Has(v, "pos") && !ReadPoint(Get(v, "pos"), At(where, "pos"), pos)) return false;
    if (!OptionalInteger(v, "type", where, INT32_MIN, INT32_MAX, kDefaultNodeType, type) ||
        !OptionalInteger(v, "output", where, 0, 65535, kNoOutput, output) ||
        !OptionalNumber(v, "attenuation", where, 0.0, attenuation))
      return false;
    if (Has(v, "ocat")) {
      const juce::var c = Get(v, "ocat");
      // The two keywords stand for their numbers. Any other text falls through to ReadInteger,
      // which refuses it, while a number from 0 to 65535 is taken as it is.
      if (c.isString() && (c.toString() == "Output" || c.toString() == "Aux")) {
        category = (c.toString() == "Aux") ? kAuxCategory : kOutputCategory;
      } else if (!ReadInteger(c, At(where, "ocat"), 0, 65535, category)) {
        return false;
      }
    }
    MessageRef node;
    if (!ReadRecordBase(v, where, kNodeTypeCode, node)) return false;
    status_t r;
    // The cast keeps the 16 bits: output 40000 is stored as -25536, and category 0x800C as -32756.
    // Whoever reads these fields must treat them as unsigned.
    if (output != kNoOutput) r |= node()->AddInt16("sn_out", zorbel::int16(output));
    if (category != kOutputCategory) r |= node()->AddInt16("sn_ocat", zorbel::int16(category));
    if (type != kDefaultNodeType) r |= node()->AddInt32("sn_type", int32(type));
    // A node at 0, 0 gets no position field, so it cannot be told from a node without "pos".
    if ((pos.x != 0) || (pos.y != 0)) r |= node()->AddPoint("sn_pos", pos);
    if (attenuation != 0) r |= node()->AddFloat("sn_atn", float(attenuation));
    // One test for all the adds above, whose results were gathered with |=. A node with defaults
    // throughout adds nothing and passes.
    if (r.IsError()) return Fail(where, r.GetText());
    // Node 12 of map 3 goes to "default/maps/3/nodes/12".
    return AddEntry(s, mapPath + "/nodes/" + Decimal(id), node, where);
  }

  bool ReadMapLink(const juce::var& v, const String& where, const String& mapPath, Scenario& s) {
    if (!CheckObject(v, where, {"node", "index", "target", "weight", "name", "comment"})) return false;
    int64 node = 0, index = 0, target = 0;
    double weight = 1;
    // "node" and "index" are required because they make up the entry's path; the target and weight
    // may be left out.
    if (!ReadInteger(Get(v, "node"), At(where, "node"), 0, INT32_MAX, node) ||
        !ReadInteger(Get(v, "index"), At(where, "index"), 0, INT32_MAX, index) ||
        !OptionalInteger(v, "target", where, -1, INT32_MAX, kNoNode, target) ||
        !OptionalNumber(v, "weight", where, 1.0, weight))
      return false;
    MessageRef link;
    if (!ReadRecordBase(v, where, kLinkTypeCode, link)) return false;
    status_t r;
    // Weight 1 and the missing target are expressed by leaving the field out.
    if (weight != 1.0) r |= link()->AddFloat("sl_wgt", float(weight));
    if (target != kNoNode) r |= link()->AddInt32("sl_trg", int32(target));
    if (r.IsError()) return Fail(where, r.GetText());
    // A link is stored below the node it belongs to: index 0 of node 12 in map 3 goes to
    // "default/maps/3/nodes/12/0". The target node appears only inside the message.
    return AddEntry(s, mapPath + "/nodes/" + Decimal(node) + "/" + Decimal(index), link, where);
  }

  bool ReadTriset(const juce::var& v, const String& where, const String& mapPath, Scenario& s) {
    if (!CheckObject(v, where, {"id", "name", "comment", "nodes"})) return false;
    int64 id = 0;
    if (!ReadInteger(Get(v, "id"), At(where, "id"), 0, INT32_MAX, id)) return false;
    const juce::var corners = Get(v, "nodes");
    // Tested before the loop, which indexes the three items without further tests.
    if (!corners.isArray() || (corners.getArray()->size() != 3)) return Fail(At(where, "nodes"), "must list three node ids");
    MessageRef triset;
    if (!ReadRecordBase(v, where, kTrisetTypeCode, triset)) return false;
    for (int i = 0; i < 3; i++) {
      int64 corner = 0;
      // -1 is accepted for a corner without a node. It is written like any other id, since leaving
      // it out would shift the corners after it.
      if (!ReadInteger((*corners.getArray())[i], At(At(where, "nodes"), i), -1, INT32_MAX, corner)) return false;
      // The corners are three items of one field, in the order the scenario lists them.
      if (triset()->AddInt32("ts_n", int32(corner)).IsError()) return Fail(where, "out of memory");
    }
    // Trisets have a folder of their own, so a triset and a node of the same map may share an id:
    // "default/maps/3/sets/1" and "default/maps/3/nodes/1".
    return AddEntry(s, mapPath + "/sets/" + Decimal(id), triset, where);
  }

  // A trajectory gives a header entry, an entry per node, and one index that lists the node keys.
  // The index is what carries the order, since ids need not be ascending.
  bool ReadTrajectory(const juce::var& v, const String& where, Scenario& s) {
    if (!CheckObject(v, where, {"id", "name", "comment", "nodes"})) return false;
    int64 id = 0;
    if (!ReadInteger(Get(v, "id"), At(where, "id"), 0, INT32_MAX, id)) return false;
    ScenarioIndex index;
    index.path = String(kTrajectoriesFolder) + Decimal(id);
    MessageRef header;
    if (!ReadRecordBase(v, where, 0, header) || !AddEntry(s, index.path, header, where)) return false;
    const bool ok = ReadList(v, "nodes", where, [&](const juce::var& n, const String& nw) {
      String key;
      if (!ReadTrajectoryNode(n, nw, index.path, key, s)) return false;
      // The key is added after its node was read, so the index names no node that failed. Nodes
      // with ids 2 and 1 give the keys "I2", "I1", in that order.
      return index.keys.AddTail(key).IsOK() || Fail(nw, "out of memory");
    });
    // Queued once the list is complete, because keys is still growing until then. A trajectory
    // without nodes also gets its index, with no keys.
    return ok && (s.indexes.AddTail(index).IsOK() || Fail(where, "out of memory"));
  }

  bool ReadTrajectoryNode(const juce::var& v, const String& where, const String& trajectoryPath, String& retKey, Scenario& s) {
    if (!CheckObject(v, where, {"id", "name", "comment", "pos", "wait", "move", "crossfade", "spread", "level", "cmd", "smpte"}))
      return false;
    int64 id = 0, smpte = 0;
    double wait = 0, move = 0, crossfade = 0, spread = 0, level = 0;
    zorbel::Point pos;
    String command;
    // Only the id is required; it makes the node's key. An absent position is the origin, and
    // absent times and levels are 0.
    if (!ReadInteger(Get(v, "id"), At(where, "id"), 0, INT32_MAX, id)) return false;
    if (Has(v, "pos") && !ReadPoint(Get(v, "pos"), At(where, "pos"), pos)) return false;
    if (Has(v, "cmd") && !ReadString(Get(v, "cmd"), At(where, "cmd"), command)) return false;
    if (!OptionalNumber(v, "wait", where, 0, wait) || !OptionalNumber(v, "move", where, 0, move) ||
        !OptionalNumber(v, "crossfade", where, 0, crossfade) || !OptionalNumber(v, "spread", where, 0, spread) ||
        !OptionalNumber(v, "level", where, 0, level) ||
        !OptionalInteger(v, "smpte", where, -1, INT32_MAX, kNoTimeCode, smpte))
      return false;
    MessageRef node;
    if (!ReadRecordBase(v, where, kTrajectoryNodeTypeCode, node)) return false;
    // Seconds to nanoseconds, cut off instead of rounded: 1.5 gives 1500000000. The tests further
    // down look at these converted values, so a time below one nanosecond counts as 0 and is not
    // written.
    const int64 waitNanos = int64(wait * kNanosPerSecond), moveNanos = int64(move * kNanosPerSecond);
    // Sequenced statements: the operands of | are evaluated in no fixed order, and the items' order
    // is the record's meaning.
    status_t r = node()->AddFloat("d", float(crossfade));
    r |= node()->AddFloat("d", float(spread));
    r |= node()->AddFloat("d", float(level));
    // From here on the fields have names of their own, so those at their default can be left out.
    if (smpte != kNoTimeCode) r |= node()->AddInt32("sp", int32(smpte));
    if (command.HasChars()) r |= node()->AddString("cmd", command);
    if (waitNanos != 0) r |= node()->AddInt64("w", waitNanos);
    if (moveNanos != 0) r |= node()->AddInt64("n", moveNanos);
    // Written even for 0, 0, unlike a map node's position.
    r |= node()->AddPoint("p", pos);
    if (r.IsError()) return Fail(where, r.GetText());
    // Returned for the trajectory's index as well as used in the path, so the two cannot disagree:
    // node 7 of trajectory 2 is "I7" at "default/traj/2/I7".
    retKey = String(kTrajectoryNodePrefix) + Decimal(id);
    return AddEntry(s, trajectoryPath + "/" + retKey, node, where);
  }

  bool ReadAutomation(const juce::var& v, Scenario& s) {
    const String where("automation");
    if (!CheckObject(v, where, {"root", "project", "maps", "trajectories", "entries"})) return false;
    if (Has(v, "root") && !ReadString(Get(v, "root"), At(where, "root"), s.databaseRoot)) return false;
    if (Has(v, "project") && !ReadString(Get(v, "project"), At(where, "project"), s.projectNode)) return false;
    // Tested whether or not "project" was given, so a value already in the Scenario must pass too.
    // "kqproj" passes, "a/b" does not: the project is a single level between the root and the
    // entries' relative paths.
    if (s.projectNode.IsEmpty() || (s.projectNode.IndexOf('/') >= 0))
      return Fail(At(where, "project"), "must be one path segment");
    // Plain entries are read last and so follow the entries made from maps and trajectories in the
    // queue.
    return ReadList(v, "maps", where, [&](const juce::var& m, const String& mw) { return ReadMap(m, mw, s); }) &&
           ReadList(v, "trajectories", where, [&](const juce::var& t, const String& tw) { return ReadTrajectory(t, tw, s); }) &&
           ReadList(v, "entries", where, [&](const juce::var& e, const String& ew) { return ReadPlainEntry(e, ew, s); });
  }

  // The general form, for records that the map and trajectory forms do not cover: the path is
  // taken as written, and the message is spelled out field by field.
  bool ReadPlainEntry(const juce::var& v, const String& where, Scenario& s) {
    if (!CheckObject(v, where, {"path", "message", "index"})) return false;
    String path;
    MessageRef data;
    if (!ReadString(Get(v, "path"), At(where, "path"), path)) return false;
    if (Has(v, "message")) {
      if (!ReadMessage(Get(v, "message"), At(where, "message"), data)) return false;
    } else {
      // Without "message" the entry still exists, with an empty message, so a scenario can name a
      // node just to give it an index.
      data = zorbel::GetMessageFromPool();
    }
    if ((data() == nullptr) || !AddEntry(s, path, data, where)) return false;
    // No index is recorded for an entry without the key, while "index": [] records one with no
    // keys.
    if (!Has(v, "index")) return true;
    ScenarioIndex index;
    index.path = path;
    if (!ReadList(v, "index", where, [&](const juce::var& k, const String& kw) {
          String key;
          // The keys are taken as given, without comparing them to the entries read. Ordered
          // children have to be listed as entries of their own.
          return ReadString(k, kw, key) && (index.keys.AddTail(key).IsOK() || Fail(kw, "out of memory"));
        }))
      return false;
    return s.indexes.AddTail(index).IsOK() || Fail(where, "out of memory");
  }

  // allowAll is false for a connection trigger, which counts the connections of one channel, and
  // true for an action's target. The error text names "all" only where it is accepted.
  bool ReadChannel(const juce::var& v, const String& where, bool allowAll, uint32& out) {
    String name;
    if (!ReadString(v, where, name)) return false;
    if (name == "controlPoints") {
      out = kControlPointChannel;
    } else if (name == "automation") {
      out = kAutomationChannel;
    } else if (allowAll && (name == "all")) {
      out = kAllChannels;
    } else {
      return Fail(where, allowAll ? "must be \"controlPoints\", \"automation\" or \"all\""
                                  : "must be \"controlPoints\" or \"automation\"");
    }
    return true;
  }

  // Reads in two parts: when and how often the action runs, which is the same for all kinds, then
  // the keys of its kind. The key check covers the keys of all kinds together, so a key that
  // belongs to another kind, such as "path" in a rename, is accepted and not used.
  bool ReadAction(const juce::var& v, const String& where, Scenario& s) {
    if (!CheckObject(v, where, {"at", "afterConnection", "afterSignal", "delay", "do", "address", "oneBased", "value", "name",
                                "channel", "enabled", "over", "path", "message", "wrongTag", "every", "times",
                                "first", "channels", "y"}))
      return false;
    ScenarioAction a;
    String kind;
    if (!ReadString(Get(v, "do"), At(where, "do"), kind)) return false;
    // The kind is needed by the switch below, and an unknown name stops here because it leaves
    // a.kind at its default, kStop.
    if (!ParseScenarioActionName(kind.GetChars(), a.kind)) return Fail(At(where, "do"), String("unknown action \"") + kind + "\"");

    // Without "at" or a trigger the time stays 0, the start of the simulation.
    if (Has(v, "at") && !ReadSeconds(Get(v, "at"), At(where, "at"), a.atMicros)) return false;
    if (Has(v, "afterConnection")) {
      const juce::var t = Get(v, "afterConnection");
      const String tw = At(where, "afterConnection");
      if (!CheckObject(t, tw, {"channel", "count"})) return false;
      // The default is 1 because a triggerCount of 0 means that there is no connection trigger.
      // "afterConnection": {} thus waits for the first control point connection.
      int64 count = 1;
      if (Has(t, "count") && !ReadInteger(Get(t, "count"), At(tw, "count"), 1, 1000000, count)) return false;
      a.triggerCount = uint32(count);
      if (Has(t, "channel") && !ReadChannel(Get(t, "channel"), At(tw, "channel"), false, a.triggerChannel)) return false;
      // An action has one way of being started, so naming two is refused instead of letting one
      // win silently.
      if (Has(v, "at")) return Fail(where, "names both \"at\" and \"afterConnection\"");
    }
    if (Has(v, "afterSignal")) {
      const juce::var t = Get(v, "afterSignal");
      const String tw = At(where, "afterSignal");
      if (!CheckObject(t, tw, {"count"})) return false;
      // As with connections, 0 would mean no signal trigger, so the count starts at 1.
      int64 count = 1;
      if (Has(t, "count") && !ReadInteger(Get(t, "count"), At(tw, "count"), 1, 1000000, count)) return false;
      a.signalCount = uint32(count);
      if (Has(v, "at") || Has(v, "afterConnection"))
        return Fail(where, "names \"afterSignal\" beside \"at\" or \"afterConnection\"");
    }
    if (Has(v, "delay") && !ReadSeconds(Get(v, "delay"), At(where, "delay"), a.delayMicros)) return false;
    if (Has(v, "every")) {
      if (!ReadSeconds(Get(v, "every"), At(where, "every"), a.repeatMicros)) return false;
      // Compared after rounding to microseconds: 0.0004 is 400 and refused. "every": 0 is refused
      // too; an action that runs once leaves the key out.
      if (a.repeatMicros < kMinimumRepeatMicros) return Fail(At(where, "every"), "must be at least 0.001");
    }
    if (Has(v, "times")) {
      int64 times = 0;
      if (!ReadInteger(Get(v, "times"), At(where, "times"), 1, 100000000, times)) return false;
      // A count of runs has no meaning without an interval. "every" alone leaves repeatCount at 0,
      // which repeats without end, and for that reason "times" itself must be at least 1.
      if (!Has(v, "every")) return Fail(where, "names \"times\" without \"every\"");
      a.repeatCount = uint32(times);
    }
    // Read for any kind, before the switch. When absent, enabled stays true and channel stays both
    // sessions, so "dropSessions" alone closes the sessions of both.
    if (Has(v, "enabled") && !ReadBool(Get(v, "enabled"), At(where, "enabled"), a.enabled)) return false;
    if (Has(v, "channel") && !ReadChannel(Get(v, "channel"), At(where, "channel"), true, a.channel)) return false;

    switch (a.kind) {
      // Follows the order used for control points: oneBased, then the address, then the value,
      // whose type may depend on the address.
      case ScenarioAction::kSetValue: {
        bool oneBased = false;
        if (Has(v, "oneBased") && !ReadBool(Get(v, "oneBased"), At(where, "oneBased"), oneBased)) return false;
        if (!ReadAddress(Get(v, "address"), At(where, "address"), oneBased, a.address)) return false;
        if (!Has(v, "value")) return Fail(where, "needs a value");
        if (!ReadValue(Get(v, "value"), At(where, "value"), a.address, a.value)) return false;
        break;
      }
      case ScenarioAction::kRename:
      case ScenarioAction::kEvent:
        // Both kinds take their text from the key "name": the new system name or the event.
        if (!ReadString(Get(v, "name"), At(where, "name"), a.text)) return false;
        break;
      case ScenarioAction::kAnswerPings:
        if (Has(v, "over")) {
          if (!ReadString(Get(v, "over"), At(where, "over"), a.text)) return false;
          // text stays empty when "over" is absent, so whoever runs the action can tell that apart
          // from an explicit "all".
          if ((a.text != "udp") && (a.text != "tcp") && (a.text != "all"))
            return Fail(At(where, "over"), "must be \"udp\", \"tcp\" or \"all\"");
        }
        break;
      case ScenarioAction::kSetEntry:
        if (!ReadString(Get(v, "path"), At(where, "path"), a.text)) return false;
        // The message is required here, while a plain database entry may go without: a missing one
        // fails as "must be an object".
        if (!ReadMessage(Get(v, "message"), At(where, "message"), a.data)) return false;
        break;
      case ScenarioAction::kRemoveEntry:
        if (!ReadString(Get(v, "path"), At(where, "path"), a.text)) return false;
        break;
      case ScenarioAction::kMovePositions: {
        // The defaults move one row, the first, without an offset. "first" is zero-based, with no
        // oneBased option.
        int64 first = 0, channels = 1;
        double y = 0;
        if (Has(v, "first") && !ReadInteger(Get(v, "first"), At(where, "first"), 0, 65535, first)) return false;
        if (Has(v, "channels") && !ReadInteger(Get(v, "channels"), At(where, "channels"), 1, 4096, channels))
          return false;
        if (Has(v, "y") && !ReadNumber(Get(v, "y"), At(where, "y"), y)) return false;
        a.firstChannel = uint32(first);
        a.numChannels = uint32(channels);
        a.yOffset = float(y);
        break;
      }
      case ScenarioAction::kLookups:
        if (Has(v, "wrongTag") && !ReadBool(Get(v, "wrongTag"), At(where, "wrongTag"), a.wrongTag)) return false;
        break;
      // The remaining kinds (dropSessions, refuseSessions, discovery, silent, stop, meters) need
      // nothing beyond what was read before the switch.
      default: break;
    }
    return s.actions.AddTail(a).IsOK() || Fail(where, "out of memory");
  }

  // ---- Meters -------------------------------------------------------------------------------------

  bool ReadMeters(const juce::var& v, Scenario& s) {
    const String where("meters");
    if (!CheckObject(v, where, {"target", "port", "systemKey", "period", "locations", "streams"})) return false;
    ScenarioMeters& meters = s.meters;
    // The section's presence is what turns meters on, even when it is {}.
    meters.enabled = true;
    int64 n = 0;
    // Starts from the geometry's present target, so an address or a port given alone leaves the
    // other as it was. The changed copy is put back below.
    zorbel::IPAddressAndPort target = meters.geometry.GetMulticastTarget();
    if (Has(v, "target")) {
      String text;
      if (!ReadString(Get(v, "target"), At(where, "target"), text)) return false;
      const zorbel::IPAddress address = zorbel::ParseIPAddress(text.GetChars());
      if (!address.IsValid()) return Fail(At(where, "target"), String("is no IPv6 address: \"") + text + "\"");
      target.SetIPAddress(address);
    }
    if (Has(v, "port")) {
      if (!ReadInteger(Get(v, "port"), At(where, "port"), 0, 65535, n)) return false;
      target.SetPort(zorbel::uint16(n));
    }
    meters.geometry.SetMulticastTarget(target);
    if (Has(v, "systemKey")) {
      if (!ReadInteger(Get(v, "systemKey"), At(where, "systemKey"), 0, 0xFFFFFFFFll, n)) return false;
      meters.geometry.SetSystemKey(uint32(n));
    }
    if (Has(v, "period")) {
      if (!ReadInteger(Get(v, "period"), At(where, "period"), 1, 65535, n)) return false;
      meters.periodMillis = zorbel::uint16(n);
    }
    // The streams are compared with each other but not with the locations, so a stream may name a
    // group that no location uses.
    if (!ReadList(v, "locations", where, [&](const juce::var& l, const String& lw) { return ReadMeterLocation(l, lw, meters); }) ||
        !ReadList(v, "streams", where, [&](const juce::var& t, const String& tw) { return ReadMeterStream(t, tw, meters); }))
      return false;
    String error;
    // Done last, because it judges the locations and streams together. Its own text explains the
    // failure, and Fail puts "meters" in front of it.
    return MeterStreamSender::CheckPacketSizes(meters, error).IsOK() || Fail(where, error);
  }

  // A block ("from" and "to", or "from" alone) and where its values travel. By default the values
  // follow the previous location of the same group and page (byte 22 for the first), one per
  // address of the block, each as many bytes as its value category needs.
  bool ReadMeterLocation(const juce::var& v, const String& where, ScenarioMeters& meters) {
    if (!CheckObject(v, where, {"from", "to", "oneBased", "group", "page", "byteOffset", "numValues", "bytesPerValue"}))
      return false;
    bool oneBased = false;
    if (Has(v, "oneBased") && !ReadBool(Get(v, "oneBased"), At(where, "oneBased"), oneBased)) return false;
    ControlPointAddress from, to;
    if (!ReadAddress(Get(v, "from"), At(where, "from"), oneBased, from)) return false;
    // Without "to" the block is the single address "from". Both corners use the same oneBased
    // flag.
    to = from;
    if (Has(v, "to") && !ReadAddress(Get(v, "to"), At(where, "to"), oneBased, to)) return false;
    orvacommon::BlockAddressSet block;
    block.SetCorners(from, to);

    int64 group = 0, page = 0, offset = 0, count = 0, size = 0;
    if (!ReadInteger(Get(v, "group"), At(where, "group"), 0, 255, group) ||
        !OptionalInteger(v, "page", where, 0, 255, 0, page))
      return false;
    // The first location of a page starts right behind the packet header.
    int64 nextFree = orvacommon::UDPPacketHeaderInfo::kHeaderSize;
    const orvacommon::MeterGeometry::LocationTable& table = meters.geometry.GetMeterDataLocations();
    for (auto it = table.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
      const orvacommon::MeterDataLocation& l = it.GetValue();
      // The last match in the table's order wins, so "follows the previous location" relies on
      // that order being the one in which locations were put. 16 values of 2 bytes at offset 22
      // make the next default 22 + 32 = 54. Group and page must both match, since each page is
      // filled separately.
      if ((l.group == group) && (l.page == page)) nextFree = int64(l.byteOffset) + int64(l.numValues) * l.bytesPerValue;
    }
    // The size comes from the block's first corner and is used for all its values.
    const zorbel::uint32 valueSize = GetMeterValueSize(orvacommon::GetControlPointAddressInfo(from).ValueCat);
    // Asked with HasMoreThan first, so that a larger block is capped at 65535, the most the 16-bit
    // numValues can hold.
    const int64 blockSize = block.HasMoreThan(65535) ? 65535 : block.GetSize();
    // An explicit offset may leave a gap or go back over earlier values, but not into the packet
    // header.
    if (!OptionalInteger(v, "byteOffset", where, orvacommon::UDPPacketHeaderInfo::kHeaderSize, 65535, nextFree, offset) ||
        !OptionalInteger(v, "numValues", where, 0, 65535, blockSize, count) ||
        !OptionalInteger(v, "bytesPerValue", where, 0, 65535, valueSize ? valueSize : 1, size))
      return false;
    orvacommon::MeterDataLocation location;
    location.group = zorbel::uint8(group);
    location.page = zorbel::uint8(page);
    location.byteOffset = zorbel::uint16(offset);
    location.numValues = zorbel::uint16(count);
    location.bytesPerValue = zorbel::uint16(size);
    return meters.geometry.PutMeterDataLocation(block, location).IsOK() || Fail(where, "out of memory");
  }

  bool ReadMeterStream(const juce::var& v, const String& where, ScenarioMeters& meters) {
    if (!CheckObject(v, where, {"group", "compressed", "period", "configID"})) return false;
    ScenarioMeterStream stream;
    int64 group = 0, period = 0, config = 0;
    if (!ReadInteger(Get(v, "group"), At(where, "group"), 0, 255, group) ||
        !OptionalInteger(v, "period", where, 1, 65535, meters.periodMillis, period) ||
        !OptionalInteger(v, "configID", where, 0, 255, 0, config))
      return false;
    if (Has(v, "compressed") && !ReadBool(Get(v, "compressed"), At(where, "compressed"), stream.compressed)) return false;
    // One stream per group: a second one would leave open which settings apply to the group's
    // packets.
    for (zorbel::uint32 i = 0; i < meters.streams.GetNumItems(); i++)
      if (meters.streams[i].group == group) return Fail(At(where, "group"), "names a stream already named");
    stream.group = zorbel::uint8(group);
    // An absent period is kept as 0, not as the meters' period read above, since 0 is what tells
    // the sender to use the meters' period.
    stream.periodMillis = Has(v, "period") ? zorbel::uint16(period) : 0;
    stream.configID = zorbel::uint8(config);
    return meters.streams.AddTail(stream).IsOK() || Fail(where, "out of memory");
  }

  bool ReadScenario(const juce::var& root, Scenario& s) {
    // The empty place makes top-level errors read "system: ..." without a prefix.
    if (!CheckObject(root, String(), {"system", "network", "clock", "controlPoints", "meters", "automation", "actions"}))
      return false;
    // The sections are optional and read in this order wherever they stand in the text, so of
    // several mistakes the one in the earliest section here is reported. An empty object is valid
    // and changes nothing.
    if (Has(root, "system") && !ReadSystem(Get(root, "system"), s)) return false;
    if (Has(root, "network") && !ReadNetwork(Get(root, "network"), s)) return false;
    if (Has(root, "clock") && !ReadClock(Get(root, "clock"), s)) return false;
    if (Has(root, "controlPoints") && !ReadControlPoints(Get(root, "controlPoints"), s)) return false;
    if (Has(root, "meters") && !ReadMeters(Get(root, "meters"), s)) return false;
    if (Has(root, "automation") && !ReadAutomation(Get(root, "automation"), s)) return false;
    return ReadList(root, "actions", String(), [&](const juce::var& a, const String& aw) { return ReadAction(a, aw, s); });
  }
};

}  // namespace

// Separates text that does not parse, reported as "not JSON", from JSON that is no scenario,
// reported with its place. A list as root parses and is then refused with "must be an object".
// retError is set on failure and left alone on success.
status_t ScenarioReader::ReadText(const String& json, Scenario& scenario, String& retError) {
  juce::var root;
  const juce::Result parsed = juce::JSON::parse(juce::String::fromUTF8(json.GetChars()), root);
  if (parsed.failed()) {
    retError = String("not JSON: ") + parsed.getErrorMessage().toRawUTF8();
    return zorbel::kBadData;
  }
  Reader reader;
  // The caller's Scenario is filled directly, not through a copy, so after an error it holds what
  // was read up to that point and should not be used.
  if (reader.ReadScenario(root, scenario)) return zorbel::kOK;
  retError = reader.error;
  return zorbel::kBadData;
}

status_t ScenarioReader::ReadFile(const String& path, Scenario& scenario, String& retError) {
  // A relative path is resolved against the working directory; getChildFile takes an absolute path
  // as it is.
  const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.GetChars()));
  // A folder of that name counts as no such file, too.
  if (!file.existsAsFile()) {
    retError = String("no such file: ") + path;
    return zorbel::kFileNotFound;
  }
  const status_t r = ReadText(String(file.loadFileAsString().toRawUTF8()), scenario, retError);
  // Puts the path in front of the text from ReadText, giving "demo.json: system.name: must be a
  // text". The missing-file text above already contains it.
  if (r.IsError()) retError = path + ": " + retError;
  return r;
}

}  // namespace zonegramsim

// Helpers of the address-set tests: an encoder of the address list form written apart from the
// library's, byte views of flattened objects and archives, and a log recorder.
#ifndef TESTS_ORVACOMMON_CONTROLPOINTS_SETTESTSUPPORT_H
#define TESTS_ORVACOMMON_CONTROLPOINTS_SETTESTSUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "message/Message.h"
#include "syslog/LogCallback.h"
#include "syslog/LogCallbackArgs.h"
#include "syslog/SysLog.h"
#include "util/ByteBuffer.h"

namespace settest {

using Bytes = std::vector<zorbel::uint8>;

inline void PutLE32(Bytes& b, zorbel::uint32 v) {
  for (int i = 0; i < 4; i++) b.push_back(zorbel::uint8(v >> (8 * i)));
}

/** The address list form of the given addresses, with count (default: their number). */
inline Bytes ListForm(std::initializer_list<orvacommon::ControlPointAddress> addresses, long count = -1) {
  Bytes b;
  PutLE32(b, count < 0 ? zorbel::uint32(addresses.size()) : zorbel::uint32(count));
  for (const auto& a : addresses)
    for (zorbel::uint32 t = 0; t < 8; t++) {
      b.push_back(zorbel::uint8(a.GetToken(t)));
      b.push_back(zorbel::uint8(a.GetToken(t) >> 8));
    }
  return b;
}

inline Bytes FlattenToBytes(const zorbel::Flattenable& f) {
  Bytes b(f.FlattenedSize(), 0xEE);  // a fill that shows unwritten bytes
  f.Flatten(b.data());
  return b;
}

/** An archive with the what code and, when bytes is given, the raw field "cpas". */
inline zorbel::Message MakeArchive(zorbel::uint32 what, const Bytes* bytes) {
  zorbel::Message m(what);
  if (bytes) {
    EXPECT_EQ(m.AddData("cpas", zorbel::kRawDataTypeCode, bytes->data(), zorbel::uint32(bytes->size())), zorbel::kOK);
  }
  return m;
}

/** The bytes of the raw field name of an archive (empty when absent). */
inline Bytes FieldBytes(const zorbel::Message& m, const char* name) {
  zorbel::ByteBufferRef buf;
  if (m.FindFlat(name, 0, buf).IsError() || buf() == nullptr) return Bytes();
  return Bytes(buf()->GetBuffer(), buf()->GetBuffer() + buf()->GetNumBytes());
}

/** Every address a walk over set yields (at most limit). */
inline std::vector<orvacommon::ControlPointAddress> Walk(const orvacommon::IControlPointAddressSet& set,
                                                         size_t limit = 1000000) {
  std::vector<orvacommon::ControlPointAddress> out;
  orvacommon::ControlPointAddressSetIteratorRef it;
  EXPECT_EQ(set.GetIterator(it), zorbel::kOK);
  if (it() == nullptr) return out;
  while (out.size() < limit) {
    const orvacommon::ControlPointAddress* a = it()->GetNext();
    if (a == nullptr) break;
    out.push_back(*a);
  }
  return out;
}

/** Records the formatted log lines while enabled; registered once for the program. */
class LogRecorder : public zorbel::LogCallback {
 public:
  static LogRecorder& Get() {
    static LogRecorder sRecorder;
    static const bool sRegistered = zorbel::AddLogCallback(zorbel::ConstRef<zorbel::LogCallback>(&sRecorder, false)).IsOK();
    EXPECT_TRUE(sRegistered);
    return sRecorder;
  }
  void Log(const zorbel::LogCallbackArgs& a) override {
    if (!mEnabled) return;
    char buf[1024];
    a.FormatText(buf, sizeof(buf));
    mLines.push_back({a.GetLogLevel(), buf});
  }
  void Flush() override {}

  struct Line {
    zorbel::int32 level;
    std::string text;
  };
  bool mEnabled = false;
  std::vector<Line> mLines;
};

/** Records log lines for its lifetime. */
class ScopedLogCapture {
 public:
  ScopedLogCapture() : mRecorder(LogRecorder::Get()) {
    mRecorder.mLines.clear();
    mRecorder.mEnabled = true;
  }
  ~ScopedLogCapture() { mRecorder.mEnabled = false; }
  const std::vector<LogRecorder::Line>& Lines() const { return mRecorder.mLines; }

 private:
  LogRecorder& mRecorder;
};

}  // namespace settest

#endif

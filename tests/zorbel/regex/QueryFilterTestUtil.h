// Helpers of the query filter tests: Messages built in one line, and the layout of an archive
// (field names, type codes and item counts in order) as one comparable text.
#ifndef TESTS_ZORBEL_REGEX_QUERYFILTERTESTUTIL_H
#define TESTS_ZORBEL_REGEX_QUERYFILTERTESTUTIL_H

#include <string>

#include "message/Message.h"
#include "regex/QueryFilter.h"

namespace regextest {

inline std::string TypeCodeText(zorbel::uint32 code) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += char((code >> shift) & 0xFF);
  return s;
}

/** "name:TYPE" per field in order, with "*N" when a field holds N > 1 items. */
inline std::string ArchiveLayout(const zorbel::Message& msg) {
  std::string out;
  for (zorbel::MessageFieldIterator it = msg.GetFieldIterator(); it.HasData(); it++) {
    if (!out.empty()) out += ",";
    const zorbel::String& name = it.GetFieldName();
    out += name.GetChars();
    out += ":" + TypeCodeText(msg.GetFieldTypeCode(name));
    const zorbel::uint32 n = msg.CountFieldItems(name);
    if (n > 1) out += "*" + std::to_string(n);
  }
  return out;
}

inline zorbel::MessageRef NewMessage(zorbel::uint32 what = 0) { return zorbel::GetMessageFromPool(what); }

/** The filter's archive in a fresh Message (asserting success is up to the caller). */
inline zorbel::MessageRef Archive(const zorbel::QueryFilter& f, zorbel::status_t* status = nullptr) {
  zorbel::MessageRef msg = zorbel::GetMessageFromPool(0);
  const zorbel::status_t ret = f.SaveToArchive(*msg());
  if (status) *status = ret;
  return msg;
}

}  // namespace regextest

#endif

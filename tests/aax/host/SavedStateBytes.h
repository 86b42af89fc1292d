// A saved plug-in state written the way the console keeps it in its shows: the framework's
// value-tree stream (type name, property count, name and value of each property, child count,
// children), here with text properties only. The host side has no framework, so the bytes are
// written out by hand; that the plug-in reads them is itself a check of the stored format.
//
//   StateTree client{"ZonegramClient_ZonegramClient", {{"ZonegramClient_ConnectedSystemName", "Stage"}}};
//   const std::string chunk = Flattened(StateTree{"ZonegramControllerState", {}, {client}});
#ifndef AAXHOSTTEST_SAVEDSTATEBYTES_H
#define AAXHOSTTEST_SAVEDSTATEBYTES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace aaxhosttest {

struct StateTree {
  std::string type;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<StateTree> children;
};

/** A count as the stream writes it: the number of bytes that follow (the top bit for a negative
 *  count), then the magnitude's bytes, least significant first. */
inline std::string CompressedInt(int32_t value) {
  uint32_t magnitude = (value < 0) ? uint32_t(-int64_t(value)) : uint32_t(value);
  std::string bytes(1, '\0');
  while (magnitude > 0) {
    bytes.push_back(char(magnitude & 0xFF));
    magnitude >>= 8;
  }
  bytes[0] = char((bytes.size() - 1) | ((value < 0) ? 0x80 : 0));
  return bytes;
}

/** One text property: its zero-terminated name, then the value's size, the text marker (5) and
 *  the zero-terminated text. */
inline std::string PropertyBytes(const std::string& name, const std::string& text) {
  constexpr char kTextMarker = 5;
  const int32_t withTerminator = int32_t(text.size()) + 1;
  return name + '\0' + CompressedInt(withTerminator + 1) + kTextMarker + text + '\0';
}

/** One whole-number property (the int marker 1, four bytes least significant first). */
inline std::string IntPropertyBytes(const std::string& name, int32_t value) {
  constexpr char kIntMarker = 1;
  std::string bytes = name + '\0' + CompressedInt(5) + kIntMarker;
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char((uint32_t(value) >> shift) & 0xFF));
  return bytes;
}

/** One switch property (the markers 2 for on and 3 for off, no further bytes). */
inline std::string BoolPropertyBytes(const std::string& name, bool value) {
  return name + '\0' + CompressedInt(1) + char(value ? 2 : 3);
}

inline std::string Flattened(const StateTree& tree) {
  std::string bytes = tree.type + '\0' + CompressedInt(int32_t(tree.properties.size()));
  for (const auto& property : tree.properties) bytes += PropertyBytes(property.first, property.second);
  bytes += CompressedInt(int32_t(tree.children.size()));
  for (const StateTree& child : tree.children) bytes += Flattened(child);
  return bytes;
}

}  // namespace aaxhosttest

#endif

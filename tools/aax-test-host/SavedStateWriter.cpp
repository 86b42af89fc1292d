/*
 * Builds the bytes of a saved plug-in state by hand. The two public Channel functions differ in
 * the client property they fill. Both go through ChannelOf, which sets up a small tree, and
 * Flattened, which writes it depth first with the property writers. Sizes and counts go through
 * CompressedInt, so a change there alters the whole stream.
 */
#include "SavedStateWriter.h"

namespace aaxhost {

namespace {

constexpr char kStateType[] = "ZonegramControllerState";
constexpr char kParametersType[] = "ZGL_PluginParameters";
constexpr char kSnapshotNumbersType[] = "ZGL_AudioProcessorParameters";
constexpr char kSelectedChannel[] = "ZGL_SelectedChannelIndex";
constexpr char kClientType[] = "ZonegramClient_ZonegramClient";
constexpr char kSystemName[] = "ZonegramClient_ConnectedSystemName";
constexpr char kSystemAddress[] = "ZonegramClient_ConnectedSystemIpAddress";

/** The state of an instance on channelIndex whose client names its system by that property. */
std::string ChannelOf(const char* systemProperty, const std::string& system, int32_t channelIndex) {
  // An empty tree still takes its place in the stream: its type name, then two zero bytes for no
  // properties and no children.
  const SavedStateWriter::Tree numbers{kSnapshotNumbersType, {}, {}, {}};
  const SavedStateWriter::Tree parameters{kParametersType, {}, {{kSelectedChannel, channelIndex}}, {numbers}};
  const SavedStateWriter::Tree client{kClientType, {{systemProperty, system}}, {}, {}};
  return SavedStateWriter::Flattened(SavedStateWriter::Tree{kStateType, {}, {}, {parameters, client}});
}

// Markers of a property value's kind in the stream.
constexpr char kIntMarker = 1;
constexpr char kTrueMarker = 2;
constexpr char kFalseMarker = 3;
constexpr char kTextMarker = 5;

}  // namespace

std::string SavedStateWriter::CompressedInt(int32_t value) {
  // Widening to 64 bits before negating keeps the lowest int32_t value from overflowing.
  uint32_t magnitude = (value < 0) ? uint32_t(-int64_t(value)) : uint32_t(value);
  std::string bytes(1, '\0');
  while (magnitude > 0) {
    bytes.push_back(char(magnitude & 0xFF));
    magnitude >>= 8;
  }
  // The first byte was held back until the length was known. 300 gives 02 2C 01, -5 gives 81 05,
  // and 0 is the single byte 00.
  bytes[0] = char((bytes.size() - 1) | ((value < 0) ? 0x80 : 0));
  return bytes;
}

std::string SavedStateWriter::TextProperty(const std::string& name, const std::string& text) {
  // The size counts the marker and the text's terminator.
  return name + '\0' + CompressedInt(int32_t(text.size()) + 2) + kTextMarker + text + '\0';
}

std::string SavedStateWriter::NumberProperty(const std::string& name, int32_t value) {
  // The size of 5 is the marker and four value bytes, so the value 3 follows the name as 01 05 01
  // 03 00 00 00.
  std::string bytes = name + '\0' + CompressedInt(5) + kIntMarker;
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char((uint32_t(value) >> shift) & 0xFF));
  return bytes;
}

std::string SavedStateWriter::SwitchProperty(const std::string& name, bool value) {
  // The marker itself carries the value, so the size is 1.
  return name + '\0' + CompressedInt(1) + (value ? kTrueMarker : kFalseMarker);
}

std::string SavedStateWriter::Flattened(const Tree& tree) {
  // The one property count covers both lists and must match what the next two loops write, texts
  // first.
  std::string bytes = tree.type + '\0' + CompressedInt(int32_t(tree.texts.size() + tree.numbers.size()));
  for (const auto& p : tree.texts) bytes += TextProperty(p.first, p.second);
  for (const auto& p : tree.numbers) bytes += NumberProperty(p.first, p.second);
  bytes += CompressedInt(int32_t(tree.children.size()));
  for (const Tree& child : tree.children) bytes += Flattened(child);
  return bytes;
}

std::string SavedStateWriter::ChannelOfSystem(const std::string& systemName, int32_t channelIndex) {
  return ChannelOf(kSystemName, systemName, channelIndex);
}

std::string SavedStateWriter::ChannelOfAddress(const std::string& addressText, int32_t channelIndex) {
  return ChannelOf(kSystemAddress, addressText, channelIndex);
}

}  // namespace aaxhost

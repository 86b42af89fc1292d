// aaxhost::SavedStateWriter: writes a plug-in state in the form a console keeps it in its shows (the
// framework's value-tree stream: type name, property count, each property's name and value, child
// count, children), so that the host can insert instances already bound to a system and a channel,
// as a recalled show does. The host has no framework: the bytes are written out by hand, with
// text and whole-number properties only. Plain values; used on any one thread.
#ifndef AAXHOST_SAVEDSTATEWRITER_H
#define AAXHOST_SAVEDSTATEWRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace aaxhost {

class SavedStateWriter {
 public:
  /** One tree of the state; a property is either a text or a whole number. */
  struct Tree {
    std::string type;
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::pair<std::string, int32_t>> numbers;
    std::vector<Tree> children;
  };

  /** The stream bytes of the tree. */
  static std::string Flattened(const Tree& tree);

  /** A count as the stream writes it: the number of bytes that follow (the top bit for a negative
   *  count), then the magnitude's bytes, least significant first. */
  static std::string CompressedInt(int32_t value);
  /** One text property as the tree's stream holds it: the zero-terminated name, the value's size,
   *  the text marker and the zero-terminated text. */
  static std::string TextProperty(const std::string& name, const std::string& text);
  /** One whole-number property (the int marker, four bytes least significant first). */
  static std::string NumberProperty(const std::string& name, int32_t value);
  /** One switch property (the markers for on and off, no further bytes). */
  static std::string SwitchProperty(const std::string& name, bool value);

  /** The plug-in's state ('orva' chunk) of an instance that follows channelIndex (zero-based) of
   *  the system of that name: the processor's tree with the parameter set (the selected channel
   *  and an empty child of snapshot numbers) and the client (the system connected last). */
  static std::string ChannelOfSystem(const std::string& systemName, int32_t channelIndex);
  /** The same for a client that connected last to that address text (which need not parse). */
  static std::string ChannelOfAddress(const std::string& addressText, int32_t channelIndex);
};

}  // namespace aaxhost

#endif

// Fuzzes the check in front of the framework's value-tree reader, which reads the state chunk a
// host hands back from a show file. Bytes the check accepts must be read without crashing, reading
// out of bounds or reserving more than arrived; a tree read from them, written again, must pass
// the check and read back as a tree (what the plug-in writes it must never refuse). The bytes need
// not come back the same: texts that are not UTF-8 are mended on the way.
//
// Input: the bytes of a state chunk.
#include <cstddef>
#include <cstdint>

#include <juce_data_structures/juce_data_structures.h>

#include "../FuzzSupport.h"
#include "plugin/ValueTreeStreamCheck.h"

using fuzzsupport::Check;

namespace {

juce::MemoryBlock written(const juce::ValueTree& tree) {
  juce::MemoryBlock block;
  juce::MemoryOutputStream out(block, false);
  tree.writeToStream(out);
  out.flush();
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!ValueTreeStreamCheck::isReadable(data, size)) return 0;
  const juce::ValueTree tree = juce::ValueTree::readFromData(data, size);
  if (!tree.isValid()) return 0;
  const juce::MemoryBlock once = written(tree);
  Check(ValueTreeStreamCheck::isReadable(once.getData(), once.getSize()), "a written tree passes the check");
  Check(juce::ValueTree::readFromData(once.getData(), once.getSize()).isValid(), "a written tree reads back");
  return 0;
}

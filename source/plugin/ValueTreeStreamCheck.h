// ValueTreeStreamCheck: decides whether bytes in the framework's value-tree stream form may be
// handed to juce::ValueTree::readFromData. That reader trusts its input: a count in the bytes
// makes it reserve room or loop that many times whatever follows, a binary value reserves its
// stated size, and nesting recurses without a limit, so a damaged state chunk from a host or a
// show file could exhaust memory, stall the host or overflow the stack. The check walks the bytes
// the way the reader does and accepts only what a writer produces: every count within the bytes
// that follow (each item starts before the end), every type and name a terminated, non-empty UTF-8
// text, no property name twice in one tree, every compressed number in its four bytes, nesting at
// most kMaxDepth deep, and at most kMaxItems properties, children and array items in all (the
// framework sets a tree's properties one by one, each looked for among those set before, so a
// tree of very many properties takes the square of their number to read). Accepted bytes are read
// by the framework in time and memory that follow their length.
//
// Pure function; any thread.
#ifndef PLUGIN_VALUETREESTREAMCHECK_H
#define PLUGIN_VALUETREESTREAMCHECK_H

#include <cstddef>

class ValueTreeStreamCheck {
 public:
  /** Deepest nesting of trees and array values accepted; saved states are three trees deep. */
  static constexpr int kMaxDepth = 32;
  /** Most properties, children and array items of all trees together; saved states hold about a
   *  dozen. */
  static constexpr int kMaxItems = 1024;

  /** True when the reader may be given these bytes (null or empty: false). */
  static bool isReadable(const void* data, std::size_t size);
};

#endif

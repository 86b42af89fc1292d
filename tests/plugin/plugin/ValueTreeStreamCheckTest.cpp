// The check in front of the framework's value-tree reader: what a writer produces passes (every
// kind of value, nesting, the saved state's own layout), and damaged bytes whose counts would make
// the reader reserve or loop beyond what arrived, or recurse without end, are refused. Every cut of
// a written stream is either refused or read without harm.
#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <string>
#include <vector>

#include "plugin/ValueTreeStreamCheck.h"

namespace {

juce::MemoryBlock written(const juce::ValueTree& tree) {
  juce::MemoryBlock block;
  juce::MemoryOutputStream out(block, false);
  tree.writeToStream(out);
  out.flush();
  return block;
}

bool readable(const juce::MemoryBlock& block) { return ValueTreeStreamCheck::isReadable(block.getData(), block.getSize()); }

/** A tree with a value of every kind the stream carries, and two levels of children. */
juce::ValueTree everyKind() {
  juce::ValueTree root("ZonegramControllerState");
  juce::ValueTree parameters("ZGL_PluginParameters");
  parameters.setProperty("ZGL_SelectedChannelIndex", 3, nullptr)
      .setProperty("ZGL_MixSnapshotsEnabled", true, nullptr)
      .setProperty("ZGL_MixLevelEnabled", false, nullptr)
      .setProperty("double", 2.5, nullptr)
      .setProperty("int64", juce::int64(1) << 40, nullptr)
      .setProperty("void", juce::var(), nullptr)
      .setProperty("binary", juce::var(juce::MemoryBlock("\x01\x02\x03", 3)), nullptr)
      .setProperty("array", juce::Array<juce::var>{1, "two", juce::Array<juce::var>{3.0}}, nullptr);
  parameters.appendChild(juce::ValueTree("ZGL_AudioProcessorParameters").setProperty("ZGL_MixSnapshots", 923, nullptr),
                         nullptr);
  root.appendChild(parameters, nullptr);
  root.appendChild(juce::ValueTree("ZonegramClient_ZonegramClient")
                       .setProperty("ZonegramClient_ConnectedSystemName", "Stage", nullptr),
                   nullptr);
  return root;
}

/** A tree of that many properties (no values) and children, spread over the root and one child. */
juce::ValueTree wide(int properties, int children) {
  juce::ValueTree root("state");
  juce::ValueTree child("child");
  for (int i = 0; i < properties; i++) ((i % 2) ? child : root).setProperty("p" + juce::String(i), juce::var(), nullptr);
  for (int i = 1; i < children; i++) child.appendChild(juce::ValueTree("leaf"), nullptr);
  if (children > 0) root.appendChild(child, nullptr);
  return root;
}

juce::ValueTree nested(int depth) {
  juce::ValueTree tree("level");
  for (int i = 0; i < depth; i++) {
    juce::ValueTree parent("level");
    parent.appendChild(tree, nullptr);
    tree = parent;
  }
  return tree;
}

TEST(ValueTreeStreamCheckTest, WhatAWriterProducesIsReadable) {
  const juce::MemoryBlock block = written(everyKind());
  ASSERT_TRUE(readable(block));
  EXPECT_TRUE(juce::ValueTree::readFromData(block.getData(), block.getSize()).isEquivalentTo(everyKind()));
  EXPECT_TRUE(readable(written(juce::ValueTree("ZonegramControllerState"))));
  EXPECT_TRUE(readable(written(nested(ValueTreeStreamCheck::kMaxDepth))));
  EXPECT_TRUE(readable(written(wide(ValueTreeStreamCheck::kMaxItems - 10, 10)))) << "the most items in all";
  EXPECT_TRUE(readable(written(juce::ValueTree(juce::String(juce::CharPointer_UTF8("B\xc3\xbchne \xe2\x82\xac \xf0\x9f\x8e\xb5"))))))
      << "names in other scripts";
}

TEST(ValueTreeStreamCheckTest, EveryCutOfAWrittenStreamIsRefusedOrReadWithoutHarm) {
  const juce::MemoryBlock block = written(everyKind());
  int refused = 0;
  for (size_t size = 0; size < block.getSize(); size++) {
    if (!ValueTreeStreamCheck::isReadable(block.getData(), size)) {
      ++refused;
      continue;
    }
    // Accepted: the reader stays within the bytes (the sanitizer build watches it).
    (void)juce::ValueTree::readFromData(block.getData(), size);
  }
  EXPECT_GT(refused, 0);
}

/** Raw bytes in the stream's form, for the damaged cases. */
struct Bytes {
  juce::MemoryBlock block;
  juce::MemoryOutputStream out{block, false};

  Bytes& text(const char* s) {
    out.writeString(s);
    return *this;
  }
  Bytes& count(int n) {
    out.writeCompressedInt(n);
    return *this;
  }
  Bytes& byte(int b) {
    out.writeByte(char(b));
    return *this;
  }
  Bytes& raw(const void* data, size_t size) {
    out.write(data, size);
    return *this;
  }
  juce::MemoryBlock done() {
    out.flush();
    return block;
  }
};

TEST(ValueTreeStreamCheckTest, CountsBeyondTheBytesUnterminatedTextsAndEndlessNestingAreRefused) {
  struct Case {
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
  };
  const Case cases[] = {
      {"a child count of two billion", [] { return Bytes().text("state").count(0).count(0x7fffffff).done(); }},
      {"more children than bytes", [] { return Bytes().text("state").count(0).count(3).text("a").count(0).count(0).done(); }},
      {"a property count of two billion", [] { return Bytes().text("state").count(0x7fffffff).done(); }},
      {"a negative property count", [] { return Bytes().text("state").count(-1).count(0).done(); }},
      {"a binary value claiming a gigabyte",
       [] { return Bytes().text("state").count(1).text("b").count(1 << 30).byte(8).raw("xy", 2).count(0).done(); }},
      {"an array of two billion values",
       [] { return Bytes().text("state").count(1).text("a").count(6).byte(7).count(0x7fffffff).count(0).done(); }},
      {"an empty type", [] { return Bytes().text("").count(0).count(0).done(); }},
      {"an empty property name", [] { return Bytes().text("state").count(1).text("").count(0).count(0).done(); }},
      {"an unterminated type", [] { return Bytes().raw("state", 5).done(); }},
      // The framework writes such a name without its terminator: what it wrote back would be refused.
      {"a type that is not UTF-8", [] { return Bytes().raw("3\x80\0", 3).count(0).count(0).done(); }},
      {"a property name that is not UTF-8",
       [] { return Bytes().text("state").count(1).raw("\xc3(\0", 3).count(0).count(0).done(); }},
      // The reader compares the values of a name it has set before: two empty binary values are
      // two null pointers.
      {"one property name twice", [] {
         return Bytes().text("state").count(2).text("b").count(1).byte(8).text("b").count(1).byte(8).count(0).done();
       }},
      {"a type with an overlong character", [] { return Bytes().raw("a\xc0\xa3\0", 4).count(0).count(0).done(); }},
      {"a compressed number of five bytes", [] { return Bytes().text("state").byte(5).raw("\1\0\0\0\0", 5).done(); }},
      {"an int cut short", [] { return Bytes().text("state").count(1).text("i").count(5).byte(1).raw("\1\2", 2).done(); }},
      {"nesting one level too deep", [] { return written(nested(ValueTreeStreamCheck::kMaxDepth + 1)); }},
      {"nesting thousands of levels deep", [] { return written(nested(2000)); }},
      {"one property more than the items of a stream",
       [] { return written(wide(ValueTreeStreamCheck::kMaxItems - 9, 10)); }},
      {"80,000 properties", [] {
         Bytes b;
         b.text("state").count(80000);
         for (int i = 0; i < 80000; i++) b.text(("p" + std::to_string(i)).c_str()).count(0);
         return b.count(0).done();
       }},
      {"an array one item too long", [] {
         juce::Array<juce::var> items;
         items.resize(ValueTreeStreamCheck::kMaxItems);
         return written(juce::ValueTree("state").setProperty("a", items, nullptr));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(readable(c.bytes()));
  }
  EXPECT_FALSE(ValueTreeStreamCheck::isReadable(nullptr, 10));
  EXPECT_FALSE(ValueTreeStreamCheck::isReadable("x", 0));
}

}  // namespace

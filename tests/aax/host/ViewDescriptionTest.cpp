// The host's reading of a view-tree description: nested components with their fields, texts with
// their escapes undone, paths with names, classes and "#i", and the texts it refuses.
#include <gtest/gtest.h>

#include "ViewDescription.h"

namespace {

using aaxhost::ViewDescription;

// Depth is two blanks per level. The two rows share class and name, so only an index tells them
// apart, and the first label holds an escaped quote, backslash and line break. SingleChannelView
// alone has a name that differs from its class and is not empty.
const char kTree[] =
    "RootView \"\" bounds=0,0,800,512 visible=1 enabled=1\n"
    "  DiscoveryView \"\" bounds=0,0,800,512 visible=1 enabled=1\n"
    "    DiscoveredSystemsListView::Row \"DiscoveredSystemsListView::Row\" bounds=10,50,540,60 visible=1 enabled=1 "
    "text=\"\" toggle=0\n"
    "      StaticLabel \"\" bounds=20,2,500,26 visible=1 enabled=1 text=\"Stage \\\"A\\\" \\\\ \\n2\" colour=FFFFFFFF\n"
    "    DiscoveredSystemsListView::Row \"DiscoveredSystemsListView::Row\" bounds=10,130,540,60 visible=1 enabled=1 "
    "text=\"\" toggle=0\n"
    "      StaticLabel \"\" bounds=20,2,500,26 visible=1 enabled=1 text=\"Balcony\" colour=FFFFFFFF\n"
    "  SingleChannelView \"a name with blanks\" bounds=0,0,800,512 visible=0 enabled=1\n";

TEST(ViewDescription, ReadsNodesFieldsAndPaths) {
  ViewDescription tree;
  ASSERT_TRUE(tree.Parse(kTree));
  ASSERT_NE(tree.Root(), nullptr);
  EXPECT_EQ(tree.Root()->className, "RootView");
  EXPECT_EQ(tree.Root()->children.size(), 2u);
  struct Case {
    const char* path;
    const char* key;
    const char* value;  // nullptr: no node at path
  };
  // The empty path means the root itself, and a step matches a class or a name. Without an index
  // the first match is taken, as with #0; #1 leads to the second row and so to "Balcony", and #2
  // is past the last. Surplus slashes are skipped, and a field that is absent reads as an empty
  // string.
  const Case cases[] = {
      {"", "bounds", "0,0,800,512"},
      {"DiscoveryView", "visible", "1"},
      {"SingleChannelView", "visible", "0"},
      {"a name with blanks", "visible", "0"},
      {"DiscoveryView/DiscoveredSystemsListView::Row/StaticLabel", "text", "Stage \"A\" \\ \n2"},
      {"DiscoveryView/DiscoveredSystemsListView::Row#1/StaticLabel", "text", "Balcony"},
      {"/DiscoveryView//DiscoveredSystemsListView::Row#1/", "bounds", "10,130,540,60"},
      {"DiscoveryView/DiscoveredSystemsListView::Row#0", "toggle", "0"},
      {"DiscoveryView/DiscoveredSystemsListView::Row", "no such field", ""},
      {"DiscoveryView/DiscoveredSystemsListView::Row#2", "bounds", nullptr},
      {"StaticLabel", "text", nullptr},  // only children are searched, not grandchildren
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ViewDescription::Node* node = tree.Find(c.path);
    if (c.value == nullptr) {
      EXPECT_EQ(node, nullptr);
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Field(c.key), c.value);
  }
  EXPECT_EQ(tree.Find("a name with blanks")->name, "a name with blanks");
}

TEST(ViewDescription, RefusesTextsOfAnotherForm) {
  // Among the indentation cases, four blanks after the root skip a level, three fit no level, and
  // a first line with two has no parent.
  const char* const refused[] = {
      "",
      "RootView \"\" bounds=0,0,1,1\nSecondRoot \"\" bounds=0,0,1,1\n",
      "RootView \"\" bounds=0,0,1,1\n    Grandchild \"\" bounds=0,0,1,1\n",
      "RootView \"\" bounds=0,0,1,1\n   Odd \"\" bounds=0,0,1,1\n",
      "RootView \"unclosed bounds=0,0,1,1\n",
      "RootView bounds=0,0,1,1\n",
      "RootView \"\" bounds\n",
      "RootView \"\" text=\"unclosed\n",
      "  Indented \"\" bounds=0,0,1,1\n",
  };
  for (const char* text : refused) {
    // A new tree for each text, so that a null root cannot be left over from an earlier case.
    ViewDescription tree;
    EXPECT_FALSE(tree.Parse(text)) << text;
    EXPECT_EQ(tree.Root(), nullptr) << text;
  }
}

}  // namespace

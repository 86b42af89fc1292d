/*
 * Exercises listing, opening and creating folders against the real file system. The fixture gives
 * each test a fresh temporary folder in mDir, and the whole tree is removed afterwards. Where a
 * particular error is expected, the status text is compared with strerror of that errno.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "util/Directory.h"

using namespace zorbel;

namespace {

class DirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char pattern[] = "/tmp/zorbel_directory_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }

  static bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  std::string mDir;
};

}  // namespace

TEST_F(DirectoryTest, ListsEveryEntryIncludingDotEntries) {
  std::filesystem::create_directory(mDir + "/sub");
  fclose(fopen((mDir + "/file.txt").c_str(), "w"));

  Directory d;
  ASSERT_EQ(d.Open(mDir.c_str()), kOK);
  EXPECT_EQ(std::string(d.GetPath()), mDir + "/");
  std::set<std::string> names;
  // Collected in a set because the file system returns entries in no fixed order.
  for (const char* name; (name = d.GetCurrentFileName()) != nullptr; d.Advance()) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "sub", "file.txt"}));
  d.Advance();  // past the end stays at the end
  EXPECT_EQ(d.GetCurrentFileName(), nullptr);
}

TEST_F(DirectoryTest, OpenFailures) {
  Directory d;
  const status_t missing = d.Open((mDir + "/missing").c_str());
  EXPECT_TRUE(missing.IsError());
  EXPECT_STREQ(missing.GetText(), strerror(ENOENT));
  EXPECT_FALSE(d.IsValid());
  EXPECT_EQ(d.GetCurrentFileName(), nullptr);

  const status_t empty = d.Open("");
  EXPECT_STREQ(empty.GetText(), strerror(EINVAL));
  // A null path reports success yet leaves the object invalid, unlike the empty path above.
  EXPECT_EQ(d.Open(nullptr), kOK);
  EXPECT_FALSE(d.IsValid());
}

TEST_F(DirectoryTest, CreatesNestedFoldersWithParents) {
  const std::string deep = mDir + "/a/b/c";
  // Must run before the next call, while a and a/b do not exist yet.
  EXPECT_TRUE(Directory::CreateDirectoryPath(deep.c_str(), false, false).IsError());  // no parents: fails
  ASSERT_EQ(Directory::CreateDirectoryPath(deep.c_str(), true, false), kOK);
  EXPECT_TRUE(IsFolder(mDir + "/a") && IsFolder(mDir + "/a/b") && IsFolder(deep));

  // The last argument decides whether an existing folder counts as an error: false gives kOK, true
  // gives EEXIST.
  EXPECT_EQ(Directory::CreateDirectoryPath(deep.c_str(), true, false), kOK);
  EXPECT_STREQ(Directory::CreateDirectoryPath(deep.c_str(), true, true).GetText(), strerror(EEXIST));

  // A trailing separator names the same folder, not a child of it.
  const std::string slashed = mDir + "/x/y/";
  // With true as last argument, creating y a second time for the trailing slash would show up as
  // EEXIST.
  ASSERT_EQ(Directory::CreateDirectoryPath(slashed.c_str(), true, true), kOK);
  EXPECT_TRUE(IsFolder(mDir + "/x/y"));
}

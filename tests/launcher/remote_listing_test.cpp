/*
 * Runs the remote path helpers and the machine-listing parser on fixed strings, with no server
 * involved. The listing case expects only real file and folder lines to become entries keyed by
 * their full path.
 */
#include "launcher/core/remote_listing.h"

#include <gtest/gtest.h>

namespace trevik {
namespace {

TEST(RemoteListingTest, FolderNormalisation) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/www/morab/solution/", "/www/morab/solution"},
      {"\\www\\morab\\", "/www/morab"},
      {"//www///morab//", "/www/morab"},
      {"/", "/"},
      {"//", "/"},
      {"", ""},
      {"a/", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormaliseRemoteFolder(c.in), c.out) << c.in;
  }
}

TEST(RemoteListingTest, FolderOfAPath) {
  EXPECT_EQ(RemoteFolderOf("/www/morab/solution/trevik"), "/www/morab/solution");
  EXPECT_EQ(RemoteFolderOf("/trevik"), "/");
  // A backslash also splits the path, but the folder part comes back as written, not normalised.
  EXPECT_EQ(RemoteFolderOf("\\www\\trevik"), "\\www");
  EXPECT_EQ(RemoteFolderOf("trevik"), "");
}

TEST(RemoteListingTest, MachineListingGivesSizesAndFolders) {
  RemoteListing entries;
  AddMachineListing("/www/sol",
                    "type=cdir;perm=el; .\r\n"
                    "type=pdir;perm=el; ..\r\n"
                    "type=file;size=6442450944;modify=20261216101010; trevik\r\n"
                    "Type=Dir;Modify=20261216101010; old\r\n"
                    "type=file;size=0; 빈 파일.txt\r\n"
                    "garbage-line-without-blank\r\n",
                    entries);
  // Of the six lines, the current-folder and parent-folder entries and the line with no blank
  // before its name are left out, which leaves three.
  ASSERT_EQ(entries.size(), 3u);
  // 6442450944 bytes is above 32 bits, so the size must be read as a 64-bit value.
  EXPECT_EQ(entries.at("/www/sol/trevik").size, 6442450944ULL);
  EXPECT_FALSE(entries.at("/www/sol/trevik").folder);
  EXPECT_TRUE(entries.at("/www/sol/old").folder);
  EXPECT_EQ(entries.at("/www/sol/빈 파일.txt").size, 0u);

  RemoteListing root;
  AddMachineListing("/", "type=file;size=3; a\r\n", root);
  // Under the root the name is joined as "/a", not "//a".
  EXPECT_EQ(root.count("/a"), 1u);
}

}  // namespace
}  // namespace trevik

#include "platform/confine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/tempfolder.h"

namespace qv {
namespace {

using testing::TempFolder;

// Where a path leads, with the folder itself counting or not.
TEST(Confine, PathsInsideAFolderByWhereTheyLead) {
  TempFolder t;
  namespace fs = std::filesystem;
  t.Write("root/sub/a.txt", "");
  t.Write("rootless/b.txt", "");
  fs::create_directory_symlink(t / "rootless", t / "root/out");
  fs::create_directory_symlink(t / "root/sub", t / "via");
  fs::create_directory_symlink("loop", t / "root/loop");
  const std::string root = t / "root";
  struct Case {
    std::string path;
    bool outside;  // with TFolderItself::Outside
    bool inside;   // with TFolderItself::Inside
  };
  const Case cases[] = {
      {root + "/sub/a.txt", true, true},
      {root + "/sub/new/deeper.txt", true, true},  // need not exist
      {root, false, true},
      {root + "/", false, true},
      {root + "/sub/..", false, true},
      {root + "/..", false, false},
      {t / "rootless/b.txt", false, false},  // a name that starts like the folder
      {root + "/out/b.txt", false, false},   // a link leading out
      {t / "via/a.txt", true, true},         // a link leading in
      {root + "/loop/x", false, false},      // never resolves
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string resolved = "unset";
    EXPECT_EQ(ResolvesInside(root, c.path, resolved), c.outside);
    EXPECT_EQ(ResolvesInside(root, c.path, resolved, TFolderItself::Inside), c.inside);
    if (c.inside) {
      EXPECT_EQ(resolved, fs::weakly_canonical(c.path).string().substr(0, resolved.size()));
      EXPECT_NE(resolved.back(), '/');
    } else {
      EXPECT_EQ(resolved, "unset");
    }
  }
  std::string resolved;
  EXPECT_FALSE(ResolvesInside("", root, resolved, TFolderItself::Inside));
}

}  // namespace
}  // namespace qv

// The bundled example project (examples/Example.tpc) is what the program makes
// of the example's sources: imported with their documentation comments (the
// way examples/example.tpcc asks for, with untagged comment text going to the
// overview), given its title and saved.  Run with QV_UPDATE_GOLDEN=1 to
// rewrite it on purpose, then review its diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../model/projectfile_fixture.h"
#include "desk/projectfile.h"
#include "import/importthread.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

TEST(BundledExample, IsWhatTheImportAndSaveMake) {
  MainThreadQueue::Instance().SetMainThread();
  UseHeadlessDialogs();
  const std::string savedDir = GetCurrentDir();
  GlobalsScope globals;
  TOpenProject project;
  TempFolder tmp;
  const std::string examples = std::string(QV_SOURCE_DIR) + "/examples";
  std::filesystem::copy(examples + "/src", tmp / "src");

  // IMPORT -IMPORT_COMMENTS -XMLDOC_COMMENTS -COMMENTS_BEFORE src\*.pas src\*.h
  TOptionsForm& o = *OptionsForm;
  o.AddDefaultTokens();
  o.IgnoreAllComments.Checked = false;
  o.XmlDoc.Checked = true;
  o.CommentPos.ItemIndex = 0;
  o.DefaultSection.ItemIndex = csOverview;
  TStringList files;
  for (const char* mask : {"*.pas", "*.h"})
    for (const FoundFile& f : FindFiles(tmp / "src", mask)) files.Add(tmp / ("src/" + f.Name));
  ASSERT_EQ(files.Count(), 2);
  TQuorvelForm& w = *QuorvelForm;
  for (const std::string& f : files) w.ImportedFiles.Add(f);
  {
    TImportThread thread;
    SetupImportThread(thread, files, false);
    ASSERT_EQ(RunImport(thread), mrOk);
  }
  {
    THelpTopicFile h;
    AttachProject(h, project);
    h.BuildClassHierarchy();
    h.ClearTopicMarks();
  }
  // TITLE Shapes Library, SAVE Example.tpc
  project.Settings.HelpTitle = "Shapes Library";
  w.ProjectFileName = tmp / "Example.tpc";
  ASSERT_FALSE(SaveTopicFile(false));
  SetCurrentDir(savedDir);

  const std::string written = ReadBytes(tmp / "Example.tpc");
  const std::string golden = examples + "/Example.tpc";
  if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(WriteFileBytes(golden, written));
  }
  EXPECT_EQ(written, ReadBytes(golden));
  // The example's classes, one derived from another.
  EXPECT_NE(written.find("%COMPONENT%\nTShape\n"), std::string::npos);
  EXPECT_NE(written.find("%COMPONENT%\nTShapeList\n"), std::string::npos);
  EXPECT_NE(written.find("%DERIVED_FROM%\nTShape\n"), std::string::npos);
}

}  // namespace
}  // namespace qv

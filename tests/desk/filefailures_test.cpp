// A script that could not read a file it was given fails: sources and
// template pages that are a named pipe, a device, a folder or a file the
// system refuses to open all end the run with exit code 1, through the
// messages the importer and the template engine really log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deskcommands_fixture.h"
#include "desk/commandscript.h"
#include "model/vclhierarchy.h"
#include "platform/files.h"

namespace qv {
namespace {

using testing::ScopedEnv;

enum class Unreadable { Pipe, Device, Folder, Refused };

// Makes `path` a thing that cannot be read as a file; false when this
// system does not allow it (a device needs root).
bool MakeUnreadable(Unreadable kind, const std::string& path) {
  switch (kind) {
    case Unreadable::Pipe:
      return ::mkfifo(path.c_str(), 0600) == 0;
    case Unreadable::Device:  // the same device as /dev/zero: it never ends
      return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    case Unreadable::Folder:
      return std::filesystem::create_directory(path);
    case Unreadable::Refused: {
      std::ofstream(path) << "unit x;\r\n";
      return true;
    }
  }
  return false;
}

// The file system's answer for `path` while it is `kind`: the system refuses
// to open a Refused file; the other kinds need no help.
FileFaultHooks FaultsFor(Unreadable kind, const std::string& path) {
  FileFaultHooks hooks;
  if (kind == Unreadable::Refused)
    hooks.FailOpen = [path](const std::string& p) { return p == path; };
  return hooks;
}

class FileFailuresTest : public testing::DeskCommandsTest {
 protected:
  void SetUp() override {
    DeskCommandsTest::SetUp();
    SetDataFolder(tmp.Path() + "/data/");
    ForceDirectories(tmp.Path() + "/data");
    BindScriptActions();
  }
  void TearDown() override {
    ScriptActions() = {};
    ClassHierarchy.ClearHierarchy();
    ClassHierarchy.Tree = nullptr;
    SetDataFolder("");
    DeskCommandsTest::TearDown();
  }
  int RunScript(const std::string& text) {
    RunTopLevelScript(tmp.Write("s.tpcc", text));
    return ScriptExitCode();
  }
  bool LoggedStart(const std::string& start) const {
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& l) { return l.starts_with(start); });
  }
  std::string LogText() const {
    std::string all;
    for (const std::string& l : log) all += l + "\n";
    return all;
  }
};

struct Row {
  Unreadable kind;
  const char* what;
  // The failure line the file gets; a folder given as a source is not
  // taken by the mask at all.
  const char* sourceLine;
};
const Row kRows[] = {
    {Unreadable::Pipe, "a named pipe", "Import ERROR: Can't open file: "},
    {Unreadable::Device, "a device", "Import ERROR: Can't open file: "},
    {Unreadable::Folder, "a folder", "ERROR: Could not import:"},
    {Unreadable::Refused, "a file the system refuses", "Import ERROR: Can't open file: "},
};

TEST_F(FileFailuresTest, AnUnreadableSourceFailsTheRun) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    log.clear();
    const std::string name = std::string("Src") + std::to_string(static_cast<int>(row.kind));
    const std::string path = tmp / (name + ".pas");
    if (!MakeUnreadable(row.kind, path)) {
      ASSERT_NE(::geteuid(), 0u) << "could not make " << path;
      continue;
    }
    ScopedFileFaults faults(FaultsFor(row.kind, path));
    EXPECT_EQ(RunScript("IMPORT " + name + ".pas\r\nLOG_COMMENT after\r\n"), 1) << LogText();
    EXPECT_TRUE(LoggedStart(row.sourceLine)) << LogText();
    EXPECT_TRUE(LoggedStart("after")) << "the run goes on";
  }
}

TEST_F(FileFailuresTest, AnUnreadableTemplatePageFailsTheRun) {
  ScopedEnv templates{"QUORVELTEMPLATES", tmp / "Templates"};
  ASSERT_NO_FATAL_FAILURE(MakeProject());
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    log.clear();
    const std::string set = std::string("Set") + std::to_string(static_cast<int>(row.kind));
    ForceDirectories(tmp / ("Templates/" + set));
    const std::string page = tmp / ("Templates/" + set + "/main.htm");
    if (!MakeUnreadable(row.kind, page)) {
      ASSERT_NE(::geteuid(), 0u) << "could not make " << page;
      continue;
    }
    ScopedFileFaults faults(FaultsFor(row.kind, page));
    EXPECT_EQ(RunScript("EXPORT_HTML HTMLDIR=Web TEMPLATE=" + set + "\r\nLOG_COMMENT after\r\n"), 1)
        << LogText();
    EXPECT_TRUE(LoggedStart("Cannot read template file: " + tmp / "Templates/" + set)) << LogText();
    EXPECT_TRUE(LoggedStart("after")) << "the run goes on";
  }
}

// Each message of the failure table is still logged somewhere in the program
// with these very words: a message changed where it is logged must change
// here too, or it would stop failing a run without anyone noticing.
TEST(FileFailureMessages, EachIsAMessageTheProgramLogs) {
  std::string code;
  for (const char* layer :
       {"platform", "services", "model", "import", "templates", "output", "desk", "app"}) {
    const std::filesystem::path dir = std::filesystem::path(QV_SOURCE_DIR) / layer;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      if (entry.path().extension() != ".cpp") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      std::string text = bytes.str();
      // Not the table itself.
      if (const auto table = text.find("kFileFailureMessages[] = {"); table != std::string::npos)
        text.erase(table, text.find("};", table) - table);
      code += text;
    }
  }
  ASSERT_FALSE(FileFailureMessages().empty());
  for (std::string_view message : FileFailureMessages()) {
    const std::string quoted = "\"" + std::string(message) + "\"";
    EXPECT_NE(code.find(quoted), std::string::npos) << "no longer logged: " << quoted;
    EXPECT_TRUE(IsFailureLine(std::string(message) + "x.pas"));
  }
  EXPECT_FALSE(IsFailureLine("Importing from file: Can't open file.pas"));
  EXPECT_FALSE(IsFailureLine("WARNING: Cannot write file x"));
}

}  // namespace
}  // namespace qv

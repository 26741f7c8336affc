// A script run against the headless window with every operation a script
// reaches replaced by a recorder: each call adds one line to Steps.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/tempfolder.h"
#include "desk/commandscript.h"
#include "desk/generatecommands.h"
#include "desk/projectfile.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/stringlist.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv::testing {

// Runs command scripts in a temporary folder without doing their real work. The constructor
// installs headless dialogs, makes that folder the current one and binds the ScriptActions hooks
// to recorders; Run then writes a script and hands it to RunCommandFile. Tests compare Steps,
// Status and the error log afterwards, and steer the recorders through ImportCancels, EscDown and
// OnGenerate. Most hooks capture the fixture, so the destructor unbinds them before its members
// go.
class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest() {
    MainThreadQueue::Instance().SetMainThread();
    dialogs_ = &UseHeadlessDialogs();
    // The current folder belongs to the whole process, so it is noted before the change and put
    // back by the destructor.
    savedDir_ = GetCurrentDir();
    SetCurrentDir(tmp_.Path());
    TScriptActions& a = ScriptActions();
    a = {};
    a.LoadTopicFile = [this](const std::string& f, bool clear) {
      Steps.push_back((clear ? "load " : "merge ") + ExtractFileName(f));
      // A full load sets the project name, which later SAVE, EXPORT_HTML and DELETE lines depend
      // on; a merge leaves it to the command.
      if (clear) QuorvelForm->ProjectFileName = f;
      return true;
    };
    a.NewTopicFile = [this] { Steps.push_back("new"); };
    a.SaveTopicFile = [this] {
      Steps.push_back("save " + ExtractFileName(QuorvelForm->ProjectFileName));
      // Here false means the file was written, the reverse of the load hook, where true is
      // success.
      return false;
    };
    a.SaveVclHierarchy = [this] { Steps.push_back("save hierarchy"); };
    a.ImportFiles = [this](TStringList& files, bool examples) {
      std::string line = examples ? "import examples" : "import";
      for (const std::string& f : files) line += " " + f;
      Steps.push_back(line);
      // True reports a cancel by the user, which ends the run.
      return ImportCancels;
    };
    a.ReImportFiles = [this] { Steps.push_back("reimport"); };
    a.GenerateWinHelp = [this](const std::string& templateName) {
      const TOptionsForm& o = *OptionsForm;
      // Mask and check boxes have to be noted during the call, because GENERATE puts the borrowed
      // ones back afterwards.
      Steps.push_back("generate mask=" + std::to_string(OpenProject->Settings.VclVersionMask) +
                      " delphi=" + std::to_string(o.WinDelphiCheck.Checked) +
                      " cpp=" + std::to_string(o.WinCppCheck.Checked) + " nocompile=" +
                      std::to_string(QuorvelForm->Actions.Checked(kDontRunCompiler)) +
                      " template=" + templateName);
      // Runs in the middle of the command, so a test can press Esc or Cancel while the job is
      // under way.
      if (OnGenerate) OnGenerate();
      return false;
    };
    a.ExportHtml = [this](const std::string& folder, const std::string& templateName) {
      Steps.push_back("export " + folder + (templateName.empty() ? "" : " with " + templateName));
      return false;
    };
    a.GenerateReport = [this](const std::string& file) { Steps.push_back("report " + file); };
    a.RestoreUserSettings = [this] { Steps.push_back("restore settings"); };
    a.StoreUserSettings = [this] { Steps.push_back("store settings"); };
    a.FilesCreatedClick = [] { OptionsForm->FilesCreatedClick(); };
    a.SetStatusPanel = [this](const std::string& text) { Status.push_back(text); };
    a.EscapeHeld = [this] { return EscDown; };
    a.CloseMainWindow = [this] { Steps.push_back("close"); };
    TAction row;
    row.Name = kDontRunCompiler;
    row.Checkable = true;
    QuorvelForm->Actions.Add(row);
  }
  ~ScriptTest() override {
    ScriptActions() = {};
    // Leaves the temporary folder before tmp_ is destroyed.
    SetCurrentDir(savedDir_);
  }

  // Writes a script (lines joined with CR LF) and returns its full name.
  std::string Script(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return tmp_.Write(name, text);
  }
  // Each call overwrites s.tpcc, so one test can run several scripts in turn. The result is
  // RunCommandFile's own: true after an Esc, but false after a cancelled job.
  bool Run(const std::vector<std::string>& lines) {
    return RunCommandFile(Script("s.tpcc", lines), false);
  }

  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    for (const std::string& l : QuorvelForm->ErrorLog.Items()) out.push_back(l);
    return out;
  }
  // Compares whole lines, so a trailing blank, as LOG_COMMENT leaves, has to be in the expected
  // text.
  bool Logged(const std::string& line) const {
    for (const std::string& l : QuorvelForm->ErrorLog.Items())
      if (l == line) return true;
    return false;
  }

  TempFolder tmp_;
  // Members are built in this order before the constructor body, which already uses QuorvelForm,
  // and are destroyed in reverse.
  GlobalsScope globals_;
  TOpenProject project_;
  HeadlessDialogs* dialogs_ = nullptr;
  std::string savedDir_;
  std::vector<std::string> Steps;
  std::vector<std::string> Status;
  bool ImportCancels = false;
  bool EscDown = false;
  std::function<void()> OnGenerate;
};

}  // namespace qv::testing

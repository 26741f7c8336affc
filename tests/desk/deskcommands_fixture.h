// The main window's state with its action rows, an open project, headless
// dialogs and section editors, and the real Pascal importer behind a hook
// that each test may use to act while a file is read (on the worker).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../platform/tempfolder.h"
#include "desk/importcommands.h"
#include "desk/mainform.h"
#include "desk/projectfile.h"
#include "desk/topicpanel.h"
#include "import/pasimport.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "services/globals.h"

namespace qv::testing {

// The program's Pascal importer, telling the fixture about every file first.
class HookedPasImport : public TPasImport {
 public:
  HookedPasImport(TImportThread& thread, std::function<void(TImport&, const std::string&)>& hook)
      : TPasImport(&thread), hook_(hook) {}
  bool ImportFile(const std::string& path) override {
    if (hook_) hook_(*this, path);
    return TPasImport::ImportFile(path);
  }

 private:
  std::function<void(TImport&, const std::string&)>& hook_;
};

// A unit with a class, a property and a method.
inline std::string ShapesUnit(const std::string& unit = "Shapes",
                              const std::string& cls = "TShape") {
  return "unit " + unit + ";\ninterface\ntype\n  " + cls +
         " = class(TObject)\n  published\n    property Color: Integer read FColor write FColor;\n"
         "    procedure Draw;\n  end;\nimplementation\nend.\n";
}

class DeskCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThreadQueue::Instance().SetMainThread();
    dialogs = &UseHeadlessDialogs();
    savedDir = GetCurrentDir();
    MainFormHooks() = {};
    ConstructMainForm();
    for (int i = 0; i < kSectionEditorCount; ++i) TopicPanel().Editors[i] = &editors[i];
    QuorvelForm->TopicsTreeView.OnChange = [](TTreeNode* node) { TopicsTreeViewChange(node); };
    ImportCommandImporters() = [this](TImporterKind, TImportThread& t) {
      return std::make_unique<HookedPasImport>(t, onFile);
    };
    QuorvelForm->ErrorLog.OnChange.Subscribe([this](TMessageLog::Change change, int index) {
      if (change == TMessageLog::Change::Added) log.push_back(QuorvelForm->ErrorLog.Line(index));
    });
  }
  void TearDown() override {
    ImportCommandImporters() = nullptr;
    ResetTopicPanel();
    MainFormHooks() = {};
    SetCurrentDir(savedDir);
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : log) n += l == line;
    return n;
  }
  std::vector<std::string> Texts(const TStringList& list) const {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
    return out;
  }
  TTreeNode* Topic(const std::string& text) const {
    for (TTreeNode* n = QuorvelForm->TopicsTreeView.Items.GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == text) return n;
    return nullptr;
  }
  // A project of one imported unit (Shapes by default), saved as NAME.tpc in
  // the temporary folder beside its NAME.pas.
  void MakeProject(const std::string& name = "Shapes", const std::string& unit = ShapesUnit()) {
    ASSERT_FALSE(ImportFiles({tmp.Write(name + ".pas", unit)}, false));
    QuorvelForm->ProjectFileName = tmp / (name + ".tpc");
    ASSERT_FALSE(SaveTopicFile(false));
  }

  TempFolder tmp;
  ScopedEnv config{"XDG_CONFIG_HOME", tmp.Path() + "/config"};
  ScopedEnv data{"XDG_DATA_HOME", tmp.Path() + "/share"};
  GlobalsScope globals;
  TOpenProject project;
  HeadlessDialogs* dialogs = nullptr;
  THeadlessSectionEditor editors[kSectionEditorCount];
  std::function<void(TImport&, const std::string&)> onFile;
  std::vector<std::string> log;
  std::string savedDir;
};

}  // namespace qv::testing

/*
 * Binds the open project's references to one of two sources: a heap block the project owns, with
 * trees optionally given by the caller, or the main window, where nothing is owned. The references
 * are fixed at construction, so a project can't change its source later. AttachProject then hands
 * the addresses of the same objects to a project object, so both work on shared state. The last
 * two functions copy one group of settings from and to the options dialog through a table of
 * member pointers.
 */
#include "model/project.h"

#include "platform/stringlist.h"
#include "platform/treeview.h"
#include "services/options.h"
#include "services/quorvelform.h"

namespace qv {

// Kept behind a pointer, so the header gets by with forward declarations of the tree, list and log
// types.
struct TProject::TOwnParts {
  TTreeView topics{"TopicsTreeView"};
  TTreeView hierarchy{"HierarchyTree"};
  TTreeView contents{"ContentsTree"};
  TMessageLog log;
  TProgressBar progress;
  TStringList seeAlso, keywords, deleted, helpFiles, imported, examples;
};

// The block has to exist before its trees can be named, so its pointer passes through the private
// constructors, which bind the references and leave the block to own_.
TProject::TProject() : TProject(new TOwnParts) {}

TProject::TProject(TOwnParts* own) : TProject(own, own->topics, own->hierarchy, own->contents) {}

TProject::TProject(TTreeView& topics, TTreeView& hierarchy, TTreeView& contents)
    : TProject(new TOwnParts, topics, hierarchy, contents) {}

// `own` must be a non-null pointer from new, since own_ deletes it. Trees given from outside stay
// the caller's and must outlive the project.
TProject::TProject(TOwnParts* own, TTreeView& topics, TTreeView& hierarchy, TTreeView& contents)
    : TopicsTreeView(topics),
      HierarchyTree(hierarchy),
      ContentsTree(contents),
      ErrorLog(own->log),
      ProgressBar(own->progress),
      SeeAlsoNames(own->seeAlso),
      KeywordNames(own->keywords),
      DeletedTopics(own->deleted),
      HelpFiles(own->helpFiles),
      ImportedFiles(own->imported),
      ImportedExampleFiles(own->examples),
      own_(own) {}

// own_ stays null here, so the window must outlive the project. The other constructors leave
// Settings at its field defaults, for example HelpLanguage 0 instead of 2057.
TProject::TProject(TQuorvelForm& w)
    : TopicsTreeView(w.TopicsTreeView),
      HierarchyTree(w.HierarchyTree),
      ContentsTree(w.ContentsTree),
      ErrorLog(w.ErrorLog),
      ProgressBar(w.StatusProgress),
      SeeAlsoNames(w.SeeAlsoEdit.Items),
      KeywordNames(w.KeyWordEdit.Items),
      DeletedTopics(w.DeletedTopics),
      HelpFiles(w.HelpFiles),
      ImportedFiles(w.ImportedFiles),
      ImportedExampleFiles(w.ImportedExampleFiles),
      Settings(TProjectSettings::NewProject()) {}

// Defined where TOwnParts is complete, because the unique_ptr needs the full type to delete it.
TProject::~TProject() = default;

// The file keeps plain addresses, so the project must stay alive while the file uses them.
void AttachProject(THelpTopicFile& f, TProject& p) {
  f.TopicsTreeView = &p.TopicsTreeView;
  f.HierarchyTree = &p.HierarchyTree;
  f.ContentsTree = &p.ContentsTree;
  f.ErrorLog = &p.ErrorLog;
  f.SeeAlsoNames = &p.SeeAlsoNames;
  f.KeywordNames = &p.KeywordNames;
  f.DeletedTopics = &p.DeletedTopics;
  f.HelpFiles = &p.HelpFiles;
  f.ImportedFiles = &p.ImportedFiles;
  f.ImportedExampleFiles = &p.ImportedExampleFiles;
  f.TopicGroupList = &p.TopicGroupList;
  f.Units = &p.Units;
}

namespace {

// One output's "Files Created" controls of the options dialog, and its record.
struct FilesCreatedControls {
  // A member pointer names a field without an object, so one constant row serves any dialog and
  // any settings value.
  TRadioGroup TOptionsForm::*Kind;
  TCheckBox TOptionsForm::*Delphi;
  TCheckBox TOptionsForm::*Cpp;
  TCheckBox TOptionsForm::*CSharp;
  TFilesCreated TProjectSettings::*Record;
};

// The four outputs in record order: WinHelp, HTML Help, HTML export, manual.
constexpr FilesCreatedControls kFilesCreated[] = {
    {&TOptionsForm::WinFilesCreated, &TOptionsForm::WinDelphiCheck, &TOptionsForm::WinCppCheck,
     &TOptionsForm::WinCsCheck, &TProjectSettings::WinFilesCreated},
    {&TOptionsForm::HtmlHlpFilesCreated, &TOptionsForm::HtmlHlpDelphiCheck,
     &TOptionsForm::HtmlHlpCppCheck, &TOptionsForm::HtmlHlpCsCheck,
     &TProjectSettings::HtmlHlpFilesCreated},
    {&TOptionsForm::HtmlFilesCreated, &TOptionsForm::HtmlDelphiCheck, &TOptionsForm::HtmlCppCheck,
     &TOptionsForm::HtmlCsCheck, &TProjectSettings::HtmlFilesCreated},
    {&TOptionsForm::ManFilesCreated, &TOptionsForm::ManDelphiCheck, &TOptionsForm::ManCppCheck,
     &TOptionsForm::ManCsCheck, &TProjectSettings::ManFilesCreated},
};

}  // namespace

void TakeFilesCreated(TProjectSettings& settings, const TOptionsForm& o) {
  for (const FilesCreatedControls& c : kFilesCreated) {
    TFilesCreated& r = settings.*c.Record;
    r.Kind = static_cast<std::int8_t>((o.*c.Kind).ItemIndex);
    r.Delphi = (o.*c.Delphi).Checked ? 1 : 0;
    r.Cpp = (o.*c.Cpp).Checked ? 1 : 0;
    r.CSharp = (o.*c.CSharp).Checked ? 1 : 0;
  }
}

// A non-zero language byte shows as checked and comes back from TakeFilesCreated as 1. The
// manual's default record {2, 1, 0, 0} selects item 2 and ticks Delphi alone.
void ShowFilesCreated(const TProjectSettings& settings, TOptionsForm& o) {
  for (const FilesCreatedControls& c : kFilesCreated) {
    const TFilesCreated& r = settings.*c.Record;
    (o.*c.Kind).ItemIndex = r.Kind;
    (o.*c.Delphi).Checked = r.Delphi != 0;
    (o.*c.Cpp).Checked = r.Cpp != 0;
    (o.*c.CSharp).Checked = r.CSharp != 0;
  }
}

}  // namespace qv

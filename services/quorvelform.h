// The main window's state that every layer reads and writes: the topic trees,
// the message log, the topic-name lists, the hidden option twins, the open
// project's name and lists, the status progress bar and the caption.  What the window does lives
// in desk/; how it looks lives in app/.
//
// One instance for the whole run, the global QuorvelForm (services/globals.h).
// All of it belongs to the GUI thread; workers reach it through hand-offs
// (platform/thread.h), the message log through LogTo/LogMessage below.
#pragma once

#include <array>
#include <string>

#include "platform/stringlist.h"
#include "platform/treeview.h"
#include "services/actions.h"
#include "services/controls.h"

namespace qv {

class TProject;   // the open project (model layer)
class TUnitList;  // the project's unit list (model layer)

// The message log: a single-selection list of plain lines.
class TMessageLog {
 public:
  enum class Change { Added, Cleared, Selected };

  TMessageLog() = default;
  TMessageLog(const TMessageLog&) = delete;
  TMessageLog& operator=(const TMessageLog&) = delete;

  // Appends the line at the end and selects it.  Returns its index.
  int Add(const std::string& line);
  // Appends without selecting.
  int Append(const std::string& line);
  void Clear();

  int Count() const { return lines_.Count(); }
  const std::string& Line(int index) const { return lines_.Strings(index); }
  const TStringList& Items() const { return lines_; }
  // The selected line, -1 for none.
  int ItemIndex() const { return itemIndex_; }
  // Out-of-range values select nothing.
  void SetItemIndex(int index);

  // (what changed, the line concerned: the new line, the selected line or -1)
  TSignal<Change, int> OnChange;

 private:
  TStringList lines_;
  int itemIndex_ = -1;
};

// Hands one line to a message log: appended and selected on the GUI thread
// (at once on the GUI thread, through Synchronize from a worker, which waits).
// A null log drops the line.
void LogTo(TMessageLog* log, const std::string& line);

class TQuorvelForm {
 public:
  TQuorvelForm();
  ~TQuorvelForm();
  TQuorvelForm(const TQuorvelForm&) = delete;
  TQuorvelForm& operator=(const TQuorvelForm&) = delete;

  // Trees: class/topic tree (node data: the topic record), class hierarchy
  // and contents (node data: twins of class/topic nodes), and the hidden
  // reference hierarchy (node data: flags of the hierarchy-file line).
  TTreeView TopicsTreeView{"TopicsTreeView"};
  TTreeView HierarchyTree{"HierarchyTree"};
  TTreeView ContentsTree{"ContentsTree"};
  TTreeView TreeView1{"TreeView1"};

  TMessageLog ErrorLog;
  // Set by LogMessage, cleared or set by the log's click handler (desk/).
  bool WhatsThisEnabled = false;

  // Topic-name lists (entry: topic name, object: its class/topic node) and
  // the keyword list.
  TComboBox SeeAlsoEdit;
  TComboBox KeyWordEdit;
  TComboBox LinkedToComp;
  TComboBox LinkedToExample;

  // Menu ticks handed to the import worker.
  TMenuItem ImportHierarchyOnly;
  TMenuItem ImportSDKHierarchyOnly;

  // Hidden twins of options: the values the rest of the program uses.  (The
  // project's title, copyright and default topic are fields of the open
  // project's settings, model/projectsettings.h.)
  TCheckBox ImportIgnoreGetSet;
  TCheckBox IgnorePropFuncs;
  TCheckBox CreateDestroyInherited;
  TCheckBox HelpIgnorePropGetSet;
  TCheckBox HelpAddEventTypes;
  TCheckBox CreateHelpIfErrors;
  TCheckBox HelpIgnoreProtectedMethods;
  TColorBox UnfinishedNodeColor;  // red

  // State of the open project.
  std::string ProjectFileName;
  bool ProjectModified = false;
  bool Loading = false;
  bool ToolBarsEnabled = true;  // CoolBar: disabled while a project is read
  int MaxTopicId = 0;
  // The project's unit list: created and owned by the layer that defines it
  // (model/), which puts it here at start-up.  Null until then.
  TUnitList* UnitList = nullptr;
  TStringList DeletedTopics;         // sorted
  TStringList ImportedFiles;         // duplicates ignored
  TStringList ImportedExampleFiles;  // duplicates ignored
  TStringList HelpFiles;
  std::array<TNodeRef, 10> Bookmarks;
  std::string HtmlDirectory;
  // The open project over this window's trees and lists: its settings
  // (title, templates, languages, files created...), unit list and topic
  // group list, for the layers below the commands.  Created and owned by the
  // layer that runs the window (desk/), which puts it here at start-up.  Null
  // until then.
  TProject* Project = nullptr;

  // The progress bar over status panel 0: hidden, position 0, step 1.
  TProgressBar StatusProgress;

  // Window caption and application title; a change is announced on OnTitleChange.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  const std::string& ApplicationTitle() const { return applicationTitle_; }
  void SetApplicationTitle(std::string title);
  TSignal<> OnTitleChange;

  // The clipboard format that carries a topic's links between topics.
  unsigned JumpLinksFormat = 0;

  // The window's commands (desk/ fills the table) and its two recent lists:
  // projects, scripts and project lists; folders files were imported from.
  TActionList Actions;
  TRecentList MRUManager;
  TRecentList ImportMRUMgr;

 private:
  std::string caption_ = "Quorvel";
  std::string applicationTitle_ = "Quorvel";
};

// The main window of the run (null outside CreateGlobals/DestroyGlobals).
extern TQuorvelForm* QuorvelForm;

// The clipboard format name of a topic's links.
inline constexpr const char* kJumpLinksFormatName = "Quorvel JumpLinks";

// A number for a named clipboard format, the same for the same name during the
// run (letter case ignored).  app/ maps the number to its MIME type.
unsigned RegisterClipboardFormat(const std::string& name);

// The main window's append: prefix followed by subject, added to QuorvelForm's
// ErrorLog and selected, and What's this? enabled.  Any thread (see LogTo);
// nothing happens without a main window.
void LogMessage(const std::string& prefix, const std::string& subject = {});

}  // namespace qv

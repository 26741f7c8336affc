// Links between topics, as the commands make them: turning a typed name into a
// topic and a jump target, the link dialog's logic, the Back/Forward history of
// visited topics and the "Linked To" fields.
//
// A link in a section is its text followed by the target as hidden text; the
// editors (app/) write and read those runs, this file decides what goes in them.
// GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/stringlist.h"
#include "platform/treeview.h"
#include "services/controls.h"

namespace qv {

class TSectionEditor;
class TTopicSearchList;

// A typed name resolved to a topic: the node found (null: no link) and the
// jump target to store.
struct TResolvedTopic {
  TTreeNode* Node = nullptr;
  std::string Target;
};

// The one rule for a typed name.  A dotted name ("Class.Member", "Unit.Class",
// "Ns::Class") goes through the topic index; a bare word is a member of the
// class shown (the level-0 ancestor of the class/topic tree's selection), else
// a class or topic of that name at the top level.
TResolvedTopic ResolveTopicWord(const std::string& word);

// The first member (a child of one of the class's group nodes) whose text is
// `name`, letter case ignored; null for none or a null class.
TTreeNode* FindMemberNode(TTreeNode* classNode, const std::string& name);

// The link dialog's items.
enum TLinkType : int {
  ltInternal = 0,
  ltExternal = 1,
  ltPopup = 2,
  ltWebSite = 3,
  ltEmail = 4,
};

// The link dialog ("Set up Help Link") without its widgets.
class TLinkDialogModel {
 public:
  TLinkDialogModel();
  ~TLinkDialogModel();
  TLinkDialogModel(const TLinkDialogModel&) = delete;
  TLinkDialogModel& operator=(const TLinkDialogModel&) = delete;

  // Fills the dialog.  `linkText` and `target`: the link at the caret (its
  // text and stored target) or the editor's selected text and an empty
  // target; `selection`: the editor's selected text (trailing blanks already
  // dropped); `className`: the class of the topic shown, or empty.
  void Setup(const std::string& linkText, const std::string& target, const std::string& selection,
             const std::string& className);

  // The handlers.
  void SetLinkType(int type);  // a click on the item (LinkTypeClick follows)
  void LinkTypeClick();
  void SetLinkData(const std::string& text);  // typed (LinkDataChange follows)
  void LinkDataChange();
  void LinkDataPMEEnter();
  // OK: ResultText and ResultTarget from the fields.  An empty link text is
  // refused with a message (the dialog stays open): false.
  bool OkButtonClick();
  // Where the focus goes when the dialog opens: true for LinkText, false for LinkData.
  bool FocusOnLinkText() const { return LinkText.empty(); }

  int LinkType = ltInternal;
  std::string LinkText;
  std::string LinkData;
  std::string LinkDataPME;
  bool LinkDataPMEVisible = true;
  TStringList LinkDataItems;     // sorted, letter case ignored
  TStringList LinkDataPMEItems;  // sorted, letter case ignored
  std::string ResultText;
  std::string ResultTarget;

 private:
  // A topic name made a topic path: the path of the topic of that name,
  // else the name with the unit of the first path that holds it.
  void CompleteTopicPath(std::string& name) const;

  std::unique_ptr<TTopicSearchList> topicIndex_;
};

// One Back/Forward menu: the visited topics, most recent first.
struct THistoryMenu {
  struct Item {
    std::string Caption;  // as stored ("&" not doubled; the view doubles it)
    TNodeRef Node;
  };
  std::vector<Item> Items;
  bool Enabled = false;

  void Clear() {
    Items.clear();
    Enabled = false;
  }
};

THistoryMenu& BackPopUp();
THistoryMenu& FwdPopUp();
// Raised after either menu changed.
TSignal<>& HistoryChanged();

// The caption of a node in the history: a class or topic its text, anything
// deeper its class's text, "." and its own text.
std::string HistoryCaption(const TTreeNode* node);
// Puts the class/topic tree's selected node at the top of `to` unless `to`
// holds its caption (letter case and "&" ignored); with `from`, the first
// entry of `from` goes.
void AddHistoryEntry(THistoryMenu& to, THistoryMenu* from);
// Back: the entry `item` of the Back menu (-1: the button, its first entry).
// The topic shown moves to Forward and the entry's topic is selected; an
// entry whose topic is gone is removed and nothing else happens.
void BackButtonClick(int item = -1);
void FwdButtonClick(int item = -1);
// Loading or clearing a project empties both menus.
void ClearHistory();

// The link dialog as the window shows it: app/ installs its Qt dialog, tests a
// scripted one.  Execute shows the filled model and returns true for OK (the
// model's OkButtonClick has run).
class TLinkDialogView {
 public:
  virtual ~TLinkDialogView() = default;
  virtual bool Execute(TLinkDialogModel& dialog) = 0;
};
void SetLinkDialogView(TLinkDialogView* view);  // not owned; null: none

// `editor` is one of the topic panel's section editors.
bool IsSectionEditor(const TSectionEditor* editor);

// Add Link/Jump (also a plain click on a link): the dialog on the focused
// editor's selection or link; OK writes the link into a section editor.
void LinkButtonClick();
// Quick Link: the run around the caret becomes a link to the topic it names;
// a name that resolves to nothing leaves the text and puts the caret back.
void QuickLinkActionClick();
// Ctrl+click on a link: the topic it names is selected after the current
// event; the topic shown goes to Back whether or not one was found.
void FollowLink(TSectionEditor& editor);
// Insert Bitmap: a chosen bitmap file goes in at the caret of the focused
// section editor; one that cannot be read is logged and nothing goes in.
// A name relative to the project's folder resolves there.
void InsertBitmapActionExecute();
FileDialogRequest& InsertPictureDialog();

// Topics dragged from our trees onto an editor or a field.  `fromOurTree`:
// the drag's source is one of the program's trees (anything else is refused).
// The first drag-over of a drag remembers the dragged topic (the class/topic
// tree's selection) and shows the topic of before the drag again.
void CaptureDraggedTopic(bool fromOurTree);
// Over a section editor: a class, topic or member is accepted, a group not.
bool RtfDragOver(const TSectionEditor* editor, bool fromOurTree);
// The dragged topic becomes a link at the editor's caret.
void RtfDragDrop(TSectionEditor& editor, bool fromOurTree);
// Over either "Linked To" field.
bool LinkedToCompDragOver(bool fromOurTree);

// Add As Keyword on the focused rich-text editor's selection.
void AddAsKeywordAction();

// Names of the action rows made here.
inline constexpr char kBackButton[] = "BackButton";
inline constexpr char kFwdButton[] = "FwdButton";
// The link commands' rows (Insert and Edit menus, the Back/Forward buttons);
// every row starts disabled.
void RegisterLinkActions();

// "Linked To" fields: a change marks the project and enables the editors whose
// text the topic still has of its own.
void LinkedToCompChange();
// A topic dropped on LinkedToComp (null: nothing); a member as "Class.Member".
void LinkedToCompDragDrop(TTreeNode* topic);

}  // namespace qv

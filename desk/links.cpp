/*
 * Connects topics with each other: it turns words, dialog entries and dragged tree nodes into jump
 * targets, inserts them into the section editors and follows them again. The tree of topics is the
 * common source; a class or topic sits at level 0, its groups at level 1 and its members at level
 * 2, which is why the code often steps up two parents. Back and Forward are two menus that hand
 * the shown topic to each other, and a signal keeps their buttons in step. Nodes that must outlast
 * an event are held as weak handles and tested before use, since a topic can be deleted meanwhile.
 */
#include "desk/links.h"

#include "desk/editcommands.h"
#include "desk/listgroups.h"
#include "desk/mainform.h"
#include "desk/projectcommands.h"
#include "desk/topicpanel.h"
#include "desk/treeedit.h"
#include "model/helptopic.h"
#include "model/jumplist.h"
#include "model/section.h"
#include "model/topicsearch.h"
#include "platform/collation.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/thread.h"
#include "platform/textutil.h"
#include "services/globals.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

bool Contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

TTreeNode* LevelZeroAncestor(TTreeNode* node) {
  while (node != nullptr && node->Parent() != nullptr) node = node->Parent();
  return node;
}

// The namespace of a topic's record followed by ".", or empty.
std::string NamespacePrefix(const TTreeNode* node) {
  // Looks at the node's own record only. A member without a namespace gives an empty prefix here,
  // and the caller decides whether its class's namespace should stand in.
  const TSection* record = node == nullptr ? nullptr : node->RecordAs<TSection>();
  if (record == nullptr || record->Namespace.empty()) return {};
  return record->Namespace + ".";
}

// The text of a topic for a list or a field: a member (level 2) as its
// class's text, "." and its own text.
std::string QualifiedNodeText(const TTreeNode* node) {
  std::string text = Trim(node->Text());
  // For example, "Width" in a group of "TShape" becomes "TShape.Width"; the group's name is left
  // out.
  if (node->Level() == 2 && node->Parent() != nullptr && node->Parent()->Parent() != nullptr)
    text = node->Parent()->Parent()->Text() + "." + text;
  return text;
}

// Captions compare ignoring letter case and the "&" of menu accelerators.
std::string CaptionKey(std::string_view caption) {
  std::string key;
  for (char c : caption) {
    // Works byte by byte: "&Shape" and "shape" both give "shape". The cast keeps bytes above 127
    // from reaching the call as negative numbers.
    if (c != '&') key += static_cast<char>(AnsiLowerChar(static_cast<unsigned char>(c)));
  }
  return key;
}

}  // namespace

// Looks through the groups in tree order and ignores letter case; when two groups hold the same
// name, the member in the earlier group wins.
TTreeNode* FindMemberNode(TTreeNode* classNode, const std::string& name) {
  if (classNode == nullptr) return nullptr;
  for (TTreeNode* group = classNode->getFirstChild(); group != nullptr;
       group = group->getNextSibling()) {
    for (TTreeNode* member = group->getFirstChild(); member != nullptr;
         member = member->getNextSibling()) {
      if (AnsiSameText(member->Text(), name)) return member;
    }
  }
  return nullptr;
}

// Finds the topic a word means and the target text for a link to it. A word with "." or "::" is
// searched as a path; a plain word is tried as a member of the shown topic's class, then as a
// topic of its own. Both fields of the result stay empty when nothing fits.
TResolvedTopic ResolveTopicWord(const std::string& word) {
  TResolvedTopic result;
  if (QuorvelForm == nullptr) return result;
  TTreeView& topics = QuorvelForm->TopicsTreeView;
  if (Contains(word, "::") || Contains(word, ".")) {
    TTopicSearchList index(&topics);
    if (TTreeNode* node = index.FindTopic(word)) {
      result.Node = node;
      result.Target = TTopicSearchList::GetTopicPath(node);
      return result;
    }
    // The second search works on a copy, because it replaces its argument with the full path of
    // the topic it finds.
    std::string extended = word;
    if (TTreeNode* node = index.FindTopicContaining(extended)) {
      result.Node = node;
      result.Target = extended;
    }
    // A qualified word that wasn't found ends here; it is not tried as a plain name.
    return result;
  }
  TTreeNode* classNode = LevelZeroAncestor(topics.Selected());
  if (classNode == nullptr) return result;
  // Members come first, so a word that names both a member of the shown class and a separate topic
  // links to the member. With "TShape" of namespace "Shapes" shown, "Width" gives
  // "Shapes.TShape.Width".
  if (TTreeNode* member = FindMemberNode(classNode, word)) {
    result.Node = member;
    result.Target = NamespacePrefix(classNode) + classNode->Text() + "." + word;
    return result;
  }
  if (TTreeNode* topic = FindTopicNode(word, 4, topics.Items.GetFirstNode())) {
    result.Node = topic;
    result.Target = NamespacePrefix(topic) + word;
  }
  return result;
}

// ---------------------------------------------------------------------------
// The link dialog

TLinkDialogModel::TLinkDialogModel() {
  // Both lists sort themselves, so the loops that fill them can add names in tree order.
  LinkDataItems.SetSorted(true);
  LinkDataPMEItems.SetSorted(true);
}

TLinkDialogModel::~TLinkDialogModel() = default;

// Fills the dialog from the link at the caret or, when that has no target, from the selected text.
// The target decides first; the link's text is examined only when no topic fits. Without a
// selected topic just the search index is made and the fields stay as they were.
void TLinkDialogModel::Setup(const std::string& linkText, const std::string& target,
                             const std::string& selection, const std::string& className) {
  TTreeView* topics = QuorvelForm == nullptr ? nullptr : &QuorvelForm->TopicsTreeView;
  topicIndex_ = std::make_unique<TTopicSearchList>(topics);
  if (topics == nullptr || topics->Selected() == nullptr) return;

  std::string y = target;
  if (y.empty()) y = ResolveTopicWord(selection).Target;
  const std::string x = Trim(linkText);

  // The call that opens a file or address is unpacked: 11 characters in front and 2 behind are
  // dropped. An 18 character target around "a.txt" keeps the 5 characters from position 11. Below
  // 13 characters the subtraction would wrap around, so the result is empty instead.
  if (Contains(y, "!ExecFile(")) {
    // Drop the call with its opening quote and the closing quote and bracket.
    y = y.size() < 13 ? std::string() : y.substr(11, y.size() - 13);
    const std::string lower = AnsiLowerCase(y);
    if (Contains(lower, "http://") || Contains(lower, "www.")) {
      SetLinkData(y);
      SetLinkType(ltWebSite);
    } else if (Contains(lower, "mailto:")) {
      const std::size_t at = lower.find("mailto:");
      // The lower-case copy only locates the 7 characters of "mailto:"; the address itself is cut
      // from y and keeps its letter case.
      SetLinkData(y.substr(0, at) + y.substr(at + 7));
      SetLinkType(ltEmail);
    }
  } else {
    TTreeNode* found = topicIndex_->FindTopic(y);
    // Second try for a bare member name: "Width" with class "TShape" is looked up as
    // "TShape.Width".
    if (found == nullptr) found = topicIndex_->FindTopic(className + "." + y);
    if (found != nullptr) {
      if (found->Level() == 2 && found->Parent() != nullptr &&
          found->Parent()->Parent() != nullptr) {
        SetLinkData(found->Parent()->Parent()->Text());
        // Has to follow SetLinkData, which clears the member field.
        LinkDataPME = found->Text();
      } else {
        SetLinkData(found->Text());
      }
    } else if (Contains(x, "http://") || Contains(x, "www.")) {
      SetLinkData(x);
      SetLinkType(ltWebSite);
    } else if (Contains(x, "@")) {
      SetLinkData(x);
      SetLinkType(ltEmail);
    } else {
      SetLinkData({});
      SetLinkType(ltInternal);
    }
  }

  LinkText = x;
  LinkDataItems.Clear();
  // Walks the top level only; the members of a class are offered by LinkDataPMEEnter.
  for (TTreeNode* node = topics->Items.GetFirstNode(); node != nullptr;
       node = node->getNextSibling())
    LinkDataItems.Add(node->Text());
}

// Sets the type and runs the click handler, so that code and user get the same visible fields.
void TLinkDialogModel::SetLinkType(int type) {
  LinkType = type;
  LinkTypeClick();
}

void TLinkDialogModel::LinkTypeClick() {
  switch (LinkType) {
    case ltWebSite:
      // Only an empty field gets the start of an address, so switching types doesn't overwrite
      // what was typed. The assignment goes past SetLinkData and leaves the member field alone.
      if (LinkData.empty()) LinkData = "http://www.";
      LinkDataPMEVisible = false;
      break;
    case ltEmail:
      LinkDataPMEVisible = false;
      break;
    default:
      LinkDataPMEVisible = true;
      break;
  }
}

void TLinkDialogModel::SetLinkData(const std::string& text) {
  LinkData = text;
  LinkDataChange();
}

// A member belongs to the class named beside it, so a new class text makes the old member
// meaningless.
void TLinkDialogModel::LinkDataChange() { LinkDataPME.clear(); }

// Fills the member list when its field is entered, from the class named at that moment. It doesn't
// stop at the first match: top-level topics with the same name all add their members.
void TLinkDialogModel::LinkDataPMEEnter() {
  LinkDataPMEItems.Clear();
  if (QuorvelForm == nullptr) return;
  for (TTreeNode* node = QuorvelForm->TopicsTreeView.Items.GetFirstNode(); node != nullptr;
       node = node->getNextSibling()) {
    if (!AnsiSameText(node->Text(), LinkData)) continue;
    for (TTreeNode* group = node->getFirstChild(); group != nullptr;
         group = group->getNextSibling()) {
      for (TTreeNode* member = group->getFirstChild(); member != nullptr;
           member = member->getNextSibling())
        LinkDataPMEItems.Add(member->Text());
    }
  }
}

// g is both the text to look for and the result. Needs topicIndex_, which OkButtonClick creates
// beforehand when Setup hasn't run.
void TLinkDialogModel::CompleteTopicPath(std::string& g) const {
  // A topic of exactly that name is the target.  The first path that merely
  // holds the name may be another topic's ("TShape" is in
  // "shapelist.TShapeList"), whose unit would make a jump to nowhere.
  if (TTreeNode* exact = topicIndex_->FindTopic(g)) {
    g = TTopicSearchList::QualifiedPath(exact);
    return;
  }
  topicIndex_->FindTopicContaining(g);
}

// Builds ResultText and ResultTarget from the fields. False means the entry was refused and
// nothing should be inserted; true with an empty ResultTarget means that no target was given.
bool TLinkDialogModel::OkButtonClick() {
  const std::string member = Trim(LinkDataPME);
  ResultText = Trim(LinkText);
  if (ResultText.empty()) {
    // A link needs text to click on: nothing would be inserted.
    Dlg().ShowMessage(_("Please type the text of the link."));
    return false;
  }
  std::string g = Trim(LinkData);
  // Members of "Globals" are addressed by their bare name: "Globals" with member "Beep" gives
  // "Beep", not "Globals.Beep". "Globals" alone leaves g empty and so ends without a target.
  if (g == "Globals") g.clear();
  // The dot goes in only between two non-empty parts: "TShape" and "Width" give "TShape.Width",
  // and either one alone stays as it is.
  if (!g.empty() && !member.empty()) g += ".";
  g += member;
  ResultTarget.clear();
  if (g.empty()) return true;
  if (topicIndex_ == nullptr)
    topicIndex_ = std::make_unique<TTopicSearchList>(
        QuorvelForm == nullptr ? nullptr : &QuorvelForm->TopicsTreeView);
  switch (LinkType) {
    case ltInternal:
      CompleteTopicPath(g);
      ResultTarget = MakeJumpTarget(jkTopicPath, g);
      break;
    case ltExternal:
      CompleteTopicPath(g);
      ResultTarget = MakeJumpTarget(jkALink, g);
      break;
    case ltPopup:
      // Popups take the name as entered; it isn't completed to a path as for the two types above.
      ResultTarget = MakeJumpTarget(jkPopup, g);
      break;
    case ltWebSite:
      if (AnsiLowerCase(g).starts_with("www.")) g = "http://" + g;
      ResultTarget = MakeJumpTarget(jkFile, g);
      break;
    case ltEmail:
      ResultTarget = MakeJumpTarget(jkEmail, g);
      break;
    default:
      break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// History

THistoryMenu& BackPopUp() {
  static THistoryMenu menu;
  return menu;
}

THistoryMenu& FwdPopUp() {
  static THistoryMenu menu;
  return menu;
}

TSignal<>& HistoryChanged() {
  static TSignal<> changed;
  return changed;
}

// A nested node shows its top-level topic and its own text, as in "TShape.Width", and a top-level
// node just its text. The level between is left out.
std::string HistoryCaption(const TTreeNode* node) {
  if (node == nullptr) return {};
  if (node->Parent() == nullptr) return node->Text();
  const TTreeNode* top = node;
  while (top->Parent() != nullptr) top = top->Parent();
  return top->Text() + "." + node->Text();
}

// Puts the shown topic at the front of `to` and takes the front entry off `from`, when there is
// one. It reads the tree's selection, so it must run before the selection moves to the new topic.
void AddHistoryEntry(THistoryMenu& to, THistoryMenu* from) {
  TTreeNode* shown = QuorvelForm == nullptr ? nullptr : QuorvelForm->TopicsTreeView.Selected();
  if (shown != nullptr) {
    const std::string caption = HistoryCaption(shown);
    const std::string key = CaptionKey(caption);
    bool listed = false;
    for (const THistoryMenu::Item& item : to.Items)
      listed = listed || CaptionKey(item.Caption) == key;
    // A topic already listed keeps its place and isn't added twice. The comparison is by caption,
    // so two nodes with equal captions count as one.
    if (!listed) {
      to.Items.insert(to.Items.begin(), THistoryMenu::Item{caption, shown});
      to.Enabled = true;
    }
  }
  if (from != nullptr) {
    if (!from->Items.empty()) from->Items.erase(from->Items.begin());
    from->Enabled = !from->Items.empty();
  }
  HistoryChanged()();
}

namespace {

void HistoryClick(THistoryMenu& own, THistoryMenu& other, int item) {
  if (own.Items.empty()) return;
  // A negative item stands for the front entry, which is what a click on the button itself means.
  const std::size_t index = item < 0 ? 0 : static_cast<std::size_t>(item);
  if (index >= own.Items.size()) return;
  // A copy is needed: AddHistoryEntry erases from this same menu, and a reference into its items
  // would no longer be valid.
  const TNodeRef target = own.Items[index].Node;
  if (target.get() == nullptr) {
    // The topic was deleted since it was visited.
    own.Items.erase(own.Items.begin() + static_cast<std::ptrdiff_t>(index));
    own.Enabled = !own.Items.empty();
    HistoryChanged()();
    return;
  }
  AddHistoryEntry(other, &own);
  // Tested again because the handlers of HistoryChanged have run since the first test.
  if (TTreeNode* node = target.get()) QuorvelForm->TopicsTreeView.SetSelected(node);
}

}  // namespace

void BackButtonClick(int item) { HistoryClick(BackPopUp(), FwdPopUp(), item); }

void FwdButtonClick(int item) { HistoryClick(FwdPopUp(), BackPopUp(), item); }

void ClearHistory() {
  BackPopUp().Clear();
  FwdPopUp().Clear();
  HistoryChanged()();
}

// ---------------------------------------------------------------------------
// Link commands

namespace {

// Null until a view is set. LinkButtonClick then shows no dialog and inserts nothing.
TLinkDialogView* linkDialogView = nullptr;

// The class of the topic shown: a class's own text, a member's class.
std::string ShownClassName() {
  const TTreeNode* node = QuorvelForm->TopicsTreeView.Selected();
  if (node == nullptr) return {};
  if (node->Level() == 0) return node->Text();
  if (node->Level() == 2 && node->Parent() != nullptr && node->Parent()->Parent() != nullptr)
    return node->Parent()->Parent()->Text();
  // A group node belongs to no single topic, so it gives no class name.
  return {};
}

}  // namespace

void SetLinkDialogView(TLinkDialogView* view) { linkDialogView = view; }

// Compares addresses without using the object, so it can be asked about an editor that may be gone
// by now.
bool IsSectionEditor(const TSectionEditor* editor) {
  if (editor == nullptr) return false;
  for (const TSectionEditor* e : TopicPanel().Editors) {
    if (e == editor) return true;
  }
  return false;
}

// Reads the link and selection at the caret, lets the user edit them in the dialog and inserts the
// result. The dialog is shown even without a current editor; its result is then dropped.
void LinkButtonClick() {
  if (QuorvelForm == nullptr) return;
  TSectionEditor* editor = TopicPanel().CurrentEditor;
  std::string text, target, selection;
  if (editor != nullptr) {
    editor->LinkAtCaret(text, target);
    // Comes before the selection is read, so that blanks behind a selected word don't become part
    // of the name looked up.
    editor->DropTrailingSelectionBlanks();
    selection = editor->SelectedPlainText();
  }
  TLinkDialogModel dialog;
  dialog.Setup(text, target, selection, ShownClassName());
  const bool ok = linkDialogView != nullptr && linkDialogView->Execute(dialog);
  // The panel's editors may have changed while the dialog was open, so the pointer is checked
  // again before it is used.
  if (!IsSectionEditor(editor)) return;
  if (ok) {
    editor->InsertLink(dialog.ResultText, dialog.ResultTarget);
    // The editor gets the focus back: what is typed next goes after the
    // link, not over it.
    editor->CaretBehindSelectedLink();
  }
  if (linkDialogView != nullptr) editor->FocusSection();
}

void QuickLinkActionClick() {
  TSectionEditor* editor = TopicPanel().CurrentEditor;
  if (!IsSectionEditor(editor)) return;
  // Remembered because selecting the word changes the selection; when the word names no topic, the
  // caret goes back to where the user had it.
  const int caret = editor->CaretPosition();
  const std::string word = editor->SelectWordAtCaret();
  const TResolvedTopic topic = ResolveTopicWord(word);
  if (topic.Node == nullptr || topic.Target.empty()) {
    editor->SetCaretPosition(caret);
    return;
  }
  editor->InsertLink(word, topic.Target);
}

void FollowLink(TSectionEditor& editor) {
  if (QuorvelForm == nullptr || !editor.SelectionIsLink()) return;
  std::string text, target;
  editor.LinkAtCaret(text, target);
  TTopicSearchList index(&QuorvelForm->TopicsTreeView);
  if (TTreeNode* found = index.FindTopic(target)) {
    // After the current event (the click): the tree's selection change
    // reloads the editors, this one among them.
    const TNodeRef ref(found);
    // The node is held weakly and the form tested again, since either may be gone by the time the
    // queued step runs.
    MainThreadQueue::Instance().Queue([ref] {
      if (TTreeNode* node = ref.get(); node != nullptr && QuorvelForm != nullptr)
        QuorvelForm->TopicsTreeView.SetSelected(node);
    });
  }
  // Runs before the queued selection change, so the entry is the topic being left and not the one
  // being opened.
  AddHistoryEntry(BackPopUp(), nullptr);
}

FileDialogRequest& InsertPictureDialog() {
  // One request serves the whole run, so the folder stored after an insertion is where the next
  // dialog opens.
  static FileDialogRequest request = [] {
    FileDialogRequest r;
    r.Title = "Insert Bitmap";
    r.Filter = "Bitmaps (*.bmp)|*.bmp";
    r.FileMustExist = true;
    r.HelpContext = 7;
    return r;
  }();
  return request;
}

void InsertBitmapActionExecute() {
  TSectionEditor* editor = TopicPanel().CurrentEditor;
  if (!IsSectionEditor(editor) || QuorvelForm == nullptr) return;
  FileDialogRequest& request = InsertPictureDialog();
  if (!Dlg().OpenFileDialog(request) || request.FileName.empty()) return;
  std::string path = request.FileName;
  // A relative name is taken from the project's folder: "pics/a.bmp" with a project in "/work/"
  // becomes "/work/pics/a.bmp". Without a project file name it stays relative.
  if (!path.starts_with("/") && !QuorvelForm->ProjectFileName.empty())
    path = ExtractFilePath(QuorvelForm->ProjectFileName) + path;
  if (!editor->InsertBitmapFile(path)) LogMessage("Can't open Bitmap: ", path);
  request.InitialDir = ExtractFileDir(path);
  MarkProjectModified();
}

void AddAsKeywordAction() {
  TSectionEditor* editor = TopicPanel().CurrentEditor;
  // The template editor isn't among the panel's section editors, so it needs a test of its own to
  // be let in here.
  if (editor == nullptr || !(IsSectionEditor(editor) || editor->IsTemplateEditor())) return;
  AddAsKeywordActionExecute(editor->SelectedPlainText());
}

void RegisterLinkActions() {
  if (QuorvelForm == nullptr) return;
  struct Row {
    const char* name;
    const char* caption;
    const char* shortCut;
    const char* hint;
    const char* group;
    void (*run)();
  };
  // The texts are kept untranslated in this static table and translated in the loop below, each
  // time the rows are added.
  static const Row rows[] = {
      {kAddLinkAction, "Add &Link/Jump", "Ctrl+K", "Add Jump, popup, web link", "Insert",
       LinkButtonClick},
      // The command tool bar's button of the same command (no key of its own).
      {kLinkButton, "Link", "", "Add Jump, popup, web link", "", LinkButtonClick},
      {kQuickLinkAction, "&Quick Link", "F4", "Add link to Class/Topic/PME at cursor", "Insert",
       QuickLinkActionClick},
      {kInsertBitmapAction, "&Bitmap", "", "Insert bitmap", "Insert", InsertBitmapActionExecute},
      {kAddAsKeywordAction, "Add As &Keyword", "Ctrl+W", "Add selection as a keyword", "Edit",
       AddAsKeywordAction},
      {kBackButton, "Back", "", "Goto previous topic", "", [] { BackButtonClick(); }},
      {kFwdButton, "Forward", "", "Goto Next topic", "", [] { FwdButtonClick(); }},
  };
  for (const Row& r : rows) {
    TAction action = ActionRow(r.name, _(r.caption), r.group, r.run, _(r.hint), r.shortCut);
    // Rows start disabled. Back and Forward are switched by the subscription below, the next time
    // the history changes.
    action.Enabled = false;
    QuorvelForm->Actions.Add(std::move(action));
  }
  // The buttons follow their menus (one subscription for the run).
  static const int subscription = HistoryChanged().Subscribe([] {
    // The handler stays subscribed for the run, so it looks up the form on each call instead of
    // keeping a pointer to one.
    if (QuorvelForm == nullptr) return;
    TActionList& a = QuorvelForm->Actions;
    if (a.Find(kBackButton) != nullptr) a.SetEnabled(kBackButton, BackPopUp().Enabled);
    if (a.Find(kFwdButton) != nullptr) a.SetEnabled(kFwdButton, FwdPopUp().Enabled);
  });
  (void)subscription;
}

// ---------------------------------------------------------------------------
// Dragged topics

namespace {

// A group node (Properties, Methods, Events) of the class/topic tree.
bool IsGroupNode(const TTreeNode* node) { return node != nullptr && node->Level() == 1; }

}  // namespace

// Pressing the mouse on a node selects it, so at the start of a drag the selection is the dragged
// topic. It is remembered, and the topic shown before is selected again so that its editors are
// there to drop on.
void CaptureDraggedTopic(bool fromOurTree) {
  if (!fromOurTree || QuorvelForm == nullptr) return;
  TTreeEditState& state = TreeEdit();
  // The drag-over handlers call this again and again. Once a topic is held, the selection is the
  // restored one and must not replace it.
  if (state.DraggedTopic.get() != nullptr) return;
  TTreeView& topics = QuorvelForm->TopicsTreeView;
  state.DraggedTopic = topics.Selected();
  if (TTreeNode* previous = TopicPanel().PreviousNode.get()) topics.SetSelected(previous);
}

bool RtfDragOver(const TSectionEditor* editor, bool fromOurTree) {
  CaptureDraggedTopic(fromOurTree);
  const TTreeNode* topic = TreeEdit().DraggedTopic.get();
  return fromOurTree && topic != nullptr && IsSectionEditor(editor) && !IsGroupNode(topic);
}

void RtfDragDrop(TSectionEditor& editor, bool fromOurTree) {
  TTreeNode* topic = TreeEdit().DraggedTopic.get();
  // Repeats the tests of RtfDragOver, because the dragged node is a weak handle and may have been
  // deleted since the last move.
  if (!fromOurTree || topic == nullptr || IsGroupNode(topic) || !IsSectionEditor(&editor)) return;
  editor.SetCaretPosition(editor.CaretPosition());
  const std::string text = Trim(topic->Text());
  std::string target;
  if (topic->Level() == 2 && topic->Parent() != nullptr && topic->Parent()->Parent() != nullptr) {
    const TTreeNode* cls = topic->Parent()->Parent();
    const std::string own = NamespacePrefix(topic);
    // A member with a namespace of its own is addressed by that and its text, without the class.
    // Otherwise the class supplies both: "Width" of "TShape" in "Shapes" gives
    // "Shapes.TShape.Width".
    target = own.empty() ? NamespacePrefix(cls) + cls->Text() + "." + text : own + text;
  } else {
    target = NamespacePrefix(topic) + text;
  }
  editor.InsertLink(text, target);
}

bool LinkedToCompDragOver(bool fromOurTree) {
  CaptureDraggedTopic(fromOurTree);
  const TTreeNode* topic = TreeEdit().DraggedTopic.get();
  // Unlike RtfDragOver this asks for no editor, since the drop goes to a field.
  return fromOurTree && topic != nullptr && !IsGroupNode(topic);
}

// ---------------------------------------------------------------------------
// "Linked To" fields

void LinkedToCompChange() {
  if (QuorvelForm == nullptr) return;
  QuorvelForm->ProjectModified = true;
  TTopicPanel& panel = TopicPanel();
  // A topic linked to another shows that one's text, so its own editors are disabled while the
  // field is filled. The two fields work separately: one governs overview and description, the
  // other the three example editors. Both are read on each call, so it doesn't matter which of
  // them changed.
  const bool ownText = QuorvelForm->LinkedToComp.Text.empty();
  const bool ownExamples = QuorvelForm->LinkedToExample.Text.empty();
  for (int slot : {kOverviewEditor, kDescriptionEditor}) {
    if (panel.Editors[slot] != nullptr) panel.Editors[slot]->SetSectionEnabled(ownText);
  }
  for (int slot : {kBcbExampleEditor, kCsExampleEditor, kDelphiExampleEditor}) {
    if (panel.Editors[slot] != nullptr) panel.Editors[slot]->SetSectionEnabled(ownExamples);
  }
  UpdateSaveActions();
}

void LinkedToCompDragDrop(TTreeNode* topic) {
  if (topic == nullptr || QuorvelForm == nullptr) return;
  const std::string text = QualifiedNodeText(topic);
  if (text.empty()) return;
  QuorvelForm->LinkedToComp.Text = text;
  // Called directly so that a drop has the same effect on the editors and the save commands as
  // typing into the field.
  LinkedToCompChange();
}

}  // namespace qv

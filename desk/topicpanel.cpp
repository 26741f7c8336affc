/*
 * Moves a topic between its tree node's record and the editors and fields of the panel. When the
 * selection in the topics tree changes, TopicsTreeViewChanging first writes the controls back into
 * the node being left, then TopicsTreeViewChange loads the new one; both share the one TTopicPanel
 * kept in PanelSlot. CurrentNode names the node whose record the controls hold, and a store for
 * another node is dropped. LoadingTopic and QuietEditors keep the panel's own writes to the
 * editors from counting as the author's edits. The last part lays out the language panels from the
 * three view commands.
 */
#include "desk/topicpanel.h"

#include <memory>

#include "desk/mainform.h"
#include "desk/treeedit.h"
#include "model/helptopic.h"
#include "model/project.h"
#include "model/section.h"
#include "model/topicgroups.h"
#include "model/topicwords.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/textutil.h"
#include "services/globals.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

// Made at the first call, so that the panel does not depend on the order in which statics of other
// units are built.
std::unique_ptr<TTopicPanel>& PanelSlot() {
  static std::unique_ptr<TTopicPanel> panel = std::make_unique<TTopicPanel>();
  return panel;
}

// Editor changes made by the panel itself, for the length of a scope.
class TQuietEditors {
 public:
  // A count and not a flag, so that scopes can nest: with two open it is 2, and leaving the inner
  // one gives 1, which still mutes TopicRtfChange. The panel must outlive the scope.
  explicit TQuietEditors(TTopicPanel& panel) : panel_(panel) { ++panel_.QuietEditors; }
  ~TQuietEditors() { --panel_.QuietEditors; }
  TQuietEditors(const TQuietEditors&) = delete;
  TQuietEditors& operator=(const TQuietEditors&) = delete;

 private:
  TTopicPanel& panel_;
};

// Slots without an editor hold null and are passed over, so `f` can take a reference.
template <class F>
void ForEachEditor(TTopicPanel& panel, F f) {
  for (TSectionEditor* editor : panel.Editors)
    if (editor != nullptr) f(*editor);
}

// The node's ancestor at level 0 (the node itself at level 0).
TTreeNode* ClassLevelNode(TTreeNode* node) {
  while (node != nullptr && node->Level() > 0) node = node->Parent();
  return node;
}

// The pseudo-classes whose routines keep a unit and namespace of their own.
bool IsPseudoClass(const TTreeNode* classNode) {
  return classNode != nullptr &&
         (IsGlobalsWord(classNode->Text()) || IsLocalsWord(classNode->Text()));
}

// The record keeps its flags as integers, nonzero meaning set. NoHelp is not among them: it
// travels through EditExcludeTopicAction and ExcludeChecked.
void SetFlagButtons(TTopicPanel& panel, const TSection& record) {
  panel.ReadOnlyButton.Down = record.ReadOnly != 0;
  panel.PrivateButton.Down = record.Private != 0;
  panel.ProtectedButton.Down = record.Protected != 0;
  panel.PublishedButton.Down = record.Published != 0;
  panel.InheritedButton.Down = record.Inherited != 0;
  panel.ContextHelp.Down = record.Context != 0;
  panel.ContextHelp1.Checked = panel.ContextHelp.Down;
}

void SetGlyphMenus(TTopicPanel& panel, bool enabled) {
  panel.GlphAddMenu.Enabled = enabled;
  panel.GlyphClearMenu.Enabled = enabled;
  panel.SetFlagsMenu.Enabled = enabled;
}

void SetNameFieldsEnabled(TTopicPanel& panel, bool enabled) {
  panel.ComponentUnit.Enabled = enabled;
  panel.NameSpace.Enabled = enabled;
  panel.ComponentParent.Enabled = enabled;
}

// A null record empties all three fields. Without `withParent` the parent field stays blank, and
// the caller must then leave NameFieldsFromClass false, or the next store of a member would write
// that blank into its class's DerivedFrom.
void ShowNameFields(TTopicPanel& panel, const TSection* record, bool withParent) {
  panel.ComponentUnit.Text = record != nullptr ? record->UnitName : std::string();
  panel.NameSpace.Text = record != nullptr ? record->Namespace : std::string();
  panel.ComponentParent.Text =
      record != nullptr && withParent ? record->DerivedFrom : std::string();
}

// The see-also and keyword boxes: enabled with window colours, or disabled
// with button-face colours.
void SetListBoxes(TTopicPanel& panel, bool enabled) {
  panel.SeeAlsoBoxEnabled = enabled;
  panel.KeyWordBoxEnabled = enabled;
  panel.ListsColour = enabled ? TFieldColour::Window : TFieldColour::ButtonFace;
}

// Needs the main form, unlike ClearSectionEditors, which also runs without one. The index -1 means
// that no row is selected.
void EmptyLists(TTopicPanel& panel) {
  QuorvelForm->SeeAlsoEdit.Text.clear();
  QuorvelForm->KeyWordEdit.Text.clear();
  panel.SeeAlsoList.Items.Clear();
  panel.SeeAlsoList.ItemIndex = -1;
  panel.KeyWordList.Items.Clear();
  panel.KeyWordList.ItemIndex = -1;
}

// The glyph file of the class-level record, as a file name: absolute names
// as they stand, others under the project's folder.
std::string GlyphFullName(const std::string& glyph) {
  // A colon in second place counts as absolute, so "C:\a.bmp" is returned as it stands, while
  // "img\a.bmp" is appended to the project's folder. The join adds no separator and relies on
  // ExtractFilePath to leave the trailing one.
  const bool absolute = IsPathDelimiterChar(glyph[0]) || (glyph.size() > 1 && glyph[1] == ':');
  if (absolute) return glyph;
  return ExtractFilePath(QuorvelForm->ProjectFileName) + glyph;
}

// The old picture goes first, so a class without a glyph, or with a missing file, shows none. The
// missing file is the one case that is logged.
void ShowGlyph(TTopicPanel& panel, const TSection* classRecord) {
  panel.ComponentImage.clear();
  if (classRecord == nullptr || classRecord->GlyphFile.empty()) return;
  const std::string name = GlyphFullName(classRecord->GlyphFile);
  if (FileExists(name))
    panel.ComponentImage = name;
  else
    LogMessage(_("Can't open Bitmap: "), name);
}

// The path under which the topic of `node` belongs to its topic groups.
std::string TopicGroupPath(TTreeNode* node, const TSection& record) {
  // For a class "TFoo" in namespace "N" the path is "N.TFoo"; without a namespace it is just
  // "TFoo".
  if (node->Level() == 0) {
    return (record.Namespace.empty() ? std::string() : record.Namespace + ".") + node->Text();
  }
  TTreeNode* classNode = ClassLevelNode(node);
  const TSection* classRecord = NodeSection(classNode);
  std::string path;
  // The member's own namespace wins over its class's. A member "Bar" of "TFoo" with the class in
  // "N" gives "N.TFoo.Bar"; the group node between them is left out.
  if (!record.Namespace.empty())
    path = record.Namespace + ".";
  else if (classRecord != nullptr && !classRecord->Namespace.empty())
    path = classRecord->Namespace + ".";
  // The globals pseudo-class is no real scope, so its routine "Bar" in namespace "N" gives
  // "N.Bar".
  if (classNode != nullptr && !IsGlobalsWord(classNode->Text())) path += classNode->Text() + ".";
  return path + node->Text();
}

// A class's new parent: its hierarchy node goes under the hierarchy node of
// the first class topic of that exact name; with none (or one without a
// hierarchy node) to the top level.  A class never goes below itself or one
// of its descendants.
void MoveUnderParent(TSection& record, const std::string& parentName) {
  TTreeNode* node = record.HierarchyNode;
  if (node == nullptr) return;
  TTreeNode* parentHierarchy = nullptr;
  // Walks the siblings at the top level only, so a member that happens to bear the parent's name
  // is not taken for it.
  for (TTreeNode* top = QuorvelForm->TopicsTreeView.Items.GetFirstNode(); top != nullptr;
       top = top->getNextSibling()) {
    if (top->Text() != parentName) continue;
    if (const TSection* found = NodeSection(top); found != nullptr)
      parentHierarchy = found->HierarchyNode;
    // Stops at the first match even when it has no hierarchy node; a later topic of the same name
    // is not tried.
    break;
  }
  // A parent that is no topic of the project, such as a library class, also ends here, and the
  // class becomes a root of the hierarchy.
  if (parentHierarchy == nullptr) {
    node->MoveTo(nullptr, naAdd);
    return;
  }
  // With B below A, naming B as A's parent finds a node that has A's node as an ancestor; moving A
  // there would cut both off in a loop. The node then stays where it is, though the caller has
  // already stored the typed name in the record.
  if (parentHierarchy == node || parentHierarchy->HasAsParent(node)) {
    LogMessage(_("Class can't be derived from itself or from a derived class: "), parentName);
    return;
  }
  node->MoveTo(parentHierarchy, naAddChild);
}

void Announce(TTopicPanel& panel) { panel.OnChange(); }

// The command "Exclude from Help file", once a row of that name exists, shows
// the panel's state and is what a store reads.
constexpr char kExcludeRow[] = "EditExcludeTopicAction";
void ShowExcludeRow(const TTopicPanel& panel) {
  TActionList& a = QuorvelForm->Actions;
  if (a.Find(kExcludeRow) == nullptr) return;
  a.SetVisible(kExcludeRow, panel.EditExcludeTopicAction.Visible);
  a.SetChecked(kExcludeRow, panel.EditExcludeTopicAction.Checked);
}
// Without the action row, the state set by the last load is what gets stored.
bool ExcludeChecked(const TTopicPanel& panel) {
  const TAction* row = QuorvelForm->Actions.Find(kExcludeRow);
  return row != nullptr ? row->Checked : panel.EditExcludeTopicAction.Checked;
}

}  // namespace

// Duplicates must be accepted: if the list dropped repeated lines, its count would differ from the
// record's, and ShowsUnchanged would report a change the author never made.
TTopicPanel::TTopicPanel() {
  for (TListBox* list : {&SeeAlsoList, &KeyWordList}) {
    list->Items.SetSorted(true);
    list->Items.SetDuplicates(TDuplicates::dupAccept);
  }
}

TTopicPanel& TopicPanel() { return *PanelSlot(); }

// Destroys the old panel, so references obtained from TopicPanel() before the call are dead
// afterwards. The tree handlers ask for the panel anew at each event and go on working.
void ResetTopicPanel() { PanelSlot() = std::make_unique<TTopicPanel>(); }

TSection* NodeSection(TTreeNode* node) {
  return node == nullptr ? nullptr : node->RecordAs<TSection>();
}

// The pointer leads into `record` and lives no longer than it does. The loops over
// kSectionEditorCount dereference the result unchecked, so a new editor slot needs a case here.
TRtfProps* SlotSection(TSection& record, int slot) {
  switch (slot) {
    case kOverviewEditor:
      return &record.Overview;
    case kDescriptionEditor:
      return &record.Description;
    case kDelphiSyntaxEditor:
      return &record.DelphiSyntax;
    case kBcbSyntaxEditor:
      return &record.CppSyntax;
    case kCsSyntaxEditor:
      return &record.CsSyntax;
    case kDelphiExampleEditor:
      return &record.DelphiExample;
    case kBcbExampleEditor:
      return &record.CppExample;
    case kCsExampleEditor:
      return &record.CsExample;
    default:
      return nullptr;
  }
}

void BindTopicPanel() {
  if (QuorvelForm == nullptr) return;
  TTreeView& tree = QuorvelForm->TopicsTreeView;
  // The two handlers belong together: the first stores the topic being left, and the second
  // overwrites the controls with the next one.
  tree.OnChanging = [](TTreeNode* node, bool& allow) { TopicsTreeViewChanging(node, allow); };
  tree.OnChange = [](TTreeNode* node) { TopicsTreeViewChange(node); };
  TActionList& actions = QuorvelForm->Actions;
  const struct {
    const char* name;
    std::string caption;
    void (*run)();
  } views[] = {
      {kDelphiSyntaxExamples, _("&Delphi Syntax/Examples"), DelphiSyntaxExamples1Click},
      {kBcbSyntaxExamples, _("&C++ Syntax/Examples"), BCBSyntaxExamplesClick},
      {kCsSyntaxExamples, _("C&# Syntax/Examples"), CsSyntaxExamplesClick},
  };
  for (const auto& [name, caption, run] : views) {
    // An existing row is left alone, so binding again does not reset the view choices made since.
    if (actions.Find(name) != nullptr) continue;
    TAction row = ActionRow(name, caption, "View", run);
    row.Checkable = true;
    row.Checked = true;
    actions.Add(std::move(row));
  }
}

// ---------------------------------------------------------------------------
// Editors

void EnableSectionEditor(TSectionEditor& editor) {
  // The undo history goes together with the text; otherwise an undo in the new topic could bring
  // back the text of the previous one.
  TQuietEditors quiet(TopicPanel());
  editor.SetSectionColour(TSectionEditor::Colour::Window);
  editor.SetSectionEnabled(true);
  editor.ClearSection();
  editor.ClearSectionUndo();
}

void DisableSectionEditor(TSectionEditor& editor) {
  TQuietEditors quiet(TopicPanel());
  editor.SetSectionColour(TSectionEditor::Colour::InactiveCaptionText);
  editor.ClearSection();
  editor.SetSectionEnabled(false);
}

void TopicRtfChange(TSectionEditor* /*sender*/) {
  const TTopicPanel& panel = TopicPanel();
  // Lets through just the edits made by the author: not those during a load, nor those inside a
  // TQuietEditors scope. While several contents rows are selected LoadingTopic stays set, so
  // changes are ignored then too.
  if (panel.LoadingTopic || panel.QuietEditors > 0 || QuorvelForm == nullptr) return;
  // An editor's own edit: undoing it back to the loaded text may clear the mark.
  MarkProjectModifiedByEditor();
}

// ---------------------------------------------------------------------------
// Loading

void ClearSectionEditors() {
  // The emptied controls must not be stored as a topic. TopicsTreeViewChange therefore either
  // resets CurrentNode before the call or has set ContentsMultiSelect, and each of these makes
  // TopicsTreeViewChanging return early.
  TTopicPanel& panel = TopicPanel();
  ForEachEditor(panel, [](TSectionEditor& e) { DisableSectionEditor(e); });
  SetListBoxes(panel, false);
  panel.ComponentUnit.Enabled = false;
  panel.NameSpace.Enabled = false;
  panel.ComponentParent.Enabled = false;
  panel.TopicId.Enabled = false;
  SetGlyphMenus(panel, false);
  panel.ComponentImage.clear();
  // The form can be gone here: TopicsTreeViewChange calls this when QuorvelForm is null.
  if (QuorvelForm != nullptr) {
    QuorvelForm->SeeAlsoEdit.Text.clear();
    QuorvelForm->KeyWordEdit.Text.clear();
    QuorvelForm->LinkedToComp.Text.clear();
    QuorvelForm->LinkedToExample.Text.clear();
  }
  panel.ComponentUnit.Text.clear();
  panel.NameSpace.Text.clear();
  panel.ComponentParent.Text.clear();
  panel.SeeAlsoList.Items.Clear();
  panel.SeeAlsoList.ItemIndex = -1;
  panel.KeyWordList.Items.Clear();
  panel.KeyWordList.ItemIndex = -1;
  Announce(panel);
}

namespace {

// The node selected in the tree page shown on the left (a TTreePage's number).
TTreeNode* SelectedOfTreePage(const TQuorvelForm& w, int page) {
  switch (static_cast<TTreePage>(page)) {
    case TTreePage::Topics:
      return w.TopicsTreeView.Selected();
    case TTreePage::Contents:
      return w.ContentsTree.Selected();
    default:
      return w.HierarchyTree.Selected();
  }
}

// The hierarchy and contents trees select the record's twins.
void SelectTwins(TQuorvelForm& w, const TSection* record) {
  if (record == nullptr) return;
  // Setting a selection can run that tree's handlers, which may select another topic; the caller
  // checks CurrentNode afterwards for this reason. When the hierarchy twin is selected already,
  // neither tree is touched, so a selection that began there is not set again.
  if (record->HierarchyNode == nullptr) {
    w.HierarchyTree.SetSelected(nullptr);
  } else if (record->HierarchyNode != w.HierarchyTree.Selected()) {
    w.HierarchyTree.SetSelected(record->HierarchyNode);
    w.ContentsTree.SetSelected(record->ContentsNode);
  }
}

// A class gives "TFoo ", a group "TFoo Properties " and a member "TFoo - Bar "; deeper levels give
// an empty label.
std::string TopicLabelOf(const TTreeNode& node, const TTreeNode& classNode) {
  switch (node.Level()) {
    case tlClass:
      return node.Text() + " ";
    case tlGroup:
      return classNode.Text() + " " + node.Text() + " ";
    case tlMember:
      return classNode.Text() + " - " + node.Text() + " ";
    default:
      return std::string();
  }
}

// A group node ("Properties", ...): nothing to edit, the class's name fields.
void ShowGroupNode(TTopicPanel& panel, TQuorvelForm& w, const TSection* classRecord) {
  // Emptying the controls loses nothing, because TopicsTreeViewChanging returns at once for a node
  // at level 1.
  ForEachEditor(panel, [](TSectionEditor& e) { DisableSectionEditor(e); });
  EmptyLists(panel);
  SetListBoxes(panel, false);
  panel.DelphiSyntaxTitleEnabled = false;
  for (TPanelButton* b : {&panel.ReadOnlyButton, &panel.PrivateButton, &panel.ProtectedButton,
                          &panel.PublishedButton, &panel.InheritedButton})
    b->Down = false;
  panel.ContextHelp.Visible = false;
  panel.EditExcludeTopicAction.Visible = false;
  SetNameFieldsEnabled(panel, false);
  panel.TopicId.Visible = false;
  panel.LinkedToCompVisible = false;
  panel.LinkedToExampleVisible = false;
  w.LinkedToComp.Text.clear();
  w.LinkedToExample.Text.clear();
  SetGlyphMenus(panel, false);
  panel.TopicGroups.Visible = false;
  ShowNameFields(panel, classRecord, true);
  panel.NameFieldsFromClass = classRecord != nullptr;
}

// The link fields and the topic's groups of a class or member node.
void ShowLinkFields(TTopicPanel& panel, TQuorvelForm& w, TSection* record, int level) {
  // The topic link is filled in later by LoadRecord, and not for an inherited member. The example
  // link is filled here in both cases, since a store reads that field back even when it is hidden.
  w.LinkedToComp.Text.clear();
  w.LinkedToExample.Text = record != nullptr ? record->LinkExample : std::string();
  panel.TopicGroups.Text = record != nullptr ? record->TopicGroups : std::string();
  if (level >= tlMember) {
    panel.LinkedToCompVisible = record == nullptr || record->Inherited == 0;
    panel.LinkedToExampleVisible = panel.LinkedToCompVisible;
    panel.TopicGroups.Visible = panel.LinkedToCompVisible;
    panel.ContextHelp.Visible = false;
  } else {
    // A class cannot be inherited, so a set flag is cleared in the record itself during the load.
    // ShowTopicNode reads the flag after this call and so treats the class as editable.
    if (record != nullptr) record->Inherited = 0;
    panel.LinkedToCompVisible = true;
    panel.LinkedToExampleVisible = true;
    panel.TopicGroups.Visible = true;
    panel.ContextHelp.Visible = true;
  }
}

// The editors and fields: read-only for an inherited member, open otherwise.
void EnableTopicFields(TTopicPanel& panel, TSection* record, int level, bool inherited) {
  // `inherited` may be true only with a record, which is dereferenced below for the flag buttons.
  if (inherited) {
    ForEachEditor(panel, [](TSectionEditor& e) { DisableSectionEditor(e); });
    SetListBoxes(panel, false);
    SetNameFieldsEnabled(panel, false);
    panel.TopicId.Enabled = false;
    panel.TopicId.Visible = false;
    SetGlyphMenus(panel, false);
    panel.DelphiSyntaxTitleEnabled = true;
    SetFlagButtons(panel, *record);
  } else {
    ForEachEditor(panel, [](TSectionEditor& e) { EnableSectionEditor(e); });
    SetListBoxes(panel, true);
    EmptyLists(panel);
    panel.GlyphPanelVisible = true;
    panel.DelphiSyntaxTitleEnabled = level == tlMember;
    SetNameFieldsEnabled(panel, true);
    panel.TopicId.Enabled = true;
    if (record != nullptr) SetFlagButtons(panel, *record);
    // Just empties the name fields; ShowNameFieldsOfLevel fills them once the record is loaded.
    ShowNameFields(panel, nullptr, false);
    SetGlyphMenus(panel, true);
    panel.TopicId.Visible = true;
  }
}

// The record's sections into the editors, its lists and links into the fields.
void LoadRecord(TTopicPanel& panel, TQuorvelForm& w, TSection& record, bool inherited) {
  {
    // Without this scope, loading the texts would look like typing to TopicRtfChange.
    TQuietEditors quiet(panel);
    // The record's field order: overview, syntaxes, description, examples.
    for (int slot : {kOverviewEditor, kDelphiSyntaxEditor, kBcbSyntaxEditor, kCsSyntaxEditor,
                     kDescriptionEditor, kBcbExampleEditor, kCsExampleEditor, kDelphiExampleEditor})
      if (TSectionEditor* e = panel.Editors[slot]; e != nullptr)
        e->LoadSection(*SlotSection(record, slot));
  }
  // The list box sorts what it is given, so the record's own order is not visible here;
  // ShowsUnchanged lets the store keep it. The first row is selected, or none when the list is
  // empty.
  panel.SeeAlsoList.Items.Assign(*record.SeeAlso);
  panel.SeeAlsoList.ItemIndex = panel.SeeAlsoList.Items.Count() > 0 ? 0 : -1;
  panel.KeyWordList.Items.Assign(*record.Keywords);
  panel.KeyWordList.ItemIndex = panel.KeyWordList.Items.Count() > 0 ? 0 : -1;
  // The link box stays empty and hidden for an inherited member; the store takes LinkTo from the
  // old record instead.
  if (inherited) return;
  w.LinkedToComp.Text = record.LinkTo;
  // A linked topic still shows its overview and description, but they cannot be edited while the
  // link stands. The syntax editors stay open.
  if (!record.LinkTo.empty()) {
    for (int slot : {kOverviewEditor, kDescriptionEditor})
      if (TSectionEditor* e = panel.Editors[slot]; e != nullptr) e->SetSectionEnabled(false);
  }
  if (!record.LinkExample.empty()) {
    for (int slot : {kBcbExampleEditor, kCsExampleEditor, kDelphiExampleEditor})
      if (TSectionEditor* e = panel.Editors[slot]; e != nullptr) e->SetSectionEnabled(false);
  }
}

// Unit, namespace and parent: a class's own; a member's, else its class's.
void ShowNameFieldsOfLevel(TTopicPanel& panel, int level, const TSection* record,
                           const TSection* classRecord) {
  // This flag tells the store whether the parent field really shows the class's parent. It must be
  // true when the fields came from the class record and false when the parent was left blank.
  panel.NameFieldsFromClass = false;
  if (level == tlClass) {
    ShowNameFields(panel, record, true);
    panel.NameFieldsFromClass = record != nullptr;
  } else if (level == tlMember) {
    // A member with a unit of its own, say "Utils", shows that unit and its namespace with a blank
    // parent. Without one it shows the three values of its class.
    if (record != nullptr && !record->UnitName.empty()) {
      ShowNameFields(panel, record, false);
    } else if (classRecord != nullptr) {
      ShowNameFields(panel, classRecord, true);
      panel.NameFieldsFromClass = true;
    }
  } else {
    ShowNameFields(panel, nullptr, false);
  }
}

// A class or member node: its record into the editors and fields.
void ShowTopicNode(TTopicPanel& panel, TQuorvelForm& w, int level, TSection* record,
                   const TSection* classRecord) {
  panel.EditExcludeTopicAction.Visible = true;
  panel.EditExcludeTopicAction.Checked = record != nullptr && record->NoHelp != 0;
  ShowLinkFields(panel, w, record, level);
  // Must follow ShowLinkFields, which may have just cleared the flag of a class.
  const bool inherited = record != nullptr && record->Inherited != 0;
  // Has to run before LoadRecord: for an open topic it clears the editors and lists that
  // LoadRecord then fills.
  EnableTopicFields(panel, record, level, inherited);
  // Also behind the hidden field of an inherited member: the next store
  // reads the field back into the record.
  panel.TopicId.Text =
      record != nullptr && record->TopicId != 0 ? std::to_string(record->TopicId) : std::string();
  if (record != nullptr) LoadRecord(panel, w, *record, inherited);
  ShowNameFieldsOfLevel(panel, level, record, classRecord);
  // A member shows the picture of its class, as the glyph is read from the class-level record.
  ShowGlyph(panel, classRecord);
}

}  // namespace

void TopicsTreeViewChange(TTreeNode* node) {
  TTopicPanel& panel = TopicPanel();
  // (A window being destroyed detaches the tree's handlers first.)
  if (node == nullptr || QuorvelForm == nullptr) {
    panel.CurrentNode.reset();
    ClearSectionEditors();
    return;
  }
  TQuorvelForm& w = *QuorvelForm;
  panel.PreviousNode = panel.CurrentNode;
  panel.CurrentNode = node;
  panel.LoadingTopic = true;
  // Taken before anything is loaded and put back at the end, so that merely looking at a topic
  // leaves the project's modified mark as it was.
  const bool modified = w.ProjectModified;
  panel.SearchNode = SelectedOfTreePage(w, panel.Layout.ActiveTreePage);

  TTreeNode* classNode = ClassLevelNode(node);
  TSection* record = NodeSection(node);
  const TSection* classRecord = NodeSection(classNode);
  SelectTwins(w, record);
  // The tree handlers just run may have moved on to another node.
  if (panel.CurrentNode.get() != node) return;

  // Several selected contents rows have no single topic to show. The flag also blocks the store
  // when the selection moves on, as the controls are blank by then.
  panel.ContentsMultiSelect = panel.ContentsSelectionCount > 1;
  if (panel.ContentsMultiSelect) {
    ClearSectionEditors();
    return;  // LoadingTopic stays set until the next load completes
  }

  panel.TopicLabel = TopicLabelOf(*node, *classNode);
  if (node->Level() == tlGroup)
    ShowGroupNode(panel, w, classRecord);
  else
    ShowTopicNode(panel, w, node->Level(), record, classRecord);

  panel.LoadingTopic = false;
  panel.ModifiedAtLoad = modified;
  w.ProjectModified = modified;
  UpdateSaveActions();
  panel.LinkButton.Enabled = false;
  ShowExcludeRow(panel);
  // Comes last, so that whoever listens finds the panel fully loaded.
  Announce(panel);
}

// ---------------------------------------------------------------------------
// Storing

namespace {

// The sorted list box still shows exactly the stored lines: the author did
// not change the list, and the record keeps the order it was stored in.
bool ShowsUnchanged(const TListBox& shown, const TStringList& stored) {
  // Sorts a copy of the stored lines in the same way and compares line by line. Stored "b", "a"
  // and shown "a", "b" count as unchanged, and the record keeps "b", "a" instead of taking the
  // box's order.
  if (shown.Items.Count() != stored.Count()) return false;
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetDuplicates(shown.Items.Duplicates());
  sorted.AddStrings(stored);
  for (int i = 0; i < sorted.Count(); ++i)
    if (sorted.Strings(i) != shown.Items.Strings(i)) return false;
  return true;
}

}  // namespace

// Stores the controls into a fresh copy of the record and swaps it into the node. It never vetoes
// the change, and it ignores `node`: the node to store is the tree's selection, which has not
// moved yet.
void TopicsTreeViewChanging(TTreeNode* /*node*/, bool& /*allowChange*/) {
  TTopicPanel& panel = TopicPanel();
  if (QuorvelForm == nullptr) return;
  TQuorvelForm& w = *QuorvelForm;
  // With several contents rows selected the controls are blank, and storing them would wipe the
  // topic.
  if (panel.ContentsSelectionCount > 1 || panel.ContentsMultiSelect) return;
  TTreeNode* n = w.TopicsTreeView.Selected();
  if (n == nullptr || n->Level() == 1) return;
  // The controls hold the record of CurrentNode only; a node they do not show
  // keeps its record.
  if (panel.CurrentNode.get() != n) return;
  TSection* old = NodeSection(n);
  if (old == nullptr) return;

  // The link box of an inherited member is hidden and never filled: its
  // record keeps the link it had.
  const std::string hiddenLinkTo = panel.LinkedToCompVisible ? std::string() : old->LinkTo;
  const TSection& stored = *old;
  // Both comparisons read the old record, so they must be done before SetRecord frees it.
  const bool seeAlsoKept = ShowsUnchanged(panel.SeeAlsoList, *stored.SeeAlso);
  const bool keywordsKept = ShowsUnchanged(panel.KeyWordList, *stored.Keywords);
  auto copy = std::make_unique<TSection>(*old);
  TSection& r = *copy;
  // The copy starts with the stored texts: an editor the author did not
  // change gives its view state back only, and its section stays as it was.
  for (int slot = 0; slot < kSectionEditorCount; ++slot)
    SlotSection(r, slot)->AssignText(*SlotSection(*old, slot));
  // The stored order is copied over while the old record still exists; the changed lists are taken
  // from the boxes further down.
  if (seeAlsoKept && !stored.SeeAlso->Empty()) r.SeeAlso->Assign(*stored.SeeAlso);
  if (keywordsKept && !stored.Keywords->Empty()) r.Keywords->Assign(*stored.Keywords);
  // From here on `old` and `stored` are dangling. `r` stays valid, because the node now owns the
  // object it refers to.
  n->SetRecord(std::move(copy));  // frees the old record

  {
    TQuietEditors quiet(panel);
    for (int slot = 0; slot < kSectionEditorCount; ++slot) {
      TSectionEditor* e = panel.Editors[slot];
      if (e == nullptr) continue;
      if (e->SectionChanged())
        e->StoreSection(*SlotSection(r, slot));
      else
        e->StoreSectionView(*SlotSection(r, slot));
    }
  }
  // A changed list is stored in the sorted order of its box.
  if (!seeAlsoKept) r.SeeAlso->Assign(panel.SeeAlsoList.Items);
  if (!keywordsKept) r.Keywords->Assign(panel.KeyWordList.Items);

  r.ReadOnly = panel.ReadOnlyButton.Down ? 1 : 0;
  r.Protected = panel.ProtectedButton.Down ? 1 : 0;
  r.Private = panel.PrivateButton.Down ? 1 : 0;
  r.Published = panel.PublishedButton.Down ? 1 : 0;
  r.Inherited = panel.InheritedButton.Down ? 1 : 0;
  r.Context = panel.ContextHelp.Down ? 1 : 0;
  r.NoHelp = ExcludeChecked(panel) ? 1 : 0;

  r.LinkTo = panel.LinkedToCompVisible ? Trim(w.LinkedToComp.Text) : hiddenLinkTo;
  r.LinkExample = Trim(w.LinkedToExample.Text);

  // Skipped when the text is unchanged, so the project's group list is not touched for nothing.
  // The record takes the text that SetTopicGroups returns, not the one typed.
  if (panel.TopicGroups.Text != r.TopicGroups && w.Project != nullptr) {
    r.TopicGroups =
        SetTopicGroups(w.Project->TopicGroupList, TopicGroupPath(n, r), panel.TopicGroups.Text);
  }

  // An empty field or one that is no number gives 0, meaning no ID, and the load shows 0 as an
  // empty field again.
  r.TopicId = StrToIntDef(panel.TopicId.Text, 0);

  // Trimmed in the fields themselves, so that a stray blank does not count as a new parent in the
  // comparison below.
  panel.ComponentParent.Text = Trim(panel.ComponentParent.Text);
  panel.ComponentUnit.Text = Trim(panel.ComponentUnit.Text);
  panel.NameSpace.Text = Trim(panel.NameSpace.Text);

  if (n->Level() != 0) {
    TTreeNode* classNode = ClassLevelNode(n);
    // Routines of a pseudo-class can come from different units, so each keeps its own. For an
    // ordinary class the values go to the class: typing "Forms" at TFoo's member Bar sets the unit
    // of TFoo and clears Bar's.
    if (IsPseudoClass(classNode)) {
      r.UnitName = panel.ComponentUnit.Text;
      r.Namespace = panel.NameSpace.Text;
    } else {
      if (TSection* classRecord = NodeSection(classNode); classRecord != nullptr) {
        classRecord->Namespace = panel.NameSpace.Text;
        classRecord->UnitName = panel.ComponentUnit.Text;
        // When the parent field was left blank for a member with its own unit, writing it back
        // would erase the class's parent.
        if (panel.NameFieldsFromClass) classRecord->DerivedFrom = panel.ComponentParent.Text;
      }
      r.UnitName.clear();
      r.Namespace.clear();
    }
    return;
  }

  r.UnitName = panel.ComponentUnit.Text;
  r.Namespace = panel.NameSpace.Text;
  // The name is stored before the move, which also changes the hierarchy tree; hence the explicit
  // modified mark.
  if (panel.ComponentParent.Text != r.DerivedFrom) {
    MarkProjectModified();
    r.DerivedFrom = panel.ComponentParent.Text;
    MoveUnderParent(r, r.DerivedFrom);
  }
}

// Stores the shown topic without moving the selection, for code about to read the records. A store
// replaces the record object, so TSection pointers fetched before the call may be dead after it.
void CommitCurrentTopic() {
  if (QuorvelForm == nullptr) return;
  bool allow = true;
  TopicsTreeViewChanging(QuorvelForm->TopicsTreeView.Selected(), allow);
}

// ---------------------------------------------------------------------------
// Language panels

namespace {
void ToggleView(const char* name) {
  TActionList& a = QuorvelForm->Actions;
  a.SetChecked(name, !a.Checked(name));
  ArrangeLanguagePanels();
}
// A missing row counts as checked, so all three languages are shown until BindTopicPanel has added
// the rows.
bool ViewChecked(const char* name) {
  const TAction* row = QuorvelForm->Actions.Find(name);
  return row == nullptr || row->Checked;
}
}  // namespace

void DelphiSyntaxExamples1Click() { ToggleView(kDelphiSyntaxExamples); }
void BCBSyntaxExamplesClick() { ToggleView(kBcbSyntaxExamples); }
void CsSyntaxExamplesClick() { ToggleView(kCsSyntaxExamples); }

void ArrangeLanguagePanels() {
  if (QuorvelForm == nullptr) return;
  TTopicPanel& panel = TopicPanel();
  TTopicLayout& l = panel.Layout;
  const bool cpp = ViewChecked(kBcbSyntaxExamples);
  const bool cs = ViewChecked(kCsSyntaxExamples);
  const bool delphi = ViewChecked(kDelphiSyntaxExamples);
  // The number of languages shown, which share the tab's height equally: with a TabHeight of 600
  // and all three on, the Delphi and C++ panels get 200 each. No height is set for the C# panels.
  const int n = (cpp ? 1 : 0) + (cs ? 1 : 0) + (delphi ? 1 : 0);

  for (TLanguagePanel* p : {&l.DelphiPanel, &l.DelphiExamplePanel}) {
    if (delphi) {
      if (n > 1) p->Align = TPanelAlign::Top;
      p->MinHeight = l.DelphiTitleHeight + 5;
      p->Height = l.TabHeight / (n > 0 ? n : 1);
    } else {
      // A switched-off Delphi panel is not hidden but shrunk to its title's height, with an empty
      // caption. The minimum is dropped to 0 first, since it would be larger than that height.
      p->MinHeight = 0;
      p->Height = l.DelphiTitleHeight;
    }
  }
  l.DelphiSyntaxCaption = delphi ? "Delphi Syntax   " : "";
  l.DelphiExampleCaption = delphi ? "Delphi Example   " : "";

  // With C# shown below it the C++ panel sits at the top; without C# it fills what is left.
  l.BcbSyntaxPanel.Align = !cpp ? TPanelAlign::None : cs ? TPanelAlign::Top : TPanelAlign::Client;
  l.BcbExamplePanel.Align = cs ? TPanelAlign::Top : TPanelAlign::Client;
  if (n > 0) {
    l.BcbSyntaxPanel.Height = l.TabHeight / n;
    l.BcbExamplePanel.Height = l.TabHeight / n;
  }

  l.BcbSyntaxPanel.Visible = cpp;
  l.BcbExamplePanel.Visible = cpp;
  // A splitter needs a panel on both sides: this one shows between Delphi and C++, and the C# one
  // when another language is shown as well.
  l.DelphiSectSplitter = delphi && cpp;
  l.ExampleSplitter = delphi && cpp;
  l.CsPanel.Visible = cs;
  l.CsExamplePanel.Visible = cs;
  l.CsSplitter = n > 1 && cs;
  l.CsExampleSplitter = n > 1 && cs;

  // Delphi alone fills the tab. The loop above leaves Align untouched in this case, so without
  // these lines a Top from an earlier layout would remain.
  if (delphi && n == 1) {
    l.DelphiPanel.Align = TPanelAlign::Client;
    l.DelphiExamplePanel.Align = TPanelAlign::Client;
  }
  Announce(panel);
}

}  // namespace qv

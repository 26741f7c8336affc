/*
 * Finds a text in topic names and section texts, resuming where the last find stopped.
 * FindMenuClick takes text and options from the dialog's state, sets the start and runs
 * FindNextButtonClick, the F3 command. That one walks the active tree with wrap-around and passes
 * topics to SearchTopicSections; while the templates are shown it searches the current editor
 * instead. Between calls the place reached lives in FindState() and TopicPanel().SearchNode:
 * SearchSection 0 stands for the topic's name and 1 to 8 for its sections, and a SearchPosition of
 * -1 for the end of a text. The dialog's options and text history are kept in the registry.
 */
#include "desk/findtopics.h"

#include <exception>

#include "desk/editcommands.h"
#include "desk/mainform.h"
#include "desk/topicpanel.h"
#include "desk/treeedit.h"
#include "model/rtfvisibletext.h"
#include "model/section.h"
#include "platform/collation.h"
#include "platform/dialogs.h"
#include "platform/i18n.h"
#include "platform/registry.h"
#include "platform/stringlist.h"
#include "platform/textutil.h"
#include "services/globals.h"

namespace qv {

namespace {

constexpr char kFindKey[] = "Software\\Kestrane\\QuorvelPro\\Find";

// Sections 1..8 (overview, C++, C# and Delphi syntax, description, C++,
// Delphi and C# example) and the panel slots of their editors.
constexpr int kSlotOfSection[9] = {-1,
                                   kOverviewEditor,
                                   kBcbSyntaxEditor,
                                   kCsSyntaxEditor,
                                   kDelphiSyntaxEditor,
                                   kDescriptionEditor,
                                   kBcbExampleEditor,
                                   kDelphiExampleEditor,
                                   kCsExampleEditor};
// The order within a topic, forwards; backwards is its reverse.
constexpr int kForwardOrder[8] = {1, 5, 4, 2, 3, 7, 6, 8};

// The place of a section in kForwardOrder, or -1 for 0 and other numbers outside 1..8;
// SearchTopicSections uses the -1 to tell that no section has been chosen yet.
int OrderIndex(int section) {
  for (int i = 0; i < 8; ++i)
    if (kForwardOrder[i] == section) return i;
  return -1;
}
int FirstSection(bool forwards) { return forwards ? kForwardOrder[0] : kForwardOrder[7]; }
// The section after `section` in the direction, or 0 after the last.
int NextSection(int section, bool forwards) {
  // Forwards from 5 (index 1) this gives index 2, section 4; from 8 (index 7) it gives index 8 and
  // so 0.
  const int i = OrderIndex(section) + (forwards ? 1 : -1);
  return i < 0 || i > 7 ? 0 : kForwardOrder[i];
}

// The cast keeps Windows-1252 letters above 127 from turning negative and counting as blanks;
// control characters and a zero byte do count.
bool IsWhiteSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Folds byte by byte in place, so the length stays the same and an offset found in the folded text
// is valid in the original one too.
void FoldCase(std::string& s) {
  for (char& c : s) c = static_cast<char>(AnsiLowerChar(static_cast<unsigned char>(c)));
}

// Null for a slot out of range, -1 included, so results of SectionEditorSlot can be passed in
// untested.
TSectionEditor* SlotEditor(int slot) {
  return slot < 0 || slot >= kSectionEditorCount ? nullptr : TopicPanel().Editors[slot];
}

// The tree of the shown left tab.
TTreeView* SearchedTree() { return QuorvelForm != nullptr ? &ActiveTree() : nullptr; }

// Without a main window host the Help Topics page counts as shown.
bool HelpTopicsPageShown() {
  TMainWindowHost* host = MainWindowHost();
  return host == nullptr || !host->TemplatesPageShown();
}

// The class/topic node of a node of the active tree: itself in the
// class/topic tree, its twin in the others.
TTreeNode* TopicNodeOf(TTreeNode* node) {
  if (node->TreeView() == &QuorvelForm->TopicsTreeView) return node;
  return node->Twin();
}

// One step through the tree in display order, wrapping at both ends: after the last node comes the
// first, and before the first comes the last. The result is null only when the tree has no first
// node.
TTreeNode* StepNode(TTreeView& tree, TTreeNode* node, bool forwards) {
  TTreeNode* next = forwards ? node->GetNext() : node->GetPrev();
  if (next != nullptr) return next;
  if (forwards) return tree.Items.GetFirstNode();
  TTreeNode* last = tree.Items.GetFirstNode();
  // The last node in display order is found by going to the last top-level node and then down
  // through last children until a node has none.
  for (TTreeNode* x = last; x != nullptr; x = x->getNextSibling()) last = x;
  while (last != nullptr && last->HasChildren()) last = last->GetLastChild();
  return last;
}

// The busy cursor for the length of a scope.
class BusyCursorScope {
 public:
  BusyCursorScope() { Set(true); }
  ~BusyCursorScope() { Set(false); }
  // Not copyable: a copy's destructor would switch the busy cursor off while the first scope still
  // runs.
  BusyCursorScope(const BusyCursorScope&) = delete;
  BusyCursorScope& operator=(const BusyCursorScope&) = delete;

 private:
  static void Set(bool busy) {
    if (FindHooks().SetBusyCursor) FindHooks().SetBusyCursor(busy);
  }
};

// Step 2 of Find Next: the starting position from the control that last had
// the focus.  `node` may move to the previous topic.
void PositionFromSearchControl(TTreeView& tree, TTreeNode*& node, bool forwards, int scope) {
  TFindState& st = FindState();
  if (st.SearchControl == TFindControl::Tree) {
    if (forwards) {
      if (TSectionEditor* overview = SlotEditor(kOverviewEditor)) overview->SelectVisibleText(0, 0);
    } else {
      // Backwards from the tree the search starts at the end of the topic's last section, the C#
      // example, unless only names are searched.
      st.SearchControl = TFindControl::SectionEditor;
      st.SearchEditorSlot = kCsExampleEditor;
      st.SearchSection = scope == 0 ? 0 : 8;
      st.SearchPosition = -1;
    }
    return;
  }
  if (st.SearchControl != TFindControl::SectionEditor) return;
  TSectionEditor* editor = SlotEditor(st.SearchEditorSlot);
  int section = SlotSectionNumber(st.SearchEditorSlot);
  if (editor == nullptr || section <= 0) return;
  int start = 0, length = 0;
  editor->VisibleSelection(start, length);
  if (forwards) {
    // The search resumes beyond the selection, so the last match isn't found again. With 4
    // characters selected at 10, forwards starts at 14, while backwards starts at 9, the highest
    // offset at which a match may begin.
    st.SearchPosition = start + length;
  } else {
    st.SearchPosition = start - 1;
    // A selection at the very start leaves nothing before it in this section, so the search goes
    // on at the end of the section before it in the order.
    if (st.SearchPosition < 0) {
      st.SearchPosition = -1;
      section = NextSection(section, false);
      if (section == 0) {  // before the overview: the previous topic's end
        node = StepNode(tree, node, false);
        TopicPanel().SearchNode = node;
        section = FirstSection(false);
      }
      st.SearchEditorSlot = SectionEditorSlot(section);
    }
  }
  st.SearchSection = scope == 0 ? 0 : section;
}

void ReportError(const std::string& message) { Dlg().MessageDlg(message, mtInformation, mbOK, 0); }

}  // namespace

// This and the two functions below each hold one object for the whole run, made at the first call;
// the dialog, the commands and the hooks' installer share it by reference.
TFindDlgState& FindDlgState() {
  static TFindDlgState state;
  return state;
}

TFindState& FindState() {
  static TFindState state;
  return state;
}

TFindHooks& FindHooks() {
  static TFindHooks hooks;
  return hooks;
}

int SectionEditorSlot(int section) {
  return section >= 1 && section <= 8 ? kSlotOfSection[section] : -1;
}

int SlotSectionNumber(int slot) {
  // Starts at 1 because entry 0 holds -1: a slot of -1 would otherwise be taken for section 0.
  for (int section = 1; section <= 8; ++section)
    if (kSlotOfSection[section] == slot) return section;
  return -1;
}

// ---------------------------------------------------------------------------
// The dialog

void FindDlgFormActivate() { FindTextComboChange(); }

void FindTextComboChange() {
  TFindDlgState& d = FindDlgState();
  d.FindOkEnabled = !d.FindText.empty();
}

void FindOkClick() {
  TFindDlgState& d = FindDlgState();
  if (d.FindText.empty()) return;
  // Erasing first keeps the history free of duplicates and moves a repeated text to the front:
  // with a, b, c, finding b gives b, a, c.
  std::erase(d.History, d.FindText);
  d.History.insert(d.History.begin(), d.FindText);
}

void LogFoundClick() {
  TFindDlgState& d = FindDlgState();
  d.DirectionVisible = !d.LogFound;
  d.OriginVisible = !d.LogFound;
}

// Each value missing from the registry keeps its present setting, since that is passed as the
// default. An exception is logged and the values read before it stay.
void LoadFindSettings() {
  TFindDlgState& d = FindDlgState();
  try {
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(kFindKey)) return;
    d.FindDirection = reg.ReadInteger("FindDirection_ItemIndex", d.FindDirection);
    d.FindScope = reg.ReadInteger("FindScope_ItemIndex", d.FindScope);
    d.FindOrigin = reg.ReadInteger("FindOrigin_ItemIndex", d.FindOrigin);
    d.CaseCheck = reg.ReadBool("CaseCheck_Checked", d.CaseCheck);
    d.WordsCheck = reg.ReadBool("WordsCheck_Checked", d.WordsCheck);
    d.LogFound = reg.ReadBool("LogFound_Checked", d.LogFound);
    d.DirectionVisible = reg.ReadBool("FindDirection_Visible", d.DirectionVisible);
    d.OriginVisible = reg.ReadBool("FindOrigin_Visible", d.OriginVisible);
    if (std::optional<std::string> items = reg.TryReadString("FindTextCombo_Items")) {
      TStringList list;
      list.SetCommaText(*items);
      d.History.clear();
      for (int i = 0; i < list.Count(); ++i) d.History.push_back(list.Strings(i));
    }
  } catch (const std::exception& e) {
    LogMessage(_("Can't read the Find settings: "), e.what());
  }
  // Runs after a failed read too. The indexes select cases in the search, so one out of range,
  // such as a scope of 3, falls back to 0.
  auto inRange = [](int& v, int max) {
    if (v < 0 || v > max) v = 0;
  };
  inRange(d.FindDirection, 1);
  inRange(d.FindScope, 2);
  inRange(d.FindOrigin, 1);
}

// The value names must match those in LoadFindSettings; a name changed in one place only would
// lose that setting.
void SaveFindSettings() {
  const TFindDlgState& d = FindDlgState();
  try {
    TRegistry reg;
    if (!reg.OpenKey(kFindKey, true)) return;
    reg.WriteInteger("FindDirection_ItemIndex", d.FindDirection);
    reg.WriteInteger("FindScope_ItemIndex", d.FindScope);
    reg.WriteInteger("FindOrigin_ItemIndex", d.FindOrigin);
    reg.WriteBool("CaseCheck_Checked", d.CaseCheck);
    reg.WriteBool("WordsCheck_Checked", d.WordsCheck);
    reg.WriteBool("LogFound_Checked", d.LogFound);
    reg.WriteBool("FindDirection_Visible", d.DirectionVisible);
    reg.WriteBool("FindOrigin_Visible", d.OriginVisible);
    TStringList list;
    for (const std::string& item : d.History) list.Add(item);
    reg.WriteString("FindTextCombo_Items", list.CommaText());
  } catch (const std::exception& e) {
    LogMessage(_("Can't write the Find settings: "), e.what());
  }
}

// ---------------------------------------------------------------------------
// The commands

void FindControlEntered(TFindControl kind, TSectionEditor* editor) {
  TFindState& st = FindState();
  st.SearchControl = kind;
  st.SearchEditorSlot = -1;
  if (kind != TFindControl::SectionEditor) return;
  const auto& editors = TopicPanel().Editors;
  for (int slot = 0; slot < kSectionEditorCount; ++slot)
    if (editor != nullptr && editors[slot] == editor) st.SearchEditorSlot = slot;
  // An editor that isn't one of the panel's section editors counts as Other, for which
  // PositionFromSearchControl leaves the stored position alone.
  if (st.SearchEditorSlot < 0) st.SearchControl = TFindControl::Other;
}

void FindMenuClick() {
  if (QuorvelForm == nullptr) return;
  TFindDlgState& d = FindDlgState();
  TTopicPanel& panel = TopicPanel();
  d.FindText.clear();
  // Offers the current editor's selection as the search text; with none the field starts empty.
  if (panel.CurrentEditor != nullptr) {
    const std::string selected = panel.CurrentEditor->SelectedVisibleText();
    if (!selected.empty()) d.FindText = Trim(selected);
  }
  const bool helpTopics = HelpTopicsPageShown();
  d.ScopeVisible = helpTopics;
  d.DirectionVisible = helpTopics && !d.LogFound;
  if (helpTopics && QuorvelForm->TopicsTreeView.Items.Count() == 0) return;
  // With no dialog installed, or when it is cancelled, the previous search's text and position
  // stay for Find Next.
  if (!FindHooks().ExecuteFindDialog || !FindHooks().ExecuteFindDialog()) return;
  TFindState& st = FindState();
  if (helpTopics) {
    TTreeView* tree = SearchedTree();
    // Origin 0 starts at the selected node. Null makes FindNextButtonClick start at the tree's
    // first node.
    panel.SearchNode = d.FindOrigin == 0 && tree != nullptr ? tree->Selected() : nullptr;
    // Scope 2 searches section texts only and so begins at section 1; 0 makes the other scopes
    // begin with the topic's name.
    st.SearchSection = d.FindScope == 2 ? 1 : 0;
  }
  st.SearchPosition = 0;
  st.SearchText = Trim(d.FindText);
  QuorvelForm->Actions.SetEnabled(kFindNextAction, !st.SearchText.empty());
  FindNextButtonClick();
}

// Whole words here means the whole name: "File" matches "Open File" only with wholeWords off.
bool MatchTopicName(const std::string& name, const std::string& text, bool caseSensitive,
                    bool wholeWords) {
  if (caseSensitive) return wholeWords ? name == text : name.find(text) != std::string::npos;
  if (wholeWords) return AnsiSameText(name, text);
  return AnsiLowerCase(name).find(AnsiLowerCase(text)) != std::string::npos;
}

// Searches one topic from SearchSection and SearchPosition on, section by section in the
// direction. On Found, SearchPosition holds the match's offset in the visible text, and the caller
// selects it. When the sections run out, the state is set up for the next topic. The text comes
// from the topic's record, not from the editors.
TSectionSearch SearchTopicSections(TTreeNode* node, const std::string& text) {
  if (node == nullptr || QuorvelForm == nullptr || node->TreeView() != &QuorvelForm->TopicsTreeView)
    return TSectionSearch::WrongTree;
  TSection* record = NodeSection(node);
  if (record == nullptr) return TSectionSearch::NotFound;
  const TFindDlgState& d = FindDlgState();
  TFindState& st = FindState();
  TTopicPanel& panel = TopicPanel();
  const bool forwards = d.FindDirection == 0;
  std::string pattern = text;
  if (!d.CaseCheck) FoldCase(pattern);
  // An empty pattern would match at every position.
  if (pattern.empty()) return TSectionSearch::NotFound;
  if (OrderIndex(st.SearchSection) < 0) st.SearchSection = FirstSection(forwards);
  for (;;) {
    ++st.SectionsSearched;
    const int slot = SectionEditorSlot(st.SearchSection);
    static std::string visible;  // one buffer for every section (GUI thread only)
    SectionVisibleText(SlotSection(*record, slot)->Text, visible);
    if (!d.CaseCheck) FoldCase(visible);
    // Turns -1, the backwards start, into the end of the text, and pulls a position left from a
    // longer text back into range.
    if (st.SearchPosition < 0 || static_cast<size_t>(st.SearchPosition) > visible.size())
      st.SearchPosition = static_cast<int>(visible.size());
    size_t from = static_cast<size_t>(st.SearchPosition);
    size_t found = std::string::npos;
    for (;;) {
      found = forwards ? visible.find(pattern, from) : visible.rfind(pattern, from);
      // With whole words on, a match counts only between blanks or the text's ends. Searching
      // "cat" forwards in "concat cat" finds 3 first, rejects it for the n before it, goes on from
      // 4 and accepts 7, which ends at the text's end.
      if (found == std::string::npos || !d.WordsCheck) break;
      const size_t end = found + pattern.size();
      if ((found == 0 || IsWhiteSpace(visible[found - 1])) &&
          (end == visible.size() || IsWhiteSpace(visible[end])))
        break;
      if (forwards) {
        from = found + 1;
      } else {
        // A rejected match at 0 has nothing before it; found - 1 would wrap to a huge offset and
        // start again from the end.
        if (found == 0) {
          found = std::string::npos;
          break;
        }
        from = found - 1;
      }
    }
    if (found != std::string::npos) {
      st.SearchPosition = static_cast<int>(found);
      if (FindHooks().ShowSectionTab) FindHooks().ShowSectionTab(slot);
      if (TSectionEditor* editor = SlotEditor(slot)) {
        if (!editor->SectionEnabled()) editor->SetSectionEnabled(true);
        if (!editor->SectionShown())
          Dlg().MessageBox("Text found in hidden window.", "Find Text", MB_OK | MB_ICONWARNING);
        else
          editor->FocusSection();
        // FindNextButtonClick selects the match in CurrentEditor, and the next Find Next reads its
        // starting position from the slot noted here.
        panel.CurrentEditor = editor;
        st.SearchControl = TFindControl::SectionEditor;
        st.SearchEditorSlot = slot;
      }
      return TSectionSearch::Found;
    }
    const int next = NextSection(st.SearchSection, forwards);
    if (next == 0) {
      // Past the topic's last section: the next topic starts at its first.
      st.SearchSection = FirstSection(forwards);
      st.SearchPosition = forwards ? 0 : -1;
      const int first = SectionEditorSlot(st.SearchSection);
      st.SearchControl = TFindControl::SectionEditor;
      st.SearchEditorSlot = first;
      if (TSectionEditor* editor = SlotEditor(first)) editor->SelectVisibleText(0, 0);
      return TSectionSearch::NotFound;
    }
    st.SearchSection = next;
    st.SearchPosition = forwards ? 0 : -1;
  }
}

void FindNextButtonClick() {
  if (QuorvelForm == nullptr) return;
  const TFindDlgState& d = FindDlgState();
  TFindState& st = FindState();
  TTopicPanel& panel = TopicPanel();
  if (st.SearchText.empty()) return;
  const bool forwards = d.FindDirection == 0;
  if (QuorvelForm->Actions.Checked(kViewTemplatesAction)) {
    if (panel.CurrentEditor != nullptr)
      panel.CurrentEditor->FindEditorText(st.SearchText, d.WordsCheck, d.CaseCheck, !forwards);
    return;
  }
  TTreeView* tree = SearchedTree();
  if (tree == nullptr) return;
  TTreeNode* node = panel.SearchNode.get();
  if (node == nullptr)
    node = tree->Items.GetFirstNode();
  else if (node->TreeView() != tree)
    node = tree->Selected() != nullptr ? tree->Selected() : tree->Items.GetFirstNode();
  st.TopicsSearched = 0;
  st.SectionsSearched = 0;
  if (node == nullptr) {
    ReportError("Search string '" + d.FindText + "' not found");
    return;
  }
  // The sections are searched in the records, so the current topic is committed before the search
  // reads them.
  CommitCurrentTopic();
  const int scope = d.FindScope;
  bool found = false;
  {
    // The inner block ends before the final "not found" message, so the cursor is back to normal
    // by then; the early returns restore it as well.
    BusyCursorScope busy;
    PositionFromSearchControl(*tree, node, forwards, scope);
    // Taken only now, because positioning may have moved node to the previous topic; the loop ends
    // when it comes round to this node.
    const TTreeNode* start = node;
    try {
      for (;;) {
        ++st.TopicsSearched;
        TTreeNode* topic = TopicNodeOf(node);
        // Nodes at level 1 of the class/topic tree are passed over, name and sections alike. A
        // node with no counterpart there isn't a group, so its name is still tested.
        const bool group = topic != nullptr && topic->Level() == 1;
        bool nameMatch = false;
        TSectionSearch inSection = TSectionSearch::NotFound;
        if (!group) {
          // A section other than 0 means the search resumes inside this topic, past its name.
          if (st.SearchSection == 0 && scope != 2)
            nameMatch = MatchTopicName(node->Text(), st.SearchText, d.CaseCheck, d.WordsCheck);
          if (!nameMatch && scope != 0 && NodeSection(topic) != nullptr) {
            if (st.SearchSection == 0) st.SearchSection = FirstSection(forwards);
            inSection = SearchTopicSections(topic, st.SearchText);
            if (inSection == TSectionSearch::WrongTree) {
              ReportError("Wrong Tree!");
              return;
            }
          }
        }
        if (nameMatch || inSection == TSectionSearch::Found) {
          panel.ContentsMultiSelect = false;
          tree->SetSelected(node);
          panel.SearchNode = node;
          if (inSection == TSectionSearch::Found) {
            if (panel.CurrentEditor != nullptr)
              panel.CurrentEditor->SelectVisibleText(st.SearchPosition,
                                                     static_cast<int>(st.SearchText.size()));
          } else {
            st.SearchPosition = 0;
          }
          // With names only, the next search starts one node further on, or it would find this
          // name again.
          if (scope == 0) panel.SearchNode = StepNode(*tree, node, forwards);
          // With names and texts, the next search skips the name just handled and goes into this
          // topic's sections.
          if (scope == 1) st.SearchSection = FirstSection(forwards);
          found = true;
          break;
        }
        node = StepNode(*tree, node, forwards);
        panel.SearchNode = node;
        // Back to 0, so that the next node's name is tested before its sections.
        if (scope == 1) st.SearchSection = 0;
        if (node == start) break;
      }
    } catch (const std::exception& e) {
      ReportError(e.what());
      return;
    }
  }
  if (!found) ReportError("Search string '" + d.FindText + "' not found");
}

void AddFindActions() {
  if (QuorvelForm == nullptr) return;
  TActionList& a = QuorvelForm->Actions;
  // Makes one row of the Edit group and returns it, so that the caller can switch it off at once.
  auto row = [&a](const char* name, std::string caption, void (*run)(),
                  const char* shortCut) -> TAction& {
    return a.Add(ActionRow(name, std::move(caption), "Edit", run, {}, shortCut));
  };
  // Find Next starts disabled, as there is no text yet; FindMenuClick enables it once the dialog
  // has given one.
  row(kFindAction, _("&Find"), FindMenuClick, "Ctrl+F");
  row(kFindNextAction, _("Find &Next"), FindNextButtonClick, "F3").Enabled = false;
  // Replacing is not offered: the item stays off.
  row(kReplaceMenu, _("R&eplace..."), nullptr, "Ctrl+R").Enabled = false;
  // Every selection change recomputes Find Next: it stays on while a Find left a text.
  EditCommands().HasSearchText = [] { return !FindState().SearchText.empty(); };
}

}  // namespace qv

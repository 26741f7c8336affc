// TPasImport: the unit's name, globals and resource strings, simple types
// (enumerations, sets, pointers, procedural types, aliases), and the topics
// of overloads and of implementation headers.
#include <memory>
#include <string>
#include <string_view>

#include "import/pasimport.h"
#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "model/messages.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"

namespace qv {

std::string OverloadSyntax(std::string_view earlier, const std::string& added) {
  if (earlier.ends_with('\r')) earlier.remove_suffix(1);
  std::string text;
  text.reserve(earlier.size() + 5 + added.size());
  text.append(earlier).append("\\par ").append(added);
  return text;
}

using namespace std::string_view_literals;

namespace {

constexpr char kEnumIndent[] = "\\fi-1400\\li1400\\tx1400 ";

}  // namespace

// ---------------------------------------------------------------------------
// Globals

void TPasImport::UnitNameRule() {
  UnitName = TokenText;
  Namespace = TokenText;
  TSection* existing = UnitList ? UnitList->FindUnit(TokenText) : nullptr;
  if (existing) {
    // A re-import: the unit keeps its record and takes the new comment.
    CommentsToTopic(*existing);
    existing->Imported = 1;
  } else {
    auto rec = std::make_unique<TSection>(KindUnit);
    rec->UnitName = UnitName;
    rec->Namespace = Namespace;
    rec->Imported = 1;
    CommentsToTopic(*rec);
    if (UnitList) UnitList->AddUnit(TokenText, std::move(rec));
  }
  ClearComments();
  SetState(psIdle);
}

void TPasImport::GlobalDeclarationRule() {
  AppendSyntaxToken(TokenText);
  const bool routine = State() == psGlobalRoutine;
  if (TokenText == "("sv) {
    if (routine) {
      Top().NameComplete = true;
      SetState(psGlobalParams);
      return;
    }
    // The value of a typed constant or variable: not a parameter list.
    ++valueParens_;
  } else if (TokenText == ")"sv && !routine) {
    --valueParens_;
  } else if (TokenText == ":"sv && !Top().NameComplete) {
    Top().NameComplete = true;
  } else if (TokenText == ";"sv) {
    if (routine || valueParens_ <= 0) CompleteGlobal();
  } else if (!Top().NameComplete) {
    MemberName = TokenText;
  }
}

namespace {

// A name as Pascal spells one: a letter or "_", then letters, digits, "_".
bool IsPascalIdentifier(std::string_view name) {
  if (name.empty() || !(IsAsciiLetter(name[0]) || name[0] == '_')) return false;
  for (char c : name)
    if (!IsAsciiAlnum(c) && c != '_') return false;
  return true;
}

}  // namespace

void TPasImport::CompleteGlobal() {
  const bool routine = State() == psGlobalRoutine;
  SetState(psIdle);
  if (!SkipDecl && !OptImportHierarchyOnly && !Deleted(GlobalsName)) {
    const std::uint8_t kind = routine ? KindMethod : KindProperty;
    const bool commaList = DeclaredNames.Count() > 0;
    if (!SameText(MemberName, "register") && DeclaredNames.IndexOf(MemberName) < 0)
      DeclaredNames.Add(MemberName);
    TTreeNode* globals = FindTopLevelType(GlobalsName);
    bool unnamedLogged = false;
    for (int i = 0; i < DeclaredNames.Count(); ++i) {
      const std::string name = DeclaredNames[i];
      if (GlobalDeleted(name) || SameText(name, "register")) continue;
      if (!IsPascalIdentifier(name)) {
        // Punctuation or a number the rules took for a name (text of another
        // language left in the unit, a construct no rule reads): no topic.
        if (!unnamedLogged)
          ImportLog(_("Import: a declaration without a name skipped at line "),
                    std::to_string(LineNo) + " of file " + ExtractFileName(FileName));
        unnamedLogged = true;
        continue;
      }
      if (!globals) {
        globals = FindOrMakeGlobals();
      } else {
        Select(globals);
      }
      if (!globals) break;
      TTreeNode* member = FindMember(globals, kind, name);
      const bool isNew = member == nullptr;
      if (isNew) member = AddMemberTopic(name, globals, kind);
      TSection* rec = RecordOf(member);
      // A routine declared again in this file is an overload of it: both
      // syntaxes stay, and no "already exists" line.
      const bool overload = routine && rec && !isNew && storedInFile_.contains(rec);
      if (!isNew && !overload)
        ImportLog(kMsgGlobalVariableExists,
                  UnitName + "." + name + " @ Line " + std::to_string(LineNo));
      if (!rec) continue;
      if (TSection* owner = RecordOf(globals)) owner->Imported = 1;
      CurrentTopic = member;
      AddMemberContentsNode(member);
      rec->Imported = 1;
      rec->UnitName = UnitName;
      rec->Namespace = Namespace;
      if (commaList)
        PendingDelphiSyntax.Text = Wrapped(name + ": " + Syntax);
      else if (overload)
        PendingDelphiSyntax.Text = OverloadSyntax(rec->DelphiSyntax.Text, Wrapped(Syntax));
      else
        PendingDelphiSyntax.Text = Wrapped(Syntax) + PendingDelphiSyntax.Text;
      NoteDeclaration(*rec, isNew);
      StoreComments(*rec, member);
      ClearImages(member);
    }
  }
  DeclaredNames.Clear();
  Top().NameComplete = false;
  Syntax.clear();
  valueParens_ = 0;
  SkipDecl = false;
}

void TPasImport::CompleteResourceString() {
  const std::string name = Top().Name;
  if (!OptImportHierarchyOnly && !GlobalDeleted(name)) {
    TTreeNode* globals = FindOrMakeGlobals();
    TTreeNode* member = FindMember(globals, KindProperty, name);
    if (globals && !member) {
      // A resource string that a C++ header declared with a leading underscore.
      if (TTreeNode* under = FindMember(globals, KindProperty, "_" + name)) {
        member = under;
        under->SetText(name);
        if (TSection* rec = RecordOf(under)) {
          if (rec->HierarchyNode) rec->HierarchyNode->SetText(name);
          if (rec->ContentsNode) rec->ContentsNode->SetText(name);
          const std::size_t at = rec->CppSyntax.Text.find("_" + name);
          if (at != std::string::npos) rec->CppSyntax.Text.erase(at, 1);
        }
      } else {
        member = AddMemberTopic(name, globals, KindProperty);
      }
    } else if (member) {
      ImportLog(kMsgGlobalResourceExists, name + " @ Line " + std::to_string(LineNo));
    }
    if (TSection* rec = RecordOf(member)) {
      AddMemberContentsNode(member);
      PendingDelphiSyntax.Text = Wrapped(Syntax);
      BeginTopic(member);
      rec->Imported = 1;
      rec->UnitName = UnitName;
      rec->Namespace = Namespace;
      if (rec->Overview.Text.empty()) rec->Overview.Text = kMsgStringResource;
      ClearImages(member);
    }
  }
  // An excluded resource string does not end its section.
  Syntax.clear();
  SetState(psResourceName);
}

// ---------------------------------------------------------------------------
// Simple types

void TPasImport::EnumHeading() {
  PendingDescription.Text = kEnumIndent;
  PendingDescription.CommentToRtf(kRtfValueTableHeading);
}

void TPasImport::FinishEnumValue() {
  PendingDescription.Text += Token1 + ":\\tab " + EnumComment + "\\par ";
  PendingKeywords += Token1 + "\r\n";
  Token1.clear();
  EnumComment.clear();
}

void TPasImport::EnumArrayRule() {
  if (State() == psEnumFirst && TokenText == ")"sv && !PendingDescription.Text.empty() &&
      !Token1.empty() && IsAsciiLetter(Token1[0])) {
    // An enumeration of one value ends like one of several.
    SetState(psEnumNext);
    EnumNextRule();
    return;
  }
  const bool comma = TokenText == ","sv;
  // The ordinal value of an enumeration value is not a value of its own.
  if (State() == psEnumFirst && TokenText == "="sv) enumOrdinal_ = true;
  if (comma || TokenText == ")"sv) enumOrdinal_ = false;
  if (!comma && !enumOrdinal_) {
    if (PendingDescription.Text.empty() && TokenText == "("sv)
      EnumHeading();
    else if ((!TokenText.empty() && IsAsciiLetter(TokenText[0])) || TokenText == ";"sv)
      Token1 = TokenText;
  }
  AppendSyntaxToken(TokenText);
  CommentOrder = 0;
  if (comma && State() == psEnumFirst) {
    SetState(psEnumNext);
  } else if (TokenText == ";"sv) {
    if (State() == psArrayType || Syntax.find(',') != std::string::npos || setOf_)
      CompleteType(tkSet, false);
    SetState(psIdle);
  }
}

void TPasImport::EnumNextRule() {
  AppendSyntaxToken(TokenText);
  CommentOrder = 0;
  const TTokenText& t = TokenText;
  if (t == "="sv) {
    // The ordinal value of the value just read, up to the next "," or ")".
    enumOrdinal_ = true;
    return;
  }
  if (t == ","sv || t == ")"sv) enumOrdinal_ = false;
  if (enumOrdinal_) return;
  if (t != ","sv && t != ";"sv && !Token1.empty()) FinishEnumValue();
  if (t != "("sv && t != ")"sv && t != ";"sv && t != ","sv) Token1 = t;
  if (t == ";"sv) CompleteType(tkSet, true);
}

void TPasImport::CompleteType(TTypeKind kind, bool fromEnumNext) {
  const std::uint8_t from = State();
  const std::string& name = Top().Name;
  if (kind == tkSet) {
    ExampleHeader = Trim(ExampleHeader) + "\r\n";
    if (fromEnumNext) {
      SetState(psIdle);
      CommentOrder = 4;
    }
  }
  if (kind != tkPointer) SkipDecl = false;
  if (!OptImportHierarchyOnly && !Deleted(name)) {
    TakeOverOldGenericName();
    TTreeNode* node = FindTopLevelType(name);
    if (node) {
      Select(node);
      const char* message = kind == tkPointer ? kMsgTypeExists
                            : kind == tkSet   ? kMsgSetExists
                                              : kMsgRoutineExists;
      ImportLog(message, name + " @ Line " + std::to_string(LineNo));
    } else {
      node = AddTypeTopic(name, true);
    }
    if (TSection* rec = RecordOf(node)) {
      CommentsToTopic(*rec);
      rec->UnitName = UnitName;
      rec->Namespace = Namespace;
      rec->Imported = 1;
      if (fromEnumNext && rec->Description.Text.empty()) rec->Description.Text = ExampleHeader;
      if (kind == tkPointer) AppendSyntaxToken(";");
      rec->DelphiSyntax.Text = Wrapped(Syntax);
    }
    if (from == psEnumFirst || from == psArrayType) PendingTrailing = true;
  }
  SetState(psIdle);
}

void TPasImport::CompleteTypeAlias() {
  SkipDecl = false;
  const bool wanted = !OptImportHierarchyOnly || Syntax.find("=System") != std::string::npos;
  // An alias ("{$IFNDEF FPC} TFPObjectList = TObjectList; {$ENDIF}") of a
  // name another unit declares a class by never takes that class over.
  const TTreeNode* cls =
      TopicsTreeView ? FindTopicNode(Top().Name, KindClass, TopicsTreeView->Items.GetFirstNode())
                     : nullptr;
  const TSection* clsRec = RecordOf(cls);
  if (wanted && clsRec && (cls->HasChildren() || !clsRec->DerivedFrom.empty()) &&
      !clsRec->UnitName.empty() && !SameText(clsRec->UnitName, UnitName)) {
    ImportLog("Type alias skipped: " + Top().Name + " @ Line " + std::to_string(LineNo) +
              ": the class of unit " + clsRec->UnitName + " keeps its declaration");
    ClearComments();
  } else if (wanted && !Deleted(Top().Name)) {
    TakeOverOldGenericName();
    AddTypeTopicFromStack(LineNo, true);
    AppendSyntaxToken(";");
    if (TSection* rec = SelectedTopic()) rec->DelphiSyntax.Text = Wrapped(Syntax);
  }
  SetState(psIdle);
}

// ---------------------------------------------------------------------------
// Implementation part

void TPasImport::NoteDeclaration(TSection& record, bool isNew) {
  overloadRecord_ = nullptr;
  if (!isNew && storedInFile_.contains(&record)) {
    // What this run stored for the earlier overloads; an earlier run's text
    // is no part of the new one.
    const TStoreMarks& marks = Marks();
    overloadRecord_ = &record;
    overloadOverview_ = marks.Stored(&record, smOverview) ? record.Overview.Text.str() : "";
    overloadDescription_ =
        marks.Stored(&record, smDescription) ? record.Description.Text.str() : "";
  }
  storedInFile_.insert(&record);
}

namespace {

// The text of an overload joins the earlier declaration's as a paragraph of its own.
void JoinOverloadText(std::string& pending, const std::string& earlier) {
  if (pending.empty() || earlier.empty()) return;
  std::string_view first = earlier;
  if (first.ends_with('\r')) first.remove_suffix(1);
  pending = std::string(first) + "\\par " + pending;
}

}  // namespace

void TPasImport::StoreComments(TSection& record, TTreeNode* beginNode) {
  const bool join = &record == overloadRecord_;
  std::string overview, description;
  if (join) {
    overview = PendingOverview.Text;
    description = PendingDescription.Text;
    JoinOverloadText(PendingOverview.Text.Edit(), overloadOverview_);
    JoinOverloadText(PendingDescription.Text.Edit(), overloadDescription_);
  }
  if (beginNode)
    BeginTopic(beginNode);
  else
    CommentsToTopic(record);
  if (join) {
    PendingOverview.Text = std::move(overview);
    PendingDescription.Text = std::move(description);
  }
}

void TPasImport::PrepareImplementationTopic(TTreeNode* node) {
  TSection* rec = RecordOf(node);
  if (!rec || !rec->Mark || FunctionCommentsMode() == 0) return;
  // A routine declared with overloads: its texts join the implementation's
  // comment, and the store that follows replaces them with the joined texts
  // (so nothing is doubled, and nothing is lost when no store follows).
  if (!IgnoreAllComments()) {
    // (A paragraph break only between two texts: an empty one adds no
    // empty paragraph.)  Only what this run's declarations stored joins: an
    // earlier run's text is what the store compares with, never a part of
    // the new text (joined, it would come back once more on every run).
    const TStoreMarks& marks = Marks();
    const auto join = [&](TRtfProps& pending, const TRtfProps& section, TStoreMark mark) {
      if (section.Text.empty() || !marks.Stored(rec, mark)) return;
      pending.Text += pending.Text.empty() ? section.Text : "\\par " + section.Text;
    };
    join(PendingOverview, rec->Overview, smOverview);
    join(PendingDescription, rec->Description, smDescription);
    join(PendingDelphiExample, rec->DelphiExample, smDelphiExample);
  }
  PendingDelphiSyntax.Text = rec->DelphiSyntax.Text;
  rec->DeclarationComment = 0;
}

}  // namespace qv

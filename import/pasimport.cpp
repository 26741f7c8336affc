// TPasImport: the token rules (interface and implementation part), the
// declarations they complete, and the recovery from constructs the rules do
// not know.  Comment lines are handled in pasimport_comments.cpp.
#include "import/pasimport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <memory>
#include <span>
#include <vector>

#include "import/parsestates.h"
#include "model/helptopic.h"
#include "model/helptopicfile.h"
#include "model/messages.h"
#include "model/syntaxcolour.h"
#include "model/topicwords.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "services/options.h"

namespace qv {

using namespace std::string_view_literals;

static_assert(psProcTypeParams == passtate::ParamList, "the comment routing knows this code");
static_assert(psImplParams == passtate::ParamList, "the comment routing knows this code");

namespace {

constexpr char kEnumIndent[] = "\\fi-1400\\li1400\\tx1400 ";

std::string Wrapped(const std::string& syntax) {
  return std::string(SyntaxBegin) + syntax + SyntaxEnd;
}

TSection* RecordOf(const TTreeNode* node) { return node ? node->RecordAs<TSection>() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// The rule tables.  A row takes the token when the state is one of its
// states and its match function holds; a row without a match function is
// decided by its state alone.

namespace {

constexpr TStateSet kAnyState = TStateSet::All();

bool Tok(const TPasImport& p, std::string_view text) { return p.TokenText == text; }
void Append(TPasImport& p) { p.AppendSyntaxToken(p.TokenText); }

}  // namespace

bool TPasImport::Base() const { return Stack.Level == 0; }

std::span<const TPasImport::TRule> TPasImport::InterfaceRules() {
  using P = TPasImport;
  using S = TStateSet;
  static const TRule rules[] = {
      {"inline record", S{psGlobalVar, psGlobalConst, psField},
       "record", nullptr,
       [](P& p) {
         // A variable or field of an anonymous record type: its syntax shows
         // "record ... end", its fields make no topics.
         Append(p);
         p.inlineRecord_ = true;
         p.inlineDepth_ = p.raw_.Depth() > 0 ? p.raw_.Depth() - 1 : 0;
       }},
      // Rows of the states that only last for a token or two of a header:
      // they see every token first.
      {"type helper", S{psTypeKeyword}, "helper", nullptr,
       [](P& p) { p.BeginHelper("type helper"); }},
      {"distinct type name", S{psTypeKeyword}, nullptr, nullptr,
       [](P& p) {
         p.SetState(psTypeAlias);
         if (Tok(p, ";"))
           p.CompleteTypeAlias();
         else
           Append(p);
       }},
      {"class helper", S{psClassHeader}, "helper", nullptr,
       [](P& p) { p.BeginHelper("class helper"); }},
      {"helper header", S{psHelperHeader}, nullptr, nullptr,
       [](P& p) {
         if (p.TokenIs("for")) p.SetState(psHelperTarget);
       }},
      {"helper target", S{psHelperTarget}, nullptr, nullptr, [](P& p) { p.HelperTargetRule(); }},
      {"generic parameters", S{psDeclName}, "<", nullptr,
       [](P& p) {
         p.Top().Name += "<";
         p.genericDepth_ = 1;
         p.SetState(psGenericParams);
       }},
      {"in generic parameters", S{psGenericParams}, nullptr, nullptr,
       [](P& p) { p.GenericParameterRule(); }},
      {"generic keyword", S{psDeclName},
       nullptr, [](const P& p) {
         return p.TokenType == ttIdentifier && SameText(p.Top().Name, "generic");
       },
       [](P& p) { p.Top().Name = p.TokenText; }},
      {"record helper", S{psRecordKeyword}, "helper", nullptr,
       [](P& p) { p.BeginHelper("record helper"); }},
      {"record opened", S{psRecordKeyword}, nullptr, nullptr,
       [](P& p) {
         p.OpenRecord();
         p.Redispatch();
       }},
      {"interface keyword", kAnyState,
       "interface", [](const P& p) { return p.State() != psDeclEquals; },
       [](P& p) {
         p.SetState(psIdle);
         p.ClearComments();
         p.CommentOrder = 0;
       }},
      {"unit heading", kAnyState, "unit", [](const P& p) { return p.AtLineStart; },
       [](P& p) {
         p.SetState(psUnitName);
         p.CommentOrder = 0;
         if (p.SkipDecl) ++p.NoImportDepth;
       }},
      {"uses clause", kAnyState, "uses", [](const P& p) { return p.AtLineStart; },
       [](P& p) {
         p.SetState(psUses);
         p.ClearComments();
         p.CommentOrder = 0;
       }},
      {"in uses", S{psUses}, nullptr, nullptr,
       [](P& p) {
         if (Tok(p, ";")) p.SetState(psIdle);
         p.CommentOrder = 0;
       }},
      {"attribute start", kAnyState,
       "[", [](const P& p) { return p.AtLineStart && p.State() != psClassHeader; },
       [](P& p) {
         p.Stack.Push();
         p.SetState(psAttribute);
         p.Top().OpenBracket = '[';
         Append(p);
       }},
      {"in attribute", S{psAttribute}, nullptr, nullptr,
       [](P& p) {
         Append(p);
         if (Tok(p, "]")) {
           p.Stack.Pop();
           if (p.CommentOrder == 2) p.CommentOrder = 1;
         }
       }},
      {"after end", S{psAfterEnd}, nullptr, nullptr,
       [](P& p) {
         if (!Tok(p, ";")) return;
         p.SetState(psIdle);
         p.Top().Visibility = 0;
         p.CommentOrder = 0;
       }},
      {"end of class or record", kAnyState,
       "end", [](const P& p) { return p.AtLineStart || p.endClosesBody_; },
       [](P& p) { p.ClassEndRule(); }},
      {"unit name", S{psUnitName}, nullptr, nullptr, [](P& p) { p.UnitNameRule(); }},
      {"strict", kAnyState, "strict", [](const P& p) { return p.AtLineStart; },
       [](P& p) { p.Syntax = "strict "; }},
      {"visibility section", kAnyState, "public protected published private",
       [](const P& p) { return p.AtLineStart || p.Syntax == "strict "sv; },
       [](P& p) {
         p.IsVisibilityKeyword();
         p.VisibilityRule();
       }},
      {"global routine", kAnyState,
       "procedure function", [](const P& p) {
         return p.Base() && !p.In({psDeclEquals, psClassHeader, psProcReference});
       },
       [](P& p) {
         p.Top().NameComplete = false;
         p.Top().MemberKind = 2;
         p.Syntax = p.TokenText + " ";
         p.Token3.clear();
         p.Token2.clear();
         p.Token1.clear();
         p.ParamNames.Clear();
         p.SetState(psGlobalRoutine);
       }},
      {"operator", kAnyState,
       "operator", [](const P& p) { return p.Base() && p.AtLineStart; },
       [](P& p) {
         // An operator overload: no rule reads it; skipped to the end of its heading.
         p.valueParens_ = 0;
         p.SetState(psSkipHeading);
       }},
      {"skipped heading", S{psSkipHeading}, nullptr, nullptr,
       [](P& p) {
         if (Tok(p, "(")) ++p.valueParens_;
         if (Tok(p, ")")) --p.valueParens_;
         if (Tok(p, ";") && p.valueParens_ <= 0) p.SetState(psIdle);
       }},
      {"name list start", S{psDeclName}, ",", [](const P& p) { return p.Base(); },
       [](P& p) {
         p.DeclaredNames.Clear();
         p.DeclaredNames.Add(p.Top().Name);
         p.SetState(psNameList);
       }},
      {"global variable", S{psDeclName, psNameList},
       ":", [](const P& p) { return p.Base(); },
       [](P& p) {
         sParseStackEntry& e = p.Top();
         e.NameComplete = true;
         e.MemberKind = 1;
         p.MemberName = e.Name;
         if (p.State() == psNameList) {
           p.Syntax.clear();
         } else {
           p.Syntax = p.MemberName + ": ";
           p.DeclaredNames.Clear();
         }
         p.valueParens_ = 0;
         p.SetState(psGlobalVar);
       }},
      {"in name list", S{psNameList}, nullptr, nullptr,
       [](P& p) {
         if (Tok(p, ";"))
           p.SetState(psIdle);
         else if (!Tok(p, ","))
           p.DeclaredNames.Add(p.TokenText);
       }},
      {"nested types", S{psMemberIdle, psClassBody, psRecordBody, psClassHeader},
       "type", [](const P& p) {
         return p.AtLineStart && (p.Stack.Level > 0 || p.State() == psClassHeader);
       },
       [](P& p) {
         // A class whose header ends at its nested types.
         if (p.State() == psClassHeader) p.EndClassHeader(psMemberIdle, p.Top().Visibility);
         p.BeginSkip(TSkip::NestedTypes, "nested types of " + p.ClassNodeText(), p.LineNo);
       }},
      {"distinct type", S{psDeclEquals}, "type", nullptr,
       [](P& p) {
         Append(p);
         p.SetState(psTypeKeyword);
       }},
      {"type section", kAnyState, "type", nullptr,
       [](P& p) {
         p.SectionKind = 2;
         p.SetState(psIdle);
         p.ClearComments();
         p.CommentOrder = 0;
       }},
      {"const section", S{psIdle}, "const", [](const P& p) { return p.Base(); },
       [](P& p) {
         p.SectionKind = 1;
         p.ClearComments();
       }},
      {"var section", S{psIdle}, "var", [](const P& p) { return p.Base(); },
       [](P& p) {
         p.SectionKind = 3;
         p.ClearComments();
       }},
      {"section after constants", S{psGlobalConst, psResourceName},
       "type var const", [](const P& p) {
         // "const" only after resource strings.
         return p.State() == psResourceName || !p.TokenIs("const");
       },
       [](P& p) {
         if (p.TokenIs("const")) {
           // A const section after resource strings.
           p.SectionKind = 1;
           p.ClearComments();
         }
         p.SetState(psIdle);
       }},
      {"global declaration", S{psGlobalRoutine, psGlobalVar, psGlobalConst}, nullptr, nullptr,
       [](P& p) { p.GlobalDeclarationRule(); }},
      {"global parameters", S{psGlobalParams}, nullptr, nullptr,
       [](P& p) {
         Append(p);
         if (p.TokenType == ttIdentifier) {
           p.Token2 = p.Token1;
           p.Token1 = p.TokenText;
         } else if (Tok(p, ":")) {
           p.ParamNames.Add(p.Token1);
         } else if (Tok(p, ")")) {
           p.SetState(psGlobalRoutine);
         }
       }},
      {"class method keyword", S{psField},
       "procedure function constructor destructor operator",
       // (After the ":" it is a field's procedural type.)
       [](const P& p) { return !p.fieldTypeSeen_; },
       [](P& p) {
         p.SetState(psRoutineName);
         p.ParamNames.Clear();
         Append(p);
       }},
      {"member start", S{psMemberIdle, psClassBody},
       nullptr, [](const P& p) { return p.AtLineStart || p.Syntax == "public"sv; },
       [](P& p) { p.MemberStartRule(); }},
      {"class variables", S{psField},
       "var threadvar", [](const P& p) { return !p.fieldTypeSeen_; },
       [](P& p) {
         // "class var": the names that follow are fields.
         Append(p);
         p.Top().MemberKind = 1;
         p.fieldNamePending_ = true;
       }},
      {"field", S{psField}, nullptr, nullptr, [](P& p) { p.FieldRule(); }},
      {"member parameters", S{psMemberParams}, nullptr, nullptr,
       [](P& p) {
         Append(p);
         if (p.TokenType == ttIdentifier) {
           p.Token2 = p.Token1;
           p.Token1 = p.TokenText;
         } else if (Tok(p, ":")) {
           p.ParamNames.Add(p.Token1);
         } else if (Tok(p, ")")) {
           p.SetState(psMemberTail);
         }
       }},
      {"member tail", S{psMemberTail}, nullptr, nullptr, [](P& p) { p.MemberTailRule(); }},
      {"member index", S{psMemberIndex}, nullptr, nullptr,
       [](P& p) {
         Append(p);
         if (Tok(p, "]")) p.SetState(psMemberTail);
       }},
      {"one-line class", S{psClassBody}, ";", nullptr,
       [](P& p) { p.OneLineClassEnd(); }},
      {"member directive", S{psMemberIdle, psClassBody}, nullptr, nullptr,
       [](P& p) { p.MemberDirectiveRule(); }},
      {"property name", S{psPropertyName}, nullptr, nullptr,
       [](P& p) {
         p.MemberName = p.TokenText;
         p.SetState(psMemberTail);
         sParseStackEntry& e = p.Top();
         e.MemberKind = 1;
         e.HasRead = e.HasWrite = e.SkipAccessor = false;
         p.Syntax += p.TokenText + " ";
       }},
      {"routine name", S{psRoutineName}, nullptr, nullptr,
       [](P& p) {
         Append(p);
         p.MemberName = p.TokenText;
         const std::string prefix = p.Top().Name + ".";
         if (!p.Top().Name.empty() && p.MemberName.starts_with(prefix))
           p.MemberName.erase(0, prefix.size());
         p.SetState(psMemberTail);
         p.Top().MemberKind = 2;
       }},
      {"type declaration", S{psDeclName},
       "=", [](const P& p) { return p.Top().Visibility != 4; },
       [](P& p) {
         p.SetState(psDeclEquals);
         p.Syntax = p.Top().Name + " = ";
       }},
      {"private type declaration", S{psDeclName},
       "=", [](const P& p) { return p.Top().Visibility == 4 && !p.Syntax.empty(); },
       [](P& p) {
         p.SetState(psDeclEquals);
         p.Syntax += p.Top().Name + " = ";
       }},
      {"class header", S{psDeclEquals},
       "interface dispinterface class object objcclass objcprotocol objccategory", nullptr,
       [](P& p) { p.ClassHeaderRule(); }},
      {"pointer type", S{psDeclEquals}, "^", nullptr,
       [](P& p) {
         p.SetState(psPointer);
         p.Syntax = p.Top().Name + "=^";
       }},
      {"array type", S{psDeclEquals}, "array", nullptr,
       [](P& p) {
         p.SetState(psArrayType);
         p.Syntax += p.TokenText;
       }},
      {"procedural type", S{psDeclEquals},
       "procedure function", nullptr,
       [](P& p) {
         p.SetState(psProcType);
         Append(p);
       }},
      {"procedure reference", S{psDeclEquals}, "reference", nullptr,
       [](P& p) {
         p.SetState(psProcReference);
         Append(p);
       }},
      {"procedure reference type", S{psProcReference},
       "procedure function", nullptr,
       [](P& p) {
         p.SetState(psProcType);
         Append(p);
       }},
      {"in procedure reference", S{psProcReference}, "to", nullptr,
       [](P& p) { Append(p); }},
      {"pointer target", S{psPointer}, nullptr, nullptr,
       [](P& p) {
         p.SetState(psPointerTarget);
         Append(p);
       }},
      {"pointer complete", S{psPointerTarget}, ";", nullptr,
       [](P& p) { p.CompleteType(TPasImport::tkPointer, false); }},
      {"procedural parameters", S{psProcType}, "(", nullptr,
       [](P& p) {
         p.SetState(psProcTypeParams);
         Append(p);
       }},
      {"procedural invoke", S{psProcType},
       "invoke", [](const P& p) { return p.Base(); }, [](P& p) { Append(p); }},
      {"in procedural parameters", S{psProcTypeParams}, nullptr, nullptr,
       [](P& p) {
         Append(p);
         if (Tok(p, ")")) p.SetState(psProcTypeTail);
       }},
      {"packed class", S{psPackedRecord}, "class object", nullptr,
       [](P& p) {
         // The record's "packed" mark is no part of a class.
         if (p.ExampleHeader.ends_with(" packed")) p.ExampleHeader.resize(p.ExampleHeader.size() - 7);
         p.ClassHeaderRule();
       }},
      {"record type", S{psDeclEquals, psPackedRecord},
       "packed bitpacked record", [](const P& p) {
         // "packed" and "bitpacked" only right after "=".
         return p.State() == psDeclEquals || p.TokenIs("record");
       },
       [](P& p) {
         if (p.TokenIs("record"))
           p.SetState(psRecordKeyword);  // opened by the next token, unless a helper
         else
           p.RecordRule();
       }},
      {"record body", S{psRecordBody, psRecordCase, psVariantLabel, psVariantFields}, nullptr,
       nullptr,
       [](P& p) { p.RecordRule(); }},
      {"set", S{psDeclEquals, psSetOf},
       "set of", [](const P& p) {
         return !p.OptImportHierarchyOnly &&
                (p.State() == psDeclEquals ? p.TokenIs("set") : p.TokenIs("of"));
       },
       [](P& p) {
         Append(p);
         if (p.State() == psSetOf) {
           p.CommentOrder = 0;
           p.enumOrdinal_ = false;
           p.SetState(psEnumFirst);
         } else {
           p.SetState(psSetOf);
         }
       }},
      {"enumeration", S{psDeclEquals},
       "(", [](const P& p) { return !p.OptImportHierarchyOnly && p.SectionKind != 1; },
       [](P& p) {
         Append(p);
         p.CommentOrder = 0;
         p.ExampleHeader = kRtfValueTableHeading;
         p.EnumHeading();
         p.EnumComment.clear();
         p.enumOrdinal_ = false;
         p.SetState(psEnumFirst);
       }},
      {"enumeration or array", S{psEnumFirst, psArrayType}, nullptr, nullptr,
       [](P& p) { p.EnumArrayRule(); }},
      {"procedural tail", S{psProcType, psProcTypeTail}, nullptr, nullptr,
       [](P& p) {
         Append(p);
         if (Tok(p, ";")) p.CompleteType(TPasImport::tkProc, false);
       }},
      {"enumeration values", S{psEnumNext}, nullptr, nullptr, [](P& p) { p.EnumNextRule(); }},
      {"class header end", S{psClassHeader},
       nullptr, [](const P& p) { return Tok(p, "(") || p.AtLineStart || Tok(p, "["); },
       [](P& p) { p.AncestorRule(); }},
      {"ancestors", S{psAncestorStart, psAncestors}, nullptr, nullptr,
       [](P& p) { p.AncestorRule(); }},
      {"resourcestring", kAnyState, "resourcestring", nullptr,
       [](P& p) {
         p.SetState(psResourceName);
         p.Syntax.clear();
       }},
      {"resource name", S{psResourceName}, nullptr, nullptr,
       [](P& p) {
         Append(p);
         if (Tok(p, "="))
           p.SetState(psResourceValue);
         else
           p.Top().Name = p.TokenText;
       }},
      {"resource value", S{psResourceValue}, nullptr, nullptr,
       [](P& p) {
         Append(p);
         if (Tok(p, ";")) p.CompleteResourceString();
       }},
      {"declaration name", kAnyState,
       nullptr, [](const P& p) {
         return p.TokenType == ttIdentifier && (p.In({psIdle, psTopVisibility}) || p.AtLineStart);
       },
       [](P& p) {
         p.SetState(psDeclName);
         p.Top().Name = p.TokenText;
       }},
      {"other type or constant", S{psDeclEquals}, nullptr, nullptr,
       [](P& p) {
         Append(p);
         if (p.SectionKind == 2) {
           p.SetState(psTypeAlias);
         } else {
           p.Top().NameComplete = true;
           p.MemberName = p.Top().Name;
           p.valueParens_ = Tok(p, "(") ? 1 : 0;
           p.SetState(psGlobalConst);
         }
       }},
      {"type alias", S{psTypeAlias}, nullptr, nullptr,
       [](P& p) {
         if (Tok(p, ";"))
           p.CompleteTypeAlias();
         else
           Append(p);
       }},
      {"class modifier", S{psClassHeader},
       "abstract sealed external", nullptr, [](P&) {}},
      // Objective-Pascal: "external name 'NSCopying'".
      {"external class name", S{psClassHeader},
       nullptr, [](const P& p) { return p.TokenIs("name") || p.TokenType == ttString; },
       [](P&) {}},
      {"forward class", S{psClassHeader}, nullptr, nullptr,
       [](P& p) {
         p.SetState(psIdle);
         p.ClearComments();
       }},
      {"declaration without type", S{psDeclName}, ";", nullptr,
       [](P& p) { p.SetState(psIdle); }},
      {"anything else", kAnyState, nullptr, nullptr,
       [](P& p) {
         p.SetState(psIdle);
         if (Tok(p, ";")) p.CommentOrder = 0;
       }},
  };
  return rules;
}

std::span<const TPasImport::TRule> TPasImport::ImplementationRules() {
  using P = TPasImport;
  using S = TStateSet;
  static const TRule rules[] = {
      {"routine header", kAnyState, "constructor destructor function procedure",
       [](const P& p) {
         // A constructor only at the start of a line.
         return p.AtLineStart || !p.TokenIs("constructor");
       },
       [](P& p) {
         p.SetState(psImplHeader);
         p.Top().BraceLevel = 0;
         if (p.AfterMode() || p.PendingTrailing) p.ClearComments();
       }},
      {"header end", S{psImplVar, psImplSignature, psImplHeader}, "; begin",
       [](const P& p) {
         // ";" when comments come before declarations, "begin" when they come after.
         return Tok(p, ";") ? p.BeforeMode() : p.AfterMode();
       },
       [](P& p) {
         sParseStackEntry& e = p.Top();
         if (p.State() == psImplVar) --e.BraceLevel;
         if (e.BraceLevel == 0) {
           TTreeNode* node = p.FindPath(p.RoutinePath());
           if (TSection* rec = RecordOf(node);
               rec && p.FunctionCommentsMode() != 0 && p.CommentCollected())
             p.CommentsToTopic(*rec);
           p.ClearComments();
         }
         p.SetState(psImplBody);
       }},
      {"header parameters", S{psImplHeader}, "(", nullptr,
       [](P& p) {
         p.SetState(psImplParams);
         TTreeNode* node = p.FindPath(p.RoutinePath());
         // A routine that the interface does not declare selects nothing, so
         // that its comment cannot reach another topic.
         p.Select(node);
         p.PrepareImplementationTopic(node);
       }},
      {"in header parameters", S{psImplParams}, nullptr, nullptr,
       [](P& p) {
         if (Tok(p, ")")) {
           p.SetState(psImplBody);
         } else if (Tok(p, ":")) {
           p.Token2 = p.Token1;
         }
         p.Token1 = p.TokenText;
       }},
      {"local variables", S{psImplBody}, "var", nullptr,
       [](P& p) {
         p.SetState(psImplVar);
         ++p.Top().BraceLevel;
       }},
      {"routine body", S{psImplBody}, "begin case try asm end", nullptr,
       [](P& p) {
         sParseStackEntry& e = p.Top();
         if (p.TokenIs("begin") || p.TokenIs("case") || p.TokenIs("try") || p.TokenIs("asm")) {
           ++e.BraceLevel;
           if (p.FunctionCommentsMode() != 0 && p.CommentCollected())
             if (TSection* rec = p.SelectedTopic()) p.CommentsToTopic(*rec);
           p.PendingTrailing = false;
         } else if (p.TokenIs("end")) {
           --e.BraceLevel;
           if (e.BraceLevel == 0) p.ClearComments();
           p.SetState(psAfterEnd);
         }
       }},
      {"after end", S{psAfterEnd}, ";", nullptr,
       [](P& p) {
         if (p.Top().BraceLevel == 0) {
           p.SetState(psIdle);
           p.CommentOrder = 0;
         } else {
           p.SetState(psImplBody);
         }
       }},
      {"header name", S{psImplHeader}, nullptr, [](const P& p) { return p.Top().BraceLevel == 0; },
       [](P& p) {
         if (Tok(p, ";") || Tok(p, "(") || Tok(p, ":"))
           p.SetState(psImplSignature);
         else
           p.MemberName = p.TokenText;
       }},
  };
  return rules;
}

namespace {

// A set of words, each with its number (1, 2, ... in the order given; 0 for
// none), and the look-up of the word a token spells, ASCII letter case
// ignored: one hash of the token's length and its first and last bytes.
class TWordSet {
 public:
  TWordSet() : words_(1) {}
  // Words are blank-separated.
  explicit TWordSet(std::string_view list) : TWordSet() {
    for (const std::string& word : Split(list)) Add(word);
  }

  // The number of word (added when new).
  std::size_t Add(const std::string& word) {
    for (std::size_t id = 1; id < words_.size(); ++id)
      if (words_[id] == word) return id;
    assert(words_.size() < 256 && !word.empty());
    assert(word.size() < 32);
    words_.push_back(word);
    maxLength_ = std::max(maxLength_, word.size());
    lengthsByFirst_[static_cast<unsigned char>(word[0])] |= std::uint32_t{1} << word.size();
    std::size_t slot = Hash(word);
    while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
    slots_[slot] = static_cast<std::uint8_t>(words_.size() - 1);
    return words_.size() - 1;
  }
  std::size_t Size() const { return words_.size(); }

  // The number of the word `token` spells; 0 for none.
  std::size_t Find(std::string_view token) const {
    if (token.empty() || token.size() > maxLength_) return 0;
    // Most tokens are ruled out by their first byte and length alone.
    if (!((lengthsByFirst_[static_cast<unsigned char>(Folded(token[0]))] >> token.size()) & 1))
      return 0;
    for (std::size_t slot = Hash(token); slots_[slot] != 0; slot = (slot + 1) % kSlots) {
      const std::string& word = words_[slots_[slot]];
      if (word.size() != token.size()) continue;
      std::size_t i = 0;
      while (i < word.size() && Folded(token[i]) == word[i]) ++i;
      if (i == word.size()) return slots_[slot];
    }
    return 0;
  }

  // The words of a blank-separated list, in lower case.
  static std::vector<std::string> Split(std::string_view list) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < list.size()) {
      const std::size_t end = std::min(list.find(' ', at), list.size());
      if (end > at) {
        std::string word(list.substr(at, end - at));
        for (char& c : word) c = Folded(c);
        out.push_back(std::move(word));
      }
      at = end + 1;
    }
    return out;
  }

 private:
  static constexpr std::size_t kSlots = 256;

  static char Folded(char c) { return IsAsciiUpper(c) ? static_cast<char>(c + 32) : c; }
  static std::size_t Hash(std::string_view word) {
    const auto first = static_cast<unsigned char>(Folded(word.front()));
    const auto last = static_cast<unsigned char>(Folded(word.back()));
    return (first * 7u + last * 3u + word.size() * 31u) % kSlots;
  }

  std::vector<std::string> words_;  // [0] stands for no word
  std::size_t maxLength_ = 0;
  std::array<std::uint8_t, kSlots> slots_{};
  // For each first byte, the lengths of the words that begin with it (one bit each).
  std::array<std::uint32_t, 256> lengthsByFirst_{};
};

// A rule table's dispatch index, built once from the table: the words of its
// Words columns, and for every state and every word the rules (one bit each,
// in table order) that the state or the word allows.  A token is classified
// once (which word it spells, if any), and only the rules both allow are
// tried; the first of them that matches still wins.
class TRuleIndex {
 public:
  // A set of rules, one bit per row.
  struct TRows {
    std::uint64_t Bits[2] = {0, 0};
    void Add(std::size_t i) { Bits[i >> 6] |= std::uint64_t{1} << (i & 63); }
  };

  explicit TRuleIndex(std::span<const TPasImport::TRule> rules) : rules_(rules) {
    assert(rules.size() <= 128);
    // Word 0 stands for every token that spells none of the words.
    byWord_.emplace_back();
    for (std::size_t i = 0; i < rules.size(); ++i) {
      for (int s = 0; s < kStates; ++s)
        if (rules[i].States.Has(static_cast<std::uint8_t>(s))) byState_[s].Add(i);
      if (!rules[i].Words) {
        for (TRows& rows : byWord_) rows.Add(i);
        withoutWords_.Add(i);
        continue;
      }
      for (const std::string& word : TWordSet::Split(rules[i].Words)) {
        const std::size_t id = words_.Add(word);
        if (id == byWord_.size()) byWord_.push_back(withoutWords_);
        byWord_[id].Add(i);
      }
    }
  }

  // The table the index was built from.
  std::span<const TPasImport::TRule> Rules() const { return rules_; }
  // The number of the word `token` spells; 0 for none.
  std::size_t WordOf(std::string_view token) const { return words_.Find(token); }
  // The rules that state s and word w both allow.
  TRows Candidates(std::uint8_t s, std::size_t word) const {
    TRows rows;
    if (s >= kStates) return rows;
    for (int k = 0; k < 2; ++k) rows.Bits[k] = byState_[s].Bits[k] & byWord_[word].Bits[k];
    return rows;
  }
  // Rule i allows word w (a rule without words allows every token).
  bool Allows(std::size_t i, std::size_t word) const {
    return (byWord_[word].Bits[i >> 6] >> (i & 63)) & 1;
  }

 private:
  static constexpr int kStates = 128;  // every state code is below 128

  std::span<const TPasImport::TRule> rules_;
  TWordSet words_;
  std::array<TRows, kStates> byState_{};
  TRows withoutWords_;
  std::vector<TRows> byWord_;
};

const TRuleIndex& IndexOf(bool implementation) {
  static const struct {
    TRuleIndex interfaceIndex{TPasImport::InterfaceRules()};
    TRuleIndex implementationIndex{TPasImport::ImplementationRules()};
  } indexes;
  return implementation ? indexes.implementationIndex : indexes.interfaceIndex;
}

}  // namespace

int TPasImport::DispatchIndex() const {
  const TRuleIndex& index = IndexOf(InImplementation);
  const std::span<const TRule> rules = index.Rules();
  const std::uint8_t s = State();
  // An "&"-escaped identifier spells no keyword.
  const std::size_t word = TokenEscaped ? 0 : index.WordOf(TokenText);
  const TRuleIndex::TRows candidates = index.Candidates(s, word);
  int found = -1;
  for (int k = 0; k < 2 && found < 0; ++k)
    for (std::uint64_t bits = candidates.Bits[k]; bits != 0; bits &= bits - 1) {
      const int i = k * 64 + std::countr_zero(bits);
      if (!rules[static_cast<std::size_t>(i)].Matches ||
          rules[static_cast<std::size_t>(i)].Matches(*this)) {
        found = i;
        break;
      }
    }
#ifndef NDEBUG
  // The index must never hide a rule that would have taken the token: the
  // full scan tests every row's words by comparing the token itself.
  int plain = -1;
  for (std::size_t i = 0; i < rules.size() && plain < 0; ++i) {
    const TRule& rule = rules[i];
    if (!rule.States.Has(s)) continue;
    bool spelled = !rule.Words;
    for (std::string_view list = rule.Words ? rule.Words : ""; !spelled && !list.empty();) {
      const std::size_t end = std::min(list.find(' '), list.size());
      spelled = !TokenEscaped && SameText(TokenText, list.substr(0, end));
      list.remove_prefix(std::min(end + 1, list.size()));
    }
    assert(spelled == index.Allows(i, word));
    if (spelled && (!rule.Matches || rule.Matches(*this))) plain = static_cast<int>(i);
  }
  assert(plain == found);
#endif
  return found;
}

const char* TPasImport::DispatchRuleFor() const {
  const int i = DispatchIndex();
  if (i < 0) return "";
  return (InImplementation ? ImplementationRules() : InterfaceRules())[static_cast<std::size_t>(i)]
      .Name;
}

void TPasImport::Dispatch() {
  const int i = DispatchIndex();
  if (i >= 0)
    (InImplementation ? ImplementationRules() : InterfaceRules())[static_cast<std::size_t>(i)]
        .Apply(*this);
}

// ---------------------------------------------------------------------------
// Construction and options

TPasImport::TPasImport(TImportWorker* worker) : TImport(worker) {
  SyntaxColour = std::make_unique<PascallSyntaxColor>();
}

TPasImport::~TPasImport() = default;

bool TPasImport::BeforeMode() const {
  const TOptionsForm* o = ImportOptions();
  return o ? o->CommentPos.ItemIndex == 0 : false;
}

int TPasImport::FunctionCommentsMode() const {
  const TOptionsForm* o = ImportOptions();
  return o ? o->FunctionComments.ItemIndex : 2;
}

bool TPasImport::IgnoreAllComments() const {
  const TOptionsForm* o = ImportOptions();
  return o ? o->IgnoreAllComments.Checked : false;
}

bool TPasImport::CommentCollected() const {
  for (const TRtfProps* p :
       {&PendingOverview, &PendingDescription, &PendingCppExample, &PendingCsExample,
        &PendingDelphiExample, &PendingCppSyntax, &PendingCsSyntax, &PendingDelphiSyntax})
    if (!p->Text.empty()) return true;
  return !PendingSeeAlso.empty() || !PendingKeywords.empty() || !PendingLinkTo.empty() ||
         !PendingLinkExample.empty() || PendingTopicId != 0 || PendingContext != 0;
}

bool TPasImport::IsRoutineKeyword() const {
  return TokenIs("procedure") || TokenIs("function") || TokenIs("constructor") ||
         TokenIs("destructor");
}

std::uint8_t TPasImport::VisibilityOfToken() const {
  if (TokenIs("public")) return 1;
  if (TokenIs("protected")) return 2;
  if (TokenIs("published")) return 3;
  if (TokenIs("private")) return 4;
  return 0;
}

bool TPasImport::IsVisibilityKeyword() {
  const std::uint8_t v = VisibilityOfToken();
  if (v == 0) return false;
  Top().Visibility = v;
  if (State() != psClassHeader) ClearComments();
  return true;
}

void TPasImport::AppendCommentToTopic(TSection& record) {
  record.DelphiExample.Text = ExampleHeader + Syntax;
}

bool TPasImport::ImportFile(const std::string& path) {
  raw_.Clear();
  recovering_ = false;
  inlineRecord_ = false;
  inlineInRecord_ = false;
  valueParens_ = 0;
  endClosesBody_ = false;
  LastLineEmpty = false;
  storedInFile_.clear();
  overloadRecord_ = nullptr;
  skip_ = TSkip::None;
  const bool failed = TImport::ImportFile(path);
  // Names of a declaration the file left open never reach the next file.
  DeclaredNames.Clear();
  return failed;
}

// ---------------------------------------------------------------------------
// One token

void TPasImport::ProcessToken() {
  if (Terminated()) {
    StopParsing = true;
    return;
  }
  if (NoImportDepth > 0) return;
  try {
    endClosesBody_ = false;
    if (!InImplementation) {
      bool closedByEnd = false;
      const Opener closed = TrackNesting(closedByEnd);
      if (recovering_ && RecoveryToken()) {
        ReportProgress();
        return;
      }
      if (skip_ != TSkip::None && SkipToken()) {
        ReportProgress();
        return;
      }
      if (inlineRecord_) {
        // The fields of an inline record make no topics.
        if (raw_.Depth() <= inlineDepth_) {
          if (!inlineInRecord_) {
            Syntax += "... ";
            AppendSyntaxToken(TokenText);
          }
          inlineRecord_ = false;
          inlineInRecord_ = false;
        }
        ReportProgress();
        return;
      }
      lastClosedByEnd_ = closedByEnd;
      lastClosed_ = closed;
      UpdateEndClosesBody();
    }
    if (!InImplementation && MissedImplementation()) {
      // A routine body at the unit level: the implementation part began
      // unseen (its keyword stands in an include file, or a program has no
      // heading).  What follows is read as the implementation part.
      ImportLog("Implementation part assumed at line: " + std::to_string(LineNo) + " of file " +
                ExtractFileName(FileName));
      const bool header = State() == psGlobalRoutine;
      InImplementation = true;
      PendingTrailing = false;
      ResetToUnitLevel();
      SetState(header ? psImplHeader : psIdle);
      CommentOrder = 0;
    }
    CommentPreStep();
    if (AtLineStart && IsImplementationStart()) {
      InImplementation = true;
      PendingTrailing = false;
      if (recovering_ || Stack.Level > 0) ResetToUnitLevel();
      SetState(psIdle);
      ClearComments();
      CommentOrder = 0;
    }
    Dispatch();
    // (An inline record's opener is counted, but it makes no body level; nor
    // does the opener of a class, record or helper whose header is still
    // being read.)
    if (!InImplementation && !recovering_ && !inlineRecord_ && skip_ == TSkip::None &&
        !In({psClassHeader, psRecordKeyword, psHelperHeader, psHelperTarget}) && raw_.Settled() &&
        raw_.Depth() != static_cast<std::size_t>(BodyLevels()))
      BeginRecovery(raw_.Depth() < static_cast<std::size_t>(BodyLevels()));
  } catch (const EParserStack& e) {
    BeginRecovery(e.Overflow);
  }
  ReportProgress();
}

bool TPasImport::MissedImplementation() const {
  if (Stack.Level != 0 || recovering_ || skip_ != TSkip::None) return false;
  if (State() == psIdle)
    return TokenIs("begin") || TokenIs("asm") ||
           (AtLineStart && (TokenIs("constructor") || TokenIs("destructor")));
  // "procedure TFoo.Bar": a method's heading.
  return State() == psGlobalRoutine && !Top().NameComplete && TokenType == ttIdentifier &&
         TokenText.find('.') != std::string::npos;
}

void TPasImport::UpdateEndClosesBody() {
  endClosesBody_ = lastClosedByEnd_ && lastClosed_ != Opener::Block && !AtLineStart &&
                   raw_.Depth() < static_cast<std::size_t>(BodyLevels());
}

void TPasImport::Redispatch() {
  UpdateEndClosesBody();
  Dispatch();
}

void TPasImport::ReportProgress() {
  if (AtLineStart) ShowProgress();
}

void TPasImport::ClearImages(TTreeNode* node) {
  const TSection* rec = RecordOf(node);
  if (!rec) return;
  auto bare = [](const TTreeNode* n) {
    return !n || (n->ImageIndex() == -1 && n->SelectedIndex() == -1);
  };
  if (bare(node) && bare(rec->HierarchyNode) && bare(rec->ContentsNode)) return;
  SetNodeImages(node, -1, -1, -1);
}

bool TPasImport::In(std::initializer_list<std::uint8_t> states) const {
  for (std::uint8_t s : states)
    if (s == State()) return true;
  return false;
}

void TPasImport::CommentPreStep() {
  SectionFromTag = false;  // a tag's section holds for the comment text up to the next token
  if (In({psIdle, psMemberIdle, psRecordBody})) {
    // The directive test runs for every token of these states: only asked
    // when its answer matters.
    const auto directive = [this] {
      return TokenIs("virtual") || TokenIs("abstract") || TokenIs("static") ||
             TokenIs("reintroduce") || TokenIs("override") || TokenIs("final") ||
             TokenIs("safecall") || TokenIs("deprecated");
    };
    if (!(CommentOrder == 2 && directive())) {
      if ((AfterMode() || CommentOrder == 4) && TokenText != ";"sv) {
        ClearComments();
        CommentOrder = 0;
      } else if (BeforeMode() && CommentOrder == 2) {
        ClearComments();
        CommentOrder = 0;
      } else if (CommentOrder == 0 && PendingTrailing && BeforeMode()) {
        ClearComments();
      }
    }
  }
  if (CommentOrder == 0)
    CommentOrder = 4;
  else if (CommentOrder == 1)
    CommentOrder = 2;
}

// ---------------------------------------------------------------------------
// Look-ups

bool TPasImport::Deleted(const std::string& name) const {
  return DeletedTopics && DeletedTopics->IndexOf(name) >= 0;
}

bool TPasImport::MemberDeleted(const std::string& name) const {
  // (The path is only built when the list holds anything.)
  return DeletedTopics && DeletedTopics->Count() > 0 && Deleted(ClassNodeText() + "." + name);
}

bool TPasImport::GlobalDeleted(const std::string& name) const {
  return Deleted(GlobalsName) || Deleted(GlobalsName + "." + name);
}

TTreeNode* TPasImport::FindTopLevelType(std::string_view name) {
  return TopicsTreeView ? TopicsTreeView->Items.FindTopLevel(name) : nullptr;
}

TTreeNode* TPasImport::FindMember(TTreeNode* cls, std::uint8_t kind, std::string_view name) {
  if (!cls) return nullptr;
  if (kind == KindNone) {
    for (std::uint8_t k : {KindMethod, KindProperty, KindEvent})
      if (TTreeNode* n = FindMember(cls, k, name)) return n;
    return nullptr;
  }
  TTreeNode* group = cls->Level() == 1 ? cls : FindChildOfKind(cls, kind);
  if (name.empty() || !group) return group;
  return group->FindChild(name);
}

TTreeNode* TPasImport::FindPath(std::string_view path) {
  if (TTreeNode* whole = FindTopLevelType(path)) return whole;
  const std::size_t dot = path.find('.');
  if (dot == std::string::npos) return nullptr;
  TTreeNode* cls = FindTopLevelType(path.substr(0, dot));
  if (!cls) return nullptr;
  const std::string_view rest = path.substr(dot + 1);
  const std::size_t dot2 = rest.find('.');
  const std::string_view group = dot2 == std::string::npos ? rest : rest.substr(0, dot2);
  if (const int kind = GroupKindOf(group); kind != 0)
    return FindMember(cls, static_cast<std::uint8_t>(kind),
                      dot2 == std::string::npos ? "" : rest.substr(dot2 + 1));
  if (dot2 != std::string::npos) return nullptr;
  return FindMember(cls, KindNone, rest);
}

TTreeNode* TPasImport::FindOrMakeGlobals() {
  TTreeNode* globals = FindTopLevelType(GlobalsName);
  if (!globals) {
    globals = AddTypeTopic(GlobalsName, false);
    if (TSection* rec = RecordOf(globals)) rec->Imported = 1;
  }
  Select(globals);
  return globals;
}

std::string TPasImport::RoutinePath() const {
  return MemberName.find('.') != std::string::npos ? MemberName : GlobalsName + "." + MemberName;
}

TTreeNode* TPasImport::TypesNode() {
  if (!ContentsTree) return nullptr;
  if (!TypesContentsNode) {
    TTreeNode* types = FindTopicByPath(*ContentsTree, "Types");
    if (!types) {
      types = ContentsTree->Items.Add(nullptr, "Types");
      types->SetImageIndex(-1);
      types->SetSelectedIndex(-1);
    }
    TypesContentsNode = types;
  }
  return TypesContentsNode.get();
}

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
      CurrentTopic = member;
      AddMemberContentsNode(member);
      rec->Imported = 1;
      rec->UnitName = UnitName;
      rec->Namespace = Namespace;
      if (commaList)
        PendingDelphiSyntax.Text = Wrapped(name + ": " + Syntax);
      else if (overload)
        PendingDelphiSyntax.Text = Wrapped(Syntax) + "\\par " + rec->DelphiSyntax.Text;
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
    if (State() == psArrayType || Syntax.find(',') != std::string::npos ||
        Syntax.find("set") != std::string::npos)
      CompleteType(tkSet, false);
    SetState(psIdle);
  }
}

void TPasImport::EnumNextRule() {
  AppendSyntaxToken(TokenText);
  CommentOrder = 0;
  const std::string& t = TokenText;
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
    AddTypeTopicFromStack(LineNo, true);
    AppendSyntaxToken(";");
    if (TSection* rec = SelectedTopic()) rec->DelphiSyntax.Text = Wrapped(Syntax);
  }
  SetState(psIdle);
}

// ---------------------------------------------------------------------------
// Classes and interfaces

bool TPasImport::ExcludedType(bool record) {
  sParseStackEntry& e = Top();
  if (SkipDecl || Deleted(e.Name) || (record && OptImportHierarchyOnly)) {
    SkipDecl = true;
    e.Ancestors.clear();
    return true;
  }
  return false;
}

bool TPasImport::PasDocOn() const {
  const TOptionsForm* o = ImportOptions();
  return o && o->PasDoc.Checked;
}

TTreeNode* TPasImport::CreateClassTopic() {
  AddTypeTopicFromStack(LineNo, false);
  TTreeNode* node = SelectedNode();
  if (TSection* rec = RecordOf(node)) rec->DelphiSyntax.Text = Wrapped(Syntax);
  return node;
}

void TPasImport::PushClassLevel(TTreeNode* classNode, std::uint8_t state, std::uint8_t visibility) {
  Stack.Push();
  sParseStackEntry& e = Top();
  e.Name = classNode ? classNode->Text() : std::string();
  e.SavedNode = classNode;
  e.CodeType = state;
  e.Visibility = visibility;
}

void TPasImport::ClassHeaderRule() {
  sParseStackEntry& e = Top();
  if (TokenIs("class")) {
    SetState(psClassHeader);
    e.Visibility = 3;
    Syntax += "Class";
    e.Ancestors = "TObject";
    if (!PasDocOn()) SkipDecl = false;
  } else {
    SetState(psClassHeader);
    e.Visibility = 1;
    AppendSyntaxToken(TokenText);
  }
}

void TPasImport::AncestorRule() {
  sParseStackEntry& e = Top();
  const std::uint8_t s = State();
  const std::string& t = TokenText;
  if (s == psClassHeader && t == "("sv) {
    SetState(psAncestorStart);
    e.Ancestors.clear();
    Syntax += t;
    return;
  }
  if (s == psAncestorStart && t != ")"sv) {
    SetState(psAncestors);
    e.Ancestors = t;
    Syntax += t;
    return;
  }
  if (s == psAncestors && t != ")"sv) {
    Syntax += t;
    return;
  }
  // The header ends.
  const bool atMember = s == psClassHeader && AtLineStart;
  const bool memberKeyword = TokenIs("property") || IsRoutineKeyword();
  if (!memberKeyword && !atMember) Syntax += t;
  Syntax += ";";
  if (!PasDocOn()) SkipDecl = false;
  if (ExcludedType(false)) {
    SetState(psIdle);
    PushClassLevel(nullptr, psClassBody, 3);
    if (atMember && t != "["sv) {
      SetState(psRoutineName);
      Syntax.clear();
      AppendSyntaxToken(t);
      MemberName = t;
    }
    return;
  }
  TTreeNode* cls = CreateClassTopic();
  PushClassLevel(cls, psClassBody, 3);
  if (IsRoutineKeyword()) {
    SetState(psRoutineName);
    ParamNames.Clear();
    Syntax.clear();
    AppendSyntaxToken(t);
  } else if (TokenIs("property")) {
    SetState(psPropertyName);
    ParamNames.Clear();
    Syntax = "\\b " + t + "\\b0  ";
  } else if (SameText(t, "class")) {
    SetState(psField);
    Syntax = "\\b class\\b0  ";
  } else if (t == "["sv) {
    // An interface's GUID line: read past as an attribute.
    Stack.Push();
    SetState(psAttribute);
    Top().OpenBracket = '[';
  } else if (AtLineStart) {
    SetState(psField);
    Syntax.clear();
    AppendSyntaxToken(t);
    MemberName = t;
    Top().MemberKind = 1;
  }
}

void TPasImport::EndClassHeader(std::uint8_t state, std::uint8_t visibility) {
  if (ExcludedType(false)) {
    SetState(psIdle);
    PushClassLevel(nullptr, psClassBody, visibility);
    return;
  }
  PushClassLevel(CreateClassTopic(), state, visibility);
}

void TPasImport::VisibilityRule() {
  const std::uint8_t s = State();
  if (s == psClassHeader) {
    EndClassHeader(psMemberIdle, Top().Visibility);
    Syntax.clear();
    if (Stack.Level > 0) SetState(psMemberIdle);
  } else if (s == psIdle) {
    SetState(psTopVisibility);
  } else {
    SetState(psMemberIdle);
    Syntax = TokenText;
  }
}

void TPasImport::ClearFieldNames() {
  fieldNamePending_ = false;
  classFieldNames_.clear();
  fieldTypeSeen_ = false;
  fieldParens_ = 0;
}

void TPasImport::MemberStartRule() {
  ClearFieldNames();
  sParseStackEntry& e = Top();
  if (!(BeforeMode() && !PendingTrailing && State() == psMemberIdle)) ClearComments();
  const std::uint8_t v = e.Visibility;
  if (IsRoutineKeyword()) {
    SetState(psRoutineName);
    ParamNames.Clear();
    Syntax.clear();
    AppendSyntaxToken(TokenText);
  } else if (SameText(TokenText, "class")) {
    if (AtLineStart) Syntax.clear();
    AppendSyntaxToken(TokenText);
    SetState(psField);
  } else if (SameText(TokenText, "property")) {
    SetState(psPropertyName);
    ParamNames.Clear();
    Syntax = "\\b property\\b0  ";
  } else if (TokenIs("var") || TokenIs("threadvar")) {
    // A field section: its fields follow one by one.
  } else if (SameText(TokenText, "const")) {
    InPreprocessor = true;
  } else if (SameText(TokenText, "case")) {
    // The variant part of a record with methods: read as in any record.
    Syntax.clear();
    DeclaredNames.Clear();
    FieldTypeSeen = false;
    fieldNames_ = -1;
    variantParens_ = 0;
    variantBases_.clear();
    SetState(psRecordCase);
  } else if (State() == psClassBody && TokenText == "["sv) {
    // an attribute in the middle of a line
  } else if (v == 0 || v == 1 || v == 3 || (v == 4 && OptPrivateVars) ||
             (v == 2 && OptProtectedVars)) {
    SetState(psField);
    Syntax.clear();
    AppendSyntaxToken(TokenText);
    MemberName = TokenText;
    e.MemberKind = 1;
  }
}

void TPasImport::MemberDirectiveRule() {
  SetState(psMemberIdle);
  TSection* rec = RecordOf(CurrentTopic.get());
  if (!rec) return;
  const bool overload = TokenIs("overload");
  if (!overload &&
      !(TokenIs("virtual") || TokenIs("abstract") || TokenIs("static") || TokenIs("reintroduce") ||
        TokenIs("override") || TokenIs("final") || TokenIs("safecall") || TokenIs("deprecated")))
    return;
  const std::string saved = Syntax;
  Syntax.clear();
  AppendSyntaxToken(TokenText);
  AppendSyntaxToken(";");
  const std::string directive = Syntax;
  Syntax = saved;
  auto& text = rec->DelphiSyntax.Text;
  if (!Syntax.empty()) {
    const std::size_t at = text.find(Syntax);
    if (at != std::string::npos) text.insert(at + Syntax.size(), directive);
  }
  if (overload) rec->Mark = 1;
  PendingDelphiSyntax.Text = text;
}

bool TPasImport::ConstructorOrDestructor() const {
  if (!OptCreateDestroyInherited) return false;
  const std::string plain = LowerCase(StripRtf(Syntax));
  return plain.starts_with("constructor") || plain.starts_with("destructor");
}

TTreeNode* TPasImport::FindOrAddMember(const std::string& name, std::uint8_t kind, bool& isNew) {
  TTreeNode* cls = SelectedNode();
  TTreeNode* member = FindMember(cls, kind, name);
  isNew = member == nullptr;
  if (!member && cls) member = AddMemberTopic(name, cls, kind);
  return member;
}

void TPasImport::StoreMember(bool inherited) {
  const sParseStackEntry& e = Top();
  bool isNew = false;
  TTreeNode* member = FindOrAddMember(MemberName, e.MemberKind, isNew);
  TSection* rec = RecordOf(member);
  if (!rec) return;
  AddMemberContentsNode(member);
  // The wrapped syntax, then an overload's earlier syntax or what is pending;
  // built in one piece.
  auto& pending = PendingDelphiSyntax.Text;
  const std::string_view after = rec->Mark ? std::string_view(rec->DelphiSyntax.Text) : pending;
  std::string text;
  text.reserve(sizeof SyntaxBegin + Syntax.size() + sizeof SyntaxEnd + 5 + after.size());
  text.append(SyntaxBegin).append(Syntax).append(SyntaxEnd);
  if (rec->Mark) text.append("\\par ");
  text.append(after);
  pending = std::move(text);
  NoteDeclaration(*rec, isNew);
  StoreComments(*rec, member);
  rec->Imported = 1;
  rec->UnitName = UnitName;
  rec->Namespace = Namespace;
  SetMemberState(*rec, isNew, e.Visibility == 2, e.Visibility == 3, e.HasRead && !e.HasWrite,
                 inherited, e.Visibility == 4, member);
}

std::string TPasImport::ClassNodeText() const {
  const TTreeNode* cls = SelectedNode();
  return cls ? cls->Text() : Top().Name;
}

void TPasImport::FieldRule() {
  AppendSyntaxToken(TokenText);
  if (fieldNamePending_) {
    // The name after "class var" or after a "," of a name list.
    if (TokenType == ttIdentifier) MemberName = TokenText;
    fieldNamePending_ = false;
    return;
  }
  if (TokenText == ":"sv) fieldTypeSeen_ = true;
  if (fieldTypeSeen_ && TokenText == "("sv) ++fieldParens_;
  if (fieldParens_ > 0) {
    if (TokenText == ")"sv) --fieldParens_;
    return;
  }
  if (TokenText == ","sv && !fieldTypeSeen_) {
    classFieldNames_.push_back(MemberName);
    fieldNamePending_ = true;
    return;
  }
  if (TokenText != ";"sv) return;
  // Every name of a list is a field of its own, with the declaration as written.
  classFieldNames_.push_back(MemberName);
  const std::string pendingSyntax = PendingDelphiSyntax.Text;
  for (const std::string& name : classFieldNames_) {
    MemberName = name;
    PendingDelphiSyntax.Text = pendingSyntax;
    if (!SameText(MemberName, "virtual") && !SkipDecl && !SkipMember && SelectedNode() &&
        !MemberDeleted(MemberName)) {
      StoreMember(ConstructorOrDestructor());
    }
  }
  classFieldNames_.clear();
  fieldTypeSeen_ = false;
  fieldParens_ = 0;
  sParseStackEntry& e = Top();
  e.HasRead = e.HasWrite = false;
  SkipMember = false;
  SetState(psMemberIdle);
}

void TPasImport::MemberTailRule() {
  sParseStackEntry& e = Top();
  const std::string& t = TokenText;
  // Events.
  if (e.MemberKind == 1 && !e.HasRead && !e.HasWrite) {
    const TSection* type = TokenType == ttIdentifier ? RecordOf(FindTopLevelType(t)) : nullptr;
    if (type && type->DelphiSyntax.Text.find("procedure") != std::string::npos) {
      e.MemberKind = 3;
    } else if (MemberName.starts_with("On")) {
      const std::size_t ev = t.find("Event");
      const bool endsWithEvent = ev != std::string::npos && ev + 5 == t.size();
      if (endsWithEvent || t.find("Notify") != std::string::npos || MemberName.size() > 2)
        e.MemberKind = 3;
    }
  }
  // Accessor names.
  const bool skip = e.SkipAccessor;
  if (OptImportIgnoreGetSet &&
      (SameText(t, "write") || SameText(t, "read") || SameText(t, "readonly")))
    e.SkipAccessor = true;
  if (!skip && !e.SkipAccessor)
    AppendSyntaxToken(t);
  else if (skip)
    e.SkipAccessor = false;

  if (t == "("sv)
    SetState(psMemberParams);
  else if (t == "["sv)
    SetState(psMemberIndex);
  else if (SameText(t, "write"))
    e.HasWrite = true;
  else if (SameText(t, "read") || SameText(t, "readonly"))
    e.HasRead = true;

  if (t == ";"sv) EndMember();
}

void TPasImport::EndMember() {
  sParseStackEntry& e = Top();
  const bool method = e.MemberKind == 2;
  if (method &&
      ((e.Visibility == 2 && !OptProtectedFuncs) || (e.Visibility == 4 && !OptPrivateFuncs))) {
    SkipMember = false;
    SetState(psMemberIdle);
    return;
  }
  if (!SkipDecl && !SkipMember && SelectedNode() && !MemberDeleted(MemberName)) {
    bool inherited = false;
    if (method) {
      inherited = ConstructorOrDestructor();
      if (FunctionCommentsMode() == 1) ClearComments();
    } else {
      inherited = !e.HasRead && !e.HasWrite;
    }
    StoreMember(inherited);
    e.HasRead = e.HasWrite = false;
  }
  SkipMember = false;
  SetState(psMemberIdle);
}

void TPasImport::OneLineClassEnd() {
  SetState(psIdle);
  if (!SkipDecl) {
    TTreeNode* cls = Top().SavedNode.get();
    if (!cls) cls = SelectedNode();
    if (TSection* rec = RecordOf(cls)) {
      rec->DelphiSyntax.Text = Wrapped(Syntax);
      TTreeNode* types = TypesNode();
      if (types && rec->ContentsNode) {
        TTreeNode* twin = rec->ContentsNode;
        twin->MoveTo(types, naAddChild);
      }
    }
  }
  Stack.Pop();
}

void TPasImport::ClassEndRule() {
  const std::uint8_t s = State();
  if (s == psClassHeader) {
    EndClassHeader(psClassBody, 3);
  } else if (s == psVariantLabel && SkipDecl) {
    SetState(psIdle);
    return;
  }
  SkipDecl = false;
  if (State() == psMemberIdle) {
    Stack.Pop();
    CommentOrder = 0;
    SetState(psAfterEnd);
    PendingTrailing = false;
    ClearComments();
  } else {
    Stack.Pop();
  }
}

void TPasImport::EndClassHeaderByComment() {
  // Part of a comment line: the header ends here, syntax without ";".
  if (ExcludedType(false)) {
    SetState(psIdle);
    PushClassLevel(nullptr, psClassBody, 3);
    return;
  }
  PushClassLevel(CreateClassTopic(), psMemberIdle, 3);
}

// ---------------------------------------------------------------------------
// Records

void TPasImport::OpenRecord() {
  // The state before "record" was psDeclEquals or psPackedRecord: both open
  // the record the same way.
  InArrayBounds = false;
  SkipDecl = false;
  AppendSyntaxToken("record");
  TTreeNode* node = nullptr;
  const bool excluded = ExcludedType(true);
  if (!excluded) {
    node = CreateClassTopic();
  } else {
    SetState(psIdle);
  }
  PushClassLevel(node, excluded ? psIdle : psRecordBody, 0);
  FieldTypeSeen = false;
  fieldNames_ = -1;
  variantParens_ = 0;
  variantBases_.clear();
  DeclaredNames.Clear();
  Syntax.clear();
}

void TPasImport::RecordRule() {
  const std::uint8_t s = State();
  const std::string& t = TokenText;
  if (s == psDeclEquals && (TokenIs("packed") || TokenIs("bitpacked"))) {
    SetState(psPackedRecord);
    ExampleHeader += " packed";
    return;
  }
  if (s == psRecordBody && AtLineStart &&
      (IsRoutineKeyword() || TokenIs("class") || TokenIs("property") || TokenIs("operator"))) {
    // A record with methods: from here on its body is read as a class body.
    SetState(psMemberIdle);
    MemberStartRule();
    return;
  }
  if (s == psRecordBody && SameText(t, "case")) {
    SetState(psRecordCase);
    return;
  }
  if (s == psRecordCase) {
    if (SameText(t, "of")) SetState(psVariantLabel);
    return;
  }
  if (s == psVariantFields && DeclaredNames.Count() == 0 && SameText(t, "case")) {
    // A variant part inside a variant: its labels name no field, the fields
    // in its variants are fields of the record.
    variantBases_.push_back(variantParens_);
    SetState(psRecordCase);
    return;
  }
  if (s == psVariantLabel) {
    if (t == ":"sv) {
      SetState(psVariantFields);
      if (variantBases_.empty()) variantParens_ = 0;
      fieldNames_ = -1;
    } else if (t == "("sv || t == ")"sv) {
      variantParens_ += t == "("sv ? 1 : -1;
    }
    return;
  }
  if (s == psRecordBody && FieldTypeSeen && (t == "("sv || recordParens_ > 0)) {
    // A procedural type's parameters: words of the field's type.
    if (t == "("sv) ++recordParens_;
    if (t == ")"sv) --recordParens_;
    DeclaredNames.Add(t);
    return;
  }
  if (t == ";"sv) {
    RecordFieldEnd();
    return;
  }
  if (s == psVariantFields && (t == "("sv || t == ")"sv)) {
    variantParens_ += t == "("sv ? 1 : -1;
    return;
  }
  if (TokenIs("record")) {
    // A field of an anonymous record type: its type reads "record ... end",
    // the inner fields make no topics, and the fields after it go on.
    DeclaredNames.Add("record ... end");
    inlineRecord_ = true;
    inlineInRecord_ = true;
    inlineDepth_ = raw_.Depth() > 0 ? raw_.Depth() - 1 : 0;
    return;
  }
  RecordFieldToken(s == psVariantFields);
}

void TPasImport::RecordFieldToken(bool variant) {
  const std::string& t = TokenText;
  if (t == ":"sv && !variant && FieldTypeSeen) {
    DeclaredNames.Add(t);  // a function type's result
    return;
  }
  if (!variant && !FieldTypeSeen && DeclaredNames.Count() == 0 &&
      (TokenIs("cdecl") || TokenIs("stdcall") || TokenIs("safecall") || TokenIs("pascal") ||
       TokenIs("register"))) {
    return;  // the calling convention of the procedural field before it
  }
  if (t == ":"sv) {
    if (!variant) FieldTypeSeen = true;
    if (fieldNames_ < 0) fieldNames_ = DeclaredNames.Count();
    return;
  }
  if (t == ","sv) {
    if (InArrayBounds) AppendSyntaxToken(t);
    return;
  }
  if (InArrayBounds) {
    AppendSyntaxToken(t);
    if (t == "]"sv) InArrayBounds = false;
    return;
  }
  if (SameText(t, "array")) {
    InArrayBounds = true;
    AppendSyntaxToken(t);
    return;
  }
  if (SameText(t, "of")) {
    AppendSyntaxToken(t);
    return;
  }
  DeclaredNames.Add(t);
  if (!variant && !FieldTypeSeen) {
    if (!SkipDecl && !SkipMember && SelectedNode() && !MemberDeleted(t)) {
      bool isNew = false;
      TTreeNode* member = FindOrAddMember(t, KindProperty, isNew);
      if (TSection* rec = RecordOf(member)) {
        CurrentTopic = member;
        AddMemberContentsNode(member);
        rec->Imported = 1;
        rec->UnitName = UnitName;
        rec->Namespace = Namespace;
      }
    }
    SkipMember = false;
  }
}

void TPasImport::RecordFieldEnd() {
  FieldTypeSeen = false;
  const int count = DeclaredNames.Count();
  if (count > 0) {
    // The names before the ":" are the fields; the last word is the type.
    const int names = fieldNames_ >= 0 ? std::min(fieldNames_, count - 1) : count - 1;
    // The type: the words after the ":" ("Integer", "string[20]").
    const std::string saved = Syntax;
    Syntax.clear();
    for (int i = names; i < count; ++i) AppendSyntaxToken(DeclaredNames[i]);
    std::string type = TrimRight(Syntax);
    Syntax = saved;
    const std::string cls = ClassNodeText();
    for (int i = 0; i < names; ++i) {
      const std::string name = DeclaredNames[i];
      if (!SkipDecl && !SkipMember && SelectedNode() && !Deleted(cls + "." + name)) {
        bool isNew = false;
        TTreeNode* member = FindOrAddMember(name, KindProperty, isNew);
        if (TSection* rec = RecordOf(member)) {
          if (isNew) rec->Imported = 1;
          AddMemberContentsNode(member);
          PendingDelphiSyntax.Text = Wrapped(name + ": " + Syntax + type + ";");
          BeginTopic(member);
          rec->UnitName = UnitName;
          rec->Namespace = Namespace;
          CurrentTopic = member;
        }
      }
      SkipMember = false;
    }
  }
  Syntax.clear();
  DeclaredNames.Clear();
  fieldNames_ = -1;
  recordParens_ = 0;
  while (!variantBases_.empty() && variantParens_ < variantBases_.back()) variantBases_.pop_back();
  const int base = variantBases_.empty() ? 0 : variantBases_.back();
  if (State() == psVariantFields && variantParens_ <= base) SetState(psVariantLabel);
}

// ---------------------------------------------------------------------------
// Implementation part

void TPasImport::NoteDeclaration(TSection& record, bool isNew) {
  overloadRecord_ = nullptr;
  if (!isNew && storedInFile_.contains(&record)) {
    overloadRecord_ = &record;
    overloadOverview_ = record.Overview.Text;
    overloadDescription_ = record.Description.Text;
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
    // empty paragraph.)
    const auto join = [](TRtfProps& pending, const TRtfProps& section) {
      if (section.Text.empty()) return;
      pending.Text += pending.Text.empty() ? section.Text : "\\par " + section.Text;
    };
    join(PendingOverview, rec->Overview);
    join(PendingDescription, rec->Description);
    join(PendingDelphiExample, rec->DelphiExample);
  }
  PendingDelphiSyntax.Text = rec->DelphiSyntax.Text;
  rec->DeclarationComment = 0;
}

// ---------------------------------------------------------------------------
// Raw nesting and recovery

namespace {

// The tokens the raw nesting looks at, numbered as kNestingWords lists them.
enum TNestingWord : std::uint8_t {
  nwOther,
  nwEnd,
  nwBegin,
  nwTry,
  nwAsm,
  nwCase,
  nwRecord,
  nwHelper,
  nwClass,
  nwObject,
  nwInterface,
  nwDispinterface,
  nwAbstract,
  nwSealed,
  nwType,
  nwEquals,
  nwPacked,
  nwBitpacked,
  nwGreaterEqual,
  nwOpen,
  nwClose,
  nwSemicolon,
  nwOf,
  nwObjcClass,  // Objective-Pascal's objcclass, objcprotocol, objccategory
  nwObjcProtocol,
  nwObjcCategory,
  nwExternal,
  nwName,
};
const TWordSet& NestingWords() {
  static const TWordSet words(
      "end begin try asm case record helper class object interface dispinterface abstract sealed "
      "type = packed bitpacked >= ( ) ; of objcclass objcprotocol objccategory external name");
  assert(words.Size() == nwName + 1u);
  return words;
}

}  // namespace

TPasImport::Opener TPasImport::TrackNesting(bool& closedByEnd) {
  closedByEnd = false;
  Opener closed = Opener::Block;
  // (Only an identifier can spell a word of letters.)
  const auto w = static_cast<std::uint8_t>(TokenEscaped ? 0 : NestingWords().Find(TokenText));
  bool consumed = false;
  if (raw_.pendingClass) {
    if (raw_.pendingParens > 0) {
      if (w == nwOpen) ++raw_.pendingParens;
      if (w == nwClose && --raw_.pendingParens == 0) raw_.pendingAfterParens = true;
      consumed = true;
    } else if (!raw_.pendingAfterParens && w == nwOpen) {
      raw_.pendingParens = 1;
      consumed = true;
    } else if (!raw_.pendingAfterParens && (w == nwAbstract || w == nwSealed)) {
      consumed = true;  // "class abstract(TBase)": the ancestors may follow
    } else if (!raw_.pendingAfterParens && (w == nwExternal || w == nwName ||
                                            (TokenType == ttString && raw_.prevWord == nwName))) {
      consumed = true;  // "objcclass external name 'NSView'": may still be a forward one
    } else {
      // A forward declaration, a class reference or a one-line class has no "end".
      raw_.pendingClass = false;
      const bool opens =
          raw_.pendingAfterParens ? w != nwSemicolon : (w != nwSemicolon && w != nwOf);
      raw_.pendingAfterParens = false;
      if (opens) raw_.open.push_back(Opener::Class);
    }
  }
  if (!consumed && TokenType == ttIdentifier) {
    const std::uint8_t prev = raw_.prevWord;
    if (w == nwEnd) {
      if (!raw_.open.empty()) {
        closed = raw_.open.back();
        raw_.open.pop_back();
        closedByEnd = true;
      }
    } else if (w == nwBegin || w == nwTry || w == nwAsm) {
      raw_.open.push_back(Opener::Block);
    } else if (w == nwCase) {
      // The variant part of a record shares the record's "end".
      if (raw_.open.empty() || raw_.open.back() != Opener::Record)
        raw_.open.push_back(Opener::Block);
    } else if (w == nwRecord) {
      raw_.open.push_back(Opener::Record);
    } else if (w == nwHelper && prev == nwType) {
      raw_.open.push_back(Opener::Class);  // "type helper for": no "type" opens a body
    } else if ((w == nwClass || w == nwObject || w == nwInterface || w == nwDispinterface ||
                w == nwObjcClass || w == nwObjcProtocol || w == nwObjcCategory) &&
               (prev == nwEquals || prev == nwPacked || prev == nwBitpacked ||
                prev == nwGreaterEqual)) {  // (">=": "TBox<T>=class")
      raw_.pendingClass = true;
    }
  }
  raw_.prevWord = w;
  return closed;
}

int TPasImport::BodyLevels() const {
  int levels = 0;
  for (int i = 1; i <= Stack.Level; ++i)
    if (Stack.Entries[static_cast<std::size_t>(i)].OpenBracket != '[') ++levels;
  return levels;
}

void TPasImport::BeginRecovery(bool overflow) {
  ImportLog(StackErrorLine(
      EParserStack(overflow ? kParserStackOverflow : kParserStackUnderflow, overflow)));
  ++RecoveryCount;
  recovering_ = true;
  inlineRecord_ = false;
  if (raw_.Depth() == 0 && raw_.Settled() && TokenText == ";"sv) ResetToUnitLevel();
}

bool TPasImport::RecoveryToken() {
  if (AtLineStart && TokenType == ttIdentifier) {
    const bool unitSection = TokenIs("implementation") || TokenIs("resourcestring");
    const bool section = TokenIs("type") || TokenIs("var") || TokenIs("const");
    // Sections of the same names may stand inside a class.
    const bool inClass = !raw_.open.empty() && raw_.open.back() == Opener::Class;
    if (unitSection || (section && (raw_.Depth() == 0 || !inClass))) {
      raw_.Clear();
      ResetToUnitLevel();
      return false;
    }
  }
  if (raw_.Depth() == 0 && raw_.Settled() && TokenText == ";"sv) ResetToUnitLevel();
  return true;
}

void TPasImport::BeginSkip(TSkip kind, const std::string& what, int line) {
  ImportLog("Skipped " + what + " at line: " + std::to_string(line) + " of file " +
            ExtractFileName(FileName));
  skip_ = kind;
  skipResume_ = State();
  // A nested type section ends at the depth of the body it stands in; a
  // construct whose opener was counted ends when that opener is closed.
  skipDepth_ = kind == TSkip::NestedTypes || raw_.Depth() == 0 ? raw_.Depth() : raw_.Depth() - 1;
  ClearComments();
  Syntax.clear();
}

bool TPasImport::MemberSectionToken() const {
  return VisibilityOfToken() != 0 || TokenIs("strict") || IsRoutineKeyword() ||
         TokenIs("property") || TokenIs("class") || TokenIs("var") || TokenIs("threadvar") ||
         TokenIs("const") || TokenIs("operator");
}

bool TPasImport::SkipToken() {
  const std::size_t depth = raw_.Depth();
  if (skip_ == TSkip::NestedTypes) {
    if (depth < skipDepth_ ||
        (depth == skipDepth_ && raw_.Settled() && AtLineStart && MemberSectionToken())) {
      skip_ = TSkip::None;
      SetState(skipResume_);
      return false;
    }
    return true;
  }
  if (depth < skipDepth_ || (depth == skipDepth_ && raw_.Settled() && TokenText == ";"sv)) {
    skip_ = TSkip::None;
    SetState(psIdle);
    ClearComments();
    CommentOrder = 0;
    return depth == skipDepth_;  // its ";" belongs to it
  }
  return true;
}

void TPasImport::BeginHelper(const char* kind) {
  Top().Ancestors.clear();
  helperKind_ = kind;
  helperLine_ = LineNo;
  helperTarget_.clear();
  SetState(psHelperHeader);
}

void TPasImport::HelperTargetRule() {
  if (TokenType == ttIdentifier && (helperTarget_.empty() || helperTarget_.ends_with("."))) {
    helperTarget_ += TokenText;
    return;
  }
  if (TokenText == "."sv && !helperTarget_.empty()) {
    helperTarget_ += ".";
    return;
  }
  // The header is complete: a unit-qualified name stands for its last part.
  const std::size_t dot = helperTarget_.rfind('.');
  const std::string target =
      dot == std::string::npos ? helperTarget_ : helperTarget_.substr(dot + 1);
  TTreeNode* node = target.empty() ? nullptr : FindTopLevelType(target);
  if (!node || Deleted(target) || IsGlobalsWord(target)) {
    BeginSkip(TSkip::Construct, helperKind_ + " " + Top().Name + " for " + helperTarget_,
              helperLine_);
    if (!SkipToken()) Redispatch();
    return;
  }
  SetState(psIdle);
  SkipDecl = false;
  Select(node);
  PushClassLevel(node, psMemberIdle, 1);
  ClearComments();
  Syntax.clear();
  if (TokenText != ";"sv) Redispatch();
}

void TPasImport::GenericParameterRule() {
  std::string& name = Top().Name;
  const std::string& t = TokenText;
  if (t == "<"sv) ++genericDepth_;
  if (t == ">"sv || t == ">="sv) --genericDepth_;
  if (t == ">="sv) {
    name += ">";
  } else if (t == ","sv || t == ":"sv || t == ";"sv) {
    name += t + " ";
  } else {
    name += t;
  }
  if (genericDepth_ > 0) return;
  SetState(psDeclName);
  if (t == ">="sv) {
    // "TBox<T>= class": the "=" of the declaration came with the ">".
    SetState(psDeclEquals);
    Syntax = name + " = ";
  }
}

void TPasImport::ResetToUnitLevel() {
  Stack.Reset();
  skip_ = TSkip::None;
  ClearFieldNames();
  ClearComments();
  CommentOrder = 0;
  Syntax.clear();
  DeclaredNames.Clear();
  SkipDecl = false;
  SkipMember = false;
  PendingTrailing = false;
  InPreprocessor = false;
  InArrayBounds = false;
  FieldTypeSeen = false;
  valueParens_ = 0;
  inlineRecord_ = false;
  recovering_ = false;
  inlineInRecord_ = false;
  CurrentTopic.reset();
}

}  // namespace qv

// The C++ importer's comment lines: import markers, section routing, and the
// decision whether a comment belongs to the declaration before or after it.
#include "import/cppimport.h"

#include "import/doccomments.h"
#include "platform/collation.h"
#include "platform/textutil.h"
#include "services/options.h"

namespace qv {

// Run before every token that is not part of a directive: with comments
// before declarations a comment block survives the first token of the
// declaration that follows it; with comments after declarations the first
// token of each declaration drops what was collected.
// (TokenCommentStep, in the header, runs this part at the top level and in
// class bodies only, where the comment position matters.)
void TCppImport::DeclarationStartCommentStep(std::uint8_t state) {
  const int pos = commentPos_;
  if (state == TopLevel && pos == 1 && CommentOrder == OrderCode) ClearComments();
  if (pos == 0 && CommentOrder != OrderCode) {
    if (CommentOrder == OrderBoth) {
      ClearComments();
      CommentOrder = OrderNothing;
    }
  } else {
    ClearComments();
    CommentOrder = OrderNothing;
  }
}

void TCppImport::ProcessCommentLine() {
  if (Terminated()) StopParsing = true;

  std::string t = StripTagLinePrefix(Trim(ConvertHtmlLinks(CommentLine)));
  if (!t.empty() && t[0] == '*') t = Trim(std::string_view(t).substr(1));

  const bool wasEmpty = LastLineEmpty;
  LastLineEmpty = t.empty();

  if (SameText(t, "$QV_IMPORT") || SameText(t, "__QV_IMPORT__")) {
    if (NoImportDepth > 0) --NoImportDepth;
    return;
  }
  if (SameText(t, "$QV_NOIMPORT") || SameText(t, "__QV_NOIMPORT__")) ++NoImportDepth;

  // A comment that starts a line ends a directive.
  if (AtLineStart && InPreprocessor) InPreprocessor = false;

  const TOptionsForm* o = ImportOptions();
  if ((o && o->IgnoreAllComments.Checked) || InPreprocessor || NoImportDepth > 0) return;
  if (!IsDocComment(t) || State() == TypedefBody) return;

  if (CommentOrder == OrderNothing)
    CommentOrder = OrderComment;
  else if (CommentOrder == OrderCode)
    CommentOrder = OrderBoth;

  const std::uint8_t old = CurrentSection;
  if (!XmlDocMode && !DocTags) MatchSectionToken(t, CurrentSection);

  // An empty line between two lines of one section starts a new paragraph.
  if (CurrentSection == old && wasEmpty && !t.empty()) {
    const TRtfProps* buffer = nullptr;
    switch (CurrentSection) {
      case csOverview:
        buffer = &PendingOverview;
        break;
      case csDescription:
        buffer = &PendingDescription;
        break;
      case csSyntax:
        buffer = &PendingCppSyntax;
        break;
      case csCppExample:
        buffer = &PendingCppExample;
        break;
      case csCsExample:
        buffer = &PendingCsExample;
        break;
      case csDelphiExample:
        buffer = &PendingDelphiExample;
        break;
      default:
        break;
    }
    if (buffer && !buffer->Text.empty()) t.insert(0, 1, '\r');
  }

  const int pos = commentPos_;
  if (pos == 0) {
    const std::uint8_t section = CurrentSection;
    const std::uint8_t state = State();
    if (PendingTrailing && AtLineStart && state != TopLevel && state != StaticOrConst) {
      ClearComments();
      PendingTrailing = false;
    }
    if (state == AncestorList && AtLineStart) t.clear();
    if (CommentOrder == OrderBoth && AtLineStart) {
      if (state == StaticOrConst) {
        t.clear();
      } else {
        ClearComments();
        CommentOrder = OrderNothing;
        CurrentTopic.reset();
      }
    }
    CurrentSection = section;  // clearing reset it; the line keeps its own
  }

  if (!t.empty()) StoreCommentLine(std::move(t));

  // Comments of private sections that are not imported are dropped.
  if (Top().Visibility == VisPrivate && !OptPrivateVars && !OptPrivateFuncs) {
    ClearComments();
    return;
  }

  TSection* current = CurrentTopic ? CurrentTopic->RecordAs<TSection>() : nullptr;
  switch (State()) {
    case ClassBody:
      if (!AtLineStart) {
        // It follows a member on the same line.
        PendingTrailing = false;
        if (current) CommentsToCurrentTopic(*current);
        if (pos == 0) ClearComments();
      } else if (pos == 1 && current) {
        CommentsToCurrentTopic(*current);
      }
      break;
    case TopLevel:
    case ClassHead:
    case TemplateHead:
    case GlobalDecl:
    case StaticOrConst:
      if (current && (!AtLineStart || pos == 1)) CommentsToCurrentTopic(*current);
      if (!AtLineStart && pos == 0) CurrentTopic.reset();
      break;
    case MethodImplHead:
      // Kept for the method's topic, which takes it at the body's "{".
      break;
    case MemberDecl:
      // Inside a parameter list the comment describes a parameter and
      // is kept for the member's topic.
      if (Top().ParenLevel == 0) ClearComments();
      break;
    default:
      ClearComments();
      break;
  }
}

void TCppImport::KeepDeclarationSyntax(TTreeNode* node, std::string_view syntax) {
  declNode_ = node;
  declSyntax_.assign(syntax);
}

void TCppImport::KeepDeclarationSyntax(TTreeNode* node, std::string&& syntax) {
  declNode_ = node;
  declSyntax_ = std::move(syntax);
}

void TCppImport::CommentsToCurrentTopic(TSection& record) {
  const bool syntaxComment = !PendingCppSyntax.Text.empty();
  CommentsToTopic(record);
  // The comment's syntax text replaced the section: the declaration goes
  // back in front of it (a text that holds it already is left alone).
  if (syntaxComment && CurrentTopic == declNode_ && !declSyntax_.empty() &&
      !CppSyntaxStartsWith(record, declSyntax_)) {
    CompleteOverloads(&record);
    auto& text = record.CppSyntax.Text;
    text = declSyntax_ + text.str() + "\\par ";
  }
}

void TCppImport::StoreCommentLine(std::string t) {
  if (StoreReferenceLine(t)) return;
  switch (CurrentSection) {
    case csIgnored:
      break;
    case csOverview:
    case csDescription:
    case csCppExample:
    case csCsExample:
    case csDelphiExample: {
      TRtfProps& buffer = CurrentSection == csOverview      ? PendingOverview
                          : CurrentSection == csDescription ? PendingDescription
                          : CurrentSection == csCppExample  ? PendingCppExample
                          : CurrentSection == csCsExample   ? PendingCsExample
                                                            : PendingDelphiExample;
      if (buffer.Text.empty())
        buffer.Text = t;
      else
        buffer.CommentToRtf(t);
      break;
    }
    case csSyntax: {
      static constexpr char kParametersHeading[] = "\\s12\\b Parameters:\\b0 ";
      CompletePendingSyntax();
      if (t[0] == kParamMarker) {
        if (PendingCppSyntax.Text.find(kParametersHeading) == std::string::npos)
          PendingCppSyntax.CommentToRtf(std::string("\r") + kParametersHeading + "\r\f");
        t.erase(0, 1);
        PendingCppSyntax.CommentToRtf(t + "\\par ");
      } else {
        PendingCppSyntax.CommentToRtf(std::string(1, kParamMarker) + t);
      }
      break;
    }
    default:
      // kNoSection: no section chosen yet.
      break;
  }
}

}  // namespace qv

// TPasImport: comment lines.  Where a comment line goes depends on where it
// stands relative to the declarations (CommentOrder, the "comments before" or
// "comments after" option), on the section a section token chose, and on the
// parse state: a comment that belongs to what was just read goes into its
// topic at once; one that belongs to what follows waits in the collected
// comment.
#include <string>
#include <string_view>

#include "import/doccomments.h"
#include "import/pasimport.h"
#include "model/helptopic.h"
#include "platform/collation.h"
#include "platform/textutil.h"
#include "services/options.h"

namespace qv {

using namespace std::string_view_literals;

namespace {

constexpr char kParamHeading[] = "\\s12\\b Parameters:\\b0 ";

bool IsTextChar(char c) {
  if (IsAsciiAlnum(c)) return true;
  // Letters of the code page: those with two letter cases.
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 && AnsiLowerChar(u) != AnsiUpperChar(u);
}

}  // namespace

void TPasImport::ProcessCommentLine() {
  const TOptionsForm* o = ImportOptions();
  if (Terminated()) StopParsing = true;

  std::string line = StripTagLinePrefix(ConvertHtmlLinks(CommentLine));
  // "Model Maker Import": only lines of documentation comments are read.
  if (o && o->ModelMakerComments.Checked && !DocComment) return;
  if (!line.empty() && line[0] == '*') line = Trim(std::string_view(line).substr(1));

  const bool prevEmpty = LastLineEmpty;
  LastLineEmpty = line.empty();
  if (line.empty()) line = '\r';

  if (line != "\r"sv) {
    const int marker = ImportMarkerKind(line);
    if (marker < 0) {
      if (NoImportDepth > 0) --NoImportDepth;
      return;
    }
    if (marker > 0) ++NoImportDepth;
  }
  const bool startsLine = AtLineStart;
  if (startsLine && InPreprocessor) InPreprocessor = false;
  if (IgnoreAllComments() || InPreprocessor || NoImportDepth > 0 || recovering_ ||
      skip_ != TSkip::None)
    return;

  bool counts = line == "\r"sv;
  if (!counts && line[0] != '$')
    for (char c : line)
      if (IsTextChar(c)) {
        counts = true;
        break;
      }
  if (counts && !IsDocComment(line)) counts = false;

  if (!InImplementation && State() == psClassHeader) EndClassHeaderByComment();
  if (!InImplementation && State() == psRecordKeyword) OpenRecord();

  if (!counts || (InImplementation && Top().BraceLevel != 0)) {
    PendingTrailing = false;
    return;
  }

  const bool before = BeforeMode();
  const std::uint8_t state = State();
  // A comment that starts a new declaration's comment throws away what was
  // collected before it; the section a documentation tag chose for this
  // very text (the tag stands in front of it) survives that.
  const auto dropCollected = [this] {
    const std::uint8_t tagSection = CurrentSection;
    const bool fromTag = SectionFromTag;
    ClearComments();
    if (fromTag) {
      CurrentSection = tagSection;
      SectionFromTag = true;
    }
  };
  // Position relative to the tokens.
  switch (CommentOrder) {
    case 0:
      if (state == psEnumNext) {
        if (!before)
          EnumComment.clear();
        else if (startsLine && !Token1.empty())
          FinishEnumValue();
      }
      CommentOrder = 1;
      break;
    case 4:
      if (before && startsLine) {
        dropCollected();
        CommentOrder = 1;
        PendingTrailing = false;
      } else {
        CommentOrder = 2;
      }
      break;
    case 2:
      if (state == psImplBody && before) {
        line.clear();
      } else if (before && startsLine) {
        dropCollected();
        CommentOrder = 1;
        PendingTrailing = false;
      }
      break;
    default:
      break;
  }

  // Section of the line.
  const std::uint8_t saved = CurrentSection;
  if (!DocTags && !XmlDocMode) MatchSectionToken(line, CurrentSection);
  if (CurrentSection == saved && prevEmpty && !line.empty() && line != "\r"sv &&
      CurrentSection >= csOverview && CurrentSection <= csDelphiExample) {
    const TRtfProps* sections[] = {&PendingOverview,   &PendingDescription, &PendingDelphiSyntax,
                                   &PendingCppExample, &PendingCsExample,   &PendingDelphiExample};
    if (!sections[CurrentSection - 1]->Text.empty()) line = std::string(1, '\r') + line;
  }

  // Placement.
  if (!before) {
    if (state == psImplBody && FunctionCommentsMode() == 0) line.clear();
  } else {
    if (PendingTrailing && startsLine) CurrentSection = csIgnored;
    std::uint8_t remembered = CurrentSection;
    if (PendingTrailing && startsLine && state != psIdle) {
      ClearComments();
      PendingTrailing = false;
    }
    if ((state == psAncestors || state == psImplBody || state == psClassBody) && startsLine)
      line.clear();
    if (state == psEnumFirst || state == psEnumNext) remembered = csIgnored;
    CurrentSection = remembered;
  }

  if (!line.empty()) RouteLine(line);

  if (Top().Visibility == 4 && !OptPrivateVars && !OptPrivateFuncs) {
    // Nothing of a private section is imported, nor its comments.
    ClearComments();
  } else {
    StoreByState(line);
  }

  if (before && PendingTrailing && !startsLine) ClearComments();
  PendingTrailing = false;
}

void TPasImport::RouteLine(const std::string& line) {
  if (StoreReferenceLine(line)) return;
  const bool cr = line == "\r"sv;
  switch (CurrentSection) {
    case csOverview:
      if (!(cr && PendingOverview.Text.empty())) PendingOverview.CommentToRtf(line);
      break;
    case csDescription:
      if (cr && PendingDescription.Text.empty()) break;
      if (State() == psEnumNext) PendingDescription.Text += Token1 + ":\\tab ";
      PendingDescription.CommentToRtf(line);
      break;
    case csSyntax: {
      if (cr) break;
      auto& syntax = PendingDelphiSyntax.Text;
      if (line[0] == kParamMarker) {
        if (syntax.find(kParamHeading) == std::string::npos)
          PendingDelphiSyntax.CommentToRtf(std::string("\r") + kParamHeading + "\r\f");
        PendingDelphiSyntax.CommentToRtf(line.substr(1) + "\\par ");
        const std::size_t twice = syntax.find("\\par \\par");
        if (twice != std::string::npos) syntax.erase(twice, 4);
      } else {
        PendingDelphiSyntax.CommentToRtf(std::string(1, kParamMarker) + line);
      }
      break;
    }
    case csCppExample:
      if (!(cr && PendingCppExample.Text.empty())) PendingCppExample.CommentToRtf(line);
      break;
    case csCsExample:
      if (!(cr && PendingCsExample.Text.empty())) PendingCsExample.CommentToRtf(line);
      break;
    case csDelphiExample:
      if (!(cr && PendingDelphiExample.Text.empty())) PendingDelphiExample.CommentToRtf(line);
      break;
    default:
      break;
  }
}

void TPasImport::StoreByState(const std::string& line) {
  const bool before = BeforeMode();
  const bool startsLine = AtLineStart;
  TSection* current = CurrentTopic ? CurrentTopic->RecordAs<TSection>() : nullptr;
  switch (State()) {
    case psIdle:
    case psGlobalParams:
    case psResourceName:  // between resource strings, as between declarations
      if (InImplementation) break;
      if (current && CurrentTopic->Level() > 0) {
        if (!(startsLine && before)) StoreComments(*current);
      } else if (TSection* selected = SelectedTopic()) {
        if (!(startsLine && before)) CommentsToTopic(*selected);
      }
      break;
    case psRecordBody:
      if (current) StoreComments(*current);
      break;
    case psClassBody:
      if (!before || !startsLine) {
        if (TSection* selected = SelectedTopic()) CommentsToTopic(*selected);
        break;
      }
      [[fallthrough]];
    case psMemberIdle:
      if (startsLine) {
        if (before || !current) break;
        if (current->Kind != KindMethod)
          StoreComments(*current);
        else if (!InImplementation && FunctionCommentsMode() != 1)
          StoreComments(*current);
      } else {
        PendingTrailing = false;
        if (current) StoreComments(*current);
        if (before) ClearComments();
      }
      break;
    case psEnumFirst:
    case psEnumNext:
      if (!line.empty() && line != "\r"sv) EnumComment += line + " ";
      if (before && !startsLine) CommentOrder = 0;
      break;
    case psImplHeader:  // also psProcType
      if (TSection* selected = SelectedTopic()) CommentsToTopic(*selected);
      PendingTrailing = false;
      break;
    case psAncestors:  // also psImplSignature
    case psImplVar:
    case psImplBody:
      break;
    default:
      ClearComments();
      break;
  }
}

}  // namespace qv

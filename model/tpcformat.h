// The project (topic) file ".tpc": its tokens, its line rules and the small
// text conversions its reader and writer share.
//
// A project file is 8-bit text.  A record is a token line followed by value
// lines up to the next token line; a token line is a line that begins with
// one of the tokens below (the token is matched as a prefix; the rest of the
// line is ignored).  A value line that would read as a token line - one that
// begins with "%", or with the escape "\%" itself - is written with "\%" in
// front, and the reader removes those two characters again.
//
// Line ends: the writer ends the lines it composes with LF; the lines of
// "%CONTENTS%", "%FONTS%" and "%HELP_FILES%" end with CR LF, and a section's
// value keeps the CR LF of its stored text.  The reader splits at CR LF, LF
// and CR alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Every token, in the order in which the reader compares them (the first
// token that is a prefix of a line wins).
enum class TTpcToken : std::uint8_t {
  None,  // no record yet (lines before the first token)
  Unsorted,
  Title,
  Copyright,
  Citation,
  HelpFiles,
  ImportedFiles,
  ImportedExampleFiles,
  Default,
  WindowSizes,
  TemplateVars,
  FileVersion,
  Footer,
  HtmlWindowSizes,
  WinHelpTemplate,
  ManualTemplate,
  HtmlHelpTemplate,
  HtmlTemplate,
  HtmlHelpVersion,
  TopicGroupList,
  Component,
  Fonts,
  TempUnit,
  Unit,
  Namespace,
  DerivedFrom,
  Glyph,
  Delegate,
  MsSdk,
  Inherited,
  Protected,
  Private,
  Published,
  ReadOnly,
  Context,
  NoHelp,
  Property,
  Method,
  Event,
  Overview,
  DelphiSyntax,
  BcbSyntax,
  CsSyntax,
  Description,
  SeeAlso,
  LinkTo,
  LinkExample,
  TopicGroups,
  Keywords,
  TopicId,
  BcbExample,
  CsExample,
  DelphiExample,
  Example,
  HelpFileType,
  WinHelpFileType,
  HtmlHelpFileType,
  HtmlFileType,
  ManFileType,
  Table,
  JumpLinks,
  RichText,
  Deleted,
  Contents,
  TodoText,
  TodoOwner,
  TodoClass,
  HelpLang,
  Charset,
  IgSymbols,
  IgNonSpace,
  DontCompress,
  NoVclVersion,
  VclVersions,
  VclVersionMask,
  DotNetVersionMask,
  IndexSeparators,
  Count_
};

// The token's text ("%TITLE%"); empty for None.
std::string_view TpcTokenText(TTpcToken token);
// The token a line begins with (the first in comparison order); None when the
// line begins with no token.
TTpcToken MatchTpcToken(std::string_view line);

// Records whose value lines belong to a topic (the sections, lists and
// one-line values of a topic or unit record, the member openers and the
// legacy topic records).  The others are the project's settings and lists,
// "%COMPONENT%", "%TEMPUNIT%", "%DELETED%", "%HELP_FILES%" and "%CONTENTS%".
bool IsTopicRecord(TTpcToken token);

// ---------------------------------------------------------------------------
// Escape

// True when a value line would read as a token line or lose its own "\%".
inline bool NeedsTpcEscape(std::string_view line) {
  return (!line.empty() && line[0] == '%') || line.substr(0, 2) == "\\%";
}
// Appends `value` with "\%" put in front of each of its lines (split at LF)
// that needs it.  No line end is added.
void AppendTpcValue(std::string& out, std::string_view value);

// ---------------------------------------------------------------------------
// Numbers

// A whole line as a decimal number: blanks before it, an optional sign, at
// least one digit, nothing after it.  Values beyond the int range saturate.
bool ParseTpcInt(std::string_view text, int& value);

// ---------------------------------------------------------------------------
// Section text

// The stored form the writer gives a section:
//   - "\f0 \f0" loses its first 4 characters, then "\f0\f0" its first 3, while
//     there are any;
//   - leading "\f0 ", then "\pard", then "\sa80", then "\f0 " go (each as often
//     as it leads);
//   - control words at the very end go, from the last one backwards, until a
//     backslash is followed by text (an escaped "\\", "\{" or "\}" is text);
//   - a text longer than 6 characters gets "\par" CR LF unless it ends with it.
std::string NormaliseSectionRtf(std::string_view text);

// Removes the first "\par".
std::string StripFirstPar(std::string_view text);
// Removes every "\protect0", then every "\protect".
std::string StripProtect(std::string_view text);
// One line of a syntax section as the reader keeps it: the blanks around
// "(", ")", "{", "}", "=" and "::" and before ":", ",", ";" go, and so do
// those after "*" and "~"; then "\f0 " goes in front and the line is trimmed.
std::string TightenSyntaxLine(std::string_view text);

// The visible part of an old link's marked text: after its first comma, and
// then after the next comma when there is one (the whole text without one).
std::string SplitLinkFields(std::string_view marked);
// Turns the old markers of a value line into RTF: "%EXT%"/"%REF%" pairs into
// links, "%BMPL%"/"%BMPC%"/"%BMPR%" pairs into picture references.
std::string ConvertLegacyMarkers(std::string_view line);
// Puts `target` after each link `link` of a section (once its "\protect0"
// follows), after removing the control words that directly follow every
// "\protect".
std::string InsertLinkTargets(std::string_view section, std::string_view link,
                              std::string_view target);

// ---------------------------------------------------------------------------
// Paths of imported files

// A stored path made absolute against `folder` (which ends in a separator):
// a relative path is joined to it with "/" and its "." and ".." parts are
// resolved by text; a path that is absolute already ("/...", "\...", "X:...")
// is kept as written.
std::string AbsoluteProjectPath(std::string_view folder, std::string_view stored);
// An absolute path relative to `folder`, with "\" separators; a path that
// shares no root with the folder (another drive, a relative path) is kept
// with its separators turned into "\" only when it is relative.
std::string RelativeProjectPath(std::string_view folder, std::string_view path);

}  // namespace qv

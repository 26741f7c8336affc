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

// Every token as (name, text), in the order in which the reader compares
// them (the first token that is a prefix of a line wins).  The enum, the text
// table and the look-up are made from this one list.
#define QV_TPC_TOKENS(X)                              \
  X(Unsorted, "%UNSORTED%")                           \
  X(Title, "%TITLE%")                                 \
  X(Copyright, "%COPYRIGHT%")                         \
  X(Citation, "%CITATION%")                           \
  X(HelpFiles, "%HELP_FILES%")                        \
  X(ImportedFiles, "%IMPORTED_FILES%")                \
  X(ImportedExampleFiles, "%IMPORTED_EXAMPLE_FILES%") \
  X(Default, "%DEFAULT%")                             \
  X(WindowSizes, "%WINDOWSIZES%")                     \
  X(TemplateVars, "%TEMPLATE_VARS%")                  \
  X(FileVersion, "%FILE_VERSION%")                    \
  X(Footer, "%FOOTER%")                               \
  X(HtmlWindowSizes, "%HTML_WINDOWSIZES%")            \
  X(WinHelpTemplate, "%WINHELPTEMPLATE%")             \
  X(ManualTemplate, "%MANUALTEMPLATE%")               \
  X(HtmlHelpTemplate, "%HTMLHELPTEMPLATE%")           \
  X(HtmlTemplate, "%HTMLTEMPLATE%")                   \
  X(HtmlHelpVersion, "%HTMLHELP_VERSION%")            \
  X(TopicGroupList, "%TOPIC_GROUP_LIST%")             \
  X(Component, "%COMPONENT%")                         \
  X(Fonts, "%FONTS%")                                 \
  X(TempUnit, "%TEMPUNIT%")                           \
  X(Unit, "%UNIT%")                                   \
  X(Namespace, "%NAMESPACE%")                         \
  X(DerivedFrom, "%DERIVED_FROM%")                    \
  X(Glyph, "%GLYPH%")                                 \
  X(Delegate, "%DELEGATE%")                           \
  X(MsSdk, "%MSSDK%")                                 \
  X(Inherited, "%INHERITED%")                         \
  X(Protected, "%PROTECTED%")                         \
  X(Private, "%PRIVATE%")                             \
  X(Published, "%PUBLISHED%")                         \
  X(ReadOnly, "%READONLY%")                           \
  X(Context, "%CONTEXT%")                             \
  X(NoHelp, "%NO_HELP%")                              \
  X(Property, "%PROPERTY%")                           \
  X(Method, "%METHOD%")                               \
  X(Event, "%EVENT%")                                 \
  X(Overview, "%OVERVIEW%")                           \
  X(DelphiSyntax, "%DELPHI_SYNTAX%")                  \
  X(BcbSyntax, "%BCB_SYNTAX%")                        \
  X(CsSyntax, "%CS_SYNTAX%")                          \
  X(Description, "%DESCRIPTION%")                     \
  X(SeeAlso, "%SEE_ALSO%")                            \
  X(LinkTo, "%LINK_TO%")                              \
  X(LinkExample, "%LINK_EXAMPLE%")                    \
  X(TopicGroups, "%TOPIC_GROUPS%")                    \
  X(Keywords, "%KEYWORDS%")                           \
  X(TopicId, "%TOPICID%")                             \
  X(BcbExample, "%BCB_EXAMPLE%")                      \
  X(CsExample, "%CS_EXAMPLE%")                        \
  X(DelphiExample, "%DELPHI_EXAMPLE%")                \
  X(Example, "%EXAMPLE%")                             \
  X(HelpFileType, "%HELP_FILE_TYPE%")                 \
  X(WinHelpFileType, "%WIN_HELP_FILE_TYPE%")          \
  X(HtmlHelpFileType, "%HTML_HELP_FILE_TYPE%")        \
  X(HtmlFileType, "%HTML_FILE_TYPE%")                 \
  X(ManFileType, "%MAN_FILE_TYPE%")                   \
  X(Table, "%TABLE%")                                 \
  X(JumpLinks, "%JUMP_LINKS%")                        \
  X(RichText, "%RICH_TEXT%")                          \
  X(Deleted, "%DELETED%")                             \
  X(Contents, "%CONTENTS%")                           \
  X(TodoText, "%TODOTEXT%")                           \
  X(TodoOwner, "%TODOOWNER%")                         \
  X(TodoClass, "%TODOCLASS%")                         \
  X(HelpLang, "%HELP_LANG%")                          \
  X(Charset, "%CHARSET%")                             \
  X(IgSymbols, "%IG_SYMBOLS%")                        \
  X(IgNonSpace, "%IG_NON_SPACE%")                     \
  X(DontCompress, "%DONT_COMPRESS%")                  \
  X(NoVclVersion, "%NO_VCL_VERSION%")                 \
  X(VclVersions, "%VCL_VERSIONS%")                    \
  X(VclVersionMask, "%VCL_VERSION_MASK%")             \
  X(DotNetVersionMask, "%DOT_NET_VERSION_MASK%")      \
  X(IndexSeparators, "%INDEX_SEPARATORS%")

enum class TTpcToken : std::uint8_t {
  None,  // no record yet (lines before the first token)
#define QV_TPC_TOKEN_NAME(name, text) name,
  QV_TPC_TOKENS(QV_TPC_TOKEN_NAME)
#undef QV_TPC_TOKEN_NAME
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
//   - leading "\f0 " goes; then "\pard", "\sa80" (each with the blank that
//     ends it) and "\f0 " go, as often as one of them leads;
//   - control words at the very end go, from the last one backwards, until a
//     backslash is followed by text (an escaped "\\", "\{" or "\}" is text);
//   - a text longer than 6 characters gets "\par" CR LF unless it ends with it.
std::string NormaliseSectionRtf(std::string_view text);
// The same, done on `text` itself (no copy of it is made; it grows by at most
// kSectionEnd, so a text with that much spare capacity is never moved).
void NormaliseSectionRtfInPlace(std::string& text);
inline constexpr std::string_view kSectionEnd = "\\par\r\n";

// Removes the first "\par".
std::string StripFirstPar(std::string_view text);
// Removes every "\protect0", then every "\protect" (in place: a load does
// this for every syntax line and keeps no copy).
void StripProtect(std::string& text);
// One line of a syntax section as the reader keeps it: the blanks around
// "(", ")", "{", "}", "=" and "::" and before ":", ",", ";" go, and so do
// those after "*" and "~"; then kSyntaxLineLead goes in front and the line is
// trimmed (so it is at most that much longer than `text`). Done on `text`
// itself, so a reader reusing one string makes no allocation per line.
void TightenSyntaxLine(std::string& text);
inline constexpr std::string_view kSyntaxLineLead = "\\f0 ";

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
// A project folder made absolute against the current folder (which an empty
// folder stands for), native, "." and ".." resolved, with its separator.
std::string AbsoluteProjectFolder(std::string_view folder);

}  // namespace qv

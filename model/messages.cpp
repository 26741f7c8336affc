/*
 * Finds the help topic for a message-log line, and adjusts the output options after an import; the
 * two jobs share no data. The lookup walks a constant table of message beginnings, while the
 * import step changes the options dialog's controls through references. Neither keeps anything
 * between calls, so translations are fetched anew for each line looked up.
 */
#include "model/messages.h"

#include <string>

#include "platform/i18n.h"
#include "services/options.h"

namespace qv {

// The number of rows must equal kMessageHelpRows. With fewer rows the remaining entries would have
// a null Message, which the search would turn into a string_view.
const std::array<TMessageHelpRow, kMessageHelpRows> MessageHelpTable = {{
    {kMsgErrorsNoHelpFile, 16},
    {kMsgContentsOrder, 15},
    {kMsgParentClassNotFound, 17},
    // The help compiler's own log lines.
    {"HC2002: Note:", 18},
    {"HC3025: Warning: topic", 19},
    {"HC3021: Warning: topic", 20},
    {"HC3026: Warning: topic", 21},
    {kMsgTypeExists, 22},
    {kMsgSetExists, 22},
    {kMsgRoutineExists, 22},
    {kMsgGlobalResourceExists, 22},
    {kMsgComponentExists, 22},
    {kMsgEnumExists, 22},
    {kMsgTypedefExists, 22},
    {kMsgUnionExists, 22},
    {kMsgClassExists, 22},
    {kMsgGlobalPropertyExists, 22},
    {kMsgGlobalVariableExists, 22},
    {kMsgVariableWithoutExtern, 23},
    {kMsgInternalError, 24},
    {kMsgParserStackFull, 25},
    {kMsgParserStackUnderflow, 25},
    {kMsgContentsCorrected, 26},
    {kMsgNotImportedHeading, 27},
    {kMsgClassNotImported, 27},
    {kMsgMemberNotImported, 27},
    {kMsgTopicsRenamedOrDeleted, 27},
    {kMsgUnknownImportOption, 28},
    {kMsgUnknownExportOption, 28},
    {kMsgUnknownGenerateOption, 28},
}};

int GetMessageHelpContext(std::string_view line) {
  // std::size counts the terminating zero, hence the - 1: the prefix is 7 characters in an array
  // of 8. "ERROR: Internal ERROR: x" is thus searched as "Internal ERROR: x" and gives 24.
  if (line.starts_with(kMsgErrorPrefix)) line.remove_prefix(std::size(kMsgErrorPrefix) - 1);
  for (const TMessageHelpRow& row : MessageHelpTable) {
    std::string_view message = row.Message;
    if (line.starts_with(message)) return row.HelpContext;
    const std::string translated = _(row.Message);
    // Every line starts with an empty string, so an empty translation must not be compared.
    if (!translated.empty() && line.starts_with(translated)) return row.HelpContext;
  }
  return 0;
}

namespace {

struct TOutputLanguages {
  TRadioGroup& FilesCreated;
  TCheckBox& Delphi;
  TCheckBox& Cpp;
  TCheckBox& Cs;
};

}  // namespace

void ApplyImportedLanguages(bool cppImported, bool delphiImported, bool csImported) {
  if (OptionsForm == nullptr) return;
  TOptionsForm& o = *OptionsForm;
  TOutputLanguages outputs[] = {
      {o.WinFilesCreated, o.WinDelphiCheck, o.WinCppCheck, o.WinCsCheck},
      {o.HtmlHlpFilesCreated, o.HtmlHlpDelphiCheck, o.HtmlHlpCppCheck, o.HtmlHlpCsCheck},
      {o.ManFilesCreated, o.ManDelphiCheck, o.ManCppCheck, o.ManCsCheck},
      {o.HtmlFilesCreated, o.HtmlDelphiCheck, o.HtmlCppCheck, o.HtmlCsCheck},
  };
  bool changed = false;
  for (TOutputLanguages& out : outputs) {
    if (out.FilesCreated.ItemIndex != fcApplicationFile) continue;
    // The choice switches even when none of the three flags is set; the boxes then stay as they
    // were.
    out.FilesCreated.ItemIndex = fcSingleFilePerLanguage;
    if (cppImported) out.Cpp.Checked = true;
    if (delphiImported) out.Delphi.Checked = true;
    if (csImported) out.Cs.Checked = true;
    changed = true;
  }
  // A new choice shows its "Languages Created" group, as a click on it does.
  if (changed) o.FilesCreatedClick();
}

}  // namespace qv

// The options dialog's controls: the user's settings for the whole run.
//
// Each setting is held under its control's name with its default.  Importers
// and writers read these values directly while they run: nothing changes them
// during a run (the progress dialog is modal and command scripts change them
// only between commands), so a worker may read them without a hand-off.
//
// One instance, the global OptionsForm (services/globals.h).  Storing and
// restoring the user's settings, and the dialog's own handlers, live above.
#pragma once

#include <array>
#include <string>

#include "platform/stringlist.h"
#include "services/controls.h"

namespace qv {

// Comment section codes, shared by the options dialog and the importers.
enum TCommentSection {
  csIgnored = 0,
  csOverview = 1,
  csDescription = 2,
  csSyntax = 3,
  csCppExample = 4,
  csCsExample = 5,
  csDelphiExample = 6,
  csSeeAlso = 7,
  csKeywords = 8,
  csLinkedTo = 9,
  csLinkedToExample = 10,
  csTopicId = 11,
  csContextHelp = 12,
};
inline constexpr int kCommentSectionCount = 13;
// Their names, in code order (the entries of the section drop-downs).
extern const std::array<const char*, kCommentSectionCount> kCommentSectionNames;

// A section token's number: the section code in the low byte, 0x8000 when the
// token's own text is kept.
inline constexpr int kTokenSectionMask = 0x00FF;
inline constexpr int kKeepTokenTextFlag = 0x8000;
inline int TokenSectionCode(int value) { return value & kTokenSectionMask; }
inline bool TokenKeepsText(int value) { return (value & kKeepTokenTextFlag) != 0; }

// "Files Created" choices of the four outputs.
enum TFilesCreatedChoice { fcApplicationFile = 0, fcSingleFilePerLanguage = 1, fcCombinedFile = 2 };

class TOptionsForm {
 public:
  TOptionsForm();
  ~TOptionsForm();
  TOptionsForm(const TOptionsForm&) = delete;
  TOptionsForm& operator=(const TOptionsForm&) = delete;

  // --- Working values of the dialog
  TStringList HtmlHelpWindowList;
  TStringList WinHelpWindowList;
  TStringList TemplateVarLines;
  TStringList* CurrentWindowList = nullptr;
  bool LoadingWindow = false;
  std::string WinHelpWindows;
  std::string HtmlHelpWindows;
  std::string TemplateVars;
  std::string WinHelpTemplateName;
  std::string HtmlHelpTemplateName;
  std::string ManualTemplateName;
  std::string HtmlTemplateName;

  // --- Project page
  TEdit HelpFileTitle;
  TEdit HelpFileCopyright;
  TEdit HelpFileCitation;
  TComboBox HelpFileDefaultTopic;  // sorted; entries: the project's topic names

  // --- WinHelp File page
  TRadioGroup
      WinFilesCreated;  // "Application file", "Single file per Language", "Combined file"; 0
  TGroupBox WinLanguagesGroup;  // visible only while WinFilesCreated is 1
  TCheckBox WinDelphiCheck, WinCppCheck, WinCsCheck;
  TCheckBox HelpIgnorePropGetSet;
  TCheckBox HelpAddEventTypes;
  TCheckBox HelpIgnoreProtectedMethods;
  TCheckBox CreateHelpIfErrors;
  TCheckBox ContentsBrowseSeq;  // always disabled
  TCheckBox DontCompress;
  TCheckBox SingleVclVersion;
  TComboBox WinHelpTemplate;

  // --- HtmlHelp page (not reachable in the dialog; values kept all the same)
  TRadioGroup HtmlHlpFilesCreated;
  TGroupBox HtmlHlpLanguagesGroup;
  TCheckBox HtmlHlpDelphiCheck, HtmlHlpCppCheck, HtmlHlpCsCheck;
  TComboBox HtmlHelpTemplate;

  // --- Manual page (not reachable either)
  TRadioGroup ManFilesCreated;
  TGroupBox ManLanguagesGroup;
  TCheckBox ManDelphiCheck, ManCppCheck, ManCsCheck;
  TComboBox ManualTemplate;

  // --- Html Export page
  TRadioGroup HtmlFilesCreated;
  TGroupBox HtmlLanguagesGroup;  // visible until the first "Files Created" choice decides
  TCheckBox HtmlDelphiCheck, HtmlCppCheck, HtmlCsCheck;
  TComboBox HtmlTemplate;
  TEdit WebOutputDir;  // "Web"

  // --- View page: "Unfinished = empty"
  TCheckBox CheckOverview, CheckDelphiSyntax, CheckBcbSyntax, CheckDescription;
  TCheckBox CheckComponent;
  TCheckBox NoComponentSyntax;  // enabled exactly while CheckComponent is checked
  TCheckBox CheckCsSyntax;
  TColorBox UnfinishedNodeColor;

  // --- Extra Help Files page
  TListBox HelpFileList;  // sorted, file names without folder

  // --- Importing page
  TCheckBox IgnorePropFuncs;
  TCheckBox ImportIgnoreGetSet;
  TCheckBox ImportProtectedFuncs, ImportPrivateFuncs, ImportLocalFuncs;
  TCheckBox ImportProtectedVars, ImportPrivateVars, ImportLocalVars;
  TCheckBox CreateDestroyInherited;
  TCheckBox NoPMEContents;
  TCheckBox PtrButtsVars;

  // --- Importing Comments page
  TRadioGroup CommentPos;  // 0 before, 1 after declarations; 1
  TCheckBox SpecialCommentTokens;
  TEdit SpecialCommentToken;          // enabled exactly while SpecialCommentTokens is checked
  TCheckBox JavaDoc, XmlDoc, PasDoc;  // at most one checked
  TRadioGroup FunctionComments;       // 0 declaration, 1 implementation, 2 both; 2
  TCheckBox SpecialIgnoreTokens;
  TEdit SpecialIgnoreToken;
  TCheckBox IgnoreAllComments;  // checked
  TCheckBox ModelMakerComments;

  // --- Comment Tokens page
  // Entries: a token, its number (TokenSectionCode, TokenKeepsText) as ItemValue.
  TListBox TokenListBox;
  TComboBox SectionComboBox;  // the 13 section names
  TEdit TokenName;
  TComboBox DefaultSection;  // the first 12 section names; ItemIndex -1 for none
  TCheckBox KeepTokenText;

  // --- Language page
  TComboBox HelpLanguage;  // sorted; entries carry language identifiers; "English (United Kingdom)"
  TComboBox CharSet;       // the 20 character sets with their numbers; "DEFAULT"
  TCheckBox IgnoreNonSpacing, IgnoreSymbols;
  TEdit IndexSeparators;

  // --- Topic Footer page
  TEdit Footer;

  // --- Web Access page
  TEdit ProxyServerEdit, ProxyLoginEdit, ProxyPasswordEdit;

  // Shows each "Languages Created" group exactly while its "Files Created"
  // choice is 1 (single file per language).
  void FilesCreatedClick();
  // When the token list is empty: the default tokens, and "Ignored comment"
  // as the default section.  (What a run sees with no stored settings.)
  void AddDefaultTokens();
  // The token's number, or -1 when the list lacks it (letter case ignored).
  int TokenValue(const std::string& token) const;
};

// The options dialog of the run (null outside CreateGlobals/DestroyGlobals).
extern TOptionsForm* OptionsForm;

}  // namespace qv

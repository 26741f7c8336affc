// The options dialog's controls: the user's settings for the whole run.
//
// Each setting is held under its control's name with its default.  Importers
// and writers read these values directly while they run: nothing changes them
// during a run (the progress dialog is modal and command scripts change them
// only between commands), so a worker may read them without a hand-off.
//
// One instance, the global OptionsForm (services/globals.h).  The user's
// settings persist through ReportStorage (services/formstorage.h); the
// dialog's handlers live above (desk/optionscommands.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/stringlist.h"
#include "platform/treeview.h"
#include "services/controls.h"
#include "services/formstorage.h"

namespace qv {

// Comment section codes, shared by the options dialog and the importers, in
// code order (0, 1, ...: the numbers stored with the comment tokens), each
// with its name (the entries of the section drop-downs).
#define QV_COMMENT_SECTIONS(X)              \
  X(csIgnored, "Ignored comment")           \
  X(csOverview, "Overview")                 \
  X(csDescription, "Description")           \
  X(csSyntax, "Syntax")                     \
  X(csCppExample, "C++ Example")            \
  X(csCsExample, "C# Example")              \
  X(csDelphiExample, "Delphi Example")      \
  X(csSeeAlso, "See Also")                  \
  X(csKeywords, "Keywords")                 \
  X(csLinkedTo, "Linked To")                \
  X(csLinkedToExample, "Linked to Example") \
  X(csTopicId, "Topic Id")                  \
  X(csContextHelp, "Context Help")
enum TCommentSection {
#define QV_X(code, name) code,
  QV_COMMENT_SECTIONS(QV_X)
#undef QV_X
};
#define QV_X(code, name) +1
inline constexpr int kCommentSectionCount = 0 QV_COMMENT_SECTIONS(QV_X);
#undef QV_X
static_assert(kCommentSectionCount == 13 && csContextHelp == 12, "stored section numbers");
// Their names, in code order.
extern const std::array<const char*, kCommentSectionCount> kCommentSectionNames;

// A section token's number: the section code in the low byte, 0x8000 when the
// token's own text is kept.
inline constexpr int kTokenSectionMask = 0x00FF;
inline constexpr int kKeepTokenTextFlag = 0x8000;
inline int TokenSectionCode(int value) { return value & kTokenSectionMask; }
inline bool TokenKeepsText(int value) { return (value & kKeepTokenTextFlag) != 0; }

// "Files Created" choices of the four outputs.
enum TFilesCreatedChoice { fcApplicationFile = 0, fcSingleFilePerLanguage = 1, fcCombinedFile = 2 };

// The dialog's pages in number order (0, 1, ...), each with its component
// name (what "OptionsPage_ActivePage" stores) and help context (0: none).  A
// node of the page tree shows the page whose number is its image number.
#define QV_OPTIONS_PAGES(X)                  \
  X(pgProject, "ProjectPage", 10)            \
  X(pgWinHelpFile, "WinHelpPage", 12)        \
  X(pgHtmlHelp, "HtmlHelpPage", 90)          \
  X(pgManual, "ManualPage", 88)              \
  X(pgHtmlExport, "HtmlExportPage", 87)      \
  X(pgView, "ViewPage", 13)                  \
  X(pgExtraHelpFiles, "ExtraFilesPage", 14)  \
  X(pgImporting, "ImportingPage", 11)        \
  X(pgImportingComments, "CommentsPage", 29) \
  X(pgCommentTokens, "TokensPage", 29)       \
  X(pgLanguage, "LanguagePage", 70)          \
  X(pgWindowDetails, "WindowDetails", 89)    \
  X(pgTemplateVars, "TemplateVarsPage", 91)  \
  X(pgTopicFooter, "FooterPage", 96)         \
  X(pgWebAccess, "WebAccessPage", 0)
enum TOptionsPageNumber {
#define QV_X(page, name, helpContext) page,
  QV_OPTIONS_PAGES(QV_X)
#undef QV_X
};
#define QV_X(page, name, helpContext) +1
inline constexpr int kOptionsPageCount = 0 QV_OPTIONS_PAGES(QV_X);
#undef QV_X
struct TOptionsPageInfo {
  const char* Name;  // the page's component name: what "OptionsPage_ActivePage" stores
  int HelpContext;   // 0: none
};
// By page number.
extern const std::array<TOptionsPageInfo, kOptionsPageCount> kOptionsPages;
// The page of that name (letter case ignored), or -1.
int OptionsPageByName(std::string_view name);

// Where the dialog's user settings are stored.
inline constexpr char kOptionsStorageKey[] = "Software\\Kestrane\\QuorvelPro\\Options1";
// The name under which the proxy password is kept in the secret store; never in the settings file.
inline constexpr char kProxyPasswordSecret[] = "QuorvelPro proxy password";
// The value name a former version stored the proxy password under in clear
// text: ignored on reading and deleted at the next save.
inline constexpr char kProxyPasswordValue[] = "ProxyPasswordEdit_Text";

// The value name of the stored token list.
inline constexpr char kTokenListValue[] = "TokenListBox_Items";

// The user settings the dialog stores, in the order they are stored: the
// control (a field of TOptionsForm) and its type, the property stored, how it
// is stored (TFormStorage::AddBool, AddInteger, AddText, AddStrings), its
// default, and its value name under kOptionsStorageKey.  Stored files rely on
// the names, the order and the defaults.  Not listed: the page shown (stored
// first) and the token numbers and default section (stored by the hooks).
#define QV_STORED_OPTIONS(X)                                                               \
  X(CommentPos, TRadioGroup, ItemIndex, Integer, 1, "CommentPos_ItemIndex")                \
  X(FunctionComments, TRadioGroup, ItemIndex, Integer, 2, "FunctionComments_ItemIndex")    \
  X(SpecialCommentToken, TEdit, Text, Text, "", "SpecialCommentToken_Text")                \
  X(SpecialCommentTokens, TCheckBox, Checked, Bool, false, "SpecialCommentTokens_Checked") \
  X(SpecialIgnoreToken, TEdit, Text, Text, "", "SpecialIgnoreToken_Text")                  \
  X(SpecialIgnoreTokens, TCheckBox, Checked, Bool, false, "SpecialIgnoreTokens_Checked")   \
  X(JavaDoc, TCheckBox, Checked, Bool, false, "JavaDoc_Checked")                           \
  X(XmlDoc, TCheckBox, Checked, Bool, false, "XmlDoc_Checked")                             \
  X(TokenListBox, TListBox, Items, Strings, AddDefaultTokens, kTokenListValue)             \
  X(IgnoreAllComments, TCheckBox, Checked, Bool, true, "IgnoreAllComments_Checked")        \
  X(NoPMEContents, TCheckBox, Checked, Bool, false, "NoPMEContents_Checked")               \
  X(ModelMakerComments, TCheckBox, Checked, Bool, false, "ModelMakerComments_Checked")     \
  X(IgnoreSymbols, TCheckBox, Checked, Bool, false, "IgnoreSymbols_Checked")               \
  X(IgnoreNonSpacing, TCheckBox, Checked, Bool, false, "IgnoreNonSpacing_Checked")         \
  X(IndexSeparators, TEdit, Text, Text, "", "IndexSeparators_Text")                        \
  X(ContentsBrowseSeq, TCheckBox, Checked, Bool, false, "ContentsBrowseSeq_Checked")       \
  X(PtrButtsVars, TCheckBox, Checked, Bool, true, "PtrButtsVars_Checked")                  \
  X(ImportPrivateFuncs, TCheckBox, Checked, Bool, false, "ImportPrivateFuncs_Checked")     \
  X(ImportProtectedVars, TCheckBox, Checked, Bool, false, "ImportProtectedVars_Checked")   \
  X(ImportLocalFuncs, TCheckBox, Checked, Bool, false, "ImportLocalFuncs_Checked")         \
  X(ImportProtectedFuncs, TCheckBox, Checked, Bool, true, "ImportProtectedFuncs_Checked")  \
  X(ImportPrivateVars, TCheckBox, Checked, Bool, false, "ImportPrivateVars_Checked")       \
  X(ImportLocalVars, TCheckBox, Checked, Bool, false, "ImportLocalVars_Checked")           \
  X(CheckBcbSyntax, TCheckBox, Checked, Bool, true, "CheckBcbSyntax_Checked")              \
  X(CheckComponent, TCheckBox, Checked, Bool, true, "CheckComponent_Checked")              \
  X(CheckCsSyntax, TCheckBox, Checked, Bool, false, "CheckCsSyntax_Checked")               \
  X(CheckDelphiSyntax, TCheckBox, Checked, Bool, true, "CheckDelphiSyntax_Checked")        \
  X(CheckDescription, TCheckBox, Checked, Bool, true, "CheckDescription_Checked")          \
  X(CheckOverview, TCheckBox, Checked, Bool, true, "CheckOverview_Checked")                \
  X(NoComponentSyntax, TCheckBox, Checked, Bool, true, "NoComponentSyntax_Checked")        \
  X(ProxyLoginEdit, TEdit, Text, Text, "", "ProxyLoginEdit_Text")                          \
  X(ProxyServerEdit, TEdit, Text, Text, "", "ProxyServerEdit_Text")                        \
  X(PasDoc, TCheckBox, Checked, Bool, false, "PasDoc_Checked")

// A button's state.  Default: the button that Enter presses.
struct TButton {
  bool Enabled = true;
  bool Visible = true;
  bool Default = false;
};

// An edit or memo that can be made read-only.
struct TMemo {
  std::string Text;
  bool ReadOnly = false;
  bool Enabled = true;
};

// The system's info-background colour as a colour value, and the fixed
// colour a help window gets in its place.
inline constexpr TColor clInfoBk = 0x80000018;
inline constexpr TColor kInfoBkColor = 0x00E1FFFF;

// A colour drop-down that may be disabled.
struct TColorPick {
  TColor SelectionColor = clWhite;
  bool Enabled = true;
};

// A list box where several entries may be selected: Selected[i] for entry i
// (entries beyond the vector's end are not selected).  ItemIndex is the entry
// with the focus.
struct TMultiListBox : TListBox {
  std::vector<bool> Selected;
  bool IsSelected(int index) const {
    return index >= 0 && index < static_cast<int>(Selected.size()) && Selected[index];
  }
  int SelCount() const;
  // Selects this entry alone (-1: none) and gives it the focus.
  void SelectOnly(int index);
};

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

  // --- The stored settings (QV_STORED_OPTIONS), each with its default.  The
  // pages below name theirs in brackets.
#define QV_X(field, type, property, kind, def, name) type field;
  QV_STORED_OPTIONS(QV_X)
#undef QV_X

  // --- The frame: the page tree (node image = page number), the page shown
  // (-1: none), the buttons.
  TTreeView OptionsTree{"OptionsTree"};
  int ActivePage = -1;
  TButton OptionsOk{true, true, true};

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
  // [ContentsBrowseSeq: always disabled]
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
  // [CheckOverview, CheckDelphiSyntax, CheckBcbSyntax, CheckDescription,
  // CheckComponent, NoComponentSyntax (enabled exactly while CheckComponent
  // is checked), CheckCsSyntax]
  TColorBox UnfinishedNodeColor;

  // --- Extra Help Files page
  TMultiListBox HelpFileList;  // sorted, file names without folder
  TButton AddFile;
  TButton DelFile{false};

  // --- Importing page
  // [ImportProtectedFuncs, ImportPrivateFuncs, ImportLocalFuncs,
  // ImportProtectedVars, ImportPrivateVars, ImportLocalVars, NoPMEContents,
  // PtrButtsVars]
  TCheckBox IgnorePropFuncs;
  TCheckBox ImportIgnoreGetSet;
  TCheckBox CreateDestroyInherited;

  // --- Importing Comments page
  // [CommentPos (0 before, 1 after declarations), SpecialCommentTokens,
  // SpecialCommentToken (enabled exactly while SpecialCommentTokens is
  // checked), JavaDoc, XmlDoc, PasDoc (at most one checked), FunctionComments
  // (0 declaration, 1 implementation, 2 both), SpecialIgnoreTokens,
  // SpecialIgnoreToken, IgnoreAllComments, ModelMakerComments]

  // --- Comment Tokens page
  // [TokenListBox: entries are a token and its number (TokenSectionCode,
  // TokenKeepsText) as ItemValue]
  TComboBox SectionComboBox;  // the 13 section names
  TEdit TokenName;
  TComboBox DefaultSection;  // the first 12 section names; ItemIndex -1 for none
  TCheckBox KeepTokenText;
  TButton AddTokenButton{false};
  TButton DeleteTokenButton{false};
  TButton ReplaceTokenButton;

  // --- Language page
  TComboBox HelpLanguage;  // sorted; entries carry language identifiers; "English (United Kingdom)"
  TComboBox CharSet;       // the 20 character sets with their numbers; "DEFAULT"
  // [IgnoreNonSpacing, IgnoreSymbols, IndexSeparators]

  // --- WindowDetails page (help-window definitions)
  TComboBox SelWindow;
  TMemo WindowTitle{"", true};
  TCheckBox UseBorlandDefaults{true};
  TColorPick NonScrollColorPick{kInfoBkColor, false};
  TColorPick ScrollColorPick{clWhite, false};
  TColor ColorPanelTop = kInfoBkColor;
  TColor ColorPanelBottom = clWhite;
  TButton AddWindow{false}, DeleteWindow{false};
  TMemo WindowLeft{"0", true}, WindowTop{"0", true}, WindowWidth{"0", true},
      WindowHeight{"0", true};
  TButton WindowAuto{false};
  TButton WindowDefaults{false, false};
  TCheckBox WindowResAdj{true, false, false};

  // --- Template Vars page
  TListBox TemplateVarList;  // sorted
  TMemo TemplateValue;
  TEdit TemplateVarEdit;
  TButton AddVar, RenameVar, DeleteVar;

  // --- Topic Footer page
  TEdit Footer;

  // --- Web Access page
  // [ProxyServerEdit, ProxyLoginEdit]
  TEdit ProxyPasswordEdit;  // never in the settings file: see kProxyPasswordSecret
  // The password as the secret store gave it when the dialog was shown (OK
  // stores a change against it), and the page's note on where it is kept.
  std::string StoredProxyPassword;
  std::string ProxyPasswordNote;

  // The dialog's user settings, under kOptionsStorageKey; its two hooks are
  // ReportStorageRestorePlacement and ReportStorageSavePlacement.
  TFormStorage ReportStorage{kOptionsStorageKey};

  // Shows each "Languages Created" group exactly while its "Files Created"
  // choice is 1 (single file per language).
  void FilesCreatedClick();
  // Every output back to the choice a fresh start shows: "Application file"
  // with no language ticked, so that the next import sets the languages it
  // brings in.
  void ResetFilesCreated();
  // When the token list is empty: the default tokens, and "Ignored comment"
  // as the default section.  (What a run sees with no stored settings.)
  void AddDefaultTokens();
  // The token's number, or -1 when the list lacks it (letter case ignored).
  int TokenValue(const std::string& token) const;

  // After the stored properties were read: the default section and each
  // token's number; the default tokens when no list is stored; the active
  // page (Project when none) and its tree node.
  void ReportStorageRestorePlacement();
  // Before the properties are written: each token's number and the default
  // section; a clear-text proxy password left by a former version is deleted.
  void ReportStorageSavePlacement();

  // Shows the page (no change for a number out of range).
  void SetActivePage(int page);

 private:
  void BuildOptionsTree();
  void BindStoredProperties();
};

// The options dialog of the run (null outside CreateGlobals/DestroyGlobals).
extern TOptionsForm* OptionsForm;

}  // namespace qv

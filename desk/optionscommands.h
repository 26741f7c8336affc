// What the options dialog does: its construction, the "Help File Options"
// cycle of the main window (copy in, show, copy out on OK), and every handler
// of its pages: the frame, the extra help files, the comment tokens, the help
// windows, the template variables and the topic footer.
//
// All of it works on OptionsForm and the main window's state (QuorvelForm and
// its open project); app/ shows the dialog and changes its state only
// through these functions.  Headless runs and tests drive the same code.
//
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "services/controls.h"
#include "services/options.h"

namespace qv {

// ---------------------------------------------------------------------------
// Seams app/ fills

// Shows the dialog modally over OptionsForm and returns mrOk or mrCancel.
// Without a runner (headless runs) the dialog answers Cancel at once.
using TOptionsDialogRunner = std::function<int()>;
void SetOptionsDialogRunner(TOptionsDialogRunner runner);

// The window "Set Window Size" with which the user sizes a help window.
struct TSizingRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};
class THelpWindowAutoSize {
 public:
  virtual ~THelpWindowAutoSize() = default;
  // The primary screen in pixels.
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  // Shows the window at `rect` (screen pixels) with its top panel in
  // `topColor` and its body in `bodyColor`; true when it was closed with OK,
  // `rect` then holds where the user left it.  `positionKnown` is false when
  // the window system does not tell a window's position (only the size is
  // real then).
  virtual bool Execute(TSizingRect& rect, TColor topColor, TColor bodyColor,
                       bool& positionKnown) = 0;
};
// Makes one sizing window per "Auto..." click; none: "Auto..." does nothing.
using THelpWindowAutoSizeFactory = std::function<std::unique_ptr<THelpWindowAutoSize>()>;
void SetHelpWindowAutoSizeFactory(THelpWindowAutoSizeFactory factory);

// ---------------------------------------------------------------------------
// Construction and persistence

// The dialog's construction steps above the headless state: the help
// languages (FillHelpLanguages), the page tree's change handler, the main
// window's "Help File Options" row, and the restore of the user's settings
// as the window's first-show step (unless that step is bound already).
void ConstructOptionsForm();
// The machine's language list "SOFTWARE\Classes\MIME\Database\Rfc1766":
// each value "0409" = "en-us;English (United States)" gives the entry
// "English (United States)" carrying 0x0409 (the text after the first ";",
// or the whole text without one; value names that are not hexadecimal are
// skipped).  Without the key, the file "Rfc1766.txt" of the program's data
// folder, one "0409=en-us;English (United States)" a line, gives the list.
void FillHelpLanguages(TComboBox& languages);
// The user's stored settings into the dialog (ReportStorage restore); also
// the main window's first show and a top-level script's start.  A store that
// cannot be read is shown in an error box and the run goes on.
void RestoreUserOptions();
// The dialog's user settings into the store (ReportStorage save); a failure
// is shown in an error box and the run goes on.
void SaveUserOptions();

// The proxy password from the secret store into ProxyPasswordEdit (dialog
// shown, update check starting), and the page's note on where it is kept.
void LoadProxyPassword();
// OK: a changed password goes to the secret store; an emptied one is cleared.
void StoreProxyPassword();

// ---------------------------------------------------------------------------
// The main window's command "Help File Options"

inline constexpr char kFileOptionsAction[] = "FileOptionsAction";
// Copies the twins and project values in, shows the dialog, and on OK copies
// them back, repaints, applies the character set and marks the project
// modified when the contents tree holds a node.
void OptionsButtonClick();
// The dialog's own show steps (after the stored settings were restored).
void OptionsFormShow();
// Anything but OK restores the stored user settings (and the password shown).
void OptionsFormCloseQuery(int modalResult);

// ---------------------------------------------------------------------------
// Frame and simple pages

void OptionsTreeChange(TTreeNode* node);
void OptionsHelpClick();
void CheckComponentClick();
void SpecialCommentTokensClick();
void SpecialIgnoreTokensClick();
// Sender: &OptionsForm->JavaDoc, XmlDoc or PasDoc.
void DocTypeClick(TCheckBox* sender);

// Extra help files
void AddFileClick();
void DelFileClick();
void HelpFileListClick();

// Comment tokens
void TokenListBoxClick();
void TokenNameChange();
void AddTokenButtonClick();  // also Enter in TokenName
void ReplaceTokenButtonClick();
void DeleteTokenButtonClick();  // also the Delete key in the list
void SectionComboBoxChange();
void KeepTokenTextClick();

// ---------------------------------------------------------------------------
// Help windows (page WindowDetails)

void HelpWindowsShow();
void FillWindowList();
void SelWindowChange();
// False (nothing stored) when the title holds a double quote, which the line
// could not carry: the user is told.
bool SaveWindowChanges();
// Sender: &OptionsForm->NonScrollColorPick or ScrollColorPick.
void ColorChange(TColorPick* sender);
void WindowAutoClick();
void UseBorlandDefaultsClick();

// ---------------------------------------------------------------------------
// Template variables and topic footer

void FillTemplateVarList();
void TemplateVarListClick();
void TemplateValueChange();
void TemplateVarEditChange();
void AddVarClick();  // also Enter in TemplateVarEdit
void RenameVarClick();
void DeleteVarClick();  // also the Delete key in the list
void DefaultFooterClick();

// The line "Add Default Footer" appends.
extern const char kDefaultFooterLine[];

}  // namespace qv

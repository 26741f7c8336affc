// Command scripts: a text file of commands that drives the main window
// without a user (load, import, generate, export, save, quit).
//
// A script runs on the GUI thread through RunCommandFile.  Each line is split
// by SplitScriptLine (a pure function) and its first token picks the first
// row of one ordered command table whose keyword it begins with (letter case
// matters, so SAVE_ERRORS stands before SAVE).  The commands reach the rest
// of the program only through ScriptActions(): every operation another part
// of the window owns (loading, importing, generating, exporting, storing the
// user's settings) and every piece of the visible window (the status panel,
// the Esc key, closing the window) is one hook there, so tests put recorders
// in and the program binds its own operations.
//
// Outcome: a top-level run records whether something failed, whether it was
// aborted and whether it could not run at all; ScriptExitCode turns that into
// the program's exit code when a command-line script ends the program.
#pragma once

#include <functional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

class TStringList;

// ---------------------------------------------------------------------------
// Splitting a line

struct TScriptTokens {
  std::vector<std::string> Tokens;
  // Tokens whose quote was never closed ("Un-terminated string: " + token).
  std::vector<std::string> Unterminated;
};

// Splits a trimmed line into tokens, left to right, trimming the rest after
// each token:
//  - a rest beginning with a quote: the token runs to the next quote (both
//    dropped) and takes one blank or tab that follows; unclosed, the whole rest;
//  - otherwise the token runs to and including the first blank or tab (the
//    whole rest without one); a quote inside it is dropped, and the token
//    ends before a second quote (what follows goes back to the rest), or is
//    extended up to the rest's first quote (the rest then loses that quote
//    and the character after it), or is reported as unterminated.
TScriptTokens SplitScriptLine(std::string_view line);

// ---------------------------------------------------------------------------
// What the commands call

struct TScriptActions {
  // Loads (clear) or merges a project; true when it was read.  A load asks
  // to save a modified project first.
  std::function<bool(const std::string& file, bool clear)> LoadTopicFile;
  std::function<void()> NewTopicFile;
  // Saves the whole project under ProjectFileName; true when nothing was
  // written (cancelled or failed).
  std::function<bool()> SaveTopicFile;
  // Saves the class hierarchy as "HierarchyX.trv".
  std::function<void()> SaveVclHierarchy;
  // Imports the files (sources, or examples); true when cancelled.
  std::function<bool(TStringList& files, bool examples)> ImportFiles;
  // Imports every previously imported file again.
  std::function<void()> ReImportFiles;
  // WinHelp generation with the given template set (empty: the project's),
  // the options dialog's choices and the project's version mask; true when
  // the run failed (cancelled, errors, or nothing could run).
  std::function<bool(const std::string& templateName)> GenerateWinHelp;
  // HTML export into `folder`; true when it failed.
  std::function<bool(const std::string& folder, const std::string& templateName)> ExportHtml;
  // The missing-section report into `file` with the user's stored choices.
  std::function<void(const std::string& file)> GenerateReport;
  // The options dialog's stored user settings: restored into it, stored from it.
  std::function<void()> RestoreUserSettings;
  std::function<void()> StoreUserSettings;
  // After a "Files Created" choice or a language check changed.
  std::function<void()> FilesCreatedClick;

  // The window.  Status panel 1; the Esc key held down while the main window
  // is in front; pending input events processed (so a held Esc is seen);
  // called with true when a top-level script starts and false when it ends
  // (input to the window is swallowed meanwhile); the main window's usual
  // close (QUIT).
  std::function<void(const std::string& text)> SetStatusPanel;
  std::function<bool()> EscapeHeld;
  std::function<void()> ProcessEvents;
  std::function<void(bool running)> ScriptRunning;
  std::function<void()> CloseMainWindow;
};

// The hooks of the run.  BindScriptActions fills them with the program's own
// operations; a hook left empty makes its command log
// "ERROR: Command not available: " + keyword.
TScriptActions& ScriptActions();
void BindScriptActions();

// The template set a script chose with TEMPLATE= (empty: the project's own).
std::string& ScriptTemplate();

// ---------------------------------------------------------------------------
// Running

// Runs a script; nested is true only for INCLUDE.  Returns true when the run
// ended by Esc (or an included script did, or INCLUDE went too deep), which
// ends every script that included it; STOP, QUIT, a cancelled IMPORT and the
// progress dialog's Cancelled flag end a run with false.
bool RunCommandFile(const std::string& name, bool nested);
// Whether a script is running: a question a command would ask is answered
// the safe way instead, with an error line.
bool CommandScriptRunning();

// A top-level script started from the command line, the Open command, the
// recent list or a drop.
void RunTopLevelScript(const std::string& name);

struct TScriptOutcome {
  bool Failed = false;   // an error line, a failed load, save or worker run
  bool Aborted = false;  // Esc, or Cancel in the progress dialog
  bool NotRun = false;   // the script was missing or unreadable
  bool Quit = false;     // QUIT closed the main window
};
// The outcome of the latest top-level run (reset when one starts).
TScriptOutcome& ScriptOutcome();
// 0 clean, 1 a failure recorded, 2 the script could not run, 3 aborted.
int ScriptExitCode();
// Whether a log line that anyone logs during a run records a failure: it
// begins with "ERROR", or with one of the messages that say a file could not
// be read or written (each also translated).  The commands' own failure
// lines ("No file specified", "doesn't exist", ...) fail the run where they
// are logged.
bool IsFailureLine(std::string_view line);
// The messages about a file that could not be read or written, as logged.
std::span<const std::string_view> FileFailureMessages();

// Binds the script commands into the window: the command line's "@name",
// dropped files, the hooks above, and the "Don't Run Compiler" row when no
// other command made it.  ConstructMainForm's callers run it once.
void RegisterScriptCommands();

// The name of the "Don't Run Compiler" row of the action table.

}  // namespace qv

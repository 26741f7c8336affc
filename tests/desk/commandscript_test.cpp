// Command scripts: the tokenizer, the command table, the GENERATE, IMPORT,
// EXPORT_HTML and DELETE arguments, INCLUDE with STOP, Esc and Cancel, and
// the run's outcome, with every operation replaced by a recorder.
#include <filesystem>

#include <sys/stat.h>

#include "commandscript_fixture.h"
#include "services/busyform.h"

namespace qv {
namespace {

using testing::ScriptTest;
using testing::TempFolder;
using Lines = std::vector<std::string>;

// Checks command scripts from the splitting of a line to the exit code of the run. A line becomes
// tokens, its first word selects a command, the command calls a recorded operation, and errors go
// to the log. The exit code is 0 for a clean run, 1 after an error, 2 for a missing script and 3
// after Esc or Cancel. A run begins with an emptied log and the step "restore settings", whereas
// Steps keeps growing until a test clears it.
struct TokenCase {
  const char* line;
  Lines tokens;
  Lines unterminated;
};

TEST(SplitScriptLine, FollowsTheQuoteAndBlankRules) {
  // A quote inside a word joins on to it, so TEMPLATE="My Set" is one token, and the closing quote
  // ends the token: A="b"c gives two. An unclosed quote is reported when it stands inside a word,
  // as in x"y, but one that opens the token simply runs to the end of the line. A token may keep
  // the blank or tab that ended it, as "IMPORT\t" does.
  const TokenCase cases[] = {
      {"TEMPLATE=\"My Set\" X", {"TEMPLATE=My Set", "X"}, {}},
      {"A=\"b\"c", {"A=b", "c"}, {}},
      {"\"a b\"c", {"a b", "c"}, {}},
      {"x\"y", {"xy"}, {"xy"}},
      {"\"open to the end", {"open to the end"}, {}},
      {"LOG_COMMENT \"a  b\" c", {"LOG_COMMENT ", "a  b ", "c"}, {}},
      // A tab ends a token just as a blank does.
      {"IMPORT\ta.pas -X", {"IMPORT\t", "a.pas ", "-X"}, {}},
      {"  A \t  B\t", {"A ", "B"}, {}},
      {"", {}, {}},
  };
  for (const TokenCase& c : cases) {
    const TScriptTokens t = SplitScriptLine(c.line);
    EXPECT_EQ(t.Tokens, c.tokens) << c.line;
    EXPECT_EQ(t.Unterminated, c.unterminated) << c.line;
  }
}

TEST_F(ScriptTest, CommandsMatchByCaseSensitivePrefixInTableOrder) {
  // NEWX, LOADX and GENERATEX are taken as NEW, LOAD and GENERATE because the table's word is
  // looked for at the start of the line's word. For the same reason SAVE_ERRORS has to be matched
  // before SAVE, or it would save the project.
  EXPECT_FALSE(Run({"# a comment", "", "NEWX", "SAVE_ERRORS errors.txt",
                    "LOADX " + tmp_.Write("p.tpc", "x"), "SAVE", "GENERATEX DELPHI"}));
  EXPECT_EQ(Steps, (Lines{"restore settings", "new", "load p.tpc", "save p.tpc",
                          "generate mask=0 delphi=1 cpp=0 nocompile=0 template="}));
  EXPECT_TRUE(FileExists(tmp_ / "errors.txt"));
  EXPECT_TRUE(Logged("SAVE_ERRORS:errors.txt"));
  EXPECT_EQ(ScriptExitCode(), 0);
}

TEST_F(ScriptTest, UnknownOrIncompleteCommandsFailTheRun) {
  // With one file per language, a GENERATE without a language has nothing to write and is an
  // error; other tests run such lines without one.
  OptionsForm->WinFilesCreated.ItemIndex = fcSingleFilePerLanguage;
  const struct {
    const char* line;
    const char* logged;
  } cases[] = {
      {"FROBNICATE now", "ERROR: Unknown command: FROBNICATE at Line 2"},
      {"generate DELPHI", "ERROR: Unknown command: generate at Line 2"},
      {"EXPORT", "ERROR: Unknown command: EXPORT at Line 2"},
      {"REPORT", "ERROR: Unknown command: REPORT at Line 2"},
      {"GENERATE 7",
       "ERROR: GENERATE: no language chosen (DELPHI, BCB, C#, BOTH or ALL), nothing to generate "
       "at Line 2"},
  };
  for (const auto& c : cases) {
    Steps.clear();
    // The bad command stands second, so the message has to count the comment line, and the third
    // line shows that the run goes on.
    Run({"# first", c.line, "LOG_COMMENT goes on"});
    EXPECT_TRUE(Logged(c.logged)) << c.line;
    EXPECT_TRUE(Logged("goes on ")) << c.line;
    EXPECT_EQ(Steps, Lines{"restore settings"}) << c.line;
    EXPECT_EQ(ScriptExitCode(), 1) << c.line;
  }
}

TEST_F(ScriptTest, StatusPanelCountsTheScriptsLines) {
  // Of ten lines only the third holds a command. Comments count towards the numbers but don't
  // update the panel, so there is one progress text, followed by the empty one that clears the
  // panel at the end.
  Lines lines(10, "# comment");
  lines[2] = "LOG_COMMENT three";
  Run(lines);
  ASSERT_EQ(Status.size(), 2u);
  EXPECT_EQ(Status[0], "s.tpcc: Line 3 of 10 - Hold down 'Esc' to Abort");
  EXPECT_EQ(Status[1], "");
}

TEST_F(ScriptTest, TextCommandsTakeTheRestOfTheLine) {
  TProjectSettings& s = OpenProject->Settings;
  // The rest of the line is taken with its outer blanks trimmed, but inner double blanks and
  // quotes stay as typed. A command without text empties its setting.
  Run({"TITLE  My Help", "COPYRIGHT \"(c) Me\"", "DEFAULT", "FOOTER a  b ", "CITATION x"});
  EXPECT_EQ(s.HelpTitle, "My Help");
  EXPECT_EQ(s.HelpCopyright, "\"(c) Me\"");
  EXPECT_EQ(s.DefaultTopic, "");
  EXPECT_EQ(s.Footer, "a  b");
  EXPECT_EQ(s.Citation, "x");
  Run({"TITLE"});
  EXPECT_EQ(s.HelpTitle, "");
  // Settings changed by a script don't mark the project as modified.
  EXPECT_FALSE(QuorvelForm->ProjectModified);
}

TEST_F(ScriptTest, LogCommentKeepsQuotedBlanks) {
  Run({"LOG_COMMENT \"two  inner\" word"});
  // The tokens are put back together with a blank after each, hence the one at the end of the
  // line.
  EXPECT_TRUE(Logged("two  inner word "));
}

TEST_F(ScriptTest, GenerateRestoresWhatItBorrowed) {
  TOptionsForm& o = *OptionsForm;
  o.WinFilesCreated.ItemIndex = 1;
  o.WinCppCheck.Checked = true;
  OpenProject->Settings.VclVersionMask = 64;
  // Versions 6 and 7 are bits 64 and 128, together 192. The mask, the language boxes, the compiler
  // switch and the template hold for this one command and are then put back.
  Run({"GENERATE DELPHI 6 7 -NO_COMPILE TEMPLATE=\"My Set\""});
  EXPECT_EQ(Steps.back(), "generate mask=192 delphi=1 cpp=0 nocompile=1 template=My Set");
  EXPECT_EQ(OpenProject->Settings.VclVersionMask, 64);
  EXPECT_FALSE(o.WinDelphiCheck.Checked);
  EXPECT_TRUE(o.WinCppCheck.Checked);
  EXPECT_FALSE(QuorvelForm->Actions.Checked(kDontRunCompiler));
  EXPECT_TRUE(ScriptTemplate().empty());
  EXPECT_EQ(o.WinFilesCreated.ItemIndex, 1);
  EXPECT_TRUE(Logged("GENERATE:DELPHI"));

  // Unlike the languages, the choice of files and the property option outlast the command.
  Run({"GENERATE NORMAL -NO_ADD_PROP_FUNCS"});
  EXPECT_EQ(o.WinFilesCreated.ItemIndex, 0);  // stays as the line set it
  EXPECT_TRUE(QuorvelForm->HelpIgnorePropGetSet.Checked);
}

TEST_F(ScriptTest, GenerateVersionNumbers) {
  struct Case {
    const char* arg;
    int mask;
    bool invalid;
  };
  // Version n sets bit n, so 5 gives 32. Version 31 is the highest bit of an int and is shifted as
  // unsigned. Version 0 is accepted but sets no bit, and from 32 on there is no bit left, so the
  // number is refused and the mask stays 0.
  const Case cases[] = {{"5", 32, false},        {"31", int(1u << 31), false},
                        {"0", 0, false},         {"40", 0, true},
                        {"32", 0, true},         {"-3", 0, true},
                        {"99999999999", 0, true}};
  for (const Case& c : cases) {
    Steps.clear();
    Run({"GENERATE " + std::string(c.arg)});
    // The search starts at position 9, just past "generate ", and so stops at the blank after the
    // mask; the rest of the recorded line is cut off.
    EXPECT_EQ(Steps.back().substr(0, Steps.back().find(' ', 9)),
              "generate mask=" + std::to_string(c.mask))
        << c.arg;
    EXPECT_EQ(Logged("Invalid VCL version: " + std::string(c.arg)), c.invalid) << c.arg;
    EXPECT_EQ(ScriptExitCode(), c.invalid ? 1 : 0) << c.arg;
  }
}

// A word that is neither a language, a target, an option nor a version is
// an error, as an unknown command is; the words understood still apply.
TEST_F(ScriptTest, GenerateUnknownWordFails) {
  for (const char* word : {"DELHPI", "X"}) {
    Steps.clear();
    // The 6 still gives mask 64 and the output is still generated; the unknown word shows only in
    // the log and the exit code.
    Run({"GENERATE " + std::string(word) + " 6 -NO_COMPILE"});
    EXPECT_TRUE(Logged("ERROR: Unknown generate word: " + std::string(word) + " at Line 1"))
        << word;
    EXPECT_EQ(ScriptExitCode(), 1) << word;
    EXPECT_EQ(Steps.back().substr(0, Steps.back().find(' ', 9)), "generate mask=64") << word;
  }
}

TEST_F(ScriptTest, GenerateTargetsAndUnknownOptions) {
  // REPORT takes the word after it as its file name. An unknown option, marked by its dash, only
  // warns, while an unknown bare word is an error.
  Run({"# one", "GENERATE REPORT missing.txt HTMLHELP -FOO"});
  EXPECT_EQ(Steps.back(), "report missing.txt");
  EXPECT_TRUE(Logged("WARNING: Unknown generate option: -FOO at Line 2"));
  EXPECT_EQ(ScriptExitCode(), 0);  // a warning is no failure

  Steps.clear();
  // MANUAL is refused without generating anything, so the single generate step below belongs to
  // the second line.
  Run({"GENERATE MANUAL", "GENERATE REPORT"});
  EXPECT_TRUE(Logged("ERROR: Output not available: MANUAL"));
  EXPECT_TRUE(Logged("No REPORT filename"));
  // Without REPORT chosen the second line generates WinHelp.
  EXPECT_EQ(Steps,
            (Lines{"restore settings", "generate mask=0 delphi=0 cpp=0 nocompile=0 template="}));
  EXPECT_EQ(ScriptExitCode(), 1);
}

TEST_F(ScriptTest, ImportTakesQuotedMasksAndStoresItsOptions) {
  tmp_.Write("My Src/a.pas", "unit a;");
  tmp_.Write("My Src/b.pas", "unit b;");
  tmp_.Write("My Src/c.txt", "");
  tmp_.Write("My Src/d.pp", "unit d;");  // the mask is taken as written: no .pp
  OptionsForm->XmlDoc.Checked = true;
  // Choosing one comment style switches the other off. The first -SPEC_COMMENT takes the quoted
  // token; the last has no value, so it is reported like an unknown option and the token stays
  // "//!".
  Run({"IMPORT \"" + (tmp_ / "My Src") +
       "/*.pas\" -JAVADOC_COMMENTS -SPEC_COMMENT \"//!\" "
       "-BAR -SPEC_COMMENT"});
  EXPECT_TRUE(OptionsForm->JavaDoc.Checked);
  EXPECT_FALSE(OptionsForm->XmlDoc.Checked);
  EXPECT_EQ(OptionsForm->SpecialCommentToken.Text, "//!");
  EXPECT_TRUE(Logged("WARNING: Unknown import option: -BAR at Line 1"));
  EXPECT_TRUE(Logged("WARNING: Unknown import option: -SPEC_COMMENT at Line 1"));
  const std::string src = (tmp_ / "My Src") + "/";
  // The options are stored before the import starts, and the mask arrives as a list of full file
  // names.
  EXPECT_EQ(Steps, (Lines{"restore settings", "store settings",
                          "import " + src + "a.pas " + src + "b.pas"}));
  EXPECT_EQ(ScriptExitCode(), 0);
}

TEST_F(ScriptTest, ImportWithoutMatchOrWithExamples) {
  tmp_.Write("ex/one.txt", "");
  // The backslash in the second mask is read as a folder separator.
  Run({"IMPORT nothing/*.pas", "IMPORT -EXAMPLES ex\\*.txt", "REIMPORT"});
  EXPECT_TRUE(Logged("IMPORT:nothing/*.pas"));
  EXPECT_TRUE(Logged("ERROR: Could not import:nothing/*.pas"));
  // Steps 1 and 2 are both "store settings": the first IMPORT stores its options although its mask
  // matches no file, and only the second reaches the import.
  EXPECT_EQ(Steps[2], "store settings");
  EXPECT_EQ(Steps[3], "import examples " + (tmp_ / "ex/one.txt"));
  // The recorder keeps no list of imported files.
  EXPECT_TRUE(Logged("No previous imported files: Line 3"));
  EXPECT_EQ(ScriptExitCode(), 1);
}

TEST_F(ScriptTest, ACancelledImportEndsTheRun) {
  tmp_.Write("a.pas", "");
  ImportCancels = true;
  // NEW must not run after the cancel.
  EXPECT_FALSE(Run({"IMPORT a.pas", "NEW"}));
  EXPECT_TRUE(Logged("IMPORT aborted by user."));
  EXPECT_EQ(Steps.back().substr(0, 6), "import");
  EXPECT_EQ(ScriptExitCode(), 3);
}

TEST_F(ScriptTest, MissingScriptsAndExtensions) {
  // A missing script given at the start is reported in a dialog and has an exit code of its own.
  EXPECT_FALSE(RunCommandFile(tmp_ / "nope", false));
  ASSERT_EQ(dialogs_->Asked().size(), 1u);
  EXPECT_EQ(dialogs_->Asked()[0].Text, "Command File: " + (tmp_ / "nope") + " doesn't exist!");
  EXPECT_EQ(ScriptExitCode(), 2);

  Script("Build.tpcc", {"NEW"});
  // A name without an extension finds the .tpcc file.
  RunCommandFile(tmp_ / "Build", false);
  EXPECT_EQ(Steps.back(), "new");
  EXPECT_EQ(ScriptExitCode(), 0);
}

TEST_F(ScriptTest, QuitEndsTheRunAndClosesTheWindow) {
  // QUIT is a normal end, so besides closing the window it sets its own mark in the outcome, and
  // NEW is not reached.
  EXPECT_FALSE(Run({"QUIT", "NEW"}));
  EXPECT_EQ(Steps, (Lines{"restore settings", "close"}));
  EXPECT_TRUE(ScriptOutcome().Quit);
}

TEST_F(ScriptTest, IncludeStopGoesOnEscEndsEveryIncluder) {
  // STOP ends just the script it stands in: the second NEW is skipped, while the including script
  // goes on with its next line.
  Script("inner.tpcc", {"NEW", "STOP", "NEW"});
  Run({"INCLUDE inner", "LOG_COMMENT after"});
  EXPECT_EQ(Steps, (Lines{"restore settings", "new"}));
  EXPECT_TRUE(Logged("after "));
  EXPECT_TRUE(Logged("STOP: Command file read stopped"));

  Steps.clear();
  Script("esc.tpcc", {"GENERATE", "NEW"});
  // Esc goes down while GENERATE is working and is noticed once the command returns. NEW is then
  // skipped, and so is the rest of the including script.
  OnGenerate = [this] { EscDown = true; };
  EXPECT_TRUE(Run({"INCLUDE esc.tpcc", "LOG_COMMENT after"}));
  EXPECT_TRUE(Logged("ERROR: Aborted Command File"));
  EXPECT_FALSE(Logged("after "));
  EXPECT_EQ(ScriptExitCode(), 3);
}

TEST_F(ScriptTest, ACancelInsideAnIncludeEndsTheIncluders) {
  Script("inner.tpcc", {"GENERATE", "NEW"});
  // Cancelling the busy window sets a flag that stops the included script and the one that
  // included it. RunCommandFile returns false here, unlike after Esc.
  OnGenerate = [] { BusyForm->CancelClick(); };
  EXPECT_FALSE(Run({"INCLUDE inner.tpcc", "LOG_COMMENT after"}));
  EXPECT_FALSE(Logged("after "));
  EXPECT_EQ(Steps.back().substr(0, 8), "generate");
  EXPECT_EQ(ScriptExitCode(), 3);
  // A job cancelled on the last line aborts the run too.
  Run({"GENERATE"});
  EXPECT_EQ(ScriptExitCode(), 3);
  // The next script clears the flag and runs.
  Run({"NEW"});
  EXPECT_EQ(Steps.back(), "new");
}

TEST_F(ScriptTest, IncludeTakesRegularFilesOnly) {
  // A named pipe is not waited on, a device that never ends is not read.
  ASSERT_EQ(::mkfifo((tmp_ / "pipe.tpcc").c_str(), 0600), 0);
  for (const std::string& name : {tmp_ / "pipe.tpcc", std::string("/dev/zero")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Run({"INCLUDE " + name, "LOG_COMMENT after"}));
    EXPECT_TRUE(Logged("Can't read command file: " + name + ": Cannot read " + name +
                       ": not a regular file (" +
                       (name == "/dev/zero" ? "a device" : "a named pipe") + ")"));
    EXPECT_TRUE(Logged("after "));
    EXPECT_EQ(ScriptExitCode(), 1);
  }
}

// An INCLUDE of a script already running or one level too deep is refused
// with a line that says so; the including scripts go on, and the run fails.
TEST_F(ScriptTest, IncludeLoopsAndDepthAreRefusedAndTheRunGoesOn) {
  // The refused line is skipped and the script goes on, so NEW is recorded exactly once.
  Script("self.tpcc", {"INCLUDE self.tpcc", "NEW"});
  EXPECT_FALSE(RunCommandFile(tmp_ / "self.tpcc", false));
  EXPECT_TRUE(Logged("ERROR: INCLUDE refused: self.tpcc is running already (a loop of INCLUDEs)"));
  EXPECT_EQ(Steps, (Lines{"restore settings", "new"}));
  EXPECT_EQ(ScriptExitCode(), 1);

  Script("a.tpcc", {"INCLUDE b.tpcc", "LOG_COMMENT a goes on"});
  // The loop closes over two scripts, so a check against the direct includer alone would not find
  // it. The log shows the order of return: b finishes before a.
  Script("b.tpcc", {"INCLUDE a.tpcc", "LOG_COMMENT b goes on"});
  EXPECT_FALSE(RunCommandFile(tmp_ / "a.tpcc", false));
  EXPECT_EQ(Log(), (Lines{"ERROR: INCLUDE refused: a.tpcc is running already (a loop of INCLUDEs)",
                          "b goes on ", "a goes on "}));
  EXPECT_EQ(ScriptExitCode(), 1);

  // A chain of 16 scripts runs; a 17th is one too many, and the 16th and
  // every script above it go on.
  for (int i = 1; i <= 17; ++i)
    Script(std::string(1, 'd').append(std::to_string(i)) + ".tpcc",
           {i < 17 ? "INCLUDE d" + std::to_string(i + 1) + ".tpcc" : "SAVE_VCL",
            "LOG_COMMENT " + std::to_string(i)});
  Steps.clear();
  EXPECT_FALSE(RunCommandFile(tmp_ / "d1.tpcc", false));
  const Lines log = Log();
  // One refusal and 16 comments, which come from the innermost script outwards, 16 down to 1.
  // Nothing of d17 is logged.
  ASSERT_EQ(log.size(), 17u);
  EXPECT_EQ(log[0], "ERROR: INCLUDE refused: d17.tpcc would be more than 16 scripts deep");
  EXPECT_EQ(log[1], "16 ");
  EXPECT_EQ(log[16], "1 ");
  EXPECT_EQ(ScriptExitCode(), 1);
  // Without its INCLUDE, d16 ends the chain at exactly 16 scripts, the deepest that is allowed.
  Script("d16.tpcc", {"NEW"});
  EXPECT_FALSE(RunCommandFile(tmp_ / "d1.tpcc", false));
  EXPECT_EQ(Steps.back(), "new");
  EXPECT_EQ(ScriptExitCode(), 0);

  Run({"INCLUDE"});
  EXPECT_TRUE(Logged("INCLUDE: No file specified"));
}

TEST_F(ScriptTest, ExportHtmlFolders) {
  QuorvelForm->ProjectFileName = tmp_ / "proj/P.tpc";
  ForceDirectories(tmp_ / "proj");
  TempFolder elsewhere;
  tmp_.Write("proj/file.txt", "");
  QuorvelForm->HtmlDirectory = "Out";
  // A relative HTMLDIR is taken from the project's folder, an absolute one as it stands, and
  // without one the project's own HtmlDirectory is used. Only the first line names a template, yet
  // the next two still export with Basic. The last names an existing file, so no folder can be
  // made and nothing is exported.
  Run({"EXPORT_HTML HTMLDIR=Web TEMPLATE=Basic BOTH",
       "EXPORT_HTML HTMLDIR=" + (elsewhere / "new/deep"), "EXPORT_HTML",
       "EXPORT_HTML HTMLDIR=file.txt"});
  EXPECT_EQ(Steps, (Lines{"restore settings", "export " + (tmp_ / "proj/Web") + " with Basic",
                          "export " + (elsewhere / "new/deep") + " with Basic",
                          "export " + (tmp_ / "proj/Out") + " with Basic"}));
  // The recorder creates nothing, so these folders were made by the command itself before it
  // exported.
  EXPECT_TRUE(DirectoryExists(tmp_ / "proj/Web"));
  EXPECT_TRUE(DirectoryExists(elsewhere / "new/deep"));
  EXPECT_FALSE(DirectoryExists(tmp_ / "new/deep"));
  EXPECT_EQ(OptionsForm->HtmlFilesCreated.ItemIndex, 1);
  EXPECT_TRUE(OptionsForm->HtmlCsCheck.Checked);
  EXPECT_TRUE(Logged("WEB EXPORT:BOTH"));
  EXPECT_TRUE(Logged("EXPORT:Web"));
  EXPECT_TRUE(Logged("ERROR: Can't create Export Directory: file.txt"));
}

// The export folder of the project's settings file travels with the project:
// EXPORT_HTML without HTMLDIR writes only under the project's folder.
TEST_F(ScriptTest, ExportHtmlRefusesASettingsFolderOutsideTheProject) {
  namespace fs = std::filesystem;
  TempFolder outside;
  outside.Write("sentinel.txt", "keep");
  QuorvelForm->ProjectFileName = tmp_ / "proj/P.tpc";
  ForceDirectories(tmp_ / "proj/sub");
  // By its text this link lies inside the project, but it leads out of it, so the check has to
  // follow links.
  fs::create_directory_symlink(outside.Path(), tmp_ / "proj/lnk");
  // "sub/../Web" is accepted because it ends up inside the project, and it is passed on
  // unresolved. "../proj2" begins with the same letters as the project's folder, so comparing
  // plain prefixes would let it through. "..\Out" shows that a backslash counts as a separator,
  // and "lnk/deeper" that a link is followed even when the folder behind it doesn't exist.
  const struct {
    std::string dir;
    std::string target;  // empty: refused
  } cases[] = {
      {"Out", tmp_ / "proj/Out"},
      {"", tmp_ / "proj/"},
      {tmp_ / "proj/Abs/", tmp_ / "proj/Abs/"},
      {"sub/../Web", tmp_ / "proj/sub/../Web"},
      {"..\\Out", ""},
      {"../proj2", ""},
      {outside.Path(), ""},
      {"lnk", ""},
      {"lnk/deeper", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    Steps.clear();
    QuorvelForm->HtmlDirectory = c.dir;
    Run({"EXPORT_HTML TEMPLATE=Basic"});
    if (c.target.empty()) {
      EXPECT_EQ(Steps, Lines{"restore settings"});
      EXPECT_TRUE(Logged(
          "ERROR: The export folder of the project's settings is not under the project's folder: " +
          c.dir));
      EXPECT_EQ(ScriptExitCode(), 1);
    } else {
      EXPECT_EQ(Steps, (Lines{"restore settings", "export " + c.target + " with Basic"}));
      EXPECT_EQ(ScriptExitCode(), 0);
    }
  }
  // The folder a script names for one export stays the user's choice.
  Steps.clear();
  Run({"EXPORT_HTML TEMPLATE=Basic HTMLDIR=" + (outside / "web")});
  EXPECT_EQ(Steps, (Lines{"restore settings", "export " + (outside / "web") + " with Basic"}));
  EXPECT_EQ(ScriptExitCode(), 0);
  EXPECT_TRUE(FileExists(outside / "sentinel.txt"));
}

TEST_F(ScriptTest, DeleteStaysInsideTheScriptsAndProjectsFolders) {
  namespace fs = std::filesystem;
  TempFolder outside;
  const std::string work = tmp_ / "work";
  tmp_.Write("sentinel.txt", "keep");
  outside.Write("x/keep.txt", "keep");
  tmp_.Write("work/Web/a.htm", "");
  tmp_.Write("work/Web/sub/b.htm", "");
  fs::create_directory_symlink(outside.Path(), work + "/out");
  // The three masks on the first line leave the script's folder in different ways: through the
  // parent, by an absolute name and through a link.
  Script("work/s.tpcc", {"DELETE ..\\*.* " + (outside / "x") + "/* out/*.*", "DELETE Web/*.*"});
  RunCommandFile(work + "/s.tpcc", false);
  EXPECT_TRUE(Logged("ERROR: DELETE refused: ..\\*.*"));
  EXPECT_TRUE(Logged("ERROR: DELETE refused: out/*.*"));
  EXPECT_TRUE(Logged("DELETE: Web/*.*"));
  EXPECT_TRUE(FileExists(tmp_ / "sentinel.txt"));
  EXPECT_TRUE(FileExists(outside / "x/keep.txt"));
  // The mask *.* takes subfolders as well, and the emptied folder itself goes too.
  EXPECT_FALSE(fs::exists(work + "/Web"));
  EXPECT_EQ(ScriptExitCode(), 1);

  // A mask naming a parent folder is refused, and says why.
  tmp_.Write("work/sub/keep.txt", "keep");
  // "sub/.." comes back to the script's own folder, which is within bounds, so it is the parent
  // step itself that gets it refused; otherwise the scripts and their folder would be deleted.
  Script("work/p.tpcc", {"DELETE ..", "DELETE sub\\..", "DELETE sub/.."});
  RunCommandFile(work + "/p.tpcc", false);
  for (const char* mask : {"..", "sub\\..", "sub/.."})
    EXPECT_TRUE(Logged("ERROR: DELETE refused: " + std::string(mask) + " names a parent folder"))
        << mask;
  EXPECT_TRUE(FileExists(tmp_ / "sentinel.txt"));
  EXPECT_TRUE(FileExists(work + "/sub/keep.txt"));
  EXPECT_TRUE(FileExists(work + "/p.tpcc"));
  EXPECT_EQ(ScriptExitCode(), 1);

  // Saving the project elsewhere does not move the fence; loading one does.
  TempFolder other;
  other.Write("victim.txt", "keep");
  other.Write("p.tpc", "x");
  // SAVE makes the other folder the project's, but the folders open to DELETE don't follow it;
  // otherwise a script could save anywhere and then delete there.
  Script("work/u.tpcc", {"SAVE " + (other / "x.tpc"), "DELETE " + (other / "victim.txt")});
  RunCommandFile(work + "/u.tpcc", false);
  EXPECT_TRUE(Logged("ERROR: DELETE refused: " + (other / "victim.txt")));
  EXPECT_TRUE(FileExists(other / "victim.txt"));
  // With no project open, the permission to delete in the other folder can come only from the LOAD
  // line.
  QuorvelForm->ProjectFileName.clear();
  Script("work/v.tpcc", {"LOAD " + (other / "p.tpc"), "DELETE " + (other / "victim.txt")});
  RunCommandFile(work + "/v.tpcc", false);
  EXPECT_FALSE(FileExists(other / "victim.txt"));
  EXPECT_EQ(ScriptExitCode(), 0);

  // The open project's folder counts too.
  tmp_.Write("proj/Out/page.htm", "");
  // The target lies outside the script's folder, so the deletion is allowed solely through the
  // open project's folder.
  QuorvelForm->ProjectFileName = tmp_ / "proj/P.tpc";
  Script("work/t.tpcc", {"DELETE " + (tmp_ / "proj/Out") + "/*.htm"});
  RunCommandFile(work + "/t.tpcc", false);
  EXPECT_FALSE(FileExists(tmp_ / "proj/Out/page.htm"));
  EXPECT_EQ(ScriptExitCode(), 0);
}

TEST_F(ScriptTest, FailuresAndTheExitCode) {
  // (A failed LOAD or APPEND ends the run: one script each.)
  const struct {
    const char* command;
    std::string logged;
  } loads[] = {
      {"LOAD", "LOAD: No file specified"},
      {"LOAD missing.tpc", "LOAD: File doesn't exist: " + (tmp_ / "missing.tpc")},
      {"APPEND", "APPEND: No file specified/doesn't exist "},
  };
  for (const auto& l : loads) {
    Run({l.command});
    EXPECT_TRUE(Logged(l.logged)) << l.command;
    EXPECT_EQ(ScriptExitCode(), 1) << l.command;
  }
  // The quote is never closed inside the word; the report shows the text with the quote taken out.
  Run({"SAVE_ERRORS", "BAD\"quote"});
  for (const char* line : {"SAVE_ERRORS: No file specified", "Un-terminated string: BADquote"})
    EXPECT_TRUE(Logged(line)) << line;
  EXPECT_EQ(ScriptExitCode(), 1);

  // A folder where a project file is expected says so.
  tmp_.Write("folder.tpc/x.txt", "");
  Run({"LOAD folder.tpc", "APPEND folder.tpc"});
  for (const char* command : {"LOAD: ", "APPEND: "})
    EXPECT_TRUE(Logged(command + (tmp_ / "folder.tpc") + " is a folder, not a project file"))
        << command;
  EXPECT_FALSE(Logged("LOAD: File doesn't exist: " + (tmp_ / "folder.tpc")));
  EXPECT_EQ(ScriptExitCode(), 1);

  // An error line logged by anyone during the run fails it too.
  ScriptActions().NewTopicFile = [] { LogMessage("ERROR: something broke"); };
  Run({"NEW"});
  EXPECT_EQ(ScriptExitCode(), 1);
  // The failure of one run doesn't carry over: the next starts clean and ends with 0.
  Run({"LOG_COMMENT fine"});
  EXPECT_EQ(ScriptExitCode(), 0);

  // A command whose operation the program has not bound says so.
  ScriptActions().NewTopicFile = nullptr;
  Run({"NEW"});
  EXPECT_TRUE(Logged("ERROR: Command not available: NEW"));
  EXPECT_EQ(ScriptExitCode(), 1);
}

// A LOAD or APPEND that fails ends the run at once, an including script as
// well: nothing after it works on a project other than the one named.
TEST_F(ScriptTest, AFailedLoadEndsTheRunBeforeAnythingElseRuns) {
  const std::string present = tmp_.Write("present.tpc", "x");
  struct Case {
    const char* line;
    bool loadFails;    // the load itself reports a failure
    const char* step;  // the load's step, when it got that far
  } cases[] = {
      {"LOAD", false, nullptr},
      {"LOAD missing.tpc", false, nullptr},
      {"LOAD present.tpc", true, "load present.tpc"},
      {"APPEND", false, nullptr},
      {"APPEND missing.tpc", false, nullptr},
      {"APPEND present.tpc", true, "merge present.tpc"},
  };
  // Each line is tried as the script itself and inside an INCLUDE, because the including script
  // has to stop as well.
  for (const Case& c : cases) {
    for (const bool included : {false, true}) {
      Steps.clear();
      // Bound again for each pass so that it returns the row's result, true being success. The row
      // is captured by reference, which holds because the script runs within the same pass.
      ScriptActions().LoadTopicFile = [this, &c](const std::string& f, bool clear) {
        Steps.push_back((clear ? "load " : "merge ") + ExtractFileName(f));
        return !c.loadFails;
      };
      Script("inner.tpcc", {c.line, "EXPORT_HTML HTMLDIR=Web", "SAVE out.tpc"});
      if (included)
        Run({"INCLUDE inner.tpcc", "EXPORT_HTML HTMLDIR=Web", "QUIT"});
      else
        RunCommandFile(tmp_ / "inner.tpcc", false);
      const std::vector<std::string> expected =
          c.step ? std::vector<std::string>{c.step} : std::vector<std::string>{};
      std::vector<std::string> run = Steps;
      // Every run begins with this step, so it is removed and what remains is the load's own step
      // or nothing. An export, a save or the "close" of QUIT would show up here.
      std::erase(run, "restore settings");
      EXPECT_EQ(run, expected) << c.line << (included ? " (included)" : "");
      EXPECT_EQ(ScriptExitCode(), 1) << c.line;
    }
  }
  (void)present;
}

TEST_F(ScriptTest, ASaveThatWritesNothingKeepsTheEarlierProjectName) {
  QuorvelForm->ProjectFileName = tmp_.Path() + "/old.tpc";
  ScriptActions().SaveTopicFile = [this] {
    Steps.push_back("save " + ExtractFileName(QuorvelForm->ProjectFileName));
    return true;  // the write failed
  };
  // The new name is set before the operation is called, which is why the recorder sees new.tpc;
  // when the operation reports failure, the old name is put back. Otherwise a later plain SAVE
  // would go to a file that was never written.
  Run({"SAVE /no/such/folder/new.tpc"});
  EXPECT_EQ(Steps.back(), "save new.tpc");
  EXPECT_EQ(QuorvelForm->ProjectFileName, tmp_.Path() + "/old.tpc");
  EXPECT_EQ(ScriptExitCode(), 1);
}

TEST_F(ScriptTest, AppendLeavesACombinedUnnamedProject) {
  const std::string other = tmp_.Write("other.tpc", "x");
  // APPEND leaves the project without a name, so that a plain SAVE can't overwrite either of the
  // combined files; it has nowhere to write and logs an error instead.
  Run({"APPEND other.tpc", "SAVE"});
  EXPECT_EQ(Steps[1], "merge other.tpc");
  EXPECT_TRUE(QuorvelForm->ProjectFileName.empty());
  EXPECT_EQ(QuorvelForm->Caption(), "Combined Topics - Quorvel");
  EXPECT_TRUE(QuorvelForm->ProjectModified);
  EXPECT_TRUE(Logged("SAVE: No file specified"));
  (void)other;
}

}  // namespace
}  // namespace qv

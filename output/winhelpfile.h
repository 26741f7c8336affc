// TWinHelpFile: the generation worker that writes the WinHelp sources of each
// pass (topic file, contents file, help project, keyword file, in that order)
// and runs the help compiler on them.
//
// The compiler: no Linux package compiles WinHelp.  A user installs wine and
// a Windows help compiler into a Wine prefix; FindCompiler finds it under the
// RootDir of the development environments registered in the prefix's machine
// registry, or takes the one the user chose once in "Find Help Compiler
// Workshop" (kept per user as "FindHelpCompilerDialog_FileName").  A program
// in the current folder is never picked up by itself.  A Windows compiler
// runs as `wine <compiler> /xn <help project in Windows form>`; a native one
// gets the native path.
#pragma once

#include <cstdint>
#include <string>

#include "output/helpfile.h"

namespace qv {

struct TContents;
struct THelpProjectInput;
class TWinHelpFile;

// The four writers of a WinHelp pass, behind one seam: the pass calls only
// these, so tests can record the calls, throw from a writer or cancel the run
// inside one.  Each runs on the worker thread.
class THelpSourceWriters {
 public:
  virtual ~THelpSourceWriters() = default;
  // The topic file base + ".rtf"; returns its errors.
  virtual int WriteTopicFile(TWinHelpFile& owner, const std::string& base) = 0;
  // The contents file (CreateContentsFile); returns its errors.
  virtual int WriteContentsFile(TContents& record, const std::string& base,
                                TLanguageMode languageMode) = 0;
  // The help project (THelpProj::WriteHelpProject); throws EHelpSourceError.
  virtual void WriteHelpProject(const THelpProjectInput& input) = 0;
  // The keyword file of the class/topic tree saved as `fileName`
  // (THelpAlsFile); throws EHelpSourceError.
  virtual void WriteKeywordFile(const TTreeView* topicsTree, const std::string& fileName) = 0;
};

// The program's writers (the topic file: THelpRtfFile).
THelpSourceWriters& DefaultHelpSourceWriters();

// Where the user's chosen compiler is kept (per-user settings, the main
// window's key) and its value before any choice.
inline constexpr char kFormStorageKey[] = "\\Software\\Kestrane\\QuorvelPro";
inline constexpr char kCompilerChoiceValue[] = "FindHelpCompilerDialog_FileName";
inline constexpr char kDefaultCompilerName[] = "hcrtf.exe";

class TWinHelpFile : public THelpFile {
 public:
  TWinHelpFile() = default;
  ~TWinHelpFile() override;

  // Writes the pass's sources for the base name in ProjectFile and returns
  // this pass's errors: 1 when an old compiled file is in the way, 0 when
  // the run was cancelled between two files.
  int GenerateSource() override;
  // Drops the banner, empty lines, statistics and repeats; returns 0.
  int FilterCompileLog(TStringList& lines) override;
  // Renames the compiled file to a "~~" name and back.
  void AfterCompile() override;
  std::string FindCompiler(bool ask) override;

  // True when no line before `index` equals line `index` with its tabs
  // converted.
  static bool IsNewLogLine(const TStringList& lines, int index);
  // A leading tab becomes eight blanks, every other tab one blank.
  static std::string TabsToSpaces(const std::string& text);

  // The writers of the passes (not owned).
  THelpSourceWriters* Writers = &DefaultHelpSourceWriters();
};

}  // namespace qv

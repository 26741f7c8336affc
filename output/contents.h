// The contents file (".cnt") of one WinHelp pass.
//
// The contents file gives the help viewer its Contents tab: a header naming
// the help file and its title, links to the development environment's VCL
// help files and to the project's extra help files, and one entry per node of
// the contents tree, with books for the nodes that have children.  Lines, each
// ending in CR LF:
//
//   :Base N.hlp                 N: the file-name part of the base name B
//   :Title <title>              N + " Help" when the title is empty
//   :LINK <VCL help file>       by version and language (see CreateContentsFile)
//   :LINK <extra help file>     ".hlp" added to a name without extension
//   1 <title>
//   <level> <text>[=<context>]  one per entry; the tree's top level is 2
//
// In an entry's text every "=" becomes "\=".  Every context names a page
// the pass's topic file defines: an entry is written only for a topic that
// has a page there (the page writer's own rule, HasOwnPage), an inherited
// member under its declaring project class's page; a member inherited from
// a class of the reference hierarchy gets none (its page is in that
// library's help), nor does one whose declaring class is unknown (the topic
// file writer logs those).
// A book line ("<level> <text>") is written for a node with children that
// stands for no topic or for a top-level topic, and a group heading
// ("Properties", "Methods", "Events") for a group, only when an entry line
// with a context follows below it; a book's own entry goes one level deeper.  The language mode
// filters members: Delphi (0) leaves out constructors and destructors named after the class, C++
// (1) keeps only members with C++ syntax or a "Linked To" topic, C# (6) lists no member, combined
// (4) lists all, and an application file (2) may not hold any (the writer stops that sibling chain
// with an error).
//
// Runs on the generation worker; reads the contents and topic trees and the
// global class hierarchy, and logs through the GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "model/languagemode.h"
#include "platform/files.h"

namespace qv {

class TMessageLog;
class TStringList;
class TTreeNode;
class TTreeView;

// Logged (translated) with the file name when the topic file or the contents
// file cannot be created or written.
inline constexpr char kMsgErrorCreatingRtfOrContents[] = "Error creating RTF or Contents file: ";

// The contents writer's parameter record: filled by the generation pass,
// then handed to CreateContentsFile.  An inherited member's entry names its
// declaring class's page, found through the global ClassHierarchy (the topic
// file writer has loaded the pass's reference hierarchy before).
struct TContents {
  // --- Set by the pass.
  const TTreeView* ContentsTree = nullptr;  // not owned; may be null
  int VclVersion = 0;                       // version of the pass
  TMessageLog* Log = nullptr;               // not owned; null logs nothing
  std::string Title;                        // help title (set to N + " Help" when empty)
  const TStringList* HelpFiles = nullptr;   // the project's extra help files; may be null
  bool SingleVclVersion = false;            // one output serves every VCL version
  bool IgnoreProtectedMethods = false;      // protected methods have no page

  // --- Set by CreateContentsFile.
  int ErrorCount = 0;
  std::string BaseName;      // B
  std::string ContentsFile;  // B".cnt"
  TLanguageMode LanguageMode = kModeDelphi;
  SafeFileWriter Stream;      // the file while it is written
  bool StreamFailed = false;  // a write failed: nothing more is written
};

// Writes B".cnt" for the base name `base` and returns the errors found:
//   - an empty contents tree writes no file and returns 0;
//   - VCL links: with SingleVclVersion, for every version v from VclVersion
//     down to 3, "D<v>VCL.HLP" (v above 6) or "DEL<v>VCL.HLP", then
//     "BCB<v>VCL.HLP"; otherwise one link for the pass's language only
//     (Delphi as above, C++ "BCB<v>VCL.HLP"), none in the other modes;
//   - each ordering fault (a childless entry after a sibling with entries
//     below it) counts 1; a member in an application-file pass ends the
//     writing of its sibling chain ("Can't create Normal help file: Class
//     members found", not counted); the chains above it go on;
//   - a file that cannot be created or written logs
//     kMsgErrorCreatingRtfOrContents + B".cnt" and counts 1; the previous
//     file is then left as it was.
// Logs "Generating Contents File ..." first and "... created Contents file"
// after a file was written.
int CreateContentsFile(TContents& record, const std::string& base, TLanguageMode languageMode);

// Writes the entries of `firstNode` and its following siblings, each followed
// by the entries of its children (see above).
void WriteContentsEntries(TContents& record, const TTreeNode* firstNode,
                          TLanguageMode languageMode);

// Appends a + b to the record's message log and selects it (nothing without
// a log).
void ContentsLog(const TContents& record, const std::string& a, const std::string& b = {});

}  // namespace qv

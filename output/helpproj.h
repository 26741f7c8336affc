// THelpProj: the help project file (".hpj") of one WinHelp pass.
//
// The help project tells the help compiler how to build one help file: its
// options, its windows, its topic file, the map of context strings to topic
// ids for context-sensitive help, and the browse and history buttons.  The
// generation pass writes it once, after the topic and contents files.
//
// The file is B".hpj" for the pass's base name B (a path without extension);
// N below is B's file-name part.  Lines, each ending in CR LF:
//
//   ; This file was created by QuorvelPro.
//   ; This file is maintained by HCW. Do not modify this file directly.
//   [OPTIONS]
//   COMPRESS=12 Hall Zeck
//   ERRORLOG=N.log
//   LCID=<language> <sort flags> 0      each as C's "%#x": 0x809, 0x6, and 0 as "0"
//   CHARSET=<charset>
//   REPORT=Yes
//   TITLE=<title, or N when empty>
//   COPYRIGHT=<copyright>                only when not empty
//   CITATION=<citation>                  only when not empty
//   CONTENTS=<context of the default topic>;   only when the topic is found
//   HLP=N.hlp
//   [WINDOWS]
//   <the project's window definitions, or three built-in ones>
//   [FILES]
//   N.rtf
//   [MAP]
//   <context>=<id> for every topic with an id, in tree pre-order
//   [CONFIG]
//   BrowseButtons()
//   CreateButton(btn_history,History,History())
//
// Context strings are the ones the topic file defines: EncodeContextString of
// the class name, or of class + "_" + member for a member.
//
// A project window line stays as written unless the help compiler could not
// use it: a system colour (negative value) is written as its RGB value on
// the desktop's default palette, and a line with an all-zero rectangle (the
// window page's default lines, "Pme=\"\",(0,0,0,0),4,") is completed with
// the help title, the default geometry of its window name and the built-in
// colours.
//
// The project's don't-compress choice and index separators are not part of
// the file: COMPRESS is always written and no line holds the separators.
#pragma once

#include <string>

namespace qv {

class TTreeView;

// What the help project writer needs of the generation setup and the project
// settings; filled by the generation pass.
struct THelpProjectInput {
  std::string BaseName;                   // B: the pass's base name, a path without extension
  std::string Title;                      // help title; N when empty
  std::string Copyright;                  // COPYRIGHT line when not empty
  std::string Citation;                   // CITATION line when not empty
  std::string DefaultTopic;               // a topic path (as TTopicSearchList::FindTopic takes it)
  std::string WindowDefinitions;          // the project's definition lines (CR LF between them)
  const TTreeView* TopicsTree = nullptr;  // the class/topic tree (not owned; may be null)
  int VclVersion = 0;                     // chooses the built-in windows
  int Charset = 0;
  int HelpLanguage = 2057;        // Windows language identifier
  bool IgnoreNonSpacing = false;  // LCID sort flag 0x2
  bool IgnoreSymbols = false;     // LCID sort flag 0x4
};

class THelpProj {
 public:
  // Writes B".hpj" (replacing it; a failed write leaves the old file as it
  // was) and returns 0.  Throws EHelpSourceError when the file cannot be
  // written.  Runs on the generation worker; reads the topic tree only.
  int WriteHelpProject(const THelpProjectInput& input) const;
};

}  // namespace qv

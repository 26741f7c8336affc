// THelpAlsFile: the keyword file (".als") of one WinHelp pass.
//
// For VCL versions 6 and later a pass also lists the index keywords its help
// file answers to, so that the development environment's help can send a
// search for a class or a member to it (the keyword-file merge tool merges
// such a file into an installed help system's keyword file).
//
// The file: one keyword a line, lower case, every line (the last too) ending
// in CR LF, no header.  Lines are sorted in the program's collation
// (AnsiCompareText) and no two compare equal.  Keywords, for every top-level
// topic with children or with Delphi or C++ syntax:
//   <class>, <class>_object
// and for every member below it (through its group nodes):
//   <member>, <class>_<member>
#pragma once

#include <string>

#include "platform/stringlist.h"

namespace qv {

class TTreeNode;
class TTreeView;

class THelpAlsFile : public TStringList {
 public:
  // Sorted, duplicates ignored.
  THelpAlsFile();

  // Adds `s` lower-cased by the Windows-1252 table (AnsiLowerCase, never the
  // process locale); Add goes through here too.
  int AddObject(const std::string& s, void* object) override;

  // Adds the keywords of the whole class/topic tree (nothing for null).
  void FillAlsFile(const TTreeView* topicsTree);
  // Adds the keywords of the members below `node` (a top-level topic or one
  // of its group nodes).
  void AddAlsMembers(const TTreeNode* node);

  // Saves the list to `fileName` (an empty list gives an empty file);
  // throws EHelpSourceError when it cannot be written, leaving an existing
  // file as it was.
  void SaveKeywordFile(const std::string& fileName) const;
};

}  // namespace qv

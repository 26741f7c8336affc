// TClassHierarchy: the reference class hierarchy of the run.
//
// Help for a component library refers to the classes it inherits from.  Their
// hierarchy lives in hierarchy files (".trv"), one tree node a line:
//
//     level,flags,name CR LF
//
// level   depth of the node: 0 for a class without a parent in the file, one
//         more for a derived class; a class's group nodes ("Properties",
//         "Methods", "Events", translated) and their members one and two
//         deeper than the class;
// flags   1 protected, 2 read-only, 4 published, 8 inherited, 16 delegate,
//         32 SDK class; kind bits 64 property, 128 method, 192 event (0 for
//         classes, types and group nodes);
// name    the node's text (at most 1000 bytes, no blanks); a class with a
//         namespace is "Namespace.Class".
//
// LoadHierarchy reads a file into the bound tree (node data: the flags byte)
// and builds one sorted index of class names, in which a dotted name also
// stands under its part after the last "." so that a plain "TButton" finds
// "Vcl.TButton".  On a collision an exact full name wins over short entries;
// between short entries the first in file order wins.
//
// SaveHierarchy writes the bound tree (normally the project's own class
// hierarchy, whose nodes are twins of class/topic nodes) in the same format;
// a node of a reference tree writes the flags it was read with.
//
// Threads: loading runs on a generation worker; it changes the bound tree
// directly (a reference tree has no view, and the trees belong to the run)
// and hands label and progress changes to the GUI thread without waiting.
// Saving runs on the GUI thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/treeview.h"

namespace qv {

class TThread;
class TLabel;
class TProgressBar;
class TSection;
class TStringList;

// Flag bits of a hierarchy-file line.
inline constexpr int kHierProtected = 1;
inline constexpr int kHierReadOnly = 2;
inline constexpr int kHierPublished = 4;
inline constexpr int kHierInherited = 8;
inline constexpr int kHierDelegate = 16;
inline constexpr int kHierMsSdk = 32;
inline constexpr int kHierKindMask = 192;  // 64 property, 128 method, 192 event

// The most ancestors a page lists (its hierarchy, its inherited members).  The
// deepest hierarchies of real class libraries have a few dozen levels; a
// crafted chain of DerivedFrom names (tens of thousands of classes, each
// deriving from the next) would otherwise make every page list all of them,
// pages of megabytes and an output of tens of gigabytes.  A class whose chain
// goes on is reported once, naming the class.
inline constexpr int kMaxAncestorDepth = 256;
inline constexpr char kMsgAncestorsCut[] =
    "WARNING: Class hierarchy deeper than 256 levels, ancestors listed up to there: ";

// One parsed line of a hierarchy file.
struct THierarchyLine {
  int Level = 0;
  int Flags = 0;
  std::string Name;
};
// Scans "level,flags,name" as the file format defines it: two decimal
// numbers (leading blanks allowed) each followed directly by ",", then a name
// that starts at the first non-blank and ends at the next blank, at most 1000
// bytes.  False when the line does not give all three values.
bool ParseHierarchyLine(std::string_view line, THierarchyLine& out);

// The flags a topic record stands for in a hierarchy file; the kind bits
// only when `withKind` (members, not classes or group nodes).
int HierarchyFlags(const TSection& section, bool withKind);

class TClassHierarchy {
 public:
  TClassHierarchy();
  ~TClassHierarchy();
  TClassHierarchy(const TClassHierarchy&) = delete;
  TClassHierarchy& operator=(const TClassHierarchy&) = delete;

  // The file whose content is loaded; empty when none.
  const std::string& FileName() const { return fileName_; }

  // Set by the users before they call (none of them is owned):
  TProgressBar* ProgressBar = nullptr;  // stepped every 50 lines while a file loads
  TTreeView* Tree = nullptr;            // loaded into; written by SaveHierarchy
  const TThread* Owner = nullptr;       // a load stops once it is terminated
  TLabel* StatusLabel = nullptr;        // shows "Loading Class Hierarchy"
  TLabel* FileLabel = nullptr;          // shows the file's name

  // Loads `fileName` into Tree unless it is the file already loaded.  Returns
  // true only when the file does not exist (callers log that in their own
  // words); false after loading, when already loaded, without a Tree (after
  // the error box "No Hierarchy Tree"), and when Tree holds topic nodes (a
  // load would delete every topic: refused with an "INTERNAL: " log line).
  // A load cancelled through Owner keeps what it read but counts as not
  // loaded.  A file that exists but cannot be read is logged and changes
  // nothing.
  bool LoadHierarchy(const std::string& fileName);
  // Whether `fileName` is the file loaded (letter case significant).
  bool IsLoaded(const std::string& fileName) const;
  // Forgets the index and the file name; the nodes of Tree stay.
  void ClearHierarchy();
  // ClearHierarchy, then writes every node of Tree as one line.  True when
  // the file was written; false without a Tree (after the error box), for a
  // tree without nodes (no file is created) and when writing failed
  // (LastFileError() says why; an existing file is left as it was).  The
  // caller points Tree back at the reference tree afterwards.
  bool SaveHierarchy(const std::string& fileName);

  // The class node of that name (letter case ignored), or null when it is
  // unknown or nothing is loaded.
  TTreeNode* FindHierarchyClass(std::string_view className) const;
  // The class node that declares an inherited member: the first ancestor of
  // the member's class in the project's hierarchy, then, from the topmost
  // project class's DerivedFrom, in the reference hierarchy, that has a
  // same-named member (letter case significant) not marked inherited.  Null
  // when the member has no hierarchy node, nothing declares it, or the walk
  // comes back to a class it has seen.
  TTreeNode* FindDeclaringClass(const TSection* member) const;

  // Whether an index exists (a file was loaded since the last clear), and
  // its entries in index order (tests and diagnostics).
  bool HasIndex() const { return ClassNames != nullptr; }
  std::vector<std::string> IndexedNames() const;

 private:
  struct TClassEntry {
    std::string Name;
    TNodeRef Node;
    bool Short = false;  // the part after the last "." of a dotted name
    int Order = 0;       // file order
  };
  using TClassIndex = std::vector<TClassEntry>;

  void ReadLines(const TStringList& lines);
  void AddClassName(const std::string& name, TTreeNode* node, int& order);

  std::string fileName_;
  std::unique_ptr<TClassIndex> ClassNames;  // null before the first load and after a clear
};

// Where hierarchy files are looked for, in this order, each ending in "/":
// the user's data folder (where Save Hierarchy writes, since the program's
// folder may not be writable) and the program's data folder (what ships).
std::vector<std::string> HierarchyFolders();
// The file `name` (no folder) in the first of HierarchyFolders() that holds
// it; in the program's data folder when none does.
std::string HierarchyFilePath(const std::string& name);

// The one class hierarchy of the run.
extern TClassHierarchy ClassHierarchy;

}  // namespace qv

// The project object, the unit list and the files-created records.
//
// THelpTopicFile carries one job on the project (a load, a save, a selection
// save, a class-hierarchy rebuild): the holder of the open project
// (model/project.h) makes one, points it at the project's trees and lists
// (AttachProject), copies the project's settings in, runs the job, copies
// the settings back after a load and deletes it.  It is a string list: during a load its strings
// are the lines of the project file.  It owns only its own lists; the trees and lists it points at
// stay the caller's.
//
// TUnitList is the project's list of unit topics, one for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/projectsettings.h"
#include "model/topicgroups.h"
#include "model/topicsearch.h"
#include "platform/stringlist.h"

namespace qv {

class TMessageLog;
class TProgressBar;
class TJumpList;       // project file reading and writing
class SafeFileWriter;  // project file reading and writing
class TSection;
class TTreeNode;
class TTreeView;

// Reads "%d,%d,%d,%d" (blanks allowed before each number, anything after the
// fourth): kind as a signed byte, the languages as 1 for any non-zero number.
// False, and the record unchanged, unless all four numbers are there.
bool ReadFilesCreated(TFilesCreated& record, std::string_view line);
// "kind,delphi,cpp,csharp" without line end.
std::string FormatFilesCreated(const TFilesCreated& record);
// Appends the token line and the record's line, each followed by LF.
void WriteFilesCreated(const TFilesCreated& record, std::string_view token, std::string& out);

// The project's units: sorted, letter case ignored, one entry per name, each
// with its unit topic record (kind unit), which the list owns and frees when
// an entry is deleted, when the list is cleared and when it is destroyed.
class TUnitList : public TStringList {
 public:
  TUnitList();
  ~TUnitList() override;

  // Adds a unit.  A new name takes the record (null is returned); a name
  // already present (letter case ignored) keeps its record, and `record` is
  // handed back to the caller.
  std::unique_ptr<TSection> AddUnit(const std::string& name, std::unique_ptr<TSection> record);
  // As AddUnit, for code that goes through the string-list interface: the
  // object must be a TSection made with new (or null); the list takes it,
  // and frees it at once when the name is already present.
  int AddObject(const std::string& s, void* object) override;

  // The record at `index`, or of the unit of that name; null when none.
  TSection* GetUnit(int index) const;
  TSection* FindUnit(std::string_view name) const;

  // Deletes every unit record, then empties the list.
  void ClearUnits() { Clear(); }
  void Delete(int index) override;
  void Clear() override;
  // A unit list never takes another list's records.
  void Assign(const TStringList& source) override;
};

class THelpTopicFile : public TStringList {
 public:
  THelpTopicFile();
  ~THelpTopicFile() override;

  // --- Owned by the object
  TStringList TopicPaths;                        // dotted topic path -> class/topic node (reader)
  std::unique_ptr<TTopicSearchList> TopicIndex;  // made by the reader for each load
  std::vector<TSection*> LegacyRecords;  // records of an old file awaiting conversion (not owned)

  // --- Reading and writing state
  int LineNumber = 0;
  int ErrorCount = 0;
  std::string CurrentClass;
  std::string CurrentMember;
  int FileVersion = 0;
  bool LegacyQueued = false;
  bool ContentsRead = false;
  std::string FileName;
  int FontCount = 0;
  std::string OutFile;  // the text being written; put into place when complete
  bool RichText = false;
  std::string ProjectFolder;  // with trailing path delimiter
  TTreeNode* ContentsCursor = nullptr;

  // --- Set by the caller, not owned (each may be null)
  TStringList* SeeAlsoNames = nullptr;  // every topic name, with its node
  TStringList* KeywordNames = nullptr;
  TMessageLog* ErrorLog = nullptr;
  TTreeView* TopicsTreeView = nullptr;
  TTreeView* HierarchyTree = nullptr;
  TTreeView* ContentsTree = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TStringList* DeletedTopics = nullptr;
  TStringList* HelpFiles = nullptr;
  TStringList* ImportedFiles = nullptr;
  TStringList* ImportedExampleFiles = nullptr;
  TTopicGroupList* TopicGroupList = nullptr;
  TUnitList* Units = nullptr;

  // --- Project settings: read by a load, written by a save
  TProjectSettings Settings;

  // Adds a member named CurrentMember below the group of `kind` (1-3) of
  // `classNode`, creating the group (translated name, hierarchy twin, path
  // CurrentClass + "." + group in TopicPaths, no contents twin) when the
  // class has none; the member gets a record of the kind and a hierarchy
  // twin below the group's.  Every call adds a node.  Null for a null class
  // or another kind.
  TTreeNode* AddMemberNode(std::uint8_t kind, TTreeNode* classNode);

  // Nests the hierarchy node of every top-level class under the hierarchy
  // node of its ancestor (DerivedFrom, plain or unit-qualified, letter case
  // ignored), moving the progress bar, then collapses the hierarchy.  A class
  // whose ancestor is unknown, or would end up inside its own subtree (a class
  // derived from itself or from one of its descendants), stays where it is.
  void BuildClassHierarchy();

  // Gives every topic from `first` along its siblings (and below) that has
  // no contents twin one: below `parent`, except that a childless top-level
  // topic goes into a "Types" folder made once per call.
  void BuildContentsFromTopics(TTreeNode* first, TTreeNode* parent);

  // Clears Mark in every record of the class/topic tree (only when the
  // hierarchy tree has nodes).
  void ClearTopicMarks();

  // Appends first + second to the message log as a new, selected line.
  void LogLine(const std::string& first, const std::string& second = {});
  // Logs message + " on line: " + LineNumber and counts one error.
  void LogParseError(const std::string& message);

  // project file reading and writing
  // (format: model/tpcformat.h; reader: helptopicfile_read.cpp; writer:
  // helptopicfile_write.cpp)

  // Where ParseTopics reads the file's lines from, in place of the list's
  // strings: the bytes in Source when not empty, else the file named by
  // SourceFileName, read piece by piece (a big project is never held whole
  // nor split into separate strings).
  std::string Source;
  std::string SourceFileName;
  // Reads the file whole into Source; false (LastFileError says why) when it
  // cannot be read, is no regular file or changed while it was read.  The
  // next load takes those bytes over and frees them as it reads them.
  bool LoadSourceFromFile(const std::string& fileName);
  // The file Source was read from, for messages.
  std::string SourceName;
  // The last load found the file cut short: it ends inside a record that has
  // not got its name yet, or before its "%CONTENTS%" record.
  bool Cut = false;
  // Called every 100 lines of a load: for repainting and progress only, never
  // for user commands.
  std::function<void()> OnLoadIdle;

  // Fills the trees, the unit list, the lists and the settings from the
  // file's lines (Source, else the list's strings).  With `clear` the open
  // project is replaced, else the file is merged into it.  Every TopicId read
  // above *highestTopicId raises it (may be null).  Returns the number of
  // errors counted.  Never changes the current folder: ProjectFolder (the
  // current folder when empty) is made absolute before the first line, and
  // the relative imported files and glyph files are held absolute against it.
  int LoadTopics(TProgressBar* progressBar, int* highestTopicId, bool clear);
  void ParseTopics(bool clear, int* highestTopicId);
  // One "%CONTENTS%" line: "level,text[TAB topic path]".
  void ReadContentsLine(std::string_view line);
  // The first node added to TopicPaths under exactly `path`; null when none.
  TTreeNode* FindTopicPath(std::string_view path);
  void QueueLegacyRecord(TSection* record);
  // A reference of an old file in its unit-qualified form (a topic group
  // line "name=a;b;" member by member).
  std::string QualifyLegacyPath(std::string_view reference);
  void QualifySeeAlso(TStringList& list);
  void QualifyJumpTargets(TJumpList& jumps);

  // Write the whole project, or the selection (the class of the topic
  // selected in TopicsTreeView with its members, else the topics below the
  // node selected in ContentsTree with that contents branch), to a temporary
  // file that replaces `fileName` only when every write succeeded; the first
  // save over an existing file keeps it as the ".~tpc" backup.  A failure
  // shows the error box with the file layer's reason, keeps that reason in
  // SaveError and returns false; the old file stays as it was.
  std::string SaveError;
  bool SaveTopics(const std::string& fileName);
  bool SaveSelection(const std::string& fileName);
  // Record writers: each appends to OutFile.
  void WriteHeader();
  void WriteUnitTopic(const std::string& unitName, TSection& record);
  void WriteTopic(TTreeNode* node);
  void WriteTopicChildren(TTreeNode* node);
  // Normalises `text` where it lies and writes it (nothing for an empty text);
  // its inner line ends become `lineEnd`, the separator a load joins the
  // section's lines with ("\n", or "\r\n" for syntax).
  void WriteRtfSection(std::string_view token, std::string& text, std::string_view lineEnd = "\n");
  // The same for a text that is normalised already.
  void WriteNormalisedSection(std::string_view token, std::string& text, std::string_view lineEnd);
  // The eight sections of a record, syntax first, each left normalised.
  void WriteRtfSections(TSection& record);
  void WriteStringRecord(std::string_view token, std::string_view value);
  void WriteListRecord(std::string_view token, const TStringList* list);
  // The contents record: the whole tree (null), or a branch with its ancestors.
  void WriteContents(TTreeNode* branch);
  void WriteHelpFiles();
  void WriteContentsLine(const TTreeNode* contentsNode);
  // Class, group and member texts of a class/topic node joined by ".".
  static std::string ContentsTopicPath(const TTreeNode* topicNode);

  struct TReadIndexes;                  // hash indexes of a running load
  TReadIndexes* ReadIndexes = nullptr;  // set while ParseTopics runs
  SafeFileWriter* OutWriter = nullptr;  // set while a save runs
  // While a save runs: the class whose members were written last, and
  // whether it is the globals' or the locals' (members of those carry their
  // own unit and namespace).
  struct {
    const TTreeNode* node = nullptr;
    bool ownNamespaces = false;
  } SaveClassWords;
  // While a save runs: room a section is rewritten in before it is stored
  // back (reused from section to section).
  struct {
    std::string text, line;
  } SaveScratch;
};

}  // namespace qv

// Shared message texts and the table that explains them.
//
// Each constant is the fixed beginning of a message-log line (one is a piece
// of RTF).  Every writer of such a line uses the constant, never a copy of its
// text, so the table of known messages below always matches what is logged.
//
// GetMessageHelpContext answers "What's this?" for a log line: the help topic
// of the first known message the line begins with.
#pragma once

#include <array>
#include <string_view>

namespace qv {

// --- Written by the importers
inline constexpr char kMsgTypeExists[] = "Type already exists: ";
inline constexpr char kMsgSetExists[] = "Set already exists: ";
inline constexpr char kMsgRoutineExists[] = "Function/Procedure already exists: ";
inline constexpr char kMsgGlobalResourceExists[] = "Global Resource already exists: ";
inline constexpr char kMsgStringResource[] = "String Resource";  // not a known message
inline constexpr char kMsgComponentExists[] = "Component or type already exists: ";
inline constexpr char kMsgEnumExists[] = "enum already exists: ";
inline constexpr char kMsgTypedefExists[] = "typedef already exists: ";
inline constexpr char kMsgUnionExists[] = "union already exists: ";
inline constexpr char kMsgClassExists[] = "class already exists: ";
// Not a known message: a class a second unit declares again.
inline constexpr char kMsgClassDeclaredAgain[] = "Class declared again skipped: ";
inline constexpr char kMsgGlobalPropertyExists[] =
    "Global function/procedure/property already exists: ";
inline constexpr char kMsgGlobalVariableExists[] =
    "Global function/procedure/variable already exists: ";
// RTF heading of a value table in a description; not a known message.
inline constexpr char kRtfValueTableHeading[] = "\\b Value\\tab\\tab Meaning\\b0\\par ";
inline constexpr char kMsgVariableWithoutExtern[] = "Variable without 'extern' at line: ";
inline constexpr char kMsgInternalError[] = "Internal ERROR: ";
inline constexpr char kMsgParserStackFull[] = "Parser Stack full at line: ";
inline constexpr char kMsgParserStackUnderflow[] = "Parser Stack underflow at line: ";
// Begins a line that makes a script fail; the message after it keeps its help.
inline constexpr char kMsgErrorPrefix[] = "ERROR: ";

// --- Generation, loading and import runs
inline constexpr char kMsgErrorsNoHelpFile[] = "Errors found so help file not created";
inline constexpr char kMsgContentsCorrected[] = "Table of Contents has been corrected!";
inline constexpr char kMsgNotImportedHeading[] = "Following Classes etc. not imported:";
inline constexpr char kMsgClassNotImported[] = "Class not imported:";
inline constexpr char kMsgMemberNotImported[] = "Property, Method or Event not imported:";
inline constexpr char kMsgTopicsRenamedOrDeleted[] =
    "NOTE: Some Classes, Properties, Methods or Events renamed or deleted! (or not re-imported "
    "yet)";

// --- Command scripts
inline constexpr char kMsgUnknownImportOption[] = "WARNING: Unknown import option: ";
inline constexpr char kMsgUnknownExportOption[] = "WARNING: Unknown export option: ";
inline constexpr char kMsgUnknownGenerateOption[] = "WARNING: Unknown generate option: ";

// --- Contents file writer
inline constexpr char kMsgContentsOrder[] =
    "Contents Topics without children should be BEFORE topics with children: ";

// --- Topic RTF writer (logged translated)
inline constexpr char kMsgParentClassNotFound[] = "Parent class not found:";

// One known message: the beginning of a log line and the help topic (context
// number of the program's help file) that explains it.
struct TMessageHelpRow {
  const char* Message;
  int HelpContext;
};

inline constexpr int kMessageHelpRows = 30;
extern const std::array<TMessageHelpRow, kMessageHelpRows> MessageHelpTable;

// The help context of the first row, in table order, whose message begins the
// line, in its own form or in its translation (letter case counts); 0 when no
// row matches.  The line is taken as it is: callers trim it first.
int GetMessageHelpContext(std::string_view line);

// After an import: every output of the options dialog whose "Files Created"
// choice is still "Application file" switches to "Single file per Language"
// and gets the language boxes of the imported languages ticked (the other
// boxes keep their state).  Outputs with another choice stay as they are.
// Runs on the GUI thread; does nothing without an options dialog.
void ApplyImportedLanguages(bool cppImported, bool delphiImported, bool csImported);

}  // namespace qv

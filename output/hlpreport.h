// THlpReport: the missing-section report.  Walks the class/topic tree and
// writes one line per topic whose chosen sections are still empty into the
// message log and, when asked, into a text file, so that the author sees what
// remains to be written.
//
// The report runs on the GUI thread (the Report command waits for it); it
// only reads the tree.  Its choices are a plain record, TReportOptions, which
// the report options dialog (app/) edits and which is kept per user in the
// registry key kReportingKey, one string value "True"/"False" per choice named
// after its check box ("NoUnitName_Checked", ...).
#pragma once

#include <array>
#include <string>

namespace qv {

class SafeFileWriter;
class TMessageLog;
class TTreeNode;
class TTreeView;

// The eight choices of a report; all off until the user picks some.
struct TReportOptions {
  bool NoUnitName = false;        // class or component without a unit name
  bool NoOverViewText = false;    // empty overview
  bool NoDelphiSyntax = false;    // empty Delphi syntax (not for classes)
  bool NoBCBSyntax = false;       // empty C++ syntax (not for classes)
  bool NoDelphiExample = false;   // empty Delphi example
  bool NoBCBExample = false;      // empty C++ example
  bool NoDescription = false;     // empty description
  bool SaveReportToFile = false;  // also write the lines to a text file

  friend bool operator==(const TReportOptions&, const TReportOptions&) = default;
};

// One choice: its check box's name (which also names its stored value), the
// check box's caption and the field it sets.  In the dialog's order.
struct TReportChoice {
  const char* Name;
  const char* Caption;
  bool TReportOptions::*Field;
};
extern const std::array<TReportChoice, 8> kReportChoices;

// Where the choices are kept per user.
inline constexpr char kReportingKey[] = "\\Software\\Kestrane\\QuorvelPro\\Reporting";

// The user's stored choices; a missing or unreadable value keeps that field's
// default (off).  Never throws.
TReportOptions ReadReportOptions();
// Stores all eight choices.  Throws ERegistryException when the per-user
// store cannot be written (the store is then left as it was before the
// failing write).
void WriteReportOptions(const TReportOptions& options);

class THlpReport {
 public:
  // The message log the lines go to (the main window's ErrorLog); null drops
  // them.  Set by the caller before GenerateReport.
  TMessageLog* Log = nullptr;
  // The choices of the running report; set by GenerateReport.
  TReportOptions Options;

  // Runs the report over the class/topic tree.  `fileName` is used only when
  // options.SaveReportToFile is set: the file is created or emptied, holds the
  // report lines in the stored bytes with LF line ends, and replaces an
  // earlier file only when it was written completely.  A file that cannot be
  // created (or written) gives the log line "Couldn't create file: " + name.
  void GenerateReport(const TTreeView& tree, const std::string& fileName,
                      const TReportOptions& options);

  // Checks the children of `node`: a child at level 1 (a group such as
  // "Properties") is walked in turn, any other child is checked (its own
  // children are not visited).
  void ReportSubtree(const TTreeNode* node, SafeFileWriter* file);
  // Writes a line for each chosen gap of the node's topic.  A node without a
  // record of its own is passed over.
  void CheckTopicForReport(const TTreeNode* node, SafeFileWriter* file);
  // message + name to the log and, when `file` is open, as one line to it.
  void ReportLine(SafeFileWriter* file, const std::string& message, const std::string& name);
  // message + name to the log only.
  void ReportListLine(const std::string& message, const std::string& name);

 private:
  bool fileFailed_ = false;  // a write to the report file failed
};

}  // namespace qv

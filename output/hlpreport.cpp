/*
 * Looks for empty sections in help topics and turns each chosen gap into a log line and, on
 * request, a file line. kReportChoices ties stored names to option fields, so ReadReportOptions
 * and WriteReportOptions loop over the same table. GenerateReport copies the options into the
 * object and passes nodes to CheckTopicForReport, directly or through ReportSubtree. Findings go
 * through ReportLine to both outputs; progress messages reach the log alone. The first failed
 * write sets fileFailed_, which ends file output and blocks the commit while the log carries on.
 */
#include "output/hlpreport.h"

#include <optional>

#include "model/section.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/registry.h"
#include "platform/treeview.h"
#include "services/quorvelform.h"

namespace qv {

// Each Name becomes part of a registry value name, so renaming one makes ReadReportOptions miss
// the value stored earlier. An option field without an entry here would be neither read nor saved.
const std::array<TReportChoice, 8> kReportChoices = {{
    {"NoUnitName", "No unit name", &TReportOptions::NoUnitName},
    {"NoOverViewText", "No overview text", &TReportOptions::NoOverViewText},
    {"NoDelphiSyntax", "No Delphi syntax", &TReportOptions::NoDelphiSyntax},
    {"NoBCBSyntax", "No BCB syntax", &TReportOptions::NoBCBSyntax},
    {"NoDelphiExample", "No Delphi example", &TReportOptions::NoDelphiExample},
    {"NoBCBExample", "No BCB example", &TReportOptions::NoBCBExample},
    {"NoDescription", "No description text", &TReportOptions::NoDescription},
    {"SaveReportToFile", "SaveTo File", &TReportOptions::SaveReportToFile},
}};

namespace {

// The stored value of a check box's Checked state.
std::string StoredName(const TReportChoice& choice) {
  return std::string(choice.Name) + "_Checked";
}

}  // namespace

TReportOptions ReadReportOptions() {
  TReportOptions options;
  TRegistry reg(HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(kReportingKey)) return options;
  for (const TReportChoice& choice : kReportChoices) {
    const std::optional<std::string> value = reg.TryReadString(StoredName(choice));
    if (!value) continue;
    if (SameText(*value, "True"))
      options.*choice.Field = true;
    else if (SameText(*value, "False"))
      options.*choice.Field = false;
  }
  return options;
}

void WriteReportOptions(const TReportOptions& options) {
  TRegistry reg(HKEY_CURRENT_USER);
  if (!reg.OpenKey(kReportingKey, true))
    throw ERegistryException("Can't open registry key " + std::string(kReportingKey));
  for (const TReportChoice& choice : kReportChoices)
    reg.WriteString(StoredName(choice), options.*choice.Field ? "True" : "False");
}

void THlpReport::GenerateReport(const TTreeView& tree, const std::string& fileName,
                                const TReportOptions& options) {
  // The checks read this member, not the parameter, so it must be set before the walk. Clearing
  // fileFailed_ keeps an earlier report's failure from silencing this one's file.
  Options = options;
  fileFailed_ = false;
  SafeFileWriter writer;
  SafeFileWriter* file = nullptr;
  if (Options.SaveReportToFile) {
    if (!writer.Open(fileName)) {
      ReportListLine(_("Couldn't create file: "), fileName);
      return;
    }
    file = &writer;
  }

  // An empty tree still reaches the commit below, so a requested file then ends up without lines.
  if (tree.Items.Count() == 0) {
    ReportListLine(_("Nothing to Report!"), {});
  } else {
    ReportListLine(_("Generating Report ..."), {});
    for (int i = 0; i < tree.Items.TopLevelCount(); ++i) {
      const TTreeNode* node = tree.Items.TopLevelItem(i);
      // ReportSubtree looks only at children, so the top-level node needs its own check.
      CheckTopicForReport(node, file);
      ReportSubtree(node, file);
    }
    ReportListLine(_("... Report completed"), {});
  }

  // The file replaces an earlier one only when every line reached it.
  if (file != nullptr && (fileFailed_ || !writer.Commit()))
    ReportListLine(_("Couldn't create file: "), fileName);
}

void THlpReport::ReportSubtree(const TTreeNode* node, SafeFileWriter* file) {
  for (const TTreeNode* child = node->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    // Under a class TForm, the group Properties at level 1 is entered and its topic Width at level
    // 2 is checked, where the descent ends.
    if (child->Level() == 1)
      ReportSubtree(child, file);
    else
      CheckTopicForReport(child, file);
  }
}

void THlpReport::CheckTopicForReport(const TTreeNode* node, SafeFileWriter* file) {
  const TSection* rec = node->HasRecord() ? node->RecordAs<TSection>() : nullptr;
  if (rec == nullptr) return;

  const bool isClass = rec->Kind == KindClass;
  std::string name = node->Text();
  if (!isClass) {
    const TTreeNode* parent = node->Parent();
    const TTreeNode* grandparent = parent != nullptr ? parent->Parent() : nullptr;
    // Topic Width in group Properties of class TForm is reported as TForm-Width; a node without a
    // grandparent keeps its plain text.
    if (grandparent != nullptr) name = grandparent->Text() + "-" + node->Text();
  }

  // This test stands before the early return, so an inherited or linked class is still checked for
  // its unit.
  if (isClass && rec->UnitName.empty() && Options.NoUnitName)
    ReportLine(file, "No unit name for Class/Component: ", name);

  // Group nodes, inherited topics and topics that borrow another topic's
  // texts have no sections of their own to miss.
  if (node->Level() == 1 || rec->Inherited != 0 || !rec->LinkTo.empty()) return;
  if (rec->Overview.Text.empty() && Options.NoOverViewText)
    ReportLine(file, "No overview for: ", name);
  if (rec->DelphiSyntax.Text.empty() && Options.NoDelphiSyntax && !isClass)
    ReportLine(file, "No Delphi Syntax for: ", name);
  if (rec->CppSyntax.Text.empty() && Options.NoBCBSyntax && !isClass)
    ReportLine(file, "No BCB Syntax for: ", name);
  if (rec->Description.Text.empty() && Options.NoDescription)
    ReportLine(file, "No Description for: ", name);
  if (rec->DelphiExample.Text.empty() && Options.NoDelphiExample)
    ReportLine(file, "No Delphi example for Class/Component: ", name);
  if (rec->CppExample.Text.empty() && Options.NoBCBExample)
    ReportLine(file, "No BCB example for: ", name);
}

void THlpReport::ReportLine(SafeFileWriter* file, const std::string& message,
                            const std::string& name) {
  // Logging comes first, so a finding that fails to reach the file still goes to the log.
  ReportListLine(message, name);
  if (file == nullptr || fileFailed_) return;
  if (!file->Write(message + name + "\n")) fileFailed_ = true;
}

void THlpReport::ReportListLine(const std::string& message, const std::string& name) {
  LogTo(Log, message + name);
}

}  // namespace qv

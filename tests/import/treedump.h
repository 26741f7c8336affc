// Golden dumps of an import: the three topic trees, every topic record, the
// unit list and the message log, as text that a review can read.
//
// Each record line shows the topic's path, kind and flags, then one indented
// line per non-empty field.  CR and LF inside a field read "<CR>" and "<LF>".
// Golden files are compared as a whole; run the test with QV_UPDATE_GOLDEN=1
// to rewrite them (on purpose only, and read the diff).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "model/helptopicfile.h"
#include "model/section.h"
#include "platform/files.h"
#include "platform/treeview.h"
#include "services/quorvelform.h"
#include "treecheck.h"

namespace qv::testing {

inline std::string DumpField(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "<CR>";
    else if (c == '\n')
      out += "<LF>";
    else
      out += c;
  }
  return out;
}

inline std::string DumpPath(const TTreeNode* node) {
  std::string path = node->Text();
  for (const TTreeNode* p = node->Parent(); p; p = p->Parent()) path = p->Text() + "." + path;
  return path;
}

inline void DumpRecord(std::ostringstream& out, const std::string& title, const TSection& r) {
  out << title << " [kind " << int(r.Kind) << "]";
  const std::pair<const char*, int> flags[] = {
      {"protected", r.Protected}, {"published", r.Published}, {"readonly", r.ReadOnly},
      {"inherited", r.Inherited}, {"private", r.Private},     {"mark", r.Mark}};
  for (const auto& [name, value] : flags)
    if (value) out << " " << name;
  out << "\n";
  auto field = [&](const char* name, const std::string& value) {
    if (!value.empty()) out << "  " << name << ": " << DumpField(value) << "\n";
  };
  field("unit", r.UnitName);
  field("namespace", r.Namespace);
  field("derived", r.DerivedFrom);
  field("delphi", r.DelphiSyntax.Text);
  field("overview", r.Overview.Text);
  field("description", r.Description.Text);
  field("example", r.DelphiExample.Text);
  if (r.SeeAlso) field("seealso", r.SeeAlso->CommaText());
  if (r.Keywords) field("keywords", r.Keywords->CommaText());
  if (r.ParamNames) field("params", r.ParamNames->CommaText());
}

// The whole state an import leaves: trees, records, units, log.
inline std::string DumpImport(const TQuorvelForm& form, const TUnitList* units) {
  std::ostringstream out;
  auto tree = [&](const char* name, const TTreeView& view) {
    out << "== " << name << "\n";
    for (const std::string& line : DumpTree(view)) out << line << "\n";
  };
  tree("topics", form.TopicsTreeView);
  tree("hierarchy", form.HierarchyTree);
  tree("contents", form.ContentsTree);
  out << "== records\n";
  for (TTreeNode* n = form.TopicsTreeView.Items.GetFirstNode(); n; n = n->GetNext())
    if (const TSection* r = n->RecordAs<TSection>()) DumpRecord(out, DumpPath(n), *r);
  out << "== units\n";
  if (units)
    for (int i = 0; i < units->Count(); ++i)
      if (const TSection* r = units->GetUnit(i)) DumpRecord(out, units->Strings(i), *r);
  out << "== log\n";
  for (int i = 0; i < form.ErrorLog.Count(); ++i) out << form.ErrorLog.Line(i) << "\n";
  return out.str();
}

// Compares text with a golden file (rewritten when QV_UPDATE_GOLDEN is set).
inline ::testing::AssertionResult MatchesGolden(const std::string& text, const std::string& path) {
  if (std::getenv("QV_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << text;
    return ::testing::AssertionSuccess();
  }
  std::string golden;
  if (!ReadFileBytes(path, golden))
    return ::testing::AssertionFailure() << "no golden file " << path;
  if (golden == text) return ::testing::AssertionSuccess();
  // The first differing line, for the failure message.
  std::istringstream a(golden), b(text);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(a, la));
    const bool gb = static_cast<bool>(std::getline(b, lb));
    if (!ga && !gb) break;
    if (la != lb || ga != gb)
      return ::testing::AssertionFailure()
             << path << " differs at line " << line << "\n  golden: " << la << "\n  actual: " << lb;
  }
  return ::testing::AssertionFailure() << path << " differs";
}

}  // namespace qv::testing

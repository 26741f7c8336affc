#include "output/helpproj.h"

#include <string_view>

#include "model/misc.h"
#include "model/section.h"
#include "model/topicsearch.h"
#include "output/helpsourceerror.h"
#include "platform/files.h"
#include "platform/stringlist.h"
#include "platform/treeview.h"

namespace qv {

namespace {

// C's "%#x": lower-case hexadecimal with "0x" in front, and 0 as "0".
std::string AlternateHex(int value) {
  unsigned v = static_cast<unsigned>(value);
  if (v == 0) return "0";
  std::string digits;
  for (; v != 0; v >>= 4) digits.insert(digits.begin(), "0123456789abcdef"[v & 0xF]);
  return "0x" + digits;
}

// The help project's default-topic context: the context of the topic that
// `path` names (a qualified path first, then a short one, as FindTopic looks
// up) followed by ";"; empty when the path is empty or names no topic.
std::string DefaultTopicContext(const TTreeView* topicsTree, const std::string& path) {
  if (path.empty()) return {};
  const TTopicSearchList index(topicsTree);
  const TTreeNode* node = index.FindTopic(path);
  if (node == nullptr) return {};
  std::string unit, cls, member;
  TTopicSearchList::SplitTopicPath(node, unit, cls, member);
  return EncodeContextString(member.empty() ? cls : cls + "_" + member) + ";";
}

// The three windows written when the project defines none, titled `title`.
void AddBuiltInWindows(TStringList& lines, const std::string& title, int vclVersion) {
  const std::string t = "\"" + title + "\"";
  if (vclVersion < 6) {
    const std::string mainColour = vclVersion < 5 ? "(r12632256)" : "";
    lines.Add("Main=" + t + ",(425,350,580,615),27904,," + mainColour + ",f2");
    lines.Add("Pme=" + t + ",(210,350,210,600),4,(r14811135),(r12632256)");
    lines.Add("Example=" + t + ",(425,100,580,845),12292,,(r12632256)");
  } else {
    lines.Add("Main=" + t + ",,27904,,,f2");
    lines.Add("Pme=" + t + ",(40,320,280,640),4,(r14811135),(r12632256)");
    lines.Add("Example=" + t + ",(360,160,640,320),12292,,(r12632256)");
  }
}

// "[MAP]" lines: every class or top-level topic (level 0) and every member
// (level 2) whose record has a topic id, in pre-order; group nodes give none.
void AddMapLines(TStringList& lines, const TTreeView* topicsTree) {
  if (topicsTree == nullptr) return;
  for (TTreeNode* n = topicsTree->Items.GetFirstNode(); n != nullptr; n = n->GetNext()) {
    const TSection* rec = n->RecordAs<TSection>();
    if (rec == nullptr || rec->TopicId == 0) continue;
    const std::string id = std::to_string(rec->TopicId);
    if (n->Level() == 0) {
      lines.Add(EncodeContextString(n->Text()) + "=" + id);
    } else if (n->Level() == 2) {
      lines.Add(EncodeContextString(n->Parent()->Parent()->Text() + "_" + n->Text()) + "=" + id);
    }
  }
}

}  // namespace

int THelpProj::WriteHelpProject(const THelpProjectInput& in) const {
  const std::string name = ExtractFileName(in.BaseName);
  const std::string title = in.Title.empty() ? name : in.Title;
  const std::string contents = DefaultTopicContext(in.TopicsTree, in.DefaultTopic);
  const int sortFlags = (in.IgnoreNonSpacing ? 2 : 0) + (in.IgnoreSymbols ? 4 : 0);

  TStringList lines;
  lines.Add("; This file was created by QuorvelPro.");
  lines.Add("; This file is maintained by HCW. Do not modify this file directly.");
  lines.Add("[OPTIONS]");
  lines.Add("COMPRESS=12 Hall Zeck");
  lines.Add("ERRORLOG=" + name + ".log");
  lines.Add("LCID=" + AlternateHex(in.HelpLanguage) + " " + AlternateHex(sortFlags) + " " +
            AlternateHex(0));
  lines.Add("CHARSET=" + std::to_string(in.Charset));
  lines.Add("REPORT=Yes");
  lines.Add("TITLE=" + title);
  if (!in.Copyright.empty()) lines.Add("COPYRIGHT=" + in.Copyright);
  if (!in.Citation.empty()) lines.Add("CITATION=" + in.Citation);
  if (!contents.empty()) lines.Add("CONTENTS=" + contents);
  lines.Add("HLP=" + name + ".hlp");
  lines.Add("[WINDOWS]");
  if (!in.WindowDefinitions.empty()) {
    TStringList windows;
    windows.SetText(in.WindowDefinitions);
    lines.AddStrings(windows);
  } else {
    AddBuiltInWindows(lines, title, in.VclVersion);
  }
  lines.Add("[FILES]");
  lines.Add(name + ".rtf");
  lines.Add("[MAP]");
  AddMapLines(lines, in.TopicsTree);
  lines.Add("[CONFIG]");
  lines.Add("BrowseButtons()");
  lines.Add("CreateButton(btn_history,History,History())");

  const std::string fileName = in.BaseName + ".hpj";
  if (!lines.SaveToFile(fileName)) throw EHelpSourceError(fileName, LastFileError());
  return 0;
}

}  // namespace qv

#include "output/helpproj.h"

#include <iterator>
#include <string_view>

#include "model/misc.h"
#include "model/windowdefinition.h"
#include "platform/collation.h"
#include "model/section.h"
#include "model/topicsearch.h"
#include "output/helpfile.h"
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
// Without a version (0) the windows are those of the current versions.
void AddBuiltInWindows(TStringList& lines, const std::string& title, int vclVersion) {
  const std::string t = "\"" + title + "\"";
  if (IsOlderVclVersion(vclVersion, 6)) {
    const std::string mainColour = IsOlderVclVersion(vclVersion, 5) ? "(r12632256)" : "";
    lines.Add("Main=" + t + ",(425,350,580,615),27904,," + mainColour + ",f2");
    lines.Add("Pme=" + t + ",(210,350,210,600),4,(r14811135),(r12632256)");
    lines.Add("Example=" + t + ",(425,100,580,845),12292,,(r12632256)");
  } else {
    lines.Add("Main=" + t + ",,27904,,,f2");
    lines.Add("Pme=" + t + ",(40,320,280,640),4,(r14811135),(r12632256)");
    lines.Add("Example=" + t + ",(360,160,640,320),12292,,(r12632256)");
  }
}

// The colours of the system colour indexes (a Windows colour value with the
// high byte 0x80 and the index in the low byte) on the desktop's default
// palette, red in the low byte; an index past the table is white.
constexpr int kSystemColours[] = {
    0xC8C8C8,  // scroll bar
    0x808000,  // desktop
    0x800000,  // active caption
    0x808080,  // inactive caption
    0xC0C0C0,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC0C0C0,  // active border
    0xC0C0C0,  // inactive border
    0x808080,  // application workspace
    0x800000,  // highlight
    0xFFFFFF,  // highlight text
    0xC0C0C0,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xC0C0C0,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x000000,  // 3D dark shadow
    0xC0C0C0,  // 3D light
    0x000000,  // info text
    0xE1FFFF,  // info background
    0xFFFFFF,  // (unused)
    0xFF0000,  // hot light
    0xD08410,  // gradient active caption
    0xB5B5B5,  // gradient inactive caption
    0x800000,  // menu highlight
    0xC0C0C0,  // menu bar
};

// A colour as the help compiler reads it: an RGB value.
int RgbColour(int colour) {
  if (colour >= 0) return colour;
  const unsigned index = static_cast<unsigned>(colour) & 0xFFFFFFu;
  return index < std::size(kSystemColours) ? kSystemColours[index] : kWindowDefaultColour;
}

// What a window line leaves out: the size and position the window page
// offers by default, and the colours of the built-in windows.
struct TWindowDefaults {
  const char* Name;
  int Left, Top, Width, Height, Scroll, NonScroll;
};
constexpr TWindowDefaults kWindowDefaults[] = {
    {"Main", 425, 350, 580, 615, 0xFFFFFF, 0xFFFFFF},
    {"Pme", 210, 350, 210, 600, 0xE1FFFF, 0xC0C0C0},
    {"Example", 425, 100, 580, 845, 0xFFFFFF, 0xC0C0C0},
};

// One window line of the project as the help compiler needs it.  A line
// stays as written unless it names a system colour, which becomes its RGB
// value, or holds an all-zero rectangle, as the window page's default lines
// do ("Pme=\"\",(0,0,0,0),4,"): such a line is completed with the help title
// for an empty caption, the default geometry of its window name (other names
// as "Main") and, where it gives none, the built-in window's colours.
std::string HpjWindowLine(const std::string& line, const std::string& title) {
  if (line.find('=') == std::string::npos) return line;
  TWindowDefinition w = ParseWindowLine(line);
  const bool zeroRect =
      w.NumbersRead >= 4 && w.Left == 0 && w.Top == 0 && w.Width == 0 && w.Height == 0;
  const bool systemColour =
      (w.NumbersRead >= 6 && w.ScrollColour < 0) || (w.NumbersRead >= 7 && w.NonScrollColour < 0);
  if (!zeroRect && !systemColour) return line;
  if (zeroRect) {
    const TWindowDefaults* d = &kWindowDefaults[0];
    for (const TWindowDefaults& e : kWindowDefaults)
      if (AnsiSameText(e.Name, w.Name)) d = &e;
    if (w.Title.empty()) w.Title = title;
    w.Left = d->Left;
    w.Top = d->Top;
    w.Width = d->Width;
    w.Height = d->Height;
    if (w.NumbersRead < 6) w.ScrollColour = d->Scroll;
    if (w.NumbersRead < 7) w.NonScrollColour = d->NonScroll;
  }
  return w.Name + "=\"" + w.Title + "\",(" + std::to_string(w.Left) + "," + std::to_string(w.Top) +
         "," + std::to_string(w.Width) + "," + std::to_string(w.Height) + ")," +
         std::to_string(w.State) + ",(r" + std::to_string(RgbColour(w.ScrollColour)) + "),(r" +
         std::to_string(RgbColour(w.NonScrollColour)) + ")," + std::to_string(w.StayOnTop);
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
    for (int i = 0; i < windows.Count(); ++i) lines.Add(HpjWindowLine(windows[i], title));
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

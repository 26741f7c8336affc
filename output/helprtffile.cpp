/*
 * Writes the RTF topic source of one WinHelp pass. GenerateRtf indexes the topic tree, makes the
 * reference hierarchy available, then writes each documented top-level topic with its member
 * pages, followed by the legend, hierarchy and unit pages. ClassName and MemberName hold the
 * current position, and the link resolver and the log messages read them, so they must be set
 * before a topic's text is written. Output passes through WriteRtf, which throws on failure;
 * GenerateRtf turns that into one logged error and aborts the unfinished file.
 */
#include "output/helprtffile.h"

#include <set>

#include "model/vclhierarchy.h"
#include "model/misc.h"
#include "model/rtfprops.h"
#include "model/section.h"
#include "model/topicsearch.h"
#include "output/contents.h"
#include "output/helpfile.h"
#include "output/rtfwords.h"
#include "platform/collation.h"
#include "platform/i18n.h"
#include "platform/process.h"
#include "platform/scopes.h"
#include "platform/thread.h"
#include "services/busyform.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

// Opens the document's outer group and leaves it open: the tables, the settings and the pages all
// go inside it, and the single "}" that GenerateRtf writes last closes it.
constexpr char kHeaderStart[] = "{\\rtf1\\ansi \\deff4\\deflang2057\n";

// In RTF a style number only tags a paragraph, so text that uses a style must repeat its
// formatting. WriteSectionRtf, for example, names \s0 but sets \fs20 itself, where the style has
// \fs16.
constexpr char kStyleSheet[] =
    "{\\stylesheet\n{\\s0\\f0\\fs16\\sa80 Normal;}\n{\\s1\\f0\\b\\fs20 Description;}\n"
    "{\\s2\\f4\\b0\\fs16 Syntax;}\n{\\s3 \\cs10 Default Paragraph Font;}\n"
    "{\\s4\\f0\\b0\\fs20 Unit Name;}\n{\\s5\\f0\\b\\fs20 Unit Title;}\n"
    "{\\s6\\sb50\\f0\\b\\fs26\\sa65 Component;}\n{\\s7\\b\\f0\\fs22 PME Title;}\n"
    "{\\s8\\sb60\\b\\f0\\fs26\\sa60 Example Title;}\n{\\s9\\b\\f0\\fs18 Inh Class;}\n"
    "{\\s12\\b\\f0\\fs16\\sa80 Section Title;}\n{\\s11\\li200\\f0\\fs16\\sa80 Section Text;}\n}";

constexpr char kDocumentSettings[] =
    "{\\info{\\vern57431}}\\paperw11909\\paperh16834 \\widowctrl\\ftnbj\\aenddoc\\formshade "
    "\\fet0\\sectd \\psz9\\linex0\\headery706\\footery706\\colsx709\\endnhere "
    "{\\*\\pnseclvl1\\pnucrm\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}"
    "{\\*\\pnseclvl2\n\\pnucltr\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}"
    "{\\*\\pnseclvl3\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}"
    "{\\*\\pnseclvl4\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxta )}}"
    "{\\*\\pnseclvl5\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}"
    "{\\*\\pnseclvl6\n\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}"
    "{\\*\\pnseclvl7\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}"
    "{\\*\\pnseclvl8\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}"
    "{\\*\\pnseclvl9\\pnlcrm\\pnstart1\\pnindent720\\pnhang\n{\\pntxtb (}{\\pntxta )}}\\f0\n";

constexpr char kLegendContext[] = "Property__Popup__Legend";

// Drops the bullet words of a stored section: "\pnlvlblt" first, then a
// "\pn" followed by "\", a blank, "}" or "{" (tested in that order), one at a
// time from the left, until none is left.
std::string DropBulletWords(std::string s) {
  // Each round erases at most one word and searches again from the start, because an erase shifts
  // the positions found before. The loop ends because every repeated round has shortened the
  // string.
  for (;;) {
    if (auto w = FindRtfWord(s, "pnlvlblt")) {
      // 9 is the backslash plus the eight letters; the "\pn" case below erases 3. The character
      // after the word stays, so "\pn\pard" becomes "\pard". A "\pn" at the very end of the text
      // has no following character and is kept.
      s.erase(w->Start, 9);
      continue;
    }
    bool dropped = false;
    for (char next : {'\\', ' ', '}', '{'}) {
      TRtfWord w;
      std::size_t from = 0;
      while (!dropped && NextRtfWord(s, from, w)) {
        if (w.Letters == "pn" && w.Param.empty() && w.End < s.size() && s[w.End] == next) {
          s.erase(w.Start, 3);
          dropped = true;
        }
        from = w.End;
      }
      if (dropped) break;
    }
    if (!dropped) return s;
  }
}

}  // namespace

std::string CompilerBitmapPath(const std::string& path) {
  const bool native = !path.empty() && path[0] == '/';
  return THelpRtfFile::EscapeBackslashes(native ? CompilerPath(path) : path);
}

THelpRtfFile::THelpRtfFile(THelpFile* owner) : Owner(owner) {
  HierarchyPages.SetSorted(true);
  ListedNames.SetSorted(true);
  PublishedNames.SetSorted(true);
  TopLevelTopics.SetSorted(true);
  // This list differs from TopLevelTopics in telling names apart by case. The comparison rule is
  // set before sorting is switched on, so the list is ordered by that rule from its first entry.
  TopLevelCased.SetCaseSensitive(true);
  TopLevelCased.SetSorted(true);
  KnownUnits.SetSorted(true);
  const std::string folder = DataFolder();
  ProtectedBitmap = CompilerBitmapPath(folder + kProtectedBitmapName);
  PrivateBitmap = CompilerBitmapPath(folder + kPrivateBitmapName);
  PublishedBitmap = CompilerBitmapPath(folder + kPublishedBitmapName);
  ReadOnlyBitmap = CompilerBitmapPath(folder + kReadOnlyBitmapName);
  DelphiBitmap = CompilerBitmapPath(folder + kDelphiBitmapName);
  CppBitmap = CompilerBitmapPath(folder + kCppBitmapName);
  GlobalsName = _("Globals");
  LocalsName = _("Locals");
}

THelpRtfFile::~THelpRtfFile() = default;

// Without an owner the writer counts as never cancelled, so the loops run to their end.
bool THelpRtfFile::Terminated() const { return Owner != nullptr && Owner->IsTerminated(); }

void THelpRtfFile::StepProgress() {
  TProgressBar* bar = ProgressBar;
  if (bar == nullptr) return;
  MainThreadQueue& q = MainThreadQueue::Instance();
  if (q.IsMainThread())
    bar->StepIt();
  else
    q.Queue([bar] { bar->StepIt(); });
}

void THelpRtfFile::RtfLog(const std::string& a, const std::string& b) { LogTo(Log, a + b); }

// Failures are thrown, not returned, so the page writers can chain writes without checking each
// one. Calling this outside GenerateRtf's try block would let the exception reach the caller.
void THelpRtfFile::WriteRtf(std::string_view text) {
  if (RtfStream == nullptr) throw ERtfWriteError("no topic file open");
  if (!RtfStream->Write(text)) throw ERtfWriteError(LastFileError());
}

// Returns ErrorCount. A tree without topics writes no file and is logged, but is not counted as an
// error here. After a cancel the topic loop stops early, yet the closing pages are still written
// and the file is committed as complete RTF.
int THelpRtfFile::GenerateRtf(const std::string& baseName, TLanguageMode mode) {
  TopicIndex = std::make_unique<TTopicSearchList>(TopicsTree);
  ErrorCount = 0;
  ClassBrowseNumber = 0;
  PageCount = 1;
  LanguageMode = mode;
  RtfLog(_("Generating RTF File ..."));
  RtfFileName = baseName + ".rtf";
  BusyFileLine("Rtf: " + ExtractFileName(RtfFileName));

  // Becomes true only after Commit has succeeded; the cleanup at the end uses it to decide whether
  // the stream must be aborted.
  bool complete = false;
  if (TopicsTree == nullptr || TopicsTree->Items.GetFirstNode() == nullptr) {
    RtfLog(_("No components!"));
  } else {
    try {
      ReportedParents.clear();
      ReportedMembers.clear();
      ProjectScopes.clear();
      ProjectScopesKnown = false;
      ReferenceLoaded = false;
      if (VclVersion != 0) {
        const std::string path =
            HierarchyFilePath("VclHierarchy" + std::to_string(VclVersion) + ".trv");
        // The hierarchy is kept between passes, so a file that is already in memory is not read
        // again. An application-file pass never starts a load but does use a hierarchy loaded
        // earlier.
        const bool wasLoaded = ClassHierarchy.IsLoaded(path);
        if (LanguageMode != kModeApplication && !wasLoaded) {
          RtfLog(_("Loading Hierarchy File: "), path);
          // The worker and the status line serve this load only.
          TRestoreScope<const TThread*> owner(ClassHierarchy.Owner, Owner);
          TRestoreScope<TLabel*> label(ClassHierarchy.StatusLabel,
                                       BusyForm != nullptr ? &BusyForm->FileCountLabel : nullptr);
          // LoadHierarchy returns true when it fails, the reverse of the usual sense.
          if (ClassHierarchy.LoadHierarchy(path))
            RtfLog(_("Hierarchy not found: "), path);
          else
            RtfLog(_("...Done"));
        }
        // Asked again instead of using the load's result, so that the same test covers a hierarchy
        // loaded just now, one loaded earlier and one that failed to load.
        ReferenceLoaded = ClassHierarchy.IsLoaded(path);
        if (!ReferenceLoaded && LanguageMode == kModeApplication)
          RtfLog(_(kMsgNoReferenceHierarchy));
      } else {
        RtfLog(_(kMsgNoReferenceHierarchy));
      }

      TopLevelTopics.Clear();
      TopLevelCased.Clear();
      HierarchyPages.Clear();
      for (TTreeNode* n = TopicsTree->Items.GetFirstNode(); n != nullptr; n = n->getNextSibling()) {
        TopLevelTopics.AddObject(n->Text(), n);
        // The case-sensitive index is filled only for the modes that include C++; in a Delphi pass
        // it stays empty.
        if (mode == kModeCpp || mode == kModeCombined) TopLevelCased.AddObject(n->Text(), n);
      }

      CollectGlobalSections(GlobalsName);
      CollectGlobalSections(LocalsName);

      // The sink is handed to RtfStream only once it is open. If Open fails, RtfStream stays null
      // and the cleanup has nothing to abort.
      auto file = std::make_unique<TRtfFileSink>();
      if (!file->Open(RtfFileName)) throw ERtfWriteError(LastFileError());
      RtfStream = std::move(file);
      WriteRtfHeader();

      for (TTreeNode* n = TopicsTree->Items.GetFirstNode(); n != nullptr && !Terminated();
           n = n->getNextSibling()) {
        TSection* s = NodeSection(n);
        // A topic marked NoHelp gets no pages and does not enter the unit lists, but it still
        // advances the progress bar below, which counts top-level nodes.
        if (s != nullptr && s->NoHelp == 0) {
          BusyStatusLine("Topic: " + n->Text());
          AddToUnitLists(s, true);
          ClassName = n->Text();
          MemberName.clear();
          // Reset for every topic, or a class without events would inherit the previous class's
          // count. HasProperties and HasEvents receive member counts, while HasMethods is only 0
          // or 1.
          HasProperties = HasMethods = HasEvents = 0;
          for (TTreeNode* g = n->getFirstChild(); g != nullptr && !Terminated();
               g = g->getNextSibling()) {
            const TSection* gs = NodeSection(g);
            if (g->Level() != 1 || gs == nullptr) continue;
            if (gs->Kind == KindProperty) {
              HasProperties = g->Count();
            } else if (gs->Kind == KindEvent) {
              HasEvents = g->Count();
            } else if (gs->Kind == KindMethod) {
              for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling()) {
                const std::string& t = m->Text();
                // Constructors and destructors under the other language's names do not count. In a
                // Delphi pass a class TFoo whose methods are just TFoo and ~TFoo keeps HasMethods
                // at 0; in a C++ pass Create and Destroy are passed over, whatever their case. A
                // combined pass counts the first method it meets.
                const bool counts =
                    (mode == kModeDelphi && t != ClassName && t != "~" + ClassName) ||
                    (mode == kModeCpp && !AnsiSameText(t, "create") &&
                     !AnsiSameText(t, "destroy")) ||
                    mode == kModeCombined;
                if (counts) {
                  HasMethods = 1;
                  break;
                }
              }
            }
          }
          PublishedNames.Clear();
          // Must precede the writers: it sorts the topic's members into the own and redeclared
          // lists and fills PublishedNames, which was emptied just before so that no name carries
          // over from the previous class.
          CollectMembers(n);
          WritePmeLists(n);
          WriteTopicPage(n);
          WriteMemberPages(n);
        }
        StepProgress();
      }

      WriteLegendPage(kLegendContext);
      WriteHierarchyPages();
      WriteUnitPages();
      WriteRtf("}\n");
      if (!RtfStream->Commit()) throw ERtfWriteError(LastFileError());
      complete = true;
    } catch (...) {
      // Whatever was thrown above, from the hierarchy load to the commit, ends here as one log
      // line and one error, so the cleanup below runs on success and on failure alike.
      RtfLog(_(kMsgErrorCreatingRtfOrContents), RtfFileName + "( or .cnt)");
      ++ErrorCount;
    }
  }

  BusyStatusLine("");
  ClearUnitRecords();
  if (RtfStream != nullptr) {
    if (!complete) RtfStream->Abort();
    RtfStream.reset();
  }
  RtfLog(_("... created RTF file"));
  TopicIndex.reset();
  return ErrorCount;
}

void THelpRtfFile::WriteRtfHeader() {
  // The order is fixed by RTF: font table, colour table and style sheet belong to the header and
  // must come before the document settings and the text.
  WriteRtf(kHeaderStart);
  WriteRtf(FontTableLine());
  WriteRtf(ColourTableLine());
  WriteRtf(kStyleSheet);
  WriteRtf(kDocumentSettings);
}

// The mark is written twice, as the raised reference and at the start of the footnote text, which
// is how the help compiler recognises a topic footnote. Only a "#" text is encoded as a context
// string; text for other marks goes out as given and must already be valid RTF.
void THelpRtfFile::WriteFootnote(char mark, const std::string& text) {
  std::string out = "{\\cs15\\f0\\fs20\\up6 ";
  out += mark;
  out += "{\\footnote\\pard\\plain\\widctlpar ";
  out += mark;
  out += ' ';
  out += mark == '#' ? EncodeContextString(text) : text;
  out += "}}\n";
  WriteRtf(out);
}

// The double-underlined text is the visible hot spot and the hidden text right after it is the
// target, so nothing may come between the two groups. The target is encoded here, but the visible
// text is inserted as it is.
std::string THelpRtfFile::MakeJump(const std::string& text, const std::string& target) const {
  return "{\\cf11{\\b0\\ul0\\uldb " + text + "}{\\v " + EncodeContextString(target) + "\\v0}}";
}

void THelpRtfFile::WriteJump(const std::string& text, const std::string& target) {
  WriteRtf(MakeJump(text, target));
}

std::string THelpRtfFile::MakeBoldJump(const std::string& text, const std::string& target) const {
  return "{\\cf11{\\ul0\\b\\uldb " + text + "\\b0}{\\v " + EncodeContextString(target) + "\\v0}}";
}

std::string THelpRtfFile::MakeALink(const std::string& text, const std::string& keywords,
                                    int number) const {
  // The leading "!" makes the hidden text a macro instead of a context string. It looks topics up
  // by keyword and shows the result in the window Main, so that window must be defined in the help
  // project; MakePmeALink does the same with pme.
  return "{\\b0\\ul0\\uldb\\cf11 " + text + "}{\\v\\fs20\\cf11  !ALink(" + keywords + "," +
         std::to_string(number) + ",,Main) \\v0}";
}

void THelpRtfFile::WriteALink(const std::string& text, const std::string& keywords, int number) {
  WriteRtf(MakeALink(text, keywords, number));
}

std::string THelpRtfFile::MakePmeALink(const std::string& text, const std::string& keywords) const {
  return "{\\b0\\ul0\\uldb\\cf11 " + text + "}{\\v\\fs20\\cf11  !ALink(" + keywords +
         ",1,,pme) \\v0}";
}

// Finds a member of the class being written, for links that give only its name. With ClassName
// TFoo, "TFoo.Bar" and "bar" both find Bar, since case is ignored. If two groups hold the same
// name, the first in tree order wins. Returns null outside a class or when nothing matches.
const TTreeNode* THelpRtfFile::CurrentClassMember(const std::string& name) const {
  if (TopicIndex == nullptr || ClassName.empty()) return nullptr;
  const TTreeNode* cls = TopicIndex->FindTopic(ClassName);
  if (cls == nullptr) return nullptr;
  std::string_view member = name;
  if (member.size() > ClassName.size() + 1 && member[ClassName.size()] == '.' &&
      AnsiSameText(member.substr(0, ClassName.size()), ClassName))
    member.remove_prefix(ClassName.size() + 1);
  for (const TTreeNode* g = cls->getFirstChild(); g != nullptr; g = g->getNextSibling())
    for (const TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling())
      if (AnsiSameText(m->Text(), member)) return m;
  return nullptr;
}

std::string THelpRtfFile::MakeTopicJump(const std::string& text, const std::string& target,
                                        bool raw) const {
  std::string out = "{\\cf11{\\b0\\ul0\\ul";
  if (target.rfind("__POPUP__", 0) != 0) out += "db";
  out += " " + text + "}{\\v ";
  // Raw targets are macros or the placeholder for a missing target; encoding them as a context
  // would destroy them.
  if (raw) {
    out += target;
  } else {
    // A pop-up names its topic after the mark.  Only a context-help topic
    // defines the marked context; any other topic opens in the pop-up by its
    // own context, which is the one the topic file defines.
    constexpr std::string_view kPopupMark = "__POPUP__";
    const bool popup = target.starts_with(kPopupMark);
    const std::string topic = popup ? target.substr(kPopupMark.size()) : target;
    std::string context = target;
    // The whole project is searched before the current class. A target found in neither keeps its
    // own text as the context, including a pop-up mark.
    const TTreeNode* node = TopicIndex != nullptr ? TopicIndex->FindTopic(topic) : nullptr;
    if (node == nullptr) node = CurrentClassMember(topic);
    if (const TSection* s = NodeSection(node); s != nullptr) {
      const bool member = s->Kind == KindProperty || s->Kind == KindMethod || s->Kind == KindEvent;
      if (member && node->Parent() != nullptr && node->Parent()->Parent() != nullptr)
        context = node->Parent()->Parent()->Text() + "_" + node->Text();
      else if (s->Kind == KindClass)
        context = node->Text();
      // For "__POPUP__Width" resolved to Width of TFoo, the context is "TFoo_Width" when the
      // section's Context is 0, and "__POPUP__TFoo_Width" otherwise.
      if (popup && context != target && s->Context != 0)
        context = std::string(kPopupMark) + context;
    }
    out += EncodeContextString(context);
  }
  out += "\\v0}}";
  return out;
}

void THelpRtfFile::WriteSectionRtf(const std::string& text) {
  const std::string s = DropBulletWords(text);
  WriteRtf("{\\s0\\fs20\\sa80 ");
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t lf = s.find('\n', pos);
    const std::size_t end = lf == std::string::npos ? s.size() : lf;
    const std::string_view line = std::string_view(s).substr(pos, end - pos);
    pos = lf == std::string::npos ? s.size() : lf + 1;
    // Blank lines are dropped, also those that hold just the CR of a CR LF pair.
    if (line.empty() || line[0] == '\r') continue;
    WriteSectionLine(line);
    bool stop = false;
    if (auto pict = FindRtfWord(line, "pict");
        pict && line.find('}', pict->End) == std::string_view::npos) {
      // The picture's data runs on over the next lines: copied whole.
      const std::size_t close = s.find('}', pos);
      // Copying up to the closing brace keeps the picture data out of the link search. Whatever
      // follows the brace is handled as a new line. Without a brace the rest of the section is
      // dropped, but the group opened above is still closed.
      if (close == std::string::npos) {
        RtfLog(_("Bitmap must be within a paragraph"));
        stop = true;
      } else {
        WriteRtf(std::string_view(s).substr(pos, close + 1 - pos));
        pos = close + 1;
      }
    }
    WriteRtf("\n");
    if (stop) break;
  }
  WriteRtf("}");
}

void THelpRtfFile::WriteSectionLine(std::string_view line) {
  for (;;) {
    const auto a = FindRtfWord(line, "protect");
    const auto b = a ? FindRtfWord(line, "protect", "0", a->End) : std::nullopt;
    if (!a || !b) {
      WriteRtf(line);
      return;
    }
    // The underline word that opened the link goes with it, when it stands
    // right before the start mark.
    std::size_t cut = a->Start;
    {
      TRtfWord w;
      std::size_t from = 0;
      std::optional<TRtfWord> last;
      while (NextRtfWord(line, from, w) && w.Start < a->Start) {
        last = w;
        from = w.End;
      }
      if (last && line.substr(last->Start).rfind("\\ul", 0) == 0 &&
          RtfWordEnd(line, last->Start) == a->Start)
        cut = last->Start;
    }
    // The dropped underline word is not lost, because MakeTopicJump writes its own. Left in place,
    // it would stay switched on after the link.
    WriteRtf(line.substr(0, cut));

    std::size_t textStart = line.find(' ', a->End);
    // A blank found only beyond the end mark belongs to later text, so the link text then starts
    // directly after the start mark.
    textStart =
        textStart == std::string_view::npos || textStart >= b->Start ? a->End : textStart + 1;
    std::size_t textEnd = line.find('\\', textStart);
    if (textEnd == std::string_view::npos || textEnd > b->Start) textEnd = b->Start;
    const std::string linkText(line.substr(textStart, textEnd - textStart));

    // 9 is the length of "\protect0". The hidden run is expected to follow at once; below, 3 skips
    // "\v " before the target and another 3 skips "\v0" after it. A run of three characters or
    // fewer gives an empty target.
    std::string_view rest = line.substr(b->Start + 9);
    std::string target;
    bool raw = false;
    if (auto v0 = FindRtfWord(rest, "v", "0")) {
      const std::string_view hidden = rest.substr(0, v0->Start);
      target = hidden.size() > 3 ? std::string(hidden.substr(3)) : std::string();
      raw = target.find("!ExecFile") != std::string::npos;
      rest = rest.substr(v0->Start + 3);
    } else {
      // An empty hidden run, written as it stands.
      target = "\\v0";
      raw = true;
      std::string topic = ClassName;
      if (!MemberName.empty()) topic += "." + MemberName;
      // The placeholder is replaced by hand, so a translation without "%s" is logged as it stands
      // instead of failing.
      std::string message = _("No hidden link target for link: '%s' in Topic: ");
      if (const std::size_t p = message.find("%s"); p != std::string::npos)
        message.replace(p, 2, linkText);
      RtfLog(message, topic);
    }
    WriteRtf(MakeTopicJump(linkText, target, raw));
    // Formatting words between the link text and the end mark, such as "\b0", are kept and follow
    // the jump, so what was switched on before the link is still switched off.
    WriteRtf(line.substr(textEnd, b->Start - textEnd));
    line = rest;
  }
}

void THelpRtfFile::WriteLegendPage(const std::string& contextString) {
  WriteFootnote('#', contextString);
  ++PageCount;
  WriteRtf("{\\cs19\\f0\\fs20\\par\\b " + _("Scope") + "\\b0\\par");
  WriteRtf("\\{bmc " + PublishedBitmap + "\\}\\tab " + _("Published") + "\\par");
  WriteRtf("\\{bmc " + ProtectedBitmap + "\\}\\tab " + _("Protected") + "\\par");
  WriteRtf("\\{bmc " + PrivateBitmap + "\\}\\tab " + _("Private") + "\\par");
  WriteRtf("\\par\\b " + _("Accessibility") + "\\b0\\par");
  WriteRtf("\\{bmc " + ReadOnlyBitmap + "\\}\\tab " + _("Read-Only") + "\\par");
  // Only a combined pass explains the language bitmaps, since it alone covers both languages in
  // one file.
  if (LanguageMode == kModeCombined) {
    WriteRtf("\\par\\b " + _("Language") + "\\b0\\par");
    WriteRtf("\\{bmc " + DelphiBitmap + "\\}\\tab Delphi\\par");
    WriteRtf("\\{bmc " + CppBitmap + "\\}\\tab C++\\par");
  }
  WriteRtf("\\par\\par\\page\n}");
}

void THelpRtfFile::WriteHierarchyPages() {
  for (int i = 0; i < HierarchyPages.Count(); ++i) {
    const std::string& name = HierarchyPages.Strings(i);
    ++PageCount;
    WriteFootnote('#', "__ppdrv" + name);
    WriteRtf("\\cs19\\f0\\fs20\\b " + _("Hierarchy") + "\\b0\\par\\par\n");

    // The ancestors, nearest first.  A name or node met before ends the
    // chain: a class that names itself (or a circle of them) as its
    // ancestor cannot make the walk endless.
    std::vector<std::string> chain;
    std::set<const TTreeNode*> seenNodes;
    TStringList seenNames;
    seenNames.SetSorted(true);
    // The class itself and at most kMaxAncestorDepth ancestors.
    const auto take = [&](const std::string& text, const TTreeNode* node) {
      if (chain.size() > static_cast<std::size_t>(kMaxAncestorDepth)) {
        ReportDeepHierarchy(name);
        return false;
      }
      int index = 0;
      if ((node != nullptr && seenNodes.count(node) != 0) || seenNames.Find(text, index))
        return false;
      if (node != nullptr) seenNodes.insert(node);
      seenNames.Add(text);
      chain.push_back(text);
      return true;
    };
    // A class known to the reference hierarchy takes its whole chain from there. Otherwise the
    // walk starts in the project: it follows parent nodes first, then the DerivedFrom name of a
    // root, and crosses into the reference hierarchy if that name is found there.
    if (const TTreeNode* ref = ClassHierarchy.FindHierarchyClass(name)) {
      for (const TTreeNode* n = ref; n != nullptr && take(n->Text(), n); n = n->Parent()) {}
    } else {
      take(name, nullptr);
      const TTreeNode* n = HierarchyPages.ObjectAs<TTreeNode>(i);
      while (n != nullptr) {
        if (const TTreeNode* parent = n->Parent()) {
          if (!take(parent->Text(), parent)) break;
          n = parent;
          continue;
        }
        const TSection* s = n->HasPointerData() ? NodeSection(n) : nullptr;
        if (s == nullptr || s->DerivedFrom.empty() || !take(s->DerivedFrom, nullptr)) break;
        n = ClassHierarchy.FindHierarchyClass(s->DerivedFrom);
        if (n != nullptr && seenNodes.count(n) != 0) break;
        // The name was already taken from DerivedFrom, so the node is only marked as seen; the
        // next round goes on with its parent. Passing it to take would end the chain as a
        // duplicate.
        if (n != nullptr) seenNodes.insert(n);
      }
    }

    // The chain runs from the class upwards, so it is written backwards: the farthest ancestor
    // comes first and the class last, with a connector after every entry but the class. A
    // qualified name such as "Unit.TFoo" is shown in full but looked up by "TFoo".
    for (std::size_t k = chain.size(); k-- > 0;) {
      const std::string& full = chain[k];
      const std::size_t dot = full.rfind('.');
      WriteALink(full, dot == std::string::npos ? full : full.substr(dot + 1), 1);
      if (k != 0) WriteRtf("\\par\\fs12\\~\\~ |\\par\\fs20");
    }
    WriteRtf("\\par\\page\n");
  }
}

std::string THelpRtfFile::EscapeBackslashes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out += c;
    if (c == '\\') out += '\\';
  }
  return out;
}

bool THelpRtfFile::IsKnownUnit(const std::string& name) const {
  int index = 0;
  return KnownUnits.Find(name, index);
}

// Group nodes at level 1 are entered recursively; the nodes below them are the members. The lists
// borrow the section pointers, so the topic tree must not change while they are in use.
void THelpRtfFile::CollectMembers(const TTreeNode* node) {
  for (const TTreeNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    if (c->Level() == 1) {
      CollectMembers(c);
      continue;
    }
    TSection* s = NodeSection(c);
    if (s == nullptr) continue;
    TPmeStringLists* lists = s->Kind == KindProperty ? &Properties
                             : s->Kind == KindMethod ? &Methods
                             : s->Kind == KindEvent  ? &Events
                                                     : nullptr;
    if (lists == nullptr) continue;
    // Redeclared members are listed in every language mode, before the mode's own filter applies.
    // Their published names are noted for properties and events, not for methods.
    if (s->Inherited != 0) {
      lists->Redeclared.AddObject(c->Text(), s);
      if (s->Kind != KindMethod && s->Published != 0) PublishedNames.Add(c->Text());
      continue;
    }
    const TTreeNode* grand = c->Parent() != nullptr ? c->Parent()->Parent() : nullptr;
    const std::string cls = grand != nullptr ? grand->Text() : std::string();
    bool taken = false;
    switch (LanguageMode) {
      case kModeCpp:
        // In a C++ pass a member needs either a C++ declaration or a link to another topic; one
        // with neither is left out of the list.
        taken = !s->CppSyntax.Text.empty() || !s->LinkTo.empty();
        break;
      case kModeDelphi:
        taken = c->Text() != cls && c->Text() != "~" + cls;
        break;
      case kModeCombined:
        taken = true;
        break;
      default:
        break;
    }
    if (taken) lists->Own.AddObject(c->Text(), s);
  }
}

// Also runs after a failed or empty pass, so the next pass does not start with units of this one.
void THelpRtfFile::ClearUnitRecords() {
  UnitRecords.clear();
  KnownUnits.Clear();
}

}  // namespace qv

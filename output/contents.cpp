#include "output/contents.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/vclhierarchy.h"
#include "model/messages.h"
#include "model/misc.h"
#include "model/helptopic.h"
#include "model/section.h"
#include "output/helprtffile.h"
#include "platform/i18n.h"
#include "platform/stringlist.h"
#include "platform/treeview.h"
#include "services/quorvelform.h"

namespace qv {

namespace {

void WriteLine(TContents& c, std::string_view line) {
  if (c.StreamFailed) return;
  if (!c.Stream.Write(line) || !c.Stream.Write("\r\n")) c.StreamFailed = true;
}

// The topic a contents node stands for: the class/topic node its data points
// to, with that node's record; null for a heading or a dead twin.
const TTreeNode* TopicOf(const TTreeNode* node, const TSection*& record) {
  const TTreeNode* t = node->Twin();
  record = t != nullptr ? t->RecordAs<TSection>() : nullptr;
  return record != nullptr ? t : nullptr;
}

bool HasHelp(const TSection& r) { return r.Context == 0 && r.NoHelp == 0; }

// The language filter: whether a topic gets an entry in this mode.  Only
// members (level 2; class C two levels up) are filtered.
bool PassesLanguage(const TTreeNode* node, const TTreeNode* t, const TSection& r,
                    TLanguageMode mode) {
  if (t->Level() != 2) return true;
  const std::string& cls = t->Parent()->Parent()->Text();
  switch (mode) {
    case kModeDelphi:
      return node->Text() != cls && node->Text() != "~" + cls;
    case kModeCpp:
      return !r.CppSyntax.Text.empty() || !r.LinkTo.empty();
    case kModeCSharp:
      return false;
    default:
      return true;
  }
}

// The context string of a topic's entry, empty when the topic file of this
// pass defines no page for it: a member's page is its own class's, an
// inherited member's its declaring class's, when that class is a project
// class whose member has a page (a class of the reference hierarchy has its
// page in its own library's help).
std::string EntryContext(const TContents& c, const TTreeNode* t, const TSection& r) {
  if (r.Inherited == 0) {
    if (!HasOwnPage(t, r, c.LanguageMode, c.IgnoreProtectedMethods)) return {};
    const std::string context = t->Level() == 2 ? t->Parent()->Parent()->Text() + "_" : "";
    return EncodeContextString(context + t->Text());
  }
  const TTreeNode* declaring = ClassHierarchy.FindDeclaringClass(&r);
  if (declaring == nullptr || !declaring->HasPointerData()) return {};
  const TTreeNode* member = FindDeclaringMember(&r);
  const TSection* declared = NodeSection(member);
  const TTreeNode* declaredTopic = member != nullptr ? member->Twin() : nullptr;
  if (declared == nullptr || declaredTopic == nullptr ||
      !HasOwnPage(declaredTopic, *declared, c.LanguageMode, c.IgnoreProtectedMethods))
    return {};
  return EncodeContextString(declaring->Text() + "_" + t->Text());
}

// Whether a node writes an entry line of its own with a context (a book or a
// group heading is written only over such a line).
bool WritesTopicEntry(const TContents& c, const TTreeNode* node, TLanguageMode mode) {
  const TSection* r = nullptr;
  const TTreeNode* t = TopicOf(node, r);
  if (t == nullptr || !HasHelp(*r) || t->Level() == 1) return false;
  if (!PassesLanguage(node, t, *r, mode)) return false;
  if (mode == kModeApplication && t->Level() != 0) return false;
  return !EntryContext(c, t, *r).empty();
}

// The nodes whose writing gives at least one entry line with a context: the
// node's own, or one of a descendant that the writer reaches (the children
// of a node without a topic or with help).  One pass over the chain at
// `first` and everything below it, children before their parent, with its
// own stack: linear in the number of nodes at any depth.
std::unordered_set<const TTreeNode*> NodesGivingEntries(const TContents& c, const TTreeNode* first,
                                                        TLanguageMode mode) {
  std::unordered_set<const TTreeNode*> gives;
  struct Frame {
    const TTreeNode* node;
    bool expanded;
  };
  std::vector<Frame> stack;
  for (const TTreeNode* n = first; n != nullptr; n = n->getNextSibling())
    stack.push_back({n, false});
  while (!stack.empty()) {
    const TTreeNode* n = stack.back().node;
    if (!stack.back().expanded && n->HasChildren()) {
      stack.back().expanded = true;
      for (const TTreeNode* k = n->getFirstChild(); k != nullptr; k = k->getNextSibling())
        stack.push_back({k, false});
      continue;
    }
    stack.pop_back();
    bool g = WritesTopicEntry(c, n, mode);
    const TSection* r = nullptr;
    const bool reachesChildren = TopicOf(n, r) == nullptr || HasHelp(*r);
    for (const TTreeNode* k = n->getFirstChild(); !g && reachesChildren && k != nullptr;
         k = k->getNextSibling())
      g = gives.count(k) != 0;
    if (g) gives.insert(n);
  }
  return gives;
}

// Whether a child of `node` gives an entry (a book over no entry is empty).
bool HasChildWithEntry(const std::unordered_set<const TTreeNode*>& gives, const TTreeNode* node) {
  for (const TTreeNode* k = node->getFirstChild(); k != nullptr; k = k->getNextSibling())
    if (gives.count(k) != 0) return true;
  return false;
}

// "<level> <text>" with every "=" of the text escaped.
std::string EntryText(int level, const std::string& text) {
  std::string out = std::to_string(level) + " ";
  for (char ch : text) {
    if (ch == '=') out += '\\';
    out += ch;
  }
  return out;
}

void WriteVclLinks(TContents& c) {
  const auto delphi = [](int v) {
    return ":LINK " + std::string(v > 6 ? "D" : "DEL") + std::to_string(v) + "VCL.HLP";
  };
  const auto cpp = [](int v) { return ":LINK BCB" + std::to_string(v) + "VCL.HLP"; };
  if (c.SingleVclVersion) {
    for (int v = c.VclVersion; v >= 3; --v) {
      WriteLine(c, delphi(v));
      WriteLine(c, cpp(v));
    }
  } else if (c.VclVersion <= 0) {
    // No version chosen: there is no library help to link to.
  } else if (c.LanguageMode == kModeDelphi) {
    WriteLine(c, delphi(c.VclVersion));
  } else if (c.LanguageMode == kModeCpp) {
    WriteLine(c, cpp(c.VclVersion));
  }
}

void WriteHelpFileLinks(TContents& c) {
  if (c.HelpFiles == nullptr) return;
  for (const std::string& file : *c.HelpFiles) {
    if (file.empty()) continue;
    WriteLine(c, ":LINK " + (ExtractFileExt(file).empty() ? file + ".hlp" : file));
  }
}

}  // namespace

void ContentsLog(const TContents& record, const std::string& a, const std::string& b) {
  LogTo(record.Log, a + b);
}

void WriteContentsEntries(TContents& c, const TTreeNode* node, TLanguageMode mode) {
  // One frame per open level, kept in a list rather than on the call stack,
  // so that a contents tree of any depth is written.
  struct Level {
    const TTreeNode* node;
    bool earlierHasEntries;  // a sibling before has entries below it
    bool childEntries;       // the current node has entries below it
  };
  const std::unordered_set<const TTreeNode*> gives = NodesGivingEntries(c, node, mode);
  std::vector<Level> levels{{node, false, false}};
  // The current node of the innermost level is done: on to its next sibling.
  const auto nextSibling = [&levels] {
    Level& l = levels.back();
    if (l.childEntries) l.earlierHasEntries = true;
    l.node = l.node->getNextSibling();
  };
  while (!levels.empty()) {
    Level& level = levels.back();
    node = level.node;
    if (node == nullptr || c.StreamFailed) {
      levels.pop_back();
      if (!levels.empty()) nextSibling();
      continue;
    }
    const TSection* r = nullptr;
    const TTreeNode* t = TopicOf(node, r);
    const bool childEntries = HasChildWithEntry(gives, node);
    level.childEntries = childEntries;

    std::string entry = EntryText(node->Level() + 2, node->Text());
    if (node->HasChildren() && (t == nullptr || t->Level() == 0) && childEntries) {
      WriteLine(c, entry);
      entry = EntryText(node->Level() + 3, node->Text());
    }

    bool descend = t == nullptr;
    if (t != nullptr && HasHelp(*r)) {
      descend = true;
      if (PassesLanguage(node, t, *r, mode)) {
        // Only a line that is written can stand in the wrong place.
        const bool writes = t->Level() == 1 ? childEntries : WritesTopicEntry(c, node, mode);
        if (level.earlierHasEntries && !node->HasChildren() && writes) {
          ContentsLog(c, kMsgContentsOrder, node->Text());
          ++c.ErrorCount;
        }
        if (t->Level() == 1) {
          if (childEntries) WriteLine(c, entry);
        } else if (mode == kModeApplication && t->Level() != 0) {
          // The chain ends here; the line says why, and nothing is counted.
          ContentsLog(c, _("Can't create Normal help file: Class members found"));
          // The rest of this level is left out; the level above goes on.
          levels.pop_back();
          if (!levels.empty()) nextSibling();
          continue;
        } else if (const std::string context = EntryContext(c, t, *r); !context.empty()) {
          WriteLine(c, entry + "=" + context);
        }
      }
    }
    if (descend && node->HasChildren())
      levels.push_back({node->getFirstChild(), false, false});
    else
      nextSibling();
  }
}

int CreateContentsFile(TContents& c, const std::string& base, TLanguageMode languageMode) {
  c.ErrorCount = 0;
  c.LanguageMode = languageMode;
  c.BaseName = base;
  ContentsLog(c, _("Generating Contents File ..."));
  c.ContentsFile = base + ".cnt";
  if (c.ContentsTree == nullptr || c.ContentsTree->Items.Count() == 0) return 0;

  c.StreamFailed = !c.Stream.Open(c.ContentsFile);
  const std::string name = ExtractFileName(base);
  if (c.Title.empty()) c.Title = name + " Help";
  WriteLine(c, ":Base " + name + ".hlp");
  WriteLine(c, ":Title " + c.Title);
  WriteVclLinks(c);
  WriteHelpFileLinks(c);
  WriteLine(c, "1 " + c.Title);
  WriteContentsEntries(c, c.ContentsTree->Items.GetFirstNode(), languageMode);

  if (c.StreamFailed || !c.Stream.Commit()) {
    c.Stream.Abort();
    ContentsLog(c, _(kMsgErrorCreatingRtfOrContents), c.ContentsFile);
    return ++c.ErrorCount;
  }
  ContentsLog(c, _("... created Contents file"));
  return c.ErrorCount;
}

}  // namespace qv

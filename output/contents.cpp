#include "output/contents.h"

#include <string_view>

#include "model/vclhierarchy.h"
#include "model/messages.h"
#include "model/misc.h"
#include "model/section.h"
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

// Whether a child of `node` stands for no topic or for one that has help:
// such a child gives an entry (the book and ordering rules count it so even
// when the language mode then leaves it out).
bool HasChildWithEntry(const TTreeNode* node) {
  for (const TTreeNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    const TSection* r = nullptr;
    if (TopicOf(c, r) == nullptr || HasHelp(*r)) return true;
  }
  return false;
}

// The language filter: whether a topic gets an entry in this mode.  Only
// members (level 2; class C two levels up) are filtered.
bool PassesLanguage(const TTreeNode* node, const TTreeNode* t, const TSection& r,
                    std::uint8_t mode) {
  if (t->Level() != 2) return true;
  const std::string& cls = t->Parent()->Parent()->Text();
  switch (mode) {
    case 0:
      return node->Text() != cls && node->Text() != "~" + cls;
    case 1:
      return !r.CppSyntax.Text.empty() || !r.LinkTo.empty();
    case 6:
      return false;
    default:
      return true;
  }
}

// The context string of a topic's entry: an inherited member's page is its
// declaring class's, any other member's its own class's.
std::string EntryContext(const TTreeNode* t, const TSection& r) {
  std::string context;
  if (r.Inherited != 0) {
    const TTreeNode* declaring = ClassHierarchy.FindDeclaringClass(&r);
    context = (declaring != nullptr ? declaring->Text() : std::string()) + "_";
  } else if (t->Level() == 2) {
    context = t->Parent()->Parent()->Text() + "_";
  }
  return EncodeContextString(context + t->Text());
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
  } else if (c.LanguageMode == 0) {
    WriteLine(c, delphi(c.VclVersion));
  } else if (c.LanguageMode == 1) {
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

void WriteContentsEntries(TContents& c, const TTreeNode* node, std::uint8_t mode) {
  bool earlierHasEntries = false;  // a sibling before has entries below it
  for (; node != nullptr && !c.StreamFailed; node = node->getNextSibling()) {
    const TSection* r = nullptr;
    const TTreeNode* t = TopicOf(node, r);
    const bool childEntries = HasChildWithEntry(node);

    std::string entry = EntryText(node->Level() + 2, node->Text());
    if (node->HasChildren() && (t == nullptr || t->Level() == 0) && childEntries) {
      WriteLine(c, entry);
      entry = EntryText(node->Level() + 3, node->Text());
    }

    if (t == nullptr) {
      WriteContentsEntries(c, node->getFirstChild(), mode);
    } else if (HasHelp(*r)) {
      if (PassesLanguage(node, t, *r, mode)) {
        if (earlierHasEntries && !node->HasChildren()) {
          ContentsLog(c, kMsgContentsOrder, node->Text());
          ++c.ErrorCount;
        }
        if (t->Level() == 1) {
          WriteLine(c, entry);
        } else if (mode == 2 && t->Level() != 0) {
          ContentsLog(c, _("Can't create Normal help file: Class members found"));
          ++c.ErrorCount;
          return;
        } else {
          WriteLine(c, entry + "=" + EntryContext(t, *r));
        }
      }
      WriteContentsEntries(c, node->getFirstChild(), mode);
    }

    if (childEntries) earlierHasEntries = true;
  }
}

int CreateContentsFile(TContents& c, const std::string& base, std::uint8_t languageMode) {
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

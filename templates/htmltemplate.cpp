// The HTML flavour of the template engine.
#include "templates/htmltemplate.h"

#include <algorithm>

#include "model/vclhierarchy.h"
#include "model/misc.h"
#include "model/topicsearch.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/textutil.h"

namespace qv {

namespace {

// Whether the target, leading blanks skipped, begins with `scheme` (letter
// case ignored).
bool HasScheme(const std::string& target, std::string_view scheme) {
  const std::string_view t = TrimLeftView(target);
  return t.size() >= scheme.size() && SameText(t.substr(0, scheme.size()), scheme);
}

// Only the bits under kHierKindMask count, so other flag bits may be set freely: a masked value of
// 128 gives KindMethod. Zero and any unlisted value fall back to KindClass, which MakeTopicLink
// relies on to tell classes from members.
std::uint8_t KindOfFlags(std::uint8_t flags) {
  switch (flags & kHierKindMask) {
    case 64:
      return KindProperty;
    case 128:
      return KindMethod;
    case 192:
      return KindEvent;
    default:
      return KindClass;
  }
}

}  // namespace

void THelpHtmlTemplate::WritePageBreak() { WriteOutput("<HR><br>"); }

void THelpHtmlTemplate::WriteEndHead() { WriteOutput("<HR><br>"); }

void THelpHtmlTemplate::WriteText(const std::string& text) { WriteOutput(text); }

std::string THelpHtmlTemplate::LinkStart(const std::string& className) {
  return "<A class=" + className + ">";
}

// The cache key is the name with the extension added. A cached list is returned before the
// emptiness check, so only a fresh load can log a missing or empty file; the caller then still
// gets a valid, empty list.
const TStringList& THelpHtmlTemplate::GetTemplate(const std::string& name) {
  const std::string full = name + FileExtension();
  if (const TStringList* cached = FindTemplate(Templates, full)) return *cached;
  const TStringList& lines = LoadTemplateFile(Templates, full);
  if (lines.Empty()) TemplateLog(_("Template file does not exist or is empty: "), TemplateName);
  return lines;
}

std::string THelpHtmlTemplate::OutputFileName(const std::string& name,
                                              const std::string& extension) {
  // An empty extension means the template's own. A name that starts with a dot, such as "../x", is
  // taken as a path already and gets neither PageFolder nor the PageName conversion.
  const std::string ext = extension.empty() ? FileExtension() : extension;
  if (!name.empty() && name[0] == '.') return name + ext;
  return PageFolder + PageName(name) + ext;
}

// ---------------------------------------------------------------------------
// Links

std::string THelpHtmlTemplate::MakeLink(const std::string& target, const std::string& text,
                                        const sPageOptions& options) {
  // Only the visible text loses the prefix: "Globals.Foo" is shown as "Foo", while the target
  // keeps its full form for the lookups below.
  std::string shown = HtmlEscape(text);
  if (shown.starts_with("Globals.")) shown.erase(0, 8);

  if (HasScheme(target, "mailto:") || HasScheme(target, "http://") || HasScheme(target, "https://"))
    return "<A href=\"" + target + "\">" + shown + "</A>";

  // A member of the current class, named alone or after its class (the
  // global routines' pseudo-class has no entries of that form in the index).
  // Named after its class it is that member before anything the index holds:
  // "QHostAddress.QHostAddress", a constructor, would otherwise be found as
  // the class in the unit of the same name.
  const auto classMember = [&](bool qualifiedOnly) -> TTreeNode* {
    if (CurrentClass == nullptr) return nullptr;
    std::string_view member = target;
    const std::string& classText = CurrentClass->Text();
    // The length test demands at least one character after the dot. For class "TFoo" (4
    // characters), "TFoo.x" has 6 > 5 and is qualified, while "TFoo." has 5 and is not. It also
    // keeps the index of the dot test within the string.
    const bool qualified = member.size() > classText.size() + 1 &&
                           member[classText.size()] == '.' &&
                           AnsiSameText(member.substr(0, classText.size()), classText);
    if (qualified)
      member.remove_prefix(classText.size() + 1);
    else if (qualifiedOnly)
      return nullptr;
    // Members sit two levels down, below group nodes. The first match in tree order wins, so
    // members sharing a name all resolve to the first of them.
    for (TTreeNode* g = CurrentClass->getFirstChild(); g != nullptr; g = g->getNextSibling())
      for (TTreeNode* m = g->getFirstChild(); m != nullptr; m = m->getNextSibling())
        if (AnsiSameText(m->Text(), member)) return m;
    return nullptr;
  };
  // The order of the three lookups decides ambiguous names: class-qualified member, then the topic
  // index, then a bare member name. A bare name that is also a topic therefore leads to the topic.
  if (TTreeNode* m = classMember(true)) return MakeTopicLink(m, target, shown, options);
  if (TopicIndex != nullptr) {
    if (TTreeNode* found = TopicIndex->FindTopic(target))
      return MakeTopicLink(found, target, shown, options);
  }
  if (TTreeNode* m = classMember(false)) return MakeTopicLink(m, target, shown, options);

  std::string extended = target;
  if (CurrentClass != nullptr) {
    extended += "' in topic: " + CurrentClass->Text();
    if (CurrentMember != nullptr) extended += "." + CurrentMember->Text();
  }
  // An unresolved target does not stop the page. The problem is logged and the text still appears
  // as a link, whose address carries the same message.
  TemplateLog(_("INVALID LINK: '"), extended + _(" in template: ") + TemplateName + _(" @ line ") +
                                        std::to_string(LineNumber));
  return "<A href=\"ERROR: INVALID LINK: " + extended + " \">" + shown + "</A>";
}

std::string THelpHtmlTemplate::MakeTopicLink(TTreeNode* node, const std::string& /*target*/,
                                             const std::string& text,
                                             const sPageOptions& /*options*/) {
  // The result is not always an anchor: a null node, or one with neither a record of its own nor
  // flags, gives back the bare text. WriteJumpLink checks for this.
  if (node == nullptr) return text;
  if (const TSection* topic = OwnRecord(node))
    return DefinitionLink(node, topic->Kind, text, false);
  if (!node->HasFlags()) return text;

  // A node of the reference hierarchy: the pattern is expanded for no node,
  // so it reads the class name and namespace set here.  A member is named
  // after its class (its grandparent) and is the current member; a scratch
  // record of its kind stands for the topic, so the page's own (perhaps
  // inherited) topic cannot divert the class name.
  const std::uint8_t kind = KindOfFlags(node->Flags());
  const bool member = kind != KindClass;
  const TTreeNode* classNode =
      member && node->Parent() != nullptr ? node->Parent()->Parent() : nullptr;
  std::string className =
      member ? (classNode != nullptr ? classNode->Text() : std::string()) : node->Text();
  std::string ns;
  // The split is at the last dot: "A.B.TFoo" gives namespace "A.B" and class "TFoo". Without a dot
  // the namespace stays empty.
  if (const std::size_t dot = className.rfind('.'); dot != std::string::npos) {
    ns = className.substr(0, dot);
    className.erase(0, dot + 1);
  }
  // Declared before the scopes because CurrentTopic may point at it. Locals are destroyed in
  // reverse order, so the scratch record outlives the scope that refers to it.
  TSection scratch(kind);
  TRestoreScope<std::string> unit(CurrentUnitName, {});
  TRestoreScope<std::string> nspace(CurrentNamespace, ns);
  TRestoreScope<TTreeNode*> cls(CurrentClass, nullptr);
  TRestoreScope<std::string> clsName(CurrentClassName, className);
  TRestoreScope<TTreeNode*> current(CurrentMember, member ? node : CurrentMember);
  TRestoreScope<TSection*> topic(CurrentTopic, member ? &scratch : CurrentTopic);
  return DefinitionLink(nullptr, kind, text, false);
}

std::string THelpHtmlTemplate::WriteJumpLink(const std::string& text, const std::string& target) {
  static constexpr std::string_view kExecFile = "!ExecFile(\"";
  std::string t = target;
  if (const std::size_t at = t.find(kExecFile); at != std::string::npos) {
    t.erase(at, kExecFile.size());
    // The quote before that parenthesis stays and closes the href: !ExecFile("a.exe") shrinks to
    // a.exe" here, which is why the next line adds no closing quote of its own.
    if (!t.empty()) t.pop_back();  // the macro's closing parenthesis
    return "<A  href=\"" + t + ">" + text + "</A>";
  }
  std::string link = "<A ";
  static constexpr std::string_view kPopup = "__POPUP__";
  if (const std::size_t at = t.find(kPopup); at != std::string::npos) {
    t.erase(at, kPopup.size());
    // A topic's page has the name its link definition gives it, as every
    // other link to it does.
    if (TTreeNode* found = TopicIndex != nullptr ? TopicIndex->FindTopic(t) : nullptr) {
      const std::string topicLink = MakeTopicLink(found, t, text, sPageOptions{});
      // The link is reused only if it really is one anchor from start to end; its first three
      // characters are then replaced by an opening that adds the target window. Otherwise the
      // address is built from the name below.
      if (topicLink.starts_with("<A ") && topicLink.ends_with("</A>"))
        return "<A  TARGET=\"_blank\" " + topicLink.substr(3);
    }
    link += " TARGET=\"_blank\" href=\"";
  } else {
    link += " href=\"";
  }
  // The part before the first underscore names the page and the rest the anchor within it. The
  // underscore itself is kept, so "Foo_Bar" leads to the page of "Foo" with the anchor
  // "#PME__Bar".
  if (const std::size_t underscore = t.find('_'); underscore != std::string::npos)
    t = PageName(t.substr(0, underscore)) + FileExtension() + "#PME_" + t.substr(underscore);
  else
    t = PageName(t) + FileExtension();
  return link + t + "\">" + text + "</A>";
}

// Plain characters and decoded escapes go to the output, and control words are dropped. A control
// word that the text does not finish is moved to carry, so the caller receives results in both
// strings.
void THelpHtmlTemplate::StripRtfControls(std::string& text, std::string& carry, int index) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (next == '\\' || next == '{' || next == '}') {
      out += next;
      i += 2;
      continue;
    }
    // A hex escape becomes one byte: \'e4 gives 14 * 16 + 4 = 228. If either digit is missing or
    // invalid, the sequence is treated as a control word below.
    if (next == '\'' && i + 3 < text.size() && IsAsciiHexDigit(text[i + 2]) &&
        IsAsciiHexDigit(text[i + 3])) {
      out += static_cast<char>(HexDigitValue(text[i + 2]) * 16 + HexDigitValue(text[i + 3]));
      i += 4;
      continue;
    }
    const std::size_t blank = text.find(' ', i);
    // With no blank left, the rest counts as unfinished, even if it holds a '<'. Up to 999
    // characters of it go into carry at index, clamped to between 0 and the length of carry, since
    // insert throws beyond the end.
    if (blank == std::string::npos) {
      const std::size_t at = std::min<std::size_t>(std::max(index, 0), carry.size());
      carry.insert(at, text, i, 999);
      break;
    }
    // The ending blank belongs to the control and is swallowed, but a '<' that comes earlier
    // starts a tag and must survive: in "\b<B>x y" scanning resumes at the '<', not after the
    // blank.
    const std::size_t lt = text.find('<', i);
    i = lt != std::string::npos && lt < blank ? lt : blank + 1;
  }
  text = std::move(out);
}

// Positions are right edges, so each width is the distance from the previous one: from 1500 to
// 4500 gives 3000 * 2 / 30 = 200px, fractions cut off. Calls must follow cell order, as
// lastPosition moves along. A negative position yields no attribute and leaves lastPosition alone.
// The wide type keeps the subtraction and doubling from overflowing.
std::string THelpHtmlTemplate::CellWidthAttr(int& lastPosition, int position) {
  if (position < 0) return {};
  const long long width = (static_cast<long long>(position) - lastPosition) * 2 / 30;
  lastPosition = position;
  return " width='" + std::to_string(width) + "px'";
}

// ---------------------------------------------------------------------------
// Files

void THelpHtmlTemplate::CopyFiles(const std::string& name) {
  TemplateLog(_("Copying: "), name);
  const std::size_t cut = name.find_last_of("\\/:");
  const std::string folder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
  const std::string mask = name.substr(folder.size());

  // Both ends stay inside their folders, whatever "..", "/" or ":" the name
  // holds.
  std::string sourceMask;
  std::string targetMask;
  if (mask.empty() || !ConfineToFolder(TemplateFolder, TemplateFolder + name, sourceMask) ||
      !ConfineToExportFolder(ExportFolder + name, targetMask)) {
    TemplateLog(_("ERROR: #Copy name leads outside the template or export folder: ") + name +
                    _(" in template: "),
                TemplateName);
    return;
  }
  // From here on the folders come from the confined paths, not from the name as written in the
  // template.
  const std::string sourceFolder = ExtractFilePath(sourceMask);
  const std::string targetFolder = ExtractFilePath(targetMask);
  if (!folder.empty()) {
    if (!DirectoryExists(sourceFolder)) {
      TemplateLog(_("ERROR: #Copy source not found: ") + name + _(" in template: "), TemplateName);
      return;
    }
    // Created only once the source folder is known to exist, so a mistyped name leaves no empty
    // folder in the export.
    ForceDirectories(targetFolder);
  }

  // Remembered so that the loop can skip a file that would overwrite the page still being written;
  // empty when no output is open.
  const std::string open = Output ? Output->FileName() : std::string();
  int copied = 0;
  for (const FoundFile& entry : FindFiles(sourceFolder, mask)) {
    if (entry.IsFolder) continue;
    // Counted before the checks, so a file that is skipped or fails to copy gets its own message
    // and not also the one about finding no files.
    ++copied;
    const std::string source = sourceFolder + entry.Name;
    const std::string target = targetFolder + entry.Name;
    // A link in the set or in the export folder is not followed out of it.
    std::string sourceInside;
    std::string targetInside;
    if (!ConfineToFolder(TemplateFolder, source, sourceInside) ||
        !ConfineToExportFolder(target, targetInside)) {
      TemplateLog(_("ERROR: #Copy name leads outside the template or export folder: ") + name +
                      _(" in template: "),
                  TemplateName + " (" + entry.Name + ")");
      continue;
    }
    if (targetInside == open) {
      TemplateLog(_("Couldn't copy file: "),
                  source + " -> " + target + " (the page being written)");
      continue;
    }
    if (!CopyFile(sourceInside, targetInside))
      TemplateLog(_("Couldn't copy file: "),
                  source + " -> " + target + " (" + LastFileError() + ")");
  }
  if (copied == 0)
    TemplateLog(_("ERROR: Couldn't find files to copy: '") + name + _("' in template: "),
                TemplateName);
}

}  // namespace qv

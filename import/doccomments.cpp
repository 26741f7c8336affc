// Documentation comments: XML documentation tags, "@" tags (JavaDoc and
// PasDoc) and the HTML and inline links inside comment text.
//
// The tokenizer splits a documentation comment into tags and text pieces.
// Each tag either switches the section the following text goes to
// (CurrentSection) or puts RTF in front of the text that follows it on the
// line (CommentLine).  Comment text arrives RTF-escaped, so the RTF written
// here never meets an unescaped brace or backslash of the source.
#include <algorithm>
#include <array>

#include "import/doccomments.h"
#include "import/import.h"
#include "platform/collation.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/textutil.h"
#include "services/options.h"

namespace qv {

namespace {

bool StartsWithText(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// Case-insensitive (ASCII) search from `from`.
std::size_t FindText(const std::string& s, std::string_view what, std::size_t from = 0) {
  if (what.empty() || s.size() < what.size()) return std::string::npos;
  for (std::size_t i = from; i + what.size() <= s.size(); ++i)
    if (SameText(std::string_view(s).substr(i, what.size()), what)) return i;
  return std::string::npos;
}

// A link for a reference of the comment, or the visible text alone when the
// reference may not become a link.
std::string LinkOrText(std::string_view visible, std::string_view reference, bool external) {
  if (auto target = CommentLinkTarget(reference, external)) return TopicLinkRtf(visible, *target);
  return std::string(visible);
}

// "target visible text": the first word is the target, the rest (at most 999
// characters) the visible text, or the target when there is no rest.
std::string LinkFromTargetAndText(std::string_view text) {
  std::string s = Trim(text);
  const std::size_t blank = s.find(' ');
  std::string target = ScopeToDots(s.substr(0, blank));
  std::string visible =
      blank == std::string::npos ? std::string() : Trim(std::string_view(s).substr(blank + 1));
  visible = LeftRtfText(visible, 999);
  if (visible.empty()) visible = target;
  if (target.empty()) return {};
  return LinkOrText(visible, target, false);
}

// --- XML documentation tags ------------------------------------------------

using TTagAction = void (*)(TImport&);

struct TTagRow {
  std::string_view name;
  TTagAction apply;
};

void SetSection(TImport& imp, std::uint8_t section) {
  imp.CurrentSection = section;
  imp.SectionFromTag = true;
}
void Before(TImport& imp, std::string_view rtf) { imp.CommentLine.insert(0, rtf); }
std::string ReturnsHeading() { return "\\par\\b " + _("Returns") + ":\\b0\\tab "; }

// `reference` is comment text (RTF-escaped); the list holds plain names.
void AddSeeAlsoReference(TImport& imp, std::string_view reference) {
  if (reference.empty()) return;
  imp.PendingSeeAlso += ScopeToDots(UnescapeCommentText(reference));
  imp.PendingSeeAlso += "\r\n";
}

// Opening tags, sorted by name.
constexpr TTagRow kXmlOpeningTags[] = {
    {"b", [](TImport& imp) { Before(imp, "\\b "); }},
    {"code", [](TImport& imp) { imp.KeepLineBreaks = true; }},
    {"context", [](TImport& imp) { SetSection(imp, csContextHelp); }},
    {"example",
     [](TImport& imp) { SetSection(imp, static_cast<std::uint8_t>(imp.LanguageCode())); }},
    {"exception", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"i", [](TImport& imp) { Before(imp, "\\i "); }},
    {"linkexample", [](TImport& imp) { SetSection(imp, csLinkedToExample); }},
    {"linkto", [](TImport& imp) { SetSection(imp, csLinkedTo); }},
    {"p", [](TImport& imp) { Before(imp, "\\par "); }},
    {"para", [](TImport& imp) { Before(imp, "\\par "); }},
    {"param",
     [](TImport& imp) {
       SetSection(imp, csSyntax);
       Before(imp, "\\par " + imp.GetAttribute("name") + ":\\tab ");
     }},
    {"paramref", [](TImport& imp) { Before(imp, imp.GetAttribute("name")); }},
    {"permission", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"remarks", [](TImport& imp) { SetSection(imp, csDescription); }},
    {"returns",
     [](TImport& imp) {
       SetSection(imp, csSyntax);
       Before(imp, ReturnsHeading());
     }},
    {"see",
     [](TImport& imp) {
       const std::string reference = ScopeToDots(imp.GetAttribute("cref"));
       if (reference.empty()) return;
       // The text after the tag follows directly, as after a link's hidden part.
       const auto target = CommentLinkTarget(reference, false);
       Before(imp, target ? TopicLinkRtf(reference, *target) : reference + " ");
     }},
    {"seealso", [](TImport& imp) { AddSeeAlsoReference(imp, imp.GetAttribute("cref")); }},
    {"summary", [](TImport& imp) { SetSection(imp, csOverview); }},
    {"topicid", [](TImport& imp) { SetSection(imp, csTopicId); }},
    {"u", [](TImport& imp) { Before(imp, "\\ul "); }},
};

// Closing tags (without their "/"), sorted by name; any other closing tag
// ends the section (the text after it is ignored until the next tag).
// Paragraphs and inline elements end inside their section, which goes on.
constexpr TTagRow kXmlClosingTags[] = {
    {"b", [](TImport& imp) { Before(imp, "\\b0 "); }},
    {"c", [](TImport&) {}},
    {"code", [](TImport& imp) { imp.KeepLineBreaks = false; }},
    {"i", [](TImport& imp) { Before(imp, "\\i0 "); }},
    {"p", [](TImport&) {}},
    {"para", [](TImport&) {}},
    {"paramref", [](TImport&) {}},
    {"see", [](TImport&) {}},
    {"seealso", [](TImport&) {}},
    {"u", [](TImport& imp) { Before(imp, "\\ul0 "); }},
};

template <std::size_t N>
const TTagRow* FindRow(const TTagRow (&table)[N], std::string_view name) {
  for (const TTagRow& row : table)
    if (row.name == name) return &row;
  return nullptr;
}

// --- "@" tags ----------------------------------------------------------------

void ExcludeDeclaration(TImport& imp) {
  if (imp.Stack.Top().CodeType == 0)
    imp.SkipDecl = true;
  else
    imp.SkipMember = true;
}

// Tags of both styles.
constexpr TTagRow kAtTags[] = {
    {"author", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"bug", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"category", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"component", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"context", [](TImport& imp) { SetSection(imp, csContextHelp); }},
    {"cpp", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"deprecated", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"desc", [](TImport& imp) { SetSection(imp, csDescription); }},
    {"enum",
     [](TImport& imp) {
       SetSection(imp, csOverview);
       Before(imp, "\\par ");
     }},
    {"exception", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"linkexample", [](TImport& imp) { SetSection(imp, csLinkedToExample); }},
    {"linkto", [](TImport& imp) { SetSection(imp, csLinkedTo); }},
    {"param",
     [](TImport& imp) {
       SetSection(imp, csSyntax);
       Before(imp, "\\par ");
     }},
    {"raises", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"result",
     [](TImport& imp) {
       SetSection(imp, csSyntax);
       Before(imp, ReturnsHeading());
     }},
    {"return",
     [](TImport& imp) {
       SetSection(imp, csSyntax);
       Before(imp, ReturnsHeading());
     }},
    {"see",
     [](TImport& imp) {
       // The reference is the "cref" of an XML tag when there is one, else
       // the first word of the line ("Class#member" names a member); the
       // line itself is a reference, not text of the section.
       std::string reference = imp.GetAttribute("cref");
       if (reference.empty()) {
         const std::string line = Trim(imp.CommentLine);
         reference = line.substr(0, line.find(' '));
         std::replace(reference.begin(), reference.end(), '#', '.');
         imp.CommentLine.clear();
       }
       AddSeeAlsoReference(imp, reference);
     }},
    {"serial", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"serialfield", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"since", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"throws", [](TImport& imp) { SetSection(imp, csIgnored); }},
    {"topicid", [](TImport& imp) { SetSection(imp, csTopicId); }},
    {"version", [](TImport& imp) { SetSection(imp, csIgnored); }},
};

// Tags of the PasDoc style only.
constexpr TTagRow kPasDocTags[] = {
    {"abstract",
     [](TImport& imp) {
       SetSection(imp, csOverview);
       imp.CommentOrder = 0;
     }},
    {"exclude",
     [](TImport& imp) {
       ExcludeDeclaration(imp);
       imp.TagName.clear();
     }},
    {"html", [](TImport&) {}},
    {"link",
     [](TImport& imp) {
       std::string link = LinkFromTargetAndText(imp.CommentLine);
       if (!link.empty()) imp.CommentLine = std::move(link);
     }},
    {"longcode", [](TImport& imp) { imp.CommentLine.clear(); }},
};

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

std::string TopicLinkRtf(std::string_view visible, std::string_view target) {
  std::string link = "\\ul\\protect ";
  link += visible;
  link += "\\ul0\\protect0\\v ";
  link += target;
  link += "\\v0 ";
  return link;
}

std::optional<std::string> CommentLinkTarget(std::string_view reference, bool external) {
  if (reference.empty() || reference[0] == '!') return std::nullopt;
  if (external && (StartsWithText(reference, "http://") || StartsWithText(reference, "https://") ||
                   StartsWithText(reference, "www") || StartsWithText(reference, "mailto:"))) {
    if (reference.find_first_of("\")") != std::string_view::npos) return std::nullopt;
    return "!ExecFile(\"" + std::string(reference) + "\")";
  }
  return std::string(reference);
}

std::string ScopeToDots(std::string_view reference) {
  std::string s(reference);
  for (std::size_t p; (p = s.find("::")) != std::string::npos;) s.replace(p, 2, 1, '.');
  return s;
}

std::string UnescapeCommentText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '\\' || next == '{' || next == '}') {
        out += next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string LeftRtfText(std::string_view text, std::size_t n) {
  if (text.size() <= n) return std::string(text);
  std::size_t backslashes = 0;
  while (backslashes < n && text[n - 1 - backslashes] == '\\') ++backslashes;
  return std::string(text.substr(0, backslashes % 2 == 1 ? n - 1 : n));
}

// ---------------------------------------------------------------------------
// Tags

void TImport::ProcessDocTag() {
  TagName = LowerCase(TagName);
  if (XmlDocMode)
    ConvertXmlDocTag();
  else if (DocTags)
    ConvertJavaDocTag();
}

void TImport::BeginDocComment() {
  if (!PasDocMode) {
    const TOptionsForm* o = ImportOptions();
    const int section = o ? o->DefaultSection.ItemIndex : -1;
    CurrentSection = static_cast<std::uint8_t>(section >= 0 ? section : 0);
    SectionFromTag = false;
  } else if (CurrentSection == csOverview && !PendingOverview.Text.empty()) {
    // The first comment of a declaration is its overview, later ones its
    // description.
    CurrentSection = csDescription;
  }
}

void TImport::ConvertXmlDocTag() {
  if (!TagName.empty() && TagName[0] == '/') {
    if (const TTagRow* row = FindRow(kXmlClosingTags, std::string_view(TagName).substr(1)))
      row->apply(*this);
    else
      SetSection(*this, csIgnored);
    return;
  }
  if (const TTagRow* row = FindRow(kXmlOpeningTags, TagName)) row->apply(*this);
}

void TImport::ConvertJavaDocTag() {
  if (TagName.empty()) return;  // a continuation line stays in its section
  if (const TTagRow* row = FindRow(kAtTags, TagName)) {
    row->apply(*this);
    return;
  }
  if (PasDocMode)
    if (const TTagRow* row = FindRow(kPasDocTags, TagName)) row->apply(*this);
}

// ---------------------------------------------------------------------------
// Links and HTML inside comment text

std::string TImport::ConvertHtmlLinks(const std::string& source) {
  std::string text = source;
  if (text.find('<') != std::string::npos) {
    // Anchors, left to right; what has been put in is not scanned again.
    std::size_t from = 0;
    for (;;) {
      const std::size_t plain = FindText(text, "<A>", from);
      const std::size_t href = FindText(text, "<A HREF=", from);
      if (plain == std::string::npos && href == std::string::npos) break;
      const bool isHref = href < plain;
      const std::size_t start = isHref ? href : plain;
      const std::size_t openLength = isHref ? 8 : 3;
      // The end tag that closes this anchor: a stray one before it is text.
      const std::size_t end = FindText(text, "</A>", start + openLength);
      if (end == std::string::npos) {
        ImportLog(_("No End </A> in file "), ExtractFileName(FileName));
        text.erase(start, 3);
        from = start;
        continue;
      }
      const std::string inner = text.substr(start + openLength, end - start - openLength);
      text.erase(start, end + 4 - start);
      std::string insert;
      if (!isHref) {
        insert = LinkOrText(inner, inner, false);
      } else {
        const std::size_t gt = inner.find('>');
        if (gt == std::string::npos) {
          ImportLog(_("No End '>' in file "), ExtractFileName(FileName) + ": " + inner);
          insert = inner;
        } else {
          std::string reference = inner.substr(0, gt);
          if (!reference.empty() && reference.front() == '"') reference.erase(0, 1);
          if (!reference.empty() && reference.back() == '"') reference.pop_back();
          std::string visible = LeftRtfText(std::string_view(inner).substr(gt + 1), 999);
          insert = LinkOrText(visible, reference, true);
        }
      }
      text.insert(start, insert);
      from = start + insert.size();
    }

    // HTML tags, in this order.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kHtmlTags{{
        {"<P>", "\\par "},
        {"<BR>", "\\line "},
        {"</STRONG>", "\\b0 "},
        {"</B>", "\\b0 "},
        {"<STRONG>", "\\b "},
        {"<B>", "\\b "},
        {"</U>", "\\ul0 "},
        {"<U>", "\\ul "},
        {"</I>", "\\i0 "},
        {"<I>", "\\i "},
    }};
    for (const auto& [tag, rtf] : kHtmlTags) {
      std::size_t p = 0;
      while ((p = FindText(text, tag, p)) != std::string::npos) {
        if (text.size() - p - tag.size() <= 1 && tag != "<P>") text += ' ';
        text.replace(p, tag.size(), rtf);
        p += rtf.size();
      }
    }
  }

  if (PasDocMode) {
    // Inline "@" tags.
    std::size_t p = 0;
    while ((p = text.find('@', p)) != std::string::npos) {
      if (p + 1 < text.size() && text[p + 1] == '@') {
        text.erase(p, 1);
        ++p;
        continue;
      }
      std::size_t j = p + 1;
      while (j < text.size() && IsAsciiAlnum(text[j])) ++j;
      const std::string name = LowerCase(std::string_view(text).substr(p + 1, j - p - 1));
      text.erase(p, j - p);
      if (name == "html") {
        if (p < text.size() && text[p] == '(') {
          text.erase(p, 1);
          const std::size_t close = text.find(')', p);
          if (close != std::string::npos) text.erase(close, 1);
        }
      } else if (name == "exclude") {
        ExcludeDeclaration(*this);
        TagName.clear();
      } else if (name == "link") {
        if (p < text.size() && text[p] == '(') {
          std::size_t close = text.find(')', p);
          if (close == std::string::npos) close = text.size();
          const std::string inside = text.substr(p + 1, close - p - 1);
          text.erase(p, std::min(close + 1, text.size()) - p);
          std::string link = LinkFromTargetAndText(inside);
          if (link.empty()) link = inside;
          text.insert(p, link);
          p += link.size();
        }
      }
      // "name" and unknown tags: the tag word is dropped.
    }
  } else if (DocTags) {
    // "{@link Class#member(params) label}" references; the text is
    // RTF-escaped, so the braces carry a backslash.
    std::size_t p = 0;
    while ((p = text.find("{@link", p)) != std::string::npos) {
      const std::size_t close = text.find('}', p);
      if (close == std::string::npos) break;
      const std::size_t refStart = std::min(p + 7, close);
      std::size_t refEnd = close;
      if (refEnd > refStart && text[refEnd - 1] == '\\') --refEnd;
      const std::string reference = text.substr(refStart, refEnd - refStart);
      const std::size_t start = p > 0 && text[p - 1] == '\\' ? p - 1 : p;
      text.erase(start, close + 1 - start);

      std::string className = reference;
      std::string member;
      std::string label;
      const std::size_t hash = reference.find('#');
      std::string_view rest;
      if (hash != std::string::npos) {
        className = reference.substr(0, hash);
        rest = std::string_view(reference).substr(hash + 1);
        // The member ends at its "(" or at the first blank outside
        // parentheses; what follows that blank is the label.
        std::size_t memberEnd = std::string_view::npos;
        int depth = 0;
        for (std::size_t k = 0; k < rest.size(); ++k) {
          const char c = rest[k];
          if (c == '(') {
            if (memberEnd == std::string_view::npos) memberEnd = k;
            ++depth;
          } else if (c == ')') {
            --depth;
          } else if (c == ' ' && depth <= 0) {
            if (memberEnd == std::string_view::npos) memberEnd = k;
            label = Trim(rest.substr(k + 1));
            break;
          }
        }
        member = std::string(rest.substr(0, memberEnd));
      } else {
        // No member: the class ends at the first blank.
        const std::size_t blank = reference.find(' ');
        if (blank != std::string::npos) {
          label = Trim(std::string_view(reference).substr(blank + 1));
          className = reference.substr(0, blank);
        }
      }
      className = Trim(className);
      member = Trim(member);
      const std::string written = className;
      if (className.empty())
        className = Namespace;
      else if (className.find('.') == std::string::npos)
        className = Namespace + "." + className;
      const std::string target = member.empty() ? className : className + "." + member;
      const std::string visible = !label.empty() ? label : !member.empty() ? member : written;
      const std::string link = LinkOrText(visible, target, false);
      text.insert(start, link);
      p = start + link.size();
    }
  }
  return text;
}

}  // namespace qv

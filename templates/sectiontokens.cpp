// Section, file and page tokens: a topic's written sections in the page,
// further output files, the project's topic footer, page markup, and the
// files of the export folder.
#include "model/helptopic.h"
#include "model/misc.h"
#include "platform/i18n.h"
#include "platform/scopes.h"
#include "platform/textutil.h"
#include "templates/helptemplate.h"

namespace qv {

namespace {

enum TLanguage { kDelphi, kCpp, kCSharp };

// Whether the generation mode shows the language: a single-language mode
// its own, the combined mode all three, any other none.
bool Shows(TLanguageMode mode, int language) {
  if (mode == kModeCombined) return true;
  return (language == kDelphi && mode == kModeDelphi) || (language == kCpp && mode == kModeCpp) ||
         (language == kCSharp && mode == kModeCSharp);
}

const TRtfProps& SyntaxOf(const TSection& topic, int language) {
  return language == kDelphi ? topic.DelphiSyntax
         : language == kCpp  ? topic.CppSyntax
                             : topic.CsSyntax;
}

const TRtfProps& ExampleOf(const TSection& topic, int language) {
  return language == kDelphi ? topic.DelphiExample
         : language == kCpp  ? topic.CppExample
                             : topic.CsExample;
}

}  // namespace

// The record whose overview or description the page shows: the declaring
// member's for an inherited member, then the one LinkTo names (the declaring
// member's LinkTo for the overview, the page topic's own for the
// description).
TSection* THelpTemplate::SectionTopic(bool overview) {
  TSection* rec = CurrentTopic;
  if (rec != nullptr && rec->Inherited && rec->HierarchyNode != nullptr &&
      rec->HierarchyNode->Parent() != nullptr) {
    if (TTreeNode* declaring = FindDeclaringMember(rec)) rec = NodeSection(declaring);
  }
  const TSection* from = overview ? rec : CurrentTopic;
  if (rec != nullptr && from != nullptr) {
    const std::string link = Trim(from->LinkTo);
    if (!link.empty()) rec = FindLinkedTopic(link);
  }
  return rec;
}

TSection* THelpTemplate::ExampleTopic() {
  TSection* rec = CurrentTopic;
  if (rec == nullptr) return nullptr;
  const std::string link = Trim(rec->LinkExample);
  return link.empty() ? rec : FindLinkedTopic(link);
}

std::string THelpTemplate::TokOverview(TTreeNode*, sPageOptions& o) {
  if (const TSection* rec = SectionTopic(true); rec != nullptr && !rec->Overview.Text.empty())
    return o.Title + ConvertRtf(rec->Overview, o);
  // A class of the reference hierarchy has no topic: the tag's Value stands in.
  if (CurrentClass != nullptr && CurrentClass->HasFlags() && !o.Value.empty())
    return o.Title + ExpandTemplateVariables(o.Value, nullptr, true, false);
  return {};
}

std::string THelpTemplate::TokDescription(TTreeNode*, sPageOptions& o) {
  if (const TSection* rec = SectionTopic(false); rec != nullptr && !rec->Description.Text.empty())
    return o.Title + ConvertRtf(rec->Description, o);
  return {};
}

std::string THelpTemplate::LanguageSyntax(int language, const sPageOptions& o) {
  if (CurrentTopic == nullptr || !Shows(LanguageMode, language)) return {};
  const TRtfProps& section = SyntaxOf(*CurrentTopic, language);
  if (section.Text.empty()) return {};
  return SyntaxToHtml(section.Text + " ", o);
}

std::string THelpTemplate::TokSyntax(TTreeNode*, sPageOptions& o) {
  if (CurrentTopic == nullptr) return {};
  std::string text;
  for (const int language : {kDelphi, kCpp, kCSharp}) {
    if (!Shows(LanguageMode, language) || SyntaxOf(*CurrentTopic, language).Text.empty()) continue;
    if (!text.empty()) text += LineBreak();
    text += LanguageSyntax(language, o);
  }
  return text.empty() ? text : o.Title + text;
}

std::string THelpTemplate::TokDelphi(TTreeNode*, sPageOptions& o) {
  const std::string html = LanguageSyntax(kDelphi, o);
  return html.empty() ? html : o.Title + html;
}

std::string THelpTemplate::TokCpp(TTreeNode*, sPageOptions& o) {
  const std::string html = LanguageSyntax(kCpp, o);
  return html.empty() ? html : o.Title + html;
}

std::string THelpTemplate::TokCSharp(TTreeNode*, sPageOptions& o) {
  const std::string html = LanguageSyntax(kCSharp, o);
  return html.empty() ? html : o.Title + html;
}

std::string THelpTemplate::TokExample(TTreeNode*, sPageOptions& o) {
  const TSection* rec = ExampleTopic();
  if (rec == nullptr) return {};
  std::string text;
  for (const int language : {kDelphi, kCpp, kCSharp}) {
    const TRtfProps& example = ExampleOf(*rec, language);
    if (!Shows(LanguageMode, language) || example.Text.empty()) continue;
    text += text.empty() ? o.Title : LineBreak();
    text += ConvertRtf(example, o);
  }
  return text;
}

std::string THelpTemplate::TokDelphiExample(TTreeNode*, sPageOptions& o) {
  const TSection* rec = ExampleTopic();
  if (rec == nullptr || !Shows(LanguageMode, kDelphi) || rec->DelphiExample.Text.empty()) return {};
  return o.Title + ConvertRtf(rec->DelphiExample, o);
}

std::string THelpTemplate::TokCppExample(TTreeNode*, sPageOptions& o) {
  const TSection* rec = ExampleTopic();
  if (rec == nullptr || !Shows(LanguageMode, kCpp) || rec->CppExample.Text.empty()) return {};
  return o.Title + ConvertRtf(rec->CppExample, o);
}

std::string THelpTemplate::TokCSharpExample(TTreeNode*, sPageOptions& o) {
  const TSection* rec = ExampleTopic();
  if (rec == nullptr || !Shows(LanguageMode, kCSharp) || rec->CsExample.Text.empty()) return {};
  return o.Title + ConvertRtf(rec->CsExample, o);
}

// ---------------------------------------------------------------------------
// Files and page markup

std::string THelpTemplate::TokFile(TTreeNode* node, sPageOptions& o) {
  const std::string name = ExpandTemplateVariables(o.Name, nullptr, true, o.NoDots);
  if (name.empty() || o.Template.empty()) {
    if (name.empty()) TemplateLog(_("No Name specified for <#File> Token"), "");
    if (o.Template.empty()) TemplateLog(_("No Template specified for <#File> Token"), "");
    return {};
  }
  NewOutputFile(name + o.Suffix, o.Ext);
  {
    // The scope puts TemplateName and the include stack back as they were;
    // a template already under way is logged and expands to nothing.
    TIncludeScope include = IncludeTemplate(o, "");
    ScanTemplateLines(include.Lines(), node);
  }
  // The text after the tag waits for the next file.
  CloseOutputFile();
  return {};
}

std::string THelpTemplate::TokFooter(TTreeNode* node, sPageOptions& o) {
  if (FooterText.empty()) return {};
  TRestoreScope<std::string> templateName(TemplateName, TemplateName + " - Options Footer");
  TRestoreScope<TTreeNode*> member(CurrentMember, CurrentMember);
  TRestoreScope<std::string> nspace(CurrentNamespace, CurrentNamespace);
  TRestoreScope<std::string> unit(CurrentUnitName, CurrentUnitName);
  TRestoreScope<std::string> className(CurrentClassName, CurrentClassName);
  TTreeNode* expandFor = node;
  if (!o.Name.empty()) {
    CurrentClassName = o.Name;
    CurrentUnitName.clear();
    CurrentNamespace.clear();
    CurrentMember = nullptr;
    expandFor = nullptr;
  }
  if (CurrentClassName.empty()) CurrentClassName.assign(1, ' ');
  // A free-standing node stands for the member, so that the footer's
  // variables have one to read; it dies before the member is restored.
  TTreeNode placeholder;
  if (CurrentMember == nullptr) CurrentMember = &placeholder;
  WriteOutput(o.Title);
  TStringList lines;
  lines.SetText(FooterText);
  ScanTemplateLines(lines, expandFor);
  return {};
}

std::string THelpTemplate::TokPage(TTreeNode*, sPageOptions&) {
  WritePageBreak();
  return {};
}

std::string THelpTemplate::TokEndHead(TTreeNode*, sPageOptions&) {
  WriteEndHead();
  return {};
}

std::string THelpTemplate::TokCopy(TTreeNode*, sPageOptions& o) {
  CopyFiles(o.Name);
  return {};
}

bool THelpTemplate::ExportMask(const std::string& name, const char* token, std::string& native) {
  // A relative name counts from the export folder, where the pages are.
  if (ConfineToExportFolder(ExportFolder + name, native)) return true;
  TemplateLog(_("Refused to delete files outside the export folder: ") + name + _(" in template: "),
              TemplateName + " (" + token + ")");
  return false;
}

std::string THelpTemplate::TokDelete(TTreeNode*, sPageOptions& o) {
  const std::string name = ExpandTemplateVariables(o.Name, nullptr, true, o.NoDots);
  if (name.empty() || name[0] == '\\' || name[0] == '/' || DeleteList == nullptr) return {};
  std::string native;
  if (ExportMask(name, "delete", native)) DeleteList->Add(name);
  return {};
}

std::string THelpTemplate::TokPreDelete(TTreeNode*, sPageOptions& o) {
  const std::string name = ExpandTemplateVariables(o.Name, nullptr, true, o.NoDots);
  if (name.empty()) {
    TemplateLog(_("No files specified to Pre-Delete: Name empty"), "");
    return {};
  }
  if (name[0] == '\\' || name[0] == '/') return {};
  std::string native;
  if (!ExportMask(name, "predelete", native)) return {};
  // The page being written (and its temporary file) stays, and so does the
  // export folder itself: only what lies strictly inside it goes.
  const std::string open = Output ? Output->FileName() : std::string();
  DeleteFolderTree(native, [&](const std::string& path) {
    std::string inside;
    if (!ConfineToExportFolder(path, inside)) return true;
    return !open.empty() && (inside == open || inside.starts_with(open + ".~"));
  });
  return {};
}

}  // namespace qv

// A recording flavour of the template engine (tests and the fuzz target):
// visible markers for the output-language operations, every tag recorded,
// templates read through the engine's cache, output files named as the
// export names them.
#pragma once

#include <string>
#include <vector>

#include "model/misc.h"
#include "templates/helptemplate.h"

namespace qv::testing_templates {

class TRecordingTemplate : public THelpTemplate {
 public:
  struct Call {
    std::string Name;
    std::vector<std::string> Params;
    TTreeNode* Node = nullptr;
  };
  std::vector<Call> Calls;

  explicit TRecordingTemplate(const TThread* owner = nullptr) : THelpTemplate(owner) {}

  void WritePageBreak() override { WriteOutput("[PAGE]"); }
  std::string LineBreak() override { return "[BR]"; }
  std::string LinkSeparator() override { return "[SEP]"; }
  std::string Anchor(const sPageOptions&) override { return "[ANCHOR]"; }
  std::string FileExtension() override { return ".htm"; }
  std::string FormatError(const std::string& text) override { return "[ERR:" + text + "]"; }
  const TStringList& GetTemplate(const std::string& name) override {
    const std::string full = name + FileExtension();
    if (const TStringList* cached = FindTemplate(Templates, full)) return *cached;
    const TStringList& lines = LoadTemplateFile(Templates, full);
    if (lines.Empty()) TemplateLog("Template file does not exist or is empty: ", TemplateName);
    return lines;
  }
  std::string OutputFileName(const std::string& name, const std::string& extension) override {
    const std::string ext = extension.empty() ? FileExtension() : extension;
    if (!name.empty() && name[0] == '.') return name + ext;
    return PageFolder + EncodeFileName(name) + ext;
  }
  void WriteText(const std::string& text) override { WriteOutput(text); }
  std::string ConvertRtf(const TRtfProps&, const sPageOptions&) override { return "[RTF]"; }
  std::string TranslateRtfControl(const std::string&) override { return {}; }
  std::string MakeLink(const std::string& target, const std::string& text,
                       const sPageOptions&) override {
    return "[LINK:" + target + "|" + text + "]";
  }
  std::string MakeTopicLink(TTreeNode* node, const std::string&, const std::string&,
                            const sPageOptions&) override {
    return "[TOPIC:" + (node != nullptr ? node->Text() : std::string()) + "]";
  }
  std::string LinkStart(const std::string&) override { return {}; }
  std::string LinkEnd() override { return {}; }
  std::string WriteJumpLink(const std::string&, const std::string&) override { return "[JUMP]"; }

  void ExecuteToken(TTreeNode* node, const std::string& name, const TStringList& params) override {
    Call call{name, {}, node};
    for (const std::string& p : params) call.Params.push_back(p);
    Calls.push_back(std::move(call));
    THelpTemplate::ExecuteToken(node, name, params);
  }
};

}  // namespace qv::testing_templates

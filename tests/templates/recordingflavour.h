// A recording flavour of the template engine (tests and the fuzz target):
// the HTML flavour's templates and output files, visible markers for the
// other output-language operations, every tag recorded.
#pragma once

#include <string>
#include <vector>

#include "templates/htmltemplate.h"

namespace qv::testing_templates {

// Replaces output-language operations with fixed bracketed strings, so a test can compare a whole
// page as plain text. WritePageBreak writes its marker to the output itself, while the others
// return theirs to the caller. Each tag passes through ExecuteToken, which appends it to Calls and
// then lets the base engine run it. Calls keeps growing over several scans, so a test that counts
// tags clears it first.
class TRecordingTemplate : public THelpHtmlTemplate {
 public:
  struct Call {
    std::string Name;
    std::vector<std::string> Params;
    TTreeNode* Node = nullptr;
  };
  std::vector<Call> Calls;

  explicit TRecordingTemplate(const TThread* owner = nullptr) : THelpHtmlTemplate(owner) {}

  void WritePageBreak() override { WriteOutput("[PAGE]"); }
  std::string LineBreak() override { return "[BR]"; }
  std::string LinkSeparator() override { return "[SEP]"; }
  std::string Anchor(const sPageOptions&) override { return "[ANCHOR]"; }
  std::string FormatError(const std::string& text) override { return "[ERR:" + text + "]"; }
  std::string ConvertRtf(const TRtfProps& section, const sPageOptions&) override {
    return "[RTF:" + section.Text + "]";
  }
  std::string MakeLink(const std::string& target, const std::string& text,
                       const sPageOptions&) override {
    return "[LINK:" + target + "|" + text + "]";
  }
  std::string MakeTopicLink(TTreeNode* node, const std::string&, const std::string&,
                            const sPageOptions&) override {
    // A null node is allowed and gives "[TOPIC:]" with no text.
    return "[TOPIC:" + (node != nullptr ? node->Text() : std::string()) + "]";
  }
  std::string WriteJumpLink(const std::string&, const std::string&) override { return "[JUMP]"; }

  void ExecuteToken(TTreeNode* node, const std::string& name, const TStringList& params) override {
    Call call{name, {}, node};
    for (const std::string& p : params) call.Params.push_back(p);
    Calls.push_back(std::move(call));
    // The call names THelpTemplate, so it skips the direct base class. Recording comes first, so a
    // tag is listed before anything its execution records.
    THelpTemplate::ExecuteToken(node, name, params);
  }
};

}  // namespace qv::testing_templates

// An importer for the comment tests: it routes each comment text piece the
// way the parsers do (links converted, tag prefix stripped, then into the
// buffer of CurrentSection) and records every piece with its section.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/import.h"
#include "model/syntaxcolour.h"

namespace qv::testing {

class TCommentImport : public TImport {
 public:
  explicit TCommentImport(bool cLanguage = true) : TImport(nullptr), cLanguage_(cLanguage) {
    if (cLanguage)
      SyntaxColour = std::make_unique<CppSyntaxColor>();
    else
      SyntaxColour = std::make_unique<PascalSyntaxColor>();
  }

  bool IsCLanguage() const override { return cLanguage_; }
  int LanguageCode() const override { return cLanguage_ ? 4 : 6; }
  void AppendCommentToTopic(TSection& record) override {
    (cLanguage_ ? record.CppExample : record.DelphiExample).Text = ExampleHeader + Syntax;
  }
  void ProcessToken() override {}
  void ProcessCommentLine() override {
    const std::string t = StripTagLinePrefix(Trim(ConvertHtmlLinks(CommentLine)));
    if (t.empty()) return;
    Pieces.emplace_back(CurrentSection, t);
    switch (CurrentSection) {
      case 1:
        PendingOverview.CommentToRtf(t);
        break;
      case 2:
        PendingDescription.CommentToRtf(t);
        break;
      case 3:
        (cLanguage_ ? PendingCppSyntax : PendingDelphiSyntax).CommentToRtf(t);
        break;
      case 7:
        AddListItems(t, PendingSeeAlso);
        break;
      default:
        break;
    }
  }

  // Runs a piece of source through the tokenizer.
  void Feed(std::string_view source) {
    CLanguage = cLanguage_;
    std::istringstream stream{std::string(source)};
    Parse(stream);
  }

  // The recorded pieces as "section:text" joined by "|".
  std::string Trace() const {
    std::string out;
    for (const auto& [section, text] : Pieces) {
      if (!out.empty()) out += '|';
      out += std::to_string(section) + ":" + text;
    }
    return out;
  }

  std::vector<std::pair<int, std::string>> Pieces;

 private:
  bool cLanguage_;
};

// The stored form of a topic link.
inline std::string Link(std::string_view visible, std::string_view target) {
  return "\\ul\\protect " + std::string(visible) + "\\ul0\\protect0\\v " + std::string(target) +
         "\\v0 ";
}

}  // namespace qv::testing

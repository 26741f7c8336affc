// A tiny importer for the tests of the import base: "struct Name {" opens a
// level (a top-level one makes a type topic), "}" closes it; comment lines
// are recorded.
#pragma once

#include <string>
#include <vector>

#include "import/import.h"

namespace qv::testing {

class TTestImport : public TImport {
 public:
  explicit TTestImport(TImportWorker* worker = nullptr) : TImport(worker) {}

  int LanguageCode() const override { return 4; }
  bool IsCLanguage() const override { return true; }
  void AppendCommentToTopic(TSection& /*record*/) override {}
  void ProcessCommentLine() override { Comments.push_back(CommentLine); }
  void ProcessToken() override {
    if (TokenIs("struct")) {
      expectName_ = true;
    } else if (expectName_ && TokenType == ttIdentifier) {
      name_ = TokenText;
      expectName_ = false;
    } else if (TokenText == "{") {
      Stack.Push();
      Stack.Top().Name = name_;
      if (Stack.Level == 1 && !name_.empty()) AddTypeTopicFromStack(LineNo, false);
      name_.clear();
    } else if (TokenText == "}") {
      Stack.Pop();
    }
  }

  std::vector<std::string> Comments;

 private:
  bool expectName_ = false;
  std::string name_;
};

}  // namespace qv::testing

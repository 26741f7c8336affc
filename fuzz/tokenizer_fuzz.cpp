// Feeds arbitrary bytes through the tokenizer in both languages and every
// comment mode, and checks what it hands on; and through the Pascal pass
// that blanks alternative conditional branches.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "import/pasconditionals.h"
#include "import/srcparser.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

class Probe : public qv::TSrcParser {
 public:
  Probe(std::size_t size, bool c, int mode, bool keepLineBreaks) : size_(size) {
    CLanguage = c;
    DocTags = mode == 1 || mode == 2;
    PasDocMode = mode == 2;
    XmlDocMode = mode == 3;
    KeepLineBreaks = keepLineBreaks;
  }
  void ProcessToken() override {
    Check(!TokenText.empty());
    Check(TokenPos >= 0 && static_cast<std::size_t>(TokenPos) < size_);
    Check(TokenPos >= lastPos_);
    Check(LineNo >= lastLine_);
    lastPos_ = TokenPos;
    lastLine_ = LineNo;
    // A token's text is never longer than what is left of the input.
    Check(TokenText.size() <= size_ - static_cast<std::size_t>(TokenPos) ||
          TokenType == qv::ttString);
    // The word a token was classified as is the word it spells.
    if (TokenWords && !TokenEscaped) Check(TokenText.Word() == TokenWords->Find(TokenText));
    tokens.emplace_back(TokenText);
  }
  void ProcessCommentLine() override {
    Check(CommentLine.find('\r') == std::string::npos);
    Check(CommentLine.find('\n') == std::string::npos);
  }
  void ProcessDocTag() override { (void)GetAttribute("cref"); }
  void BeginDocComment() override {}

  std::vector<std::string> tokens;

 private:
  std::size_t size_;
  std::int32_t lastPos_ = 0;
  std::int32_t lastLine_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const qv::TTokenWords words("begin end record class = >= ( ) ; :: operator");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int language = 0; language < 2; ++language) {
    for (int mode = 0; mode < 4; ++mode) {
      Probe probe(size, language == 1, mode, (size & 1) != 0);
      std::istringstream in(bytes);
      probe.Parse(in);
      Check(probe.PendingText.empty());
      Check(probe.TagName.empty());
      Check(probe.DocParenDepth == 0);
      // The text read in place gives the stream's tokens.
      Probe inPlace(size, language == 1, mode, (size & 1) != 0);
      inPlace.TokenWords = &words;
      inPlace.Parse(std::string_view(bytes));
      Check(inPlace.tokens == probe.tokens);
      Check(inPlace.TokenText.empty());
    }
  }
  // Blanking keeps the length and every line end, changes bytes only to
  // blanks, and leaves nothing to blank a second time.
  std::string blanked = bytes;
  qv::BlankAlternativeBranches(blanked);
  Check(blanked.size() == bytes.size());
  for (std::size_t i = 0; i < size; ++i)
    Check(blanked[i] == bytes[i] || (blanked[i] == ' ' && bytes[i] != '\r' && bytes[i] != '\n'));
  std::string again = blanked;
  qv::BlankAlternativeBranches(again);
  Check(again == blanked);
  return 0;
}

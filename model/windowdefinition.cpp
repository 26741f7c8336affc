/*
 * Converts a help window definition between its text line and a TWindowDefinition. ParseWindowLine
 * cuts out name and title by position and passes the rest to ScanNumbers, which fills the numeric
 * fields from left to right through a TWindowScanner. Each step returns what it has when the line
 * ends early, so the other fields keep their defaults.
 */
#include "model/windowdefinition.h"

#include <cstddef>

#include "platform/textutil.h"

namespace qv {

namespace {

// Reads "(%d,%d,%d,%d),%d,(r%d),(r%d),%d" from `s` into the fields, in order,
// until the first mismatch.
class TWindowScanner {
 public:
  explicit TWindowScanner(std::string_view s) : s_(s) {}

  bool Literal(std::string_view text) {
    // substr cuts at the end of the text, so a text that is too short just fails to match and pos_
    // stays put.
    if (s_.substr(pos_, text.size()) != text) return false;
    pos_ += text.size();
    return true;
  }
  bool Number(int& value) { return ScanInt(s_, pos_, value); }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

void ScanNumbers(std::string_view rest, TWindowDefinition& w) {
  TWindowScanner in(rest);
  // Counts only numbers really read, and the && chain below stops at the first failure: "(10,20,x"
  // sets Left and Top and leaves NumbersRead at 2.
  const auto number = [&in, &w](int& value) {
    if (!in.Number(value)) return false;
    ++w.NumbersRead;
    return true;
  };
  (void)(in.Literal("(") && number(w.Left) && in.Literal(",") && number(w.Top) && in.Literal(",") &&
         number(w.Width) && in.Literal(",") && number(w.Height) && in.Literal("),") &&
         number(w.State) && in.Literal(",(r") && number(w.ScrollColour) && in.Literal("),(r") &&
         number(w.NonScrollColour) && in.Literal("),") && number(w.StayOnTop));
}

}  // namespace

TWindowDefinition ParseWindowLine(std::string_view line) {
  TWindowDefinition w;
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    w.Name = std::string(line);
    return w;
  }
  w.Name = std::string(line.substr(0, eq));
  const std::size_t titleStart = eq + 2;  // past "=" and the opening quote
  if (titleStart >= line.size()) return w;
  const std::size_t close = line.find('"', titleStart);
  if (close == std::string_view::npos) {
    w.Title = std::string(line.substr(titleStart));
    return w;
  }
  w.Title = std::string(line.substr(titleStart, close - titleStart));
  // In A="T",(1 the closing quote is at 4, so the scan starts at 6, the parenthesis.
  const std::size_t numbers = close + 2;  // past the closing quote and the comma
  if (numbers < line.size()) ScanNumbers(line.substr(numbers), w);
  return w;
}

// Fields the line never gave are written with their defaults, so a missing colour comes out as
// 16777215.
std::string FormatWindowLine(const TWindowDefinition& w) {
  return w.Name + "=\"" + w.Title + "\",(" + std::to_string(w.Left) + "," + std::to_string(w.Top) +
         "," + std::to_string(w.Width) + "," + std::to_string(w.Height) + "),0,(r" +
         std::to_string(w.ScrollColour) + "),(r" + std::to_string(w.NonScrollColour) + "),0";
}

}  // namespace qv

/*
 * Trims text by narrowing views, without copying, and reads whole numbers through one shared digit
 * reader, ReadNumber; ScanInt caps what it returns, while ParseInt refuses values outside int.
 */
#include "platform/textutil.h"

#include <climits>
#include <ctime>

namespace qv {

std::string_view TrimLeftView(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && IsTrimmedByte(s[b])) ++b;
  return s.substr(b);
}

std::string_view TrimRightView(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && IsTrimmedByte(s[e - 1])) --e;
  return s.substr(0, e);
}

std::string_view TrimView(std::string_view s) { return TrimRightView(TrimLeftView(s)); }

namespace {

// Reads blanks, sign and digits from pos; the magnitude is kept up to one past
// the int range so both callers can tell a capped value from an exact one.
bool ReadNumber(std::string_view s, std::size_t& pos, long long& value) {
  std::size_t i = pos;
  while (i < s.size() && IsCBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t digits = i;
  long long v = 0;
  // Once v passes INT_MAX, further digits are skipped but not added, so v cannot overflow.
  // 2147483648 is still kept exactly, which lets -2147483648 through.
  for (; i < s.size() && IsAsciiDigit(s[i]); ++i)
    if (v <= INT_MAX) v = v * 10 + (s[i] - '0');
  // A sign alone is no number; pos is not yet changed here.
  if (i == digits) return false;
  pos = i;
  value = negative ? -v : v;
  return true;
}

}  // namespace

bool ScanInt(std::string_view s, std::size_t& pos, int& value) {
  long long v = 0;
  if (!ReadNumber(s, pos, v)) return false;
  value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
  return true;
}

bool ParseInt(std::string_view text, int& value) {
  std::size_t pos = 0;
  long long v = 0;
  if (!ReadNumber(text, pos, v)) return false;
  while (pos < text.size() && IsCBlank(text[pos])) ++pos;
  // Text left over, as in 12x, stops pos early and fails.
  if (pos != text.size() || v > INT_MAX || v < INT_MIN) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToIntDef(std::string_view text, int def) {
  int v = def;
  return ParseInt(text, v) ? v : def;
}

long long CoarseMilliseconds() {
  timespec ts{};
  // Seconds and nanoseconds combine to milliseconds: 5 s and 250000000 ns give 5250.
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace qv

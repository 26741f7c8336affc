/*
 * Renders dates and times from patterns of letter runs such as "dd.mm.yyyy", and derives such
 * patterns from the user's locale. UserDateTimeDefaults reads the locale's strftime formats and
 * PatternFromStrftime translates them into the pattern language that FormatDateTime reads. The two
 * sides must agree on that language: text the translator puts in double quotes is what the
 * formatter copies unchanged. Month and day names come from the fixed English tables here,
 * whatever the locale.
 */
#include "templates/datetimeformat.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>

#include "platform/textutil.h"

namespace qv {

namespace {

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

char Lower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// Pads with zeros but never cuts: 7 with two digits gives "07", 2024 with two digits stays "2024".
std::string Number(int value, int digits) {
  std::string s = std::to_string(value);
  while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), '0');
  return s;
}

// The word must be given in lower case, as only the text is lowered. The position must not exceed
// the text's length, or the unsigned subtraction wraps.
bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view word) {
  if (s.size() - pos < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (Lower(s[pos + k]) != word[k]) return false;
  return true;
}

// Whether the pattern holds a 12-hour marker (am/pm, a/p, ampm).
bool HasClockMarker(std::string_view p) {
  for (std::size_t i = 0; i < p.size(); ++i)
    if (StartsWithNoCase(p, i, "am/pm") || StartsWithNoCase(p, i, "a/p") ||
        StartsWithNoCase(p, i, "ampm"))
      return true;
  return false;
}

}  // namespace

TDateTimeParts CurrentDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  TDateTimeParts t;
  // The C library counts years from 1900 and months from 0, so 124 and 2 become 2024 and March.
  // Its weekday already starts with Sunday as 0, matching the day tables.
  t.Year = tm.tm_year + 1900;
  t.Month = tm.tm_mon + 1;
  t.Day = tm.tm_mday;
  t.Hour = tm.tm_hour;
  t.Minute = tm.tm_min;
  t.Second = tm.tm_sec;
  t.DayOfWeek = tm.tm_wday;
  return t;
}

// Collects ordinary text in a literal and writes it quoted before the next separator or field. For
// example, "%e de %B" becomes d "de" mmmm; unquoted, the "d" of "de" would be read as a day.
std::string PatternFromStrftime(std::string_view format) {
  std::string out;
  std::string literal;
  auto flush = [&] {
    if (literal.empty()) return;
    out += '"' + literal + '"';
    literal.clear();
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // A lone "%" at the very end has no field letter and is kept as text.
    if (c != '%' || i + 1 == format.size()) {
      if (c == '/' || c == ':' || c == ' ' || c == '.' || c == '-' || c == ',') {
        flush();
        out += c;
      } else {
        literal += c;
      }
      continue;
    }
    char f = format[++i];
    if (f == 'E' || f == 'O') {  // alternative forms: use the plain one
      if (i + 1 == format.size()) break;
      f = format[++i];
    }
    // Stays null for "%%" and unknown fields. The literal is then not flushed, so text on both
    // sides joins into one quoted piece.
    const char* piece = nullptr;
    switch (f) {
      case 'd':
        piece = "dd";
        break;
      case 'e':
        piece = "d";
        break;
      case 'm':
        piece = "mm";
        break;
      case 'b':
      case 'h':
        piece = "mmm";
        break;
      case 'B':
        piece = "mmmm";
        break;
      case 'y':
        piece = "yy";
        break;
      case 'Y':
        piece = "yyyy";
        break;
      case 'a':
        piece = "ddd";
        break;
      case 'A':
        piece = "dddd";
        break;
      case 'H':
      case 'I':
        piece = "hh";
        break;
      case 'k':
      case 'l':
        piece = "h";
        break;
      case 'M':
        // Minutes become "nn" because an "m" run can also mean the month.
        piece = "nn";
        break;
      case 'S':
        piece = "ss";
        break;
      case 'p':
        piece = "ampm";
        break;
      case 'D':
        piece = "mm/dd/yy";
        break;
      case 'F':
        piece = "yyyy-mm-dd";
        break;
      case 'T':
        piece = "hh:nn:ss";
        break;
      case 'R':
        piece = "hh:nn";
        break;
      case 'r':
        piece = "hh:nn:ss ampm";
        break;
      case '%':
        literal += '%';
        break;
      default:
        break;  // unknown fields are left out
    }
    if (piece != nullptr) {
      flush();
      out += piece;
    }
  }
  flush();
  return out;
}

TDateTimeDefaults UserDateTimeDefaults() {
  TDateTimeDefaults d;
  // The empty name selects the locale from the user's environment; if that fails, the defaults are
  // returned as they were constructed.
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return d;
  // Copied into strings before freelocale, since the returned pointers may not outlive the locale.
  std::string date = nl_langinfo_l(D_FMT, loc);
  std::string time = nl_langinfo_l(T_FMT, loc);
  freelocale(loc);
  if (!date.empty()) d.ShortDateFormat = PatternFromStrftime(date);
  if (!time.empty()) d.LongTimeFormat = PatternFromStrftime(time);
  return d;
}

std::string FormatDateTime(std::string_view p, const TDateTimeParts& t) {
  std::string out;
  // Settled for the whole pattern up front, because the hour usually stands before the marker that
  // makes it a 12-hour one.
  const bool twelve = HasClockMarker(p);
  bool afterHour = false;  // an "m" run right after an hour means minutes
  std::size_t i = 0;
  // Counts the repeated letter in either case and moves past it. Each switch case for a field must
  // call it, or the loop would not advance.
  auto run = [&](char letter) {
    std::size_t n = 0;
    while (i + n < p.size() && Lower(p[i + n]) == letter) ++n;
    i += n;
    return n;
  };
  while (i < p.size()) {
    char c = p[i];
    char l = Lower(c);
    if (c == '"' || c == '\'') {
      std::size_t end = p.find(c, i + 1);
      // An unclosed quote takes the rest of the pattern as text.
      if (end == std::string_view::npos) end = p.size();
      out.append(p.substr(i + 1, end - i - 1));
      i = end < p.size() ? end + 1 : end;
      continue;
    }
    // The markers are tested before the switch, which would otherwise copy the "a" and read the
    // "m" as a month.
    if (StartsWithNoCase(p, i, "am/pm")) {
      bool pm = t.Hour >= 12;
      // Copies the pattern's own letters, so their case is kept: at 14:00 "am/pm" gives "pm" and
      // "AM/PM" gives "PM".
      std::string_view src = p.substr(i + (pm ? 3 : 0), 2);
      out.append(src);
      i += 5;
      continue;
    }
    if (StartsWithNoCase(p, i, "a/p")) {
      out += p[i + (t.Hour >= 12 ? 2 : 0)];
      i += 3;
      continue;
    }
    if (StartsWithNoCase(p, i, "ampm")) {
      out += t.Hour >= 12 ? "PM" : "AM";
      i += 4;
      continue;
    }
    switch (l) {
      case 'y': {
        std::size_t n = run('y');
        // One or two letters give the year's last two digits, three or more the full year: 2024
        // becomes "24" or "2024".
        out += n <= 2 ? Number(t.Year % 100, 2) : Number(t.Year, 4);
        afterHour = false;
        break;
      }
      case 'm': {
        std::size_t n = run('m');
        // In "mm/dd hh:mm" the first run is the month and the second the minutes, so 7 March 14:05
        // gives "03/07 14:05". Three or more letters name the month even after an hour.
        if (afterHour && n <= 2) {
          out += Number(t.Minute, static_cast<int>(n));
        } else if (n == 1 || n == 2) {
          out += Number(t.Month, static_cast<int>(n));
        } else if (t.Month >= 1 && t.Month <= 12) {
          out += n == 3 ? kShortMonths[t.Month - 1] : kLongMonths[t.Month - 1];
        }
        afterHour = false;
        break;
      }
      case 'd': {
        std::size_t n = run('d');
        // A weekday out of range falls back to Sunday, which keeps the table index valid.
        int dow = t.DayOfWeek >= 0 && t.DayOfWeek <= 6 ? t.DayOfWeek : 0;
        if (n <= 2)
          out += Number(t.Day, static_cast<int>(n));
        else
          out += n == 3 ? kShortDays[dow] : kLongDays[dow];
        afterHour = false;
        break;
      }
      case 'h': {
        std::size_t n = run('h');
        int hour = t.Hour;
        if (twelve) {
          // Maps 0 and 12 to 12, and 13 to 1.
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        out += Number(hour, n >= 2 ? 2 : 1);
        afterHour = true;
        break;
      }
      case 'n': {
        std::size_t n = run('n');
        out += Number(t.Minute, n >= 2 ? 2 : 1);
        afterHour = false;
        break;
      }
      case 's': {
        std::size_t n = run('s');
        out += Number(t.Second, n >= 2 ? 2 : 1);
        afterHour = false;
        break;
      }
      default:
        out += c;
        ++i;
        // Only a colon or a space keeps the link to the hour: in "hh:mm" the second run is
        // minutes, in "hh-mm" it is the month.
        if (c != ':' && c != ' ') afterHour = false;
        break;
    }
  }
  return out;
}

}  // namespace qv

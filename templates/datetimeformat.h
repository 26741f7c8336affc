// Date and time texts of the template tokens, in the class library's
// pattern language:
//   d dd ddd dddd   day, two-digit day, short and long day name
//   m mm mmm mmmm   month, two-digit month, short and long month name
//                   (after an hour, m and mm are minutes)
//   yy yyyy         two- and four-digit year (any other run of y: yyyy for
//                   three or more, yy for one or two)
//   h hh n nn s ss  hour, minute, second (one or two digits)
//   am/pm a/p ampm  12-hour clock with its marker (ampm: "AM"/"PM")
//   "..." '...'     literal text; / and : are written as they stand
// Letters are matched ignoring case; any other byte is copied.  Names are
// English.  No locale-dependent C function is used on the pattern.
#pragma once

#include <string>
#include <string_view>

namespace qv {

struct TDateTimeParts {
  int Year = 1899;
  int Month = 12;  // 1..12
  int Day = 30;    // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int DayOfWeek = 6;  // 0 Sunday .. 6 Saturday
};

// The patterns used when a token gives none.
struct TDateTimeDefaults {
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongTimeFormat = "hh:nn:ss";
};

// Local date and time now.
TDateTimeParts CurrentDateTime();
// The user's short date and long time patterns, from the time formats of the
// user's locale settings (LC_ALL, LC_TIME, LANG); the defaults above when
// the locale cannot be loaded.
TDateTimeDefaults UserDateTimeDefaults();
// A C-library time pattern ("%d/%m/%Y") in the pattern language above.
std::string PatternFromStrftime(std::string_view format);

std::string FormatDateTime(std::string_view pattern, const TDateTimeParts& t);

}  // namespace qv

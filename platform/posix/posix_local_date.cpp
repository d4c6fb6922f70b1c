#include "platform/local_date.h"

#include <locale.h>
#include <time.h>

namespace platform {

// The environment's LC_TIME (LC_ALL, LC_TIME, LANG), without changing the
// program's own locale.
std::string LocalDateText(int year, int month, int day) {
  locale_t locale = newlocale(LC_TIME_MASK, "", nullptr);
  if (!locale) locale = newlocale(LC_TIME_MASK, "C", nullptr);
  if (!locale) return std::string();
  tm date = {};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_hour = 12;
  date.tm_isdst = -1;
  timegm(&date);  // the weekday and day of the year, for formats that show them
  char text[64];
  const std::size_t length = strftime_l(text, sizeof text, "%x", &date, locale);
  freelocale(locale);
  return std::string(text, length);
}

}  // namespace platform

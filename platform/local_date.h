// A calendar date written as the user's locale writes dates (the short
// form: 14.07.2019, 07/14/2019, 2019/07/14, ...).
#pragma once

#include <string>

namespace platform {
// `month` 1..12, `day` 1..31; "" when the date cannot be written.
std::string LocalDateText(int year, int month, int day);
}  // namespace platform

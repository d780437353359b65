// The five texts a shooting date can be stamped as, in the order of the date forms:
//   0 day, hour on the 12-hour clock, minute and the meridiem ("5 12:05 PM")
//   1 day, hour and minute on the 24-hour clock ("5 12:05")
//   2 year, month and day ("2024 3 5")
//   3 the month's short name, day and year ("Mar 5 2024")
//   4 day, month and year ("5 3 2024")
// The meridiem and month texts come from the program's string tables; the two meridiem texts
// are looked up once per process (once the tables have them). Safe from any thread.
#pragma once

#include <vector>

#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

// The five texts of a valid date; none for an invalid one.
std::vector<XpStringT> DatePrintDateTexts(const XpDateTime& date);

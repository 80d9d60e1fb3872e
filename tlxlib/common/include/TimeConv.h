// Calendar conversion of unix seconds (UTC, no leap seconds).
#pragma once
#include <cstdint>

namespace tlx {

uint32_t days_of_month(uint32_t year, uint32_t month);
void unix_to_calendar(uint64_t seconds, uint32_t* year, uint32_t* month, uint32_t* day,
                      uint32_t* hour, uint32_t* minute, uint32_t* second);
int64_t calendar_to_unix(uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                         uint32_t minute, uint32_t second);
// Round trip of 353198 moments from 1970 to 2356, printing every thousandth
// date on standard output; true when every one came back unchanged.
bool time_conv_self_test();

} // namespace tlx

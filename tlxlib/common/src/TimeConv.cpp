#include "TimeConv.h"

#include <cassert>
#include <cstdio>

#include "zplat/cformat.h"

namespace tlx {

namespace {

bool isLeap(uint32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

} // namespace

uint32_t days_of_month(uint32_t year, uint32_t month) {
    switch (month) {
    case 2:
        return isLeap(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

void unix_to_calendar(uint64_t s, uint32_t* year, uint32_t* month, uint32_t* day, uint32_t* hour,
                      uint32_t* minute, uint32_t* second) {
    uint32_t se = static_cast<uint32_t>(s % 60);
    uint32_t mi = static_cast<uint32_t>((s / 60) % 60);
    uint32_t ho = static_cast<uint32_t>((s / 3600) % 24);
    uint64_t d = s / 86400;
    uint32_t ye = 1970;
    // Whole 400-year cycles (146097 days) first, so far dates take no long walk;
    // the rest year by year as the calendar counts.
    ye += static_cast<uint32_t>(d / 146097) * 400;
    d %= 146097;
    for (;;) {
        uint32_t len = isLeap(ye) ? 366 : 365;
        if (d < len)
            break;
        d -= len;
        ++ye;
    }
    uint32_t mo = 1;
    while (d >= days_of_month(ye, mo)) {
        d -= days_of_month(ye, mo);
        ++mo;
    }
    uint32_t da = static_cast<uint32_t>(d) + 1;
    assert(ye >= 1970);
    assert(mo >= 1);
    assert(mo <= 12);
    assert(da >= 1);
    assert(da <= days_of_month(ye, mo));
    assert(ho <= 23);
    assert(mi <= 59);
    assert(se <= 59);
    if (year)
        *year = ye;
    if (month)
        *month = mo;
    if (day)
        *day = da;
    if (hour)
        *hour = ho;
    if (minute)
        *minute = mi;
    if (second)
        *second = se;
}

int64_t calendar_to_unix(uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                         uint32_t minute, uint32_t second) {
    assert(year >= 1970);
    assert(month >= 1);
    assert(month <= 12);
    assert(day >= 1);
    assert(day <= days_of_month(year, month));
    assert(hour <= 23);
    assert(minute <= 59);
    assert(second <= 59);
    int64_t leaps = 0;
    for (uint32_t y = 1972; y < year; y += 4) {
        if (isLeap(y))
            ++leaps;
    }
    int64_t monthDays = 0;
    for (uint32_t m = 1; m < month && m <= 12; ++m)
        monthDays += days_of_month(year, m);
    return static_cast<int64_t>(minute) * 60 + second + static_cast<int64_t>(hour) * 3600 +
           (static_cast<int64_t>(day) - 1) * 86400 +
           (static_cast<int64_t>(year) - 1970) * 31536000 + leaps * 86400 + monthDays * 86400;
}

bool time_conv_self_test() {
    uint32_t count = 0;
    for (uint64_t t = 0; t < 12208988801ull; t += 34567) {
        uint32_t ye, mo, da, ho, mi, se;
        unix_to_calendar(t, &ye, &mo, &da, &ho, &mi, &se);
        std::string date =
            zplat::cformat("%04u-%02u-%02u %02u:%02u:%02u\n", ye, mo, da, ho, mi, se);
        if (count % 1000 == 0)
            std::fputs(date.c_str(), stdout);
        int64_t back = calendar_to_unix(ye, mo, da, ho, mi, se);
        if (back != static_cast<int64_t>(t)) {
            std::fputs(zplat::cformat("tid_i_sek = %llu = unix_time => ",
                                      static_cast<unsigned long long>(t))
                           .c_str(),
                       stdout);
            date.pop_back();
            std::fputs(date.c_str(), stdout);
            std::fputs(" = convert_time => ", stdout);
            std::fputs(zplat::cformat("%lld\n", static_cast<long long>(back)).c_str(), stdout);
            return false;
        }
        ++count;
    }
    std::fputs(
        zplat::cformat("Converted %u different times back and forth and all seems ok\n", count)
            .c_str(),
        stdout);
    return true;
}

} // namespace tlx

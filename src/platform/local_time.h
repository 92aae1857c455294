#pragma once
// Local time with its offset from UTC, as the system's time zone gives it.
#include <ctime>

namespace ponzo::platform {

struct LocalTime {
    std::tm fields{};           // tm_year from 1900, tm_mon from 0, as std::tm has them
    long utcOffsetMinutes = 0;  // east of UTC positive: +540 in Japan
};
LocalTime ToLocalTime(std::time_t seconds);

}  // namespace ponzo::platform

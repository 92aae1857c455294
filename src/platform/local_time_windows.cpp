// Local time on Windows, from the system's time zone with its daylight-saving rules
// for the year in question.
#include <windows.h>

#include "platform/local_time.h"

namespace ponzo::platform {

namespace {

// FILETIME counts 100-nanosecond ticks from 1601; time_t counts seconds from 1970.
constexpr long long kTicksPerSecond = 10'000'000;
constexpr long long kSecondsFrom1601To1970 = 11'644'473'600;

long long Ticks(const SYSTEMTIME& time) {
    FILETIME file{};
    ::SystemTimeToFileTime(&time, &file);
    return static_cast<long long>((static_cast<unsigned long long>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
}

int DayOfYear(const SYSTEMTIME& time) {
    static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int year = time.wYear;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDaysBefore[time.wMonth - 1] + time.wDay - 1 + (leap && time.wMonth > 2 ? 1 : 0);
}

}  // namespace

LocalTime ToLocalTime(std::time_t seconds) {
    const unsigned long long ticks =
        static_cast<unsigned long long>((static_cast<long long>(seconds) + kSecondsFrom1601To1970) * kTicksPerSecond);
    const FILETIME file{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{}, local{};
    ::FileTimeToSystemTime(&file, &utc);
    // The zone's rules for that very year (they have changed over the years);
    // GetTimeZoneInformation gives those of the current year only.
    DYNAMIC_TIME_ZONE_INFORMATION dynamic{};
    const DWORD zoneKind = ::GetDynamicTimeZoneInformation(&dynamic);
    TIME_ZONE_INFORMATION zone{};
    if (!::GetTimeZoneInformationForYear(utc.wYear, &dynamic, &zone)) ::GetTimeZoneInformation(&zone);
    if (zoneKind == TIME_ZONE_ID_INVALID || !::SystemTimeToTzSpecificLocalTime(&zone, &utc, &local)) local = utc;

    LocalTime result;
    result.utcOffsetMinutes = static_cast<long>((Ticks(local) - Ticks(utc)) / (60 * kTicksPerSecond));
    std::tm& fields = result.fields;
    fields.tm_year = local.wYear - 1900;
    fields.tm_mon = local.wMonth - 1;
    fields.tm_mday = local.wDay;
    fields.tm_hour = local.wHour;
    fields.tm_min = local.wMinute;
    fields.tm_sec = local.wSecond;
    fields.tm_wday = local.wDayOfWeek;
    fields.tm_yday = DayOfYear(local);
    // Bias is minutes west of UTC; daylight time is any offset beyond the standard one.
    const long standardOffset = -(zone.Bias + zone.StandardBias);
    fields.tm_isdst = zoneKind != TIME_ZONE_ID_UNKNOWN && zoneKind != TIME_ZONE_ID_INVALID &&
                      result.utcOffsetMinutes != standardOffset;
    return result;
}

}  // namespace ponzo::platform

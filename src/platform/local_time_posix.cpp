/*
 * Converts a time to local time with localtime_r and takes the offset from tm_gmtoff.
 */
#include <time.h>

#include "platform/local_time.h"

namespace ponzo::platform {

LocalTime ToLocalTime(std::time_t seconds) {
    LocalTime local;
    localtime_r(&seconds, &local.fields);
    // tm_gmtoff is in seconds east of UTC: 32400 gives 540.
    local.utcOffsetMinutes = local.fields.tm_gmtoff / 60;
    return local;
}

}  // namespace ponzo::platform

// The C library's local-time conversion behind the time stamps.
#include "platform/sys/LocalTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

std::int64_t WallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void FormatLocalTime(std::int64_t wallClockMs, std::span<char, kLocalTimeTextSize> out)
{
    const std::time_t seconds = static_cast<std::time_t>(wallClockMs / 1000);
    const int millis = static_cast<int>(wallClockMs % 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // Room for the widest numbers the format can give, though the fields are in range.
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d",
                  (local.tm_year + 1900) % 10000, (local.tm_mon + 1) % 100, local.tm_mday % 100,
                  local.tm_hour % 100, local.tm_min % 100, local.tm_sec % 100, millis % 1000);
    std::copy(text, text + kLocalTimeTextSize, out.begin());
}

/*
 * Builds LocalTime values for the two clocks. SystemClock reads the real clock and really sleeps,
 * while VirtualClock only adds each sleep to elapsed_ and reports its start plus that sum.
 */
#include "app/clocks.h"

#include <ctime>
#include <thread>

namespace tav {

namespace {
LocalTime FromTm(const std::tm& tm) {
    LocalTime local;
    local.year = tm.tm_year + 1900;
    local.month = tm.tm_mon + 1;
    local.day = tm.tm_mday;
    local.hour = tm.tm_hour;
    local.minute = tm.tm_min;
    local.second = tm.tm_sec;
    local.weekday = tm.tm_wday;
    local.yearDay = tm.tm_yday;
    return local;
}
}  // namespace

LocalTime ToLocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    // localtime_r writes into the caller's tm rather than a shared buffer, so concurrent calls
    // don't overwrite each other.
    localtime_r(&t, &tm);
    return FromTm(tm);
}

LocalTime SystemClock::Now() {
    return ToLocalTime(std::chrono::system_clock::now());
}

void SystemClock::Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

std::chrono::milliseconds SystemClock::Monotonic() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

VirtualClock::VirtualClock()
    : start_(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())) {}

VirtualClock::VirtualClock(const LocalTime& start) : fixed_(true), fixedStart_(start) {}

LocalTime VirtualClock::Now() {
    if (!fixed_) return ToLocalTime(start_ + elapsed_);
    // A fixed start: advance the fields by the virtual time slept, through the C library so
    // that days and months roll over correctly.
    std::tm tm{};
    tm.tm_year = fixedStart_.year - 1900;
    tm.tm_mon = fixedStart_.month - 1;
    tm.tm_mday = fixedStart_.day;
    tm.tm_hour = fixedStart_.hour;
    tm.tm_min = fixedStart_.minute;
    // Example: a start of 9:30:15 with 50,000 ms slept gives tm_sec 65, which mktime normalises to
    // 9:31:05; leftover milliseconds are dropped, and tm_isdst -1 lets mktime choose daylight
    // saving.
    tm.tm_sec = fixedStart_.second + static_cast<int>(elapsed_.count() / 1000);
    tm.tm_isdst = -1;
    std::mktime(&tm);
    return FromTm(tm);
}

}  // namespace tav

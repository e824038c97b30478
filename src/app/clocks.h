#pragma once
// The two clocks of the program: the real one, and a virtual one whose waits pass at once.
// The virtual Writer runs on the virtual clock, so a session against it takes milliseconds
// while every wait the protocol asks for is still made, on virtual time.
#include <chrono>

#include "app/ports.h"

namespace tav {

class SystemClock : public Clock {
public:
    LocalTime Now() override;
    void Sleep(std::chrono::milliseconds duration) override;
    std::chrono::milliseconds Monotonic() override;
};

class VirtualClock : public Clock {
public:
    // Starts at the real local time.
    VirtualClock();
    // Starts at a fixed local time (tests).
    explicit VirtualClock(const LocalTime& start);

    LocalTime Now() override;
    void Sleep(std::chrono::milliseconds duration) override { elapsed_ += duration; }
    std::chrono::milliseconds Monotonic() override { return elapsed_; }

    std::chrono::milliseconds Slept() const { return elapsed_; }

private:
    std::chrono::sys_seconds start_;
    std::chrono::milliseconds elapsed_{0};
    bool fixed_ = false;
    LocalTime fixedStart_;
};

// Converts a point in time to local time through the C library.
LocalTime ToLocalTime(std::chrono::system_clock::time_point when);

}  // namespace tav

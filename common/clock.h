#pragma once

#include "date_time.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace stagora {

// The current time, injectable so that tests control it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
    // The process-wide clock: the system clock unless a test installed another.
    static Clock &instance();
    static void setInstance(Clock *clock); // nullptr restores the system clock
};

class SystemClock : public Clock {
public:
    DateTime now() const override;
};

// A single-shot timer that can be restarted; starting it again replaces the pending shot.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Makes timers; tests pass a fake source whose time they advance by hand.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<Timer> createTimer() = 0;
    static TimerSource &system();
};

// Timers on the Qt event loop.
class SystemTimerSource : public TimerSource {
public:
    std::unique_ptr<Timer> createTimer() override;
};

} // namespace stagora

#pragma once

#include "common/clock.h"

#include <map>
#include <memory>

namespace stagora::testing {

// A clock that only moves when a test says so.
class FakeClock : public Clock {
public:
    explicit FakeClock(DateTime start = DateTime::fromMicrosecondsSinceEpoch(1700000000000000LL, true))
        : now_(start)
    {
    }
    DateTime now() const override { return now_; }
    void set(DateTime now) { now_ = now; }
    void advance(std::chrono::microseconds by) { now_ = now_.addMicroseconds(by.count()); }

private:
    DateTime now_;
};

// Timers that fire when the test advances time, in due order; the optional clock moves along.
class FakeTimerSource : public TimerSource {
public:
    explicit FakeTimerSource(FakeClock *clock = nullptr) : clock_(clock) {}
    std::unique_ptr<Timer> createTimer() override;

    // Moves time forward, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds elapsed() const { return now_; }
    // Timers waiting to fire.
    int pendingCount() const { return int(pending_.size()); }

private:
    friend class FakeTimer;
    struct Shot {
        std::function<void()> callback;
    };
    FakeClock *clock_;
    std::chrono::milliseconds now_{0};
    quint64 nextSequence_ = 0;
    // (due, sequence) -> shot; the sequence keeps timers due at the same time in start order.
    std::map<std::pair<std::chrono::milliseconds, quint64>, std::pair<class FakeTimer *, Shot>> pending_;
    void cancel(class FakeTimer *timer);
};

} // namespace stagora::testing

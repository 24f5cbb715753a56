/*
 * Fake timers whose schedule lives in the source's pending_ map, keyed by due time and start
 * sequence. They fire only when advance is called. The optional FakeClock is moved along so that
 * each callback sees its own due time.
 */
#include "fake_time.h"

namespace stagora::testing {

// A timer holds only its source pointer, so isActive scans the map. Starting cancels first, so a
// timer has at most one entry, and the destructor cancels so a destroyed timer never fires.
class FakeTimer : public Timer {
public:
    explicit FakeTimer(FakeTimerSource *source) : source_(source) {}
    ~FakeTimer() override { source_->cancel(this); }
    void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override
    {
        source_->cancel(this);
        source_->pending_[{source_->now_ + interval, source_->nextSequence_++}] = {this, {std::move(onTimeout)}};
    }
    void stop() override { source_->cancel(this); }
    bool isActive() const override
    {
        for (const auto &[due, entry] : source_->pending_) {
            if (entry.first == this)
                return true;
        }
        return false;
    }

private:
    FakeTimerSource *source_;
};

std::unique_ptr<Timer> FakeTimerSource::createTimer()
{
    return std::make_unique<FakeTimer>(this);
}

void FakeTimerSource::cancel(FakeTimer *timer)
{
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.first == timer)
            it = pending_.erase(it);
        else
            ++it;
    }
}

void FakeTimerSource::advance(std::chrono::milliseconds by)
{
    const auto target = now_ + by;
    // The loop rechecks the earliest entry each time, so a timer that a callback starts within the
    // target also fires. For example, with a timer due at 250 ms and time at 100 ms, advance(200)
    // moves the clock by 150 ms, fires the timer, then moves it 50 ms more to 300 ms.
    while (!pending_.empty() && pending_.begin()->first.first <= target) {
        // The entry is removed before its callback runs, so the callback may restart or destroy
        // its own timer.
        auto node = pending_.extract(pending_.begin());
        const auto due = node.key().first;
        if (clock_)
            clock_->advance(std::chrono::duration_cast<std::chrono::microseconds>(due - now_));
        now_ = due;
        node.mapped().second.callback();
    }
    if (clock_)
        clock_->advance(std::chrono::duration_cast<std::chrono::microseconds>(target - now_));
    now_ = target;
}

} // namespace stagora::testing

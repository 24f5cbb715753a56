/*
 * Gives the code one source of the current time and of single-shot timers, each replaceable behind
 * an interface. Clock::instance returns the clock stored by setInstance or, when none is stored, a
 * function-local SystemClock; TimerSource::system makes timers that each wrap their own QTimer.
 */
#include "clock.h"

#include <QDateTime>
#include <QTimer>

#include <atomic>

namespace stagora {

namespace {
// Holds a pointer that the code never deletes, so an installed clock must stay alive for as long
// as it is installed.
std::atomic<Clock *> installedClock{nullptr};

class QtTimer : public Timer {
public:
    QtTimer() { timer_.setSingleShot(true); }
    void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override
    {
        timer_.stop();
        // Disconnecting first means a restart fires only the newest callback, not every earlier
        // one as well.
        QObject::disconnect(connection_);
        connection_ = QObject::connect(&timer_, &QTimer::timeout, [callback = std::move(onTimeout)] { callback(); });
        timer_.start(interval);
    }
    void stop() override
    {
        timer_.stop();
        QObject::disconnect(connection_);
    }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    QMetaObject::Connection connection_;
};
} // namespace

DateTime SystemClock::now() const
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return DateTime::fromMicrosecondsSinceEpoch(micros, false);
}

Clock &Clock::instance()
{
    static SystemClock systemClock;
    Clock *installed = installedClock.load();
    return installed ? *installed : systemClock;
}

void Clock::setInstance(Clock *clock)
{
    installedClock.store(clock);
}

std::unique_ptr<Timer> SystemTimerSource::createTimer()
{
    return std::make_unique<QtTimer>();
}

TimerSource &TimerSource::system()
{
    static SystemTimerSource source;
    return source;
}

} // namespace stagora

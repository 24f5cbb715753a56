/*
 * Tests the async helpers. SerialChain runs coroutine tasks one after another, and runInWorker
 * runs a function away from the calling thread and hands back its result or exception. FakeClock
 * and FakeTimerSource drive time by hand. Each test builds tasks, drives them to completion with
 * testing::await, and checks values, errors and the order of side effects. Gate lets a test hold
 * an operation open until the test emits opened.
 */
#include "common/async.h"
#include "common/errors.h"
#include "support/await.h"
#include "support/fake_time.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace stagora;
using namespace std::chrono_literals;

using testing::await;

class TestAsync : public QObject {
    Q_OBJECT
private slots:
    // Checks that a task queued second waits for the first to finish, even though it never
    // suspends itself.
    void chainRunsInOrder();
    void chainSurvivesFailure();
    void workerReturnsValue();
    void workerHandsBackErrorUnchanged();
    void fakeTimersFireInDueOrder();
};

// An operation that waits for an outside trigger, so the test decides when it finishes.
struct Gate : QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

void TestAsync::chainRunsInOrder()
{
    SerialChain chain;
    QStringList log;
    Gate gate;
    auto first = chain.run([&]() -> QCoro::Task<int> {
        log << "first start";
        co_await qCoro(&gate, &Gate::opened);
        log << "first end";
        co_return 1;
    });
    auto second = chain.run([&]() -> QCoro::Task<int> {
        log << "second";
        co_return 2;
    });
    QVERIFY(chain.isBusy());
    // After one event pass the log holds only the first task's start, so the second is still
    // queued behind the first, which is suspended on the gate.
    QCoreApplication::processEvents();
    QCOMPARE(log, QStringList{"first start"});
    // Opening the gate is deferred to the event loop that await spins, so the first task resumes
    // while the test is waiting on the second.
    QTimer::singleShot(0, &gate, &Gate::open);
    // Awaiting only the second task also completes the first, because the chain starts the second
    // only after the first ends; the log then holds all three entries in order.
    QCOMPARE(await(std::move(second)), 2);
    QCOMPARE(log, (QStringList{"first start", "first end", "second"}));
    QCOMPARE(await(std::move(first)), 1);
    QVERIFY(!chain.isBusy());
}

void TestAsync::chainSurvivesFailure()
{
    SerialChain chain;
    // co_return makes the lambda a coroutine, so the throw surfaces when the task is awaited, as
    // the catch below expects.
    auto failing = chain.run([]() -> QCoro::Task<void> {
        throw StateError(QStringLiteral("LIBRARY_BUSY"));
        co_return;
    });
    auto next = chain.run([]() -> QCoro::Task<QString> { co_return QStringLiteral("ok"); });
    try {
        await(std::move(failing));
        QFAIL("no error");
    } catch (const StateError &e) {
        QCOMPARE(e.code(), QStringLiteral("LIBRARY_BUSY"));
    }
    // A failed task does not stop later tasks in the chain from running.
    QCOMPARE(await(std::move(next)), QStringLiteral("ok"));
}

void TestAsync::workerReturnsValue()
{
    // Captured so the worker can assert that it runs on a different thread.
    QThread *const uiThread = QThread::currentThread();
    std::vector<int> input{1, 2, 3};
    auto task = runInWorker([input, uiThread] {
        Q_ASSERT(QThread::currentThread() != uiThread);
        int sum = 0;
        for (int v : input)
            sum += v;
        return sum;
    });
    QCOMPARE(await(std::move(task)), 6);
    // A void function also works; awaiting it only waits for completion.
    await(runInWorker([] {}));
}

void TestAsync::workerHandsBackErrorUnchanged()
{
    try {
        // The FormatError thrown in the worker reaches the awaiting code with its type and message
        // intact.
        await(runInWorker([]() -> int { throw FormatError(QStringLiteral("Invalid changes")); }));
        QFAIL("no error");
    } catch (const FormatError &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid changes"));
    }
}

void TestAsync::fakeTimersFireInDueOrder()
{
    testing::FakeClock clock;
    testing::FakeTimerSource timers(&clock);
    const auto start = clock.now();
    QStringList fired;
    auto debounce = timers.createTimer();
    auto other = timers.createTimer();
    debounce->start(500ms, [&] { fired << "debounce"; });
    other->start(120ms, [&] { fired << QStringLiteral("settle at %1").arg(timers.elapsed().count()); });
    // Advancing 300 ms fires only the 120 ms timer, and elapsed() reads 120 inside its callback,
    // so time stops at each due point rather than jumping to the end.
    timers.advance(300ms);
    QCOMPARE(fired, QStringList{"settle at 120"});
    // Restarting replaces the pending shot.
    debounce->start(500ms, [&] { fired << "debounce"; });
    // The restart at 300 ms makes debounce due at 800 ms, not 500 ms, so 499 ms later (at 799) it
    // still has not fired.
    timers.advance(499ms);
    QCOMPARE(fired.size(), 1);
    QVERIFY(debounce->isActive());
    // One more millisecond reaches 800 ms, which fires the timer and leaves it inactive.
    timers.advance(1ms);
    QCOMPARE(fired.last(), QStringLiteral("debounce"));
    QVERIFY(!debounce->isActive());
    // The clock moved by exactly the total advanced: 300 + 499 + 1 = 800 ms.
    QCOMPARE(clock.now().microsecondsSinceEpoch() - start.microsecondsSinceEpoch(), qint64(800000));
    debounce->start(10ms, [&] { fired << "never"; });
    debounce.reset(); // a destroyed timer never fires
    timers.advance(20ms);
    // The last entry is still "debounce", so the callback of the destroyed timer never appended
    // "never".
    QCOMPARE(fired.last(), QStringLiteral("debounce"));
}

QTEST_GUILESS_MAIN(TestAsync)
#include "tst_async.moc"

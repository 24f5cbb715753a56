#pragma once

#include "errors.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <type_traits>
#include <variant>

namespace stagora {

// GCC 12 destroys a temporary aggregate or lambda that is built inside a co_await expression too
// early, while a copy of it is still in use (heap-use-after-free). So never write
//     co_await runInWorker([x] { ... });          // wrong
// but name the task (or the lambda) first:
//     auto task = runInWorker([x] { ... });
//     co_await std::move(task);
// Temporaries of class types with constructors (QString, QByteArray) are safe.

// Runs operations of one kind strictly one after another, in the order they were handed in.
// A failed operation hands its error to its own caller and does not stop the chain.
// The chain must outlive the operations handed to it.
class SerialChain {
public:
    SerialChain() = default;
    SerialChain(const SerialChain &) = delete;
    SerialChain &operator=(const SerialChain &) = delete;

    // op: a callable returning QCoro::Task<T>.
    template <typename Op>
    auto run(Op op) -> std::invoke_result_t<Op>
    {
        QPromise<void> done;
        done.start();
        QFuture<void> previous = std::exchange(tail_, done.future());
        return runAfter(std::move(previous), std::move(done), std::move(op));
    }

    // True while an operation is running or waiting.
    bool isBusy() const { return !tail_.isFinished(); }

private:
    struct Finish {
        QPromise<void> &promise;
        ~Finish() { promise.finish(); }
    };

    template <typename Op>
    static auto runAfter(QFuture<void> previous, QPromise<void> done, Op op) -> std::invoke_result_t<Op>
    {
        if (!previous.isFinished())
            co_await previous;
        Finish finish{done};
        co_return co_await op();
    }

    QFuture<void> tail_;
};

namespace detail {
template <typename T>
using WorkerResult = std::variant<std::conditional_t<std::is_void_v<T>, std::monostate, T>, std::exception_ptr>;

template <typename T>
QCoro::Task<T> awaitWorker(QFuture<WorkerResult<T>> future)
{
    WorkerResult<T> result = co_await future;
    if (result.index() == 1)
        std::rethrow_exception(std::get<1>(result));
    if constexpr (!std::is_void_v<T>)
        co_return std::move(std::get<0>(result));
}
} // namespace detail

// Runs fn() in a short-lived worker thread and awaits its result on the caller's loop. fn must
// own copies of everything it reads. An exception thrown by fn reaches the awaiting caller unchanged.
template <typename Fn>
auto runInWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn>>
{
    using T = std::invoke_result_t<Fn>;
    using Result = detail::WorkerResult<T>;
    QFuture<Result> future = QtConcurrent::run([fn = std::move(fn)]() mutable -> Result {
        try {
            if constexpr (std::is_void_v<T>) {
                fn();
                return Result(std::in_place_index<0>, std::monostate{});
            } else {
                return Result(std::in_place_index<0>, fn());
            }
        } catch (...) {
            return Result(std::in_place_index<1>, std::current_exception());
        }
    });
    return detail::awaitWorker<T>(std::move(future));
}

} // namespace stagora

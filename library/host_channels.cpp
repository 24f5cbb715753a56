/*
 * Implements the channel hub and its results. Handlers live in a hash keyed by channel name.
 * invokeMethod looks up a handler, copies it, calls it and awaits its task. Synchronous handlers
 * are wrapped so that they fit the same task-returning signature. Each ChannelResult factory fills
 * only the fields of its own kind and leaves the rest empty.
 */
#include "host_channels.h"

namespace stagora {
namespace {
// Wraps an already computed result in a task that completes without suspending, so sync handlers
// match MethodHandler.
QCoro::Task<ChannelResult> answered(ChannelResult result)
{
    co_return result;
}
} // namespace

ChannelResult::ChannelResult(Kind kind, QVariant value, QString code, QString message, QVariant details)
    : kind_(kind), value_(std::move(value)), errorCode_(std::move(code)), errorMessage_(std::move(message)),
      errorDetails_(std::move(details))
{
}

ChannelResult ChannelResult::success(QVariant value)
{
    // A success carries only its value; code, message and details stay empty.
    return ChannelResult(Kind::success, std::move(value), {}, {}, {});
}

ChannelResult ChannelResult::error(QString code, QString message, QVariant details)
{
    return ChannelResult(Kind::error, {}, std::move(code), std::move(message), std::move(details));
}

ChannelResult ChannelResult::notImplemented()
{
    return ChannelResult(Kind::notImplemented, {}, {}, {}, {});
}

HostChannels &HostChannels::instance()
{
    // Created on the first call and kept until the program exits, so every caller shares one
    // handler table.
    static HostChannels hub;
    return hub;
}

void HostChannels::setHandler(const QString &channel, MethodHandler handler)
{
    // QHash::insert replaces any handler already set for the channel.
    if (handler)
        handlers_.insert(channel, std::move(handler));
    else
        handlers_.remove(channel);
}

void HostChannels::setSyncHandler(const QString &channel, std::function<ChannelResult(const MethodCall &call)> handler)
{
    if (!handler) {
        handlers_.remove(channel);
        return;
    }
    // The sync handler runs inside the wrapper, before answered is called, so it runs during
    // invokeMethod's call of the handler.
    handlers_.insert(channel, [handler = std::move(handler)](MethodCall call) { return answered(handler(call)); });
}

bool HostChannels::hasHandler(const QString &channel) const
{
    return handlers_.contains(channel);
}

QCoro::Task<ChannelResult> HostChannels::invokeMethod(QString channel, QString method, QVariant arguments)
{
    const auto found = handlers_.constFind(channel);
    // An unknown channel answers without calling any handler.
    if (found == handlers_.constEnd())
        co_return ChannelResult::notImplemented();
    // A copy, so that a handler may replace or remove itself while it runs.
    const MethodHandler handler = *found;
    auto task = handler(MethodCall{std::move(method), std::move(arguments)});
    // Awaiting the task passes on the handler's result or its exception.
    co_return co_await std::move(task);
}

} // namespace stagora

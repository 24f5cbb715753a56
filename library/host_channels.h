#pragma once

#include <QCoroTask>
#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QVariant>

#include <functional>

namespace stagora {

// The main window's appearance: method "setThemeMode" with one integer, 0 follows the system,
// 1 light, 2 dark. The host answers with an empty success.
inline constexpr QLatin1String windowAppearanceChannel{"stagora/window_appearance"};
inline constexpr QLatin1String setThemeModeMethod{"setThemeMode"};

// One call on a named channel: the method's name and its argument (a QVariant the handler owns).
struct MethodCall {
    QString method;
    QVariant arguments;
};

// What a handler answers: a value, an error with a code, or that it does not know the method.
class ChannelResult {
public:
    enum class Kind { success, error, notImplemented };

    static ChannelResult success(QVariant value = {});
    static ChannelResult error(QString code, QString message = {}, QVariant details = {});
    static ChannelResult notImplemented();

    Kind kind() const { return kind_; }
    bool isSuccess() const { return kind_ == Kind::success; }
    const QVariant &value() const { return value_; }
    const QString &errorCode() const { return errorCode_; }
    const QString &errorMessage() const { return errorMessage_; }
    const QVariant &errorDetails() const { return errorDetails_; }

private:
    ChannelResult(Kind kind, QVariant value, QString code, QString message, QVariant details);

    Kind kind_;
    QVariant value_;
    QString errorCode_;
    QString errorMessage_;
    QVariant errorDetails_;
};

using MethodHandler = std::function<QCoro::Task<ChannelResult>(MethodCall call)>;

// The hub through which the application reaches the host program: the host registers one handler
// per channel name, the application calls methods by channel name. Everything runs on the UI loop.
class HostChannels {
public:
    HostChannels() = default;
    HostChannels(const HostChannels &) = delete;
    HostChannels &operator=(const HostChannels &) = delete;

    // The hub the host fills at start-up.
    static HostChannels &instance();

    // Replaces the channel's handler; an empty handler removes it.
    void setHandler(const QString &channel, MethodHandler handler);
    // For handlers that answer at once.
    void setSyncHandler(const QString &channel, std::function<ChannelResult(const MethodCall &call)> handler);
    bool hasHandler(const QString &channel) const;

    // The handler's answer. A channel without a handler answers not-implemented, like a handler that
    // does not know the method. An exception thrown by the handler reaches the caller unchanged.
    QCoro::Task<ChannelResult> invokeMethod(QString channel, QString method, QVariant arguments = {});

private:
    QHash<QString, MethodHandler> handlers_;
};

} // namespace stagora

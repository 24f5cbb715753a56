/*
 * Builds the message text of the error types. Error keeps the text both as a QString and as UTF-8
 * for what(). The derived constructors compose their message before passing it on, and also keep
 * the parts in their own fields.
 */
#include "errors.h"

namespace stagora {

Error::Error(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

namespace {
// Empty parts are left out. The name "bpm", the value "x" and the message "Not a number" give
// "Invalid argument (bpm): x: Not a number".
QString argumentText(const QString &name, const QString &message, const QString &value)
{
    QString text = QStringLiteral("Invalid argument");
    if (!name.isEmpty())
        text += QStringLiteral(" (%1)").arg(name);
    if (!value.isEmpty())
        text += QStringLiteral(": %1").arg(value);
    if (!message.isEmpty())
        text += QStringLiteral(": %1").arg(message);
    return text;
}
} // namespace

ArgumentError::ArgumentError(QString name, QString message, QString value)
    : Error(argumentText(name, message, value)), name_(std::move(name)), reason_(std::move(message)),
      value_(std::move(value))
{
}

IoError::IoError(QString message, QString path)
    : Error(path.isEmpty() ? message : QStringLiteral("%1: %2").arg(message, path)), path_(std::move(path))
{
}

} // namespace stagora

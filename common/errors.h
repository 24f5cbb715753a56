#pragma once

#include <QString>

#include <exception>
#include <string>

namespace stagora {

// Base of every error this application raises. The message is kept as a QString for the UI and as
// UTF-8 for what().
class Error : public std::exception {
public:
    explicit Error(QString message);
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// Malformed input from a peer or a file; the message is a fixed English sentence ("Invalid frame").
class FormatError : public Error {
public:
    using Error::Error;
};

// An impossible or busy state; the message is mostly an upper-case code ("LIBRARY_BUSY").
class StateError : public Error {
public:
    using Error::Error;
    const QString &code() const noexcept { return message(); }
};

// A document of the wrong shape: a required member missing, a value of the wrong JSON type, an
// array element that is not an object. Readers of whole documents fail with it as a whole.
class TypeError : public Error {
public:
    using Error::Error;
};

// A bad argument: its name, what is wrong with it and the offending value as text.
class ArgumentError : public Error {
public:
    ArgumentError(QString name, QString message, QString value = {});
    const QString &name() const noexcept { return name_; }
    const QString &reason() const noexcept { return reason_; }
    const QString &value() const noexcept { return value_; }

private:
    QString name_;
    QString reason_;
    QString value_;
};

// A file-system or device failure: what was attempted, on which path, and the system's reason.
class IoError : public Error {
public:
    IoError(QString message, QString path = {});
    const QString &path() const noexcept { return path_; }

private:
    QString path_;
};

} // namespace stagora

/*
 * File helpers that report each failure as an IoError carrying the path. The durable writes flush
 * Qt's buffer and then fsync the descriptor. replaceThroughTemporary lets a caller's writer fill a
 * temporary file and then renames it over the target. writeAtomically is that path with
 * writeDurably as the writer, after making sure the folder exists.
 */
#include "file_io.h"

#include "clock.h"
#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace stagora::fileio {

namespace {
QString systemReason()
{
    // This reads errno, so it must run right after the failing system call, before anything else
    // can overwrite it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

void flushToDisk(QFile &file)
{
    // QFile::flush only passes Qt's buffer to the kernel, and fsync on the handle then waits until
    // the data reaches the disk.
    if (!file.flush() || ::fsync(file.handle()) != 0)
        throw IoError(QStringLiteral("Cannot flush file (%1)").arg(systemReason()), file.fileName());
}
} // namespace

void ensureFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        throw IoError(QStringLiteral("Cannot create folder"), path);
}

void writeDurably(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IoError(QStringLiteral("Cannot write file (%1)").arg(file.errorString()), path);
    if (file.write(bytes) != bytes.size())
        throw IoError(QStringLiteral("Cannot write file (%1)").arg(file.errorString()), path);
    flushToDisk(file);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("Cannot read file (%1)").arg(file.errorString()), path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IoError(QStringLiteral("Cannot read file (%1)").arg(file.errorString()), path);
    return bytes;
}

void renameReplacing(const QString &from, const QString &to)
{
    // std::rename replaces an existing target in one step on POSIX, where QFile::rename refuses to
    // overwrite.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw IoError(QStringLiteral("Cannot rename %1 (%2)").arg(from, systemReason()), to);
}

void copyReplacing(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("Cannot read file (%1)").arg(source.errorString()), from);
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IoError(QStringLiteral("Cannot write file (%1)").arg(target.errorString()), to);
    QByteArray buffer;
    while (!source.atEnd()) {
        // Copying in 1 MiB chunks keeps memory bounded for large files.
        buffer = source.read(1 << 20);
        if (buffer.isEmpty() && source.error() != QFileDevice::NoError)
            throw IoError(QStringLiteral("Cannot read file (%1)").arg(source.errorString()), from);
        if (target.write(buffer) != buffer.size())
            throw IoError(QStringLiteral("Cannot write file (%1)").arg(target.errorString()), to);
    }
    flushToDisk(target);
}

QString temporaryNameFor(const QString &path)
{
    // The temporary file stays in the same folder as path, so the later rename does not cross file
    // systems.
    return QStringLiteral("%1.%2.tmp").arg(path).arg(Clock::instance().now().microsecondsSinceEpoch());
}

void replaceThroughTemporary(const QString &path, const std::function<void(const QString &temporary)> &write)
{
    const QString temporary = temporaryNameFor(path);
    try {
        write(temporary);
        renameReplacing(temporary, path);
    } catch (...) {
        // This removes whatever the writer left, including a temporary file the rename failed to
        // move, then rethrows the original error.
        QFile::remove(temporary);
        throw;
    }
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    // absolutePath gives the containing folder, which is created first so the temporary file can
    // be opened in it.
    ensureFolder(QFileInfo(path).absolutePath());
    replaceThroughTemporary(path, [&](const QString &temporary) { writeDurably(temporary, bytes); });
}

} // namespace stagora::fileio

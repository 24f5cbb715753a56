#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace stagora::fileio {

// Creates the folder and any missing parents. Throws IoError.
void ensureFolder(const QString &path);
// Writes the bytes to the file (created or truncated) and flushes them to the disk before
// returning. Throws IoError.
void writeDurably(const QString &path, const QByteArray &bytes);
// Reads the whole file. Throws IoError.
QByteArray readAll(const QString &path);
// Moves `from` over `to`, replacing an existing `to` in one step (POSIX rename). Throws IoError.
void renameReplacing(const QString &from, const QString &to);
// Copies `from` to `to`, replacing `to`; the copy is flushed to the disk. Throws IoError.
void copyReplacing(const QString &from, const QString &to);
// Lets `write` fill a temporary file in the same folder (temporaryNameFor), then renames it over the
// path. On failure the temporary file is removed and the path keeps what it held.
void replaceThroughTemporary(const QString &path, const std::function<void(const QString &temporary)> &write);
// Writes through a temporary file in the same folder, then renames it over the path, so that the
// path never holds a half-written file.
void writeAtomically(const QString &path, const QByteArray &bytes);
// The temporary name used by writeAtomically: path + "." + microseconds since the epoch + ".tmp".
QString temporaryNameFor(const QString &path);

} // namespace stagora::fileio

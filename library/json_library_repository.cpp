/*
 * Finds the application data folder and reads or writes one library JSON file. Loading parses the
 * whole file and hands the object to Library::fromJson. Saving writes to a pending sibling file,
 * copies the old file aside, then renames the pending file over it.
 */
#include "json_library_repository.h"

#include "common/errors.h"
#include "common/file_io.h"
#include "common/json.h"

#include <QFileInfo>

namespace stagora {

QString applicationFolder()
{
    // HOME is checked first, so a missing HOME throws even when XDG_DATA_HOME is set.
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        throw StateError(QStringLiteral("Home directory is unavailable."));
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // Relative values are invalid by the XDG rules and are ignored.
    if (data.isEmpty() || !QFileInfo(data).isAbsolute())
        data = home + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Stagora");
}

JsonLibraryRepository::JsonLibraryRepository(QString file) : file_(std::move(file)) {}

JsonLibraryRepository JsonLibraryRepository::forPlatform()
{
    return JsonLibraryRepository(applicationFolder() + QStringLiteral("/library.json"));
}

QString JsonLibraryRepository::folder() const
{
    // A relative file path resolves against the current working directory.
    return QFileInfo(file_).absolutePath();
}

QCoro::Task<std::optional<Library>> JsonLibraryRepository::load() const
{
    // A missing file is not an error, but a file that exists and cannot be read or parsed throws.
    if (!QFileInfo::exists(file_))
        co_return std::nullopt;
    const QByteArray bytes = fileio::readAll(file_);
    const Json value = json::parse(bytes, QStringLiteral("Invalid library file"));
    if (!value.is_object())
        throw FormatError(QStringLiteral("Invalid library file"));
    co_return Library::fromJson(value);
}

QCoro::Task<void> JsonLibraryRepository::save(Library library) const
{
    fileio::ensureFolder(folder());
    const QString pending = file_ + QStringLiteral(".pending");
    fileio::writeDurably(pending, json::writeIndentedUtf8(library.toJson()));
    // The first save has no old file to keep; each later save replaces ".previous" with the file
    // it is about to overwrite.
    if (QFileInfo::exists(file_))
        fileio::copyReplacing(file_, file_ + QStringLiteral(".previous"));
    // The rename is the last step, so a failed copy leaves the pending file behind and the library
    // file untouched.
    fileio::renameReplacing(pending, file_);
    co_return;
}

} // namespace stagora

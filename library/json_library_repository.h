#pragma once

#include "records.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace stagora {

// The application's own folder: $XDG_DATA_HOME/Stagora, else $HOME/.local/share/Stagora.
// Throws StateError("Home directory is unavailable.") when HOME is not set.
QString applicationFolder();

// Reads and safely rewrites one library JSON file (preferences, the legacy library file, kept
// drafts). An immutable value; several may exist for different files of one folder.
class JsonLibraryRepository {
public:
    explicit JsonLibraryRepository(QString file);
    // The legacy "library.json" of the application folder; nothing is read or created.
    static JsonLibraryRepository forPlatform();

    const QString &file() const { return file_; }
    QString folder() const;

    // None when the file does not exist. Throws IoError, FormatError (not JSON, not an object)
    // or what Library::fromJson raises.
    QCoro::Task<std::optional<Library>> load() const;
    // Parent folders, then two-space JSON to file + ".pending" flushed to disk, then the old file
    // copied to file + ".previous", then the pending file renamed over the file. A failure before
    // the rename leaves the old file as it was.
    QCoro::Task<void> save(Library library) const;

private:
    QString file_;
};

} // namespace stagora

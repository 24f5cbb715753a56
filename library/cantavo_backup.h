#pragma once

#include "media_store.h"
#include "records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <map>

namespace stagora {

// A whole library with its media in one ZIP file, laid out as the Cantavo apps' backups: the phone
// database's tables as JSON and the media files.
class CantavoBackup {
public:
    // Recorded sizes above this make an archive unreadable before anything is inflated (the import
    // dialog accepts files up to 2 GiB).
    static constexpr qint64 maxTotalSize = 2LL * 1024 * 1024 * 1024;

    struct Contents {
        Library library;
        std::map<QString, QByteArray> media; // media id -> bytes
    };

    // The archive of the library and the media files of its songs that the store holds. Reads the
    // media files one after another and writes nothing. Throws the record codec's errors and
    // IoError for an unreadable media file.
    static QCoro::Task<QByteArray> create(Library library, MediaStore store);
    // Checks an archive and returns its library and media. Throws FormatError with "Not a Cantavo
    // backup.", "manifest.json is missing.", "Made by a newer Cantavo.", "database.json is
    // missing.", "Invalid database." or "<table> is not a list.", or the errors of the JSON reader,
    // the row codec and the library reader.
    static Contents read(const QByteArray &bytes);
};

} // namespace stagora

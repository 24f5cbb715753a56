/*
 * Writes a library and its media files into a zip backup, and reads such a backup back. create
 * flattens the library into link-table rows, adds the bookkeeping columns the format expects, and
 * writes a manifest, a database document holding one array per table, and each used media file
 * under media/. read opens the archive, bounds the recorded entry sizes, and checks the manifest's
 * format and version. It then rebuilds the library from the rows of the known tables and collects
 * the media entries whose names are valid media ids.
 */
#include "cantavo_backup.h"

#include "zip_archive.h"

#include "common/async.h"
#include "common/clock.h"
#include "common/errors.h"
#include "common/file_io.h"
#include "common/json.h"
#include "sync/library_codec.h"

#include <QFileInfo>

#include <set>

namespace stagora {

namespace {

const QString kNotABackup = QStringLiteral("Not a Cantavo backup.");

// The tables a backup holds, in writing order; the last three are written empty and never read.
constexpr std::array<const char *, 3> kEmptyTables{"app_settings", "backing_tracks", "backing_track_configs"};

// Bookkeeping columns are named from the table's prefix: for a prefix p, p_updated_at is set to
// the backup time, p_deleted_at to null and p_version to 1. For membership rows, a missing item id
// column is appended and a null one is replaced, while an existing non-null id is kept.
Json backupRow(LinkTable table, LinkRow row, const std::string &createdAt)
{
    const std::string prefix(linkTableInfo(table).prefix);
    if (table == LinkTable::setSongs || table == LinkTable::setGroupSets) {
        // Membership rows are keyed by set and song (or folder and set) and carry no item id of
        // their own; the apps want one, so each backup gives them a fresh one.
        const std::string column = prefix + "_item_id";
        const Json *present = linkValue(row, column);
        if (!present)
            appendColumn(row, column, json::fromQString(newLinkId()));
        else if (present->is_null())
            row[column] = json::fromQString(newLinkId());
    }
    appendColumn(row, prefix + "_updated_at", createdAt);
    appendColumn(row, prefix + "_deleted_at", nullptr);
    appendColumn(row, prefix + "_version", 1);
    return row;
}

} // namespace

QCoro::Task<QByteArray> CantavoBackup::create(Library library, MediaStore store)
{
    // A single UTC ISO 8601 timestamp serves both the manifest and every row's updated_at.
    const std::string createdAt = Clock::instance().now().toUtc().toIso8601().toStdString();
    const RecordTables tables = LibraryCodec::records(library.toJson());

    Json database = Json::object();
    // Every link table gets an array, even an empty one.
    for (const auto &info : linkTables) {
        Json rows = Json::array();
        for (const auto &entry : tables[info.table])
            rows.push_back(backupRow(info.table, entry.row, createdAt));
        database[std::string(info.name)] = std::move(rows);
    }
    for (const char *name : kEmptyTables)
        database[name] = Json::array();

    // Each present media file once, in order of first use; songs whose file is gone are left out.
    std::vector<QString> mediaIds;
    std::set<QString> seen;
    for (const auto &song : library.songs()) {
        const auto &id = song.media();
        // A song is skipped when it has no media id, the id is not a valid media id, the id was
        // already taken, or its file is missing on disk. Three songs sharing one file contribute
        // it once, so media_count counts only the files actually written.
        if (!id || !isMediaId(*id) || seen.count(*id) || !QFileInfo::exists(store.fileFor(*id)))
            continue;
        seen.insert(*id);
        mediaIds.push_back(*id);
    }

    Json manifest = Json::object();
    manifest["format"] = "cantavo_backup";
    manifest["version"] = 1;
    manifest["created_at"] = createdAt;
    manifest["application"] = "Stagora";
    manifest["includes_backing_tracks"] = false;
    manifest["backing_track_count"] = 0;
    manifest["includes_media"] = true;
    manifest["media_count"] = mediaIds.size();

    ZipWriter writer;
    writer.add(QStringLiteral("manifest.json"), json::writeCompactUtf8(manifest));
    writer.add(QStringLiteral("database.json"), json::writeCompactUtf8(database));
    for (const auto &id : mediaIds) {
        const QString path = store.fileFor(id);
        // Each file is read in a worker so the read does not block the caller. Files are read one
        // after another, in mediaIds order.
        auto reading = runInWorker([path] { return fileio::readAll(path); });
        const QByteArray bytes = co_await std::move(reading);
        writer.add(QStringLiteral("media/") + id, bytes, 0644);
    }
    co_return writer.finish();
}

CantavoBackup::Contents CantavoBackup::read(const QByteArray &bytes)
{
    std::optional<ZipReader> archive;
    try {
        archive.emplace(bytes);
    } catch (const ZipError &) {
        throw FormatError(kNotABackup);
    }
    // A crafted archive must not exhaust memory: judge the recorded sizes before inflating anything.
    qint64 total = 0;
    for (const auto &entry : archive->entries()) {
        // Comparing against maxTotalSize - total rather than adding first keeps total from
        // overflowing, and total never exceeds maxTotalSize. A negative recorded size is rejected.
        if (entry.size < 0 || entry.size > maxTotalSize - total)
            throw FormatError(kNotABackup);
        total += entry.size;
    }
    const auto entryNamed = [&](QStringView name) -> const ZipReader::Entry * {
        const ZipReader::Entry *found = nullptr;
        for (const auto &entry : archive->entries()) {
            if (entry.name == name && !entry.isDirectory())
                found = &entry; // a later entry of the same name wins
        }
        return found;
    };
    // A failure to read an entry becomes the same generic FormatError as a malformed archive.
    const auto contentOf = [&](const ZipReader::Entry &entry) {
        try {
            return archive->read(entry);
        } catch (const ZipError &) {
            throw FormatError(kNotABackup);
        }
    };

    const auto *manifestEntry = entryNamed(u"manifest.json");
    if (!manifestEntry)
        throw FormatError(QStringLiteral("manifest.json is missing."));
    const Json manifest = json::parse(contentOf(*manifestEntry));
    const Json *format = json::memberAt(manifest, "format");
    const Json *version = json::memberAt(manifest, "version");
    if (!format || !format->is_string() || format->get_ref<const std::string &>() != "cantavo_backup" || !version ||
        !version->is_number())
        throw FormatError(kNotABackup);
    // The version is read as a double, so 1.0 is accepted and 1.5 is rejected as coming from a
    // newer version.
    const double versionNumber = version->get<double>();
    if (versionNumber < 1)
        throw FormatError(kNotABackup);
    if (versionNumber > 1)
        throw FormatError(QStringLiteral("Made by a newer Cantavo."));

    const auto *databaseEntry = entryNamed(u"database.json");
    if (!databaseEntry)
        throw FormatError(QStringLiteral("database.json is missing."));
    const Json database = json::parse(contentOf(*databaseEntry));
    if (!database.is_object())
        throw FormatError(QStringLiteral("Invalid database."));

    StoredRows rows;
    for (const auto &info : linkTables) {
        const Json *table = json::memberAt(database, std::string(info.name).c_str());
        // An absent or null table counts as empty, and rows that are not objects are dropped
        // without an error.
        if (!table || table->is_null())
            continue;
        if (!table->is_array())
            throw FormatError(QString::fromLatin1(info.name.data(), qsizetype(info.name.size())) +
                              QStringLiteral(" is not a list."));
        for (const auto &row : *table) {
            if (row.is_object())
                rows[info.table].push_back(row);
        }
    }
    Contents contents{Library::fromJson(LibraryCodec::fromRows(rows)), {}};

    for (const auto &entry : archive->entries()) {
        if (entry.isDirectory() || !entry.name.startsWith(u"media/"))
            continue;
        // Strips the six characters of "media/". Any deeper path stays in the id and is kept only
        // if isMediaId accepts it. A later entry with the same id overwrites an earlier one in the
        // map.
        const QString id = entry.name.mid(6);
        if (isMediaId(id))
            contents.media[id] = contentOf(entry);
    }
    return contents;
}

} // namespace stagora

/*
 * Tests the writing and reading of Cantavo backups with a fixed fake clock, so every timestamp
 * written is known in advance. The fixture library has three songs: two share one PDF held in the
 * media store, and the third names media that was never stored. It also has a set with song and
 * note entries, one group, and non-default settings. The tests check the archive's entry order,
 * the exact manifest text, the table order of the database and the bookkeeping columns added to
 * each row. They also check the round trip through read, the exact message for each malformed
 * archive, which media entries are accepted, how deleted rows are handled, and the file modes seen
 * by the external unzip tool.
 */
#include "common/clock.h"
#include "common/errors.h"
#include "common/json.h"
#include "common/sha256.h"
#include "library/cantavo_backup.h"
#include "library/zip_archive.h"
#include "support/await.h"
#include "support/fake_time.h"
#include "support/files.h"
#include "sync/library_codec.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace stagora;
using testing::await;

namespace {

struct Fixture {
    QTemporaryDir dir;
    MediaStore store{dir.filePath("media")};
    QString sharedMedia;  // used by two songs, present
    QString missingMedia; // named by a song, not in the store
    Library library;

    Fixture()
    {
        const QByteArray pdf("%PDF-1.4 chart");
        // A media id is the SHA-256 hex of the bytes plus an extension, so the two songs that hold
        // the same PDF name the same id.
        sharedMedia = Sha256::hexOf(pdf) + ".pdf";
        // Only the id is derived here; no bytes are ever stored under it, so the backup has
        // nothing to pack for this song.
        missingMedia = Sha256::hexOf("gone") + ".mp3";
        if (!await(store.addBytes(sharedMedia, pdf)))
            qFatal("fixture media");
        const auto song = [](const char *id, const char *title, std::optional<QString> media) {
            Song::Fields f;
            f.id = QString::fromLatin1(id);
            f.title = QString::fromUtf8(title);
            f.artist = QStringLiteral("Trad.");
            f.key = QStringLiteral("G");
            f.content = QStringLiteral("[G]Amazing [C]grace");
            f.media = std::move(media);
            return Song(f);
        };
        // The second title holds a character outside the Basic Multilingual Plane, which tests
        // that UTF-8 text survives the round trip.
        std::vector<Song> songs{song("11111111-1111-4111-8111-111111111111", "Amazing Grace", sharedMedia),
                                song("22222222-2222-4222-8222-222222222222", "Chart copy \U0001F3B8", sharedMedia),
                                song("33333333-3333-4333-8333-333333333333", "Lost track", missingMedia)};
        Setlist::Fields set;
        set.id = QStringLiteral("44444444-4444-4444-8444-444444444444");
        set.name = QStringLiteral("Sunday");
        set.entries = std::vector<SetEntry>{SetEntry::song(songs[0].id()),
                                            SetEntry(QStringLiteral("55555555-5555-4555-8555-555555555555"),
                                                     SetEntryType::note, std::nullopt, QStringLiteral("Tune up")),
                                            SetEntry::song(songs[2].id())};
        std::vector<SetGroup> groups{SetGroup(QStringLiteral("66666666-6666-4666-8666-666666666666"),
                                              QStringLiteral("Church"), defaultCollectionColor, {set.id})};
        // The settings and language given here are not the defaults, so the round trip can show
        // that the backup leaves them out.
        library = Library(songs, {Setlist(set)}, groups, 2, 1, QStringLiteral("de"));
    }
};

QStringList entryNames(const QByteArray &zip)
{
    QStringList names;
    const ZipReader reader(zip);
    for (const auto &entry : reader.entries())
        names << entry.name;
    return names;
}

// Returns a null Json when the archive has no entry of that name.
Json member(const QByteArray &zip, const char *name)
{
    ZipReader reader(zip);
    for (const auto &entry : reader.entries()) {
        if (entry.name == QLatin1String(name))
            return json::parse(reader.read(entry));
    }
    return Json();
}

// Members are written in the given order, and names may repeat, which mediaEntries relies on.
QByteArray archiveOf(const std::vector<std::pair<QString, QByteArray>> &members)
{
    ZipWriter writer;
    for (const auto &[name, bytes] : members)
        writer.add(name, bytes);
    return writer.finish();
}

// The smallest manifest that read accepts.
const QByteArray kManifest = R"({"format":"cantavo_backup","version":1})";

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layoutAndRoundTrip();
    void libraryWithoutMedia();
    void readErrors_data();
    void readErrors();
    void mediaEntries();
    void deletedRowsAndMissingTables();
    void independentReaderSeesModes();

private:
    // 1700000000123456 microseconds is 2023-11-14T22:13:20.123456Z, the created_at and _updated_at
    // value that the tests expect.
    testing::FakeClock clock_{DateTime::fromMicrosecondsSinceEpoch(1700000000123456LL, true)};
};

void TestBackup::init()
{
    Clock::setInstance(&clock_);
}

void TestBackup::cleanup()
{
    Clock::setInstance(nullptr);
}

void TestBackup::layoutAndRoundTrip()
{
    Fixture f;
    const QByteArray zip = await(CantavoBackup::create(f.library, f.store));
    // The shared PDF is packed once even though two songs name it, and the missing media gets no
    // entry.
    QCOMPARE(entryNames(zip), (QStringList{"manifest.json", "database.json", "media/" + f.sharedMedia}));

    const Json manifest = member(zip, "manifest.json");
    QCOMPARE(json::writeCompact(manifest),
             QStringLiteral("{\"format\":\"cantavo_backup\",\"version\":1,\"created_at\":\"2023-11-14T22:13:20.123456Z\","
                            "\"application\":\"Stagora\",\"includes_backing_tracks\":false,\"backing_track_count\":0,"
                            "\"includes_media\":true,\"media_count\":1}"));

    const Json database = member(zip, "database.json");
    QStringList keys;
    for (const auto &[key, value] : database.items())
        keys << QString::fromStdString(key);
    QCOMPARE(keys, (QStringList{"songs", "sets", "set_songs", "set_groups", "set_group_sets", "app_settings",
                                "backing_tracks", "backing_track_configs"}));
    // The rows are the record tables' rows plus the backup's bookkeeping columns, in that order.
    const RecordTables tables = LibraryCodec::records(f.library.toJson());
    // For each link table, the rows match the record table one for one and in the same order.
    for (const auto &info : linkTables) {
        const std::string p(info.prefix);
        const Json &rows = database.at(std::string(info.name));
        QCOMPARE(rows.size(), tables[info.table].size());
        size_t i = 0;
        for (const auto &entry : tables[info.table]) {
            Json row = rows.at(i++);
            QVERIFY(row.at(p + "_updated_at") == Json("2023-11-14T22:13:20.123456Z"));
            QVERIFY(row.at(p + "_deleted_at").is_null());
            QVERIFY(row.at(p + "_version") == Json(1));
            // Membership rows always carry an item id, whether or not the record row had one.
            const bool membership = info.table == LinkTable::setSongs || info.table == LinkTable::setGroupSets;
            if (membership)
                QVERIFY(row.at(p + "_item_id").is_string());
            // Strip what the backup added and the record row is left, in its own column order.
            for (const char *suffix : {"_updated_at", "_deleted_at", "_version"})
                row.erase(p + suffix);
            // If the record row had no item id, the backup added it, so it is dropped before the
            // rows are compared.
            if (membership && !entry.row.contains(p + "_item_id"))
                row.erase(p + "_item_id");
            QCOMPARE(json::writeCompact(row), json::writeCompact(entry.row));
        }
    }
    QVERIFY(database.at("set_group_sets").at(0).contains("sgs_item_id"));
    // The note keeps its entry id; song entries get fresh ones.
    QVERIFY(database.at("set_songs").at(1).at("set_songs_item_id") == Json("55555555-5555-4555-8555-555555555555"));

    const auto read = CantavoBackup::read(zip);
    // Reading the archive back gives exactly the record tables that were written.
    QVERIFY(LibraryCodec::records(read.library.toJson()) == tables);
    QCOMPARE(read.media.size(), size_t(1));
    // The bytes read back still hash to their media id.
    QVERIFY(MediaStore::bytesMatch(f.sharedMedia, read.media.at(f.sharedMedia)));
    // Appearance, language and display defaults are not part of a backup.
    QCOMPARE(read.library.appThemeMode(), 0);
    QCOMPARE(read.library.language(), QString());
    QCOMPARE(read.library.songDefaults(), SongDisplay::defaults());
}

void TestBackup::libraryWithoutMedia()
{
    Fixture f;
    const QByteArray zip = await(CantavoBackup::create(Library(), f.store));
    // An empty library still yields a manifest and a database, but no media entries.
    QCOMPARE(entryNames(zip), (QStringList{"manifest.json", "database.json"}));
    QVERIFY(member(zip, "manifest.json").at("media_count") == Json(0));
    // includes_media stays true even when the media count is 0.
    QVERIFY(member(zip, "manifest.json").at("includes_media") == Json(true));
    QVERIFY(CantavoBackup::read(zip).library.songs().empty());
}

void TestBackup::readErrors_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("message");
    const QByteArray db = R"({"songs":[]})";
    // The bytes start with the zip local-header signature but are followed by junk, so the data is
    // not a readable archive.
    QTest::newRow("not a zip") << QByteArray("PK\x03\x04 nothing") << "Not a Cantavo backup.";
    QTest::newRow("no manifest") << archiveOf({{"database.json", db}}) << "manifest.json is missing.";
    QTest::newRow("manifest is not json") << archiveOf({{"manifest.json", "{"}}) << "Invalid JSON";
    QTest::newRow("no format") << archiveOf({{"manifest.json", R"({"version":1})"}}) << "Not a Cantavo backup.";
    QTest::newRow("other format") << archiveOf({{"manifest.json", R"({"format":"zip","version":1})"}})
                                  << "Not a Cantavo backup.";
    // The version must be the number 1: text or 0 counts as not a backup, and 2 means a newer
    // writer.
    QTest::newRow("version as text") << archiveOf({{"manifest.json", R"({"format":"cantavo_backup","version":"1"})"}})
                                     << "Not a Cantavo backup.";
    QTest::newRow("version 0") << archiveOf({{"manifest.json", R"({"format":"cantavo_backup","version":0})"}})
                               << "Not a Cantavo backup.";
    QTest::newRow("version 2") << archiveOf({{"manifest.json", R"({"format":"cantavo_backup","version":2})"}})
                               << "Made by a newer Cantavo.";
    QTest::newRow("manifest an array") << archiveOf({{"manifest.json", "[]"}}) << "Not a Cantavo backup.";
    QTest::newRow("no database") << archiveOf({{"manifest.json", kManifest}}) << "database.json is missing.";
    QTest::newRow("database an array") << archiveOf({{"manifest.json", kManifest}, {"database.json", "[]"}})
                                       << "Invalid database.";
    // With only sets present and given as an object, the sets check fails.
    QTest::newRow("sets an object") << archiveOf({{"manifest.json", kManifest}, {"database.json", R"({"sets":{}})"}})
                                    << "sets is not a list.";
    // With both tables wrong, the songs message is the one reported, so songs is checked before
    // sets.
    QTest::newRow("songs a string") << archiveOf({{"manifest.json", kManifest},
                                                  {"database.json", R"({"songs":"x","sets":{}})"}})
                                    << "songs is not a list.";
}

void TestBackup::readErrors()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, message);
    // Only FormatError is caught; any other exception leaves the test and fails it.
    try {
        CantavoBackup::read(archive);
        QFAIL("read");
    } catch (const FormatError &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestBackup::mediaEntries()
{
    const QString id = Sha256::hexOf("x") + ".png";
    // Only the exact media/<id> entry is kept. The text file, the nested path, the upper-case copy
    // and the entry outside media/ are all dropped.
    const QByteArray zip = archiveOf({{"manifest.json", kManifest},
                                      {"database.json", "{}"},
                                      {"media/notes.txt", "n"},
                                      {"media/" + id + "/more", "m"},
                                      {"media/" + id, "first"},
                                      {"media/" + id, "second"},
                                      {"media/" + id.toUpper(), "upper"},
                                      {"other/" + id, "o"}});
    const auto contents = CantavoBackup::read(zip);
    QCOMPARE(contents.media.size(), size_t(1));
    // Both copies of the id are read, and the later one replaces the earlier.
    QCOMPARE(contents.media.at(id), QByteArray("second")); // a later entry of the same name wins
}

void TestBackup::deletedRowsAndMissingTables()
{
    // Rows marked deleted do not come back; a missing table is empty; non-object rows are skipped.
    const QByteArray db = R"({"songs":[{"songs_id":1,"songs_item_id":"11111111-1111-4111-8111-111111111111",
        "songs_title":"Gone","songs_song":"x","songs_order_index":0,"songs_deleted_at":"2024-01-01T00:00:00.000Z"},
        7, null],"sets":null})";
    // A deleted song, the number 7 and null rows leave no songs. A sets value of null and a
    // missing groups table both leave those lists empty.
    const auto contents = CantavoBackup::read(archiveOf({{"manifest.json", kManifest}, {"database.json", db}}));
    QVERIFY(contents.library.songs().empty());
    QVERIFY(contents.library.sets().empty());
    QVERIFY(contents.library.groups().empty());
}

void TestBackup::independentReaderSeesModes()
{
    // The backup is listed with unzip -Z, a reader outside this code, to see the permission bits
    // the writer stores.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    QVERIFY2(!unzip.isEmpty(), "unzip is missing: scripts/install-deps.sh installs it");
    Fixture f;
    const QString path = testing::writeFile(f.dir.filePath("backup.cantavo"),
                                            await(CantavoBackup::create(f.library, f.store)));
    QProcess process;
    process.start(unzip, {QStringLiteral("-Z"), path});
    // The process may take up to 30 seconds before the test fails.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString listing = QString::fromUtf8(process.readAllStandardOutput());
    // value(0) yields an empty string when no line names the media, so the check below fails and
    // prints the whole listing.
    const QString mediaLine = listing.split(u'\n').filter(f.sharedMedia).value(0);
    QVERIFY2(mediaLine.startsWith(u"-rw-r--r--"), qPrintable(listing));
    QVERIFY(listing.contains(u"manifest.json") && listing.contains(u"database.json"));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"

/*
 * Tests how the library controller takes in outside material: plain song texts, PDF and image
 * files turned into media songs, set packages in JSON, and backup libraries merged into the open
 * one. Each test builds a ControllerFixture, usually opens a phone library seeded by starter(),
 * calls one controller entry point, and then checks the resulting library, the selection, the
 * media store folder, emitted notices and the calls recorded on the fake link, above all
 * submitLazy. The package tests assemble valid JSON through packageOf, songEntry and noteEntry and
 * then break one field per data row. mediaIdOf reproduces the id scheme the tests expect the media
 * store to use, so stored files can be checked by name.
 */
#include "common/errors.h"
#include "common/json.h"
#include "controller_fixture.h"
#include "l10n/s.h"
#include "library/set_transfer.h"
#include "support/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

using namespace stagora;
using namespace stagora::testing;

namespace {

// Builds the media id the tests expect for a payload: the lowercase hex SHA-256 of the bytes, a
// dot, then the extension. For example, any bytes with extension "pdf" give 64 hex characters
// followed by ".pdf", and equal bytes always give equal ids.
QString mediaIdOf(const QByteArray &bytes, const QString &extension)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + QLatin1Char('.') +
           extension;
}

// One-song library with id s1 and no sets or groups; because most tests open it first, newly added
// songs are expected from index 1 onward.
Library starter()
{
    return Library({song(QStringLiteral("s1"), QStringLiteral("Stay"))}, {}, {});
}

// A minimal valid package of songs with the given old ids.
Json packageOf(const QStringList &oldIds)
{
    // Each element wraps a song record under "song" and sets "set_song" to null, meaning no
    // per-set display override; packageErrors later corrupts exactly these fields by index.
    Json songs = Json::array();
    for (const QString &id : oldIds) {
        Json record = Json::object();
        // The given id becomes the record's old id; set entries refer to songs by this value, and
        // the import is expected to replace it with a fresh id.
        record["songs_item_id"] = json::fromQString(id);
        record["songs_title"] = json::fromQString(QStringLiteral("Song ") + id);
        songs.push_back(Json{{"song", record}, {"set_song", nullptr}});
    }
    // The top-level fields a package must carry: format name, format version 1 as a number, a set
    // object and a songs array; changing the type or value of any of them is expected to be
    // rejected as an invalid package.
    Json package = Json::object();
    package["format"] = "cantavo_set";
    package["format_version"] = 1;
    package["set"] = Json{{"sets_name", "Friday"}};
    package["songs"] = std::move(songs);
    return package;
}

// A set entry whose own id equals the old song id it points at, so entries and records line up in
// packageErrors by the same letters.
Json songEntry(const QString &oldId)
{
    return Json{{"id", oldId.toStdString()}, {"type", "song"}, {"songId", oldId.toStdString()}};
}

// A text entry for a set; the type defaults to "note" and the text goes under the "note" key.
Json noteEntry(const QString &id, const QString &text, const char *type = "note")
{
    return Json{{"id", id.toStdString()}, {"type", type}, {"note", text.toStdString()}};
}

} // namespace

// Qt Test class; each private slot is run as a test, and each slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class TestIntake : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests with an English Locale; later checks compare against fixed
    // English strings such as "Untitled song" and the package error messages, so this locale must
    // stay English.
    void initTestCase() { S::load(Locale(QStringLiteral("en"))); }

    void importSongsAppendsAndSelects();
    void importSongsDoesNothingWhenItCannot_data();
    void importSongsDoesNothingWhenItCannot();

    void mediaSongTitles_data();
    void mediaSongTitles();
    void mediaSongsShareOneFile();
    void mediaNeedsARemoteThatTakesIt_data();
    void mediaNeedsARemoteThatTakesIt();

    void packageMediaStoresOnlyMatchingPdfAndImages();

    void packageErrors_data();
    void packageErrors();
    void packageWhileReadOnlyAddsNothing();
    void packageSongsAndSetDisplay();
    void packageWithoutEntriesListsItsSongs();
    void packageRoundTrip();

    void mergeAddsOnlyWhatIsNew();
    void mergeWithNothingNew_data();
    void mergeWithNothingNew();
    void mergeWhileReadOnly();
};

// ---- song files

void TestIntake::importSongsAppendsAndSelects()
{
    ControllerFixture f;
    f.openPhoneLibrary(starter());
    // Three records: the first padded with spaces in every field, the second and third identical
    // with blank titles, to show that trimming applies and that duplicates are not merged.
    const std::vector<LibraryController::SongTexts> records = {
        {QStringLiteral("  Wonderwall "), QStringLiteral(" Oasis "), QStringLiteral(" F#m "),
         QStringLiteral(" [Em7]Today\n")},
        {QStringLiteral("   "), QString(), QString(), QStringLiteral("la la")},
        {QStringLiteral("   "), QString(), QString(), QStringLiteral("la la")},
    };

    // The return value counts every record taken, so the two identical records both count and the
    // result is 3.
    QCOMPARE(f.controller->importSongs(records), 3);

    const std::vector<Song> &songs = f.controller->library().songs();
    // Four songs: the starter song at index 0 followed by the three imports in record order.
    QCOMPARE(songs.size(), size_t(4));
    const Song &first = songs[1];
    QCOMPARE(first.title(), QStringLiteral("Wonderwall"));
    QCOMPARE(first.artist(), QStringLiteral("Oasis"));
    QCOMPARE(first.key(), QStringLiteral("F#m"));
    // Content is kept verbatim, leading space and trailing newline included, while title, artist
    // and key are trimmed.
    QCOMPARE(first.content(), QStringLiteral(" [Em7]Today\n"));
    QCOMPARE(first.bpm(), 0);
    QCOMPARE(first.durationSeconds(), 0);
    QVERIFY(!first.media());
    // A new song takes the library's songDefaults as its display, and its modification time comes
    // from the fixture's clock.
    QCOMPARE(first.display(), f.controller->library().songDefaults());
    QCOMPARE(first.modifiedAt(), f.clock.now());
    // A title that is empty after trimming falls back to "Untitled song".
    QCOMPARE(songs[2].title(), QStringLiteral("Untitled song"));
    QCOMPARE(songs[3].title(), QStringLiteral("Untitled song"));
    // Identical records still get distinct ids.
    QVERIFY(songs[2].id() != songs[3].id());
    // The first imported song is selected both as the selected song and as the selected entry.
    QCOMPARE(f.controller->selectedSongId(), std::optional<QString>(first.id()));
    QCOMPARE(f.controller->selectedEntryId(), std::optional<QString>(first.id()));
    // The whole batch is submitted once, not once per song.
    QCOMPARE(f.link->calls.count(QStringLiteral("submitLazy")), 1);
}

void TestIntake::importSongsDoesNothingWhenItCannot_data()
{
    // Two ways the import must refuse: no library opened, so there is nothing to write to, or an
    // empty list of records.
    QTest::addColumn<bool>("libraryOpen");
    QTest::addColumn<bool>("withRecords");
    QTest::newRow("no remote library") << false << true;
    QTest::newRow("no records") << true << false;
}

void TestIntake::importSongsDoesNothingWhenItCannot()
{
    QFETCH(bool, libraryOpen);
    QFETCH(bool, withRecords);
    ControllerFixture f;
    if (libraryOpen)
        f.openPhoneLibrary(starter());
    std::vector<LibraryController::SongTexts> records;
    if (withRecords)
        records.push_back({QStringLiteral("Hey Jude")});
    // Snapshot taken before the call so the songs can be compared afterwards.
    const Library before = f.controller->library();

    QCOMPARE(f.controller->importSongs(records), 0);
    // Zero imported, the shared songs unchanged and no submit, in both rows.
    QVERIFY(f.controller->library().sharedSongs() == before.sharedSongs());
    QVERIFY(!f.link->calls.contains(QStringLiteral("submitLazy")));
}

// ---- PDF and image files

void TestIntake::mediaSongTitles_data()
{
    // Each row gives a file name and the song title the import is expected to derive from it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("extension cut") << QStringLiteral("Hallelujah.pdf") << QStringLiteral("Hallelujah");
    // Only the last extension is removed, so inner dots stay in the title.
    QTest::newRow("last dot only") << QStringLiteral("Live.Take.pdf") << QStringLiteral("Live.Take");
    // A name that is nothing but a dot and an extension keeps its full name as title, since
    // cutting would leave nothing.
    QTest::newRow("only a leading dot") << QStringLiteral(".pdf") << QStringLiteral(".pdf");
    // Folder parts separated by backslashes are dropped before the extension is cut.
    QTest::newRow("backslash folders") << QStringLiteral("C:\\Charts\\Sheet.png") << QStringLiteral("Sheet");
    // Spaces are trimmed after the extension is removed: "  Lead sheet .jpg" becomes "Lead sheet".
    QTest::newRow("trimmed") << QStringLiteral("  Lead sheet .jpg") << QStringLiteral("Lead sheet");
}

void TestIntake::mediaSongTitles()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    ControllerFixture f;
    f.openPhoneLibrary(starter());
    // Every row writes the same PDF-style bytes whatever the extension, with the name appended, so
    // only the name decides the title.
    const QString path = writeFile(f.file(name), "%PDF-1.4 " + name.toUtf8());

    // The import is a coroutine; await waits for it, and the result is the number of songs added.
    QCOMPARE(await(f.controller->importMediaSongs({path})), 1);

    const Song &added = f.controller->library().songs().back();
    QCOMPARE(added.title(), title);
    // A media song gets the text from mediaSongPlaceholder() as content and leaves artist and key
    // empty.
    QCOMPARE(added.content(), S::current()->mediaSongPlaceholder());
    QVERIFY(added.artist().isEmpty() && added.key().isEmpty());
    // The song's media field holds a valid media id, and the store holds the file under that id.
    QVERIFY(isMediaId(added.media()));
    QVERIFY(f.controller->media().has(added.media()));
    QCOMPARE(f.controller->selectedSongId(), std::optional<QString>(added.id()));
}

void TestIntake::mediaSongsShareOneFile()
{
    ControllerFixture f;
    f.openPhoneLibrary(starter());
    // The phone reads what it is sent through this hook.
    f.link->setReadMedia([](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("bytes"); });
    // Two files with identical bytes but different names.
    const QString one = writeFile(f.file(QStringLiteral("One.pdf")), "%PDF same bytes");
    const QString two = writeFile(f.file(QStringLiteral("Two.pdf")), "%PDF same bytes");
    // A path that is never written, standing for a file that cannot be read.
    const QString missing = f.file(QStringLiteral("Gone.pdf"));

    // Three paths, one unreadable: the missing one is skipped, the count is 2, and the others keep
    // their order.
    QCOMPARE(await(f.controller->importMediaSongs({one, missing, two})), 2);

    const std::vector<Song> &songs = f.controller->library().songs();
    QCOMPARE(songs.size(), size_t(3));
    QCOMPARE(songs[1].title(), QStringLiteral("One"));
    QCOMPARE(songs[2].title(), QStringLiteral("Two"));
    // Equal bytes give one media id, so both songs point at the same file and the folder holds a
    // single file.
    QCOMPARE(songs[1].media(), songs[2].media());
    QCOMPARE(QDir(f.controller->media().folder()).entryList(QDir::Files).size(), 1);
    // Sending to the phone is asynchronous, hence QTRY; the shared file is sent once even though
    // two songs use it.
    QTRY_COMPARE(f.link->sentMedia, QStringList{*songs[1].media()});
    QCOMPARE(f.link->calls.count(QStringLiteral("submitLazy")), 1);

    // Nothing readable: nothing committed.
    QCOMPARE(await(f.controller->importMediaSongs({missing})), 0);
    // A call where no path is readable adds no song and leaves the count at three.
    QCOMPARE(f.controller->library().songs().size(), size_t(3));
}

void TestIntake::mediaNeedsARemoteThatTakesIt_data()
{
    // Each row names the kind of remote and the notice text expected when it cannot take media
    // files.
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("notice");
    // A phone connected with protocol 4 yields the mediaNeedsNewerPhoneApp notice.
    QTest::newRow("phone of protocol 4") << QStringLiteral("phone4") << S::current()->mediaNeedsNewerPhoneApp();
    // A cloud library that has not yet prepared space for media yields the mediaNeedsFileSpace
    // notice.
    QTest::newRow("cloud before its first media run") << QStringLiteral("cloud") << S::current()->mediaNeedsFileSpace();
}

void TestIntake::mediaNeedsARemoteThatTakesIt()
{
    QFETCH(QString, remote);
    QFETCH(QString, notice);
    ControllerFixture f;
    if (remote == QLatin1String("cloud")) {
        f.openCloudLibrary(starter());
    } else {
        // Opens the library by hand instead of openPhoneLibrary so the phone can be connected with
        // protocol 4: start the link, connect, report the profile, deliver the library JSON and
        // hand it to the controller.
        await(f.link->start());
        f.link->connectPhone(QStringLiteral("phone-1"), 4);
        f.link->reportProfile(ControllerFixture::phoneProfile());
        const Json json = starter().toJson();
        await(f.link->deliverLibrary(json));
        await(Access::receive(*f.controller, json));
    }
    // The spy is attached before the import so a notice emitted during it is caught.
    QSignalSpy notices(f.controller.get(), &LibraryController::notices);
    const QString path = writeFile(f.file(QStringLiteral("Chart.pdf")), "%PDF");

    // Nothing is imported for a remote that cannot take media.
    QCOMPARE(await(f.controller->importMediaSongs({path})), 0);

    // The notice may arrive after the call returns, hence QTRY; exactly one is expected.
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), notice);
    QCOMPARE(f.controller->library().songs().size(), size_t(1));
    // The media folder is never created, so the refusal happens before any file is written.
    QVERIFY(!QFileInfo::exists(f.controller->media().folder()));
}

// ---- set packages

void TestIntake::packageMediaStoresOnlyMatchingPdfAndImages()
{
    ControllerFixture f;
    // Three payloads: a PDF, a PNG and an MP3, each starting with bytes of its own kind.
    const QByteArray pdf = "%PDF chart", png = "\x89PNG image", mp3 = "ID3 audio";
    const QString pdfId = mediaIdOf(pdf, QStringLiteral("pdf"));
    const QString pngId = mediaIdOf(png, QStringLiteral("png"));
    const QString mp3Id = mediaIdOf(mp3, QStringLiteral("mp3"));
    // Id computed from other bytes, so the key does not match the PNG content stored under it.
    const QString wrongId = mediaIdOf("other bytes", QStringLiteral("jpg"));
    // Id of the bytes "x"; its value below is not base64 for those bytes.
    const QString badBase64Id = mediaIdOf("x", QStringLiteral("gif"));
    Json media = Json::object();
    media[pdfId.toStdString()] = pdf.toBase64().toStdString();
    media[wrongId.toStdString()] = png.toBase64().toStdString();
    media[mp3Id.toStdString()] = mp3.toBase64().toStdString();
    media[badBase64Id.toStdString()] = "not*base64";
    // A key that is a plain file name rather than a media id.
    media["cover.png"] = png.toBase64().toStdString();
    media[pngId.toStdString()] = png.toBase64().toStdString();
    Json package = packageOf({QStringLiteral("a")});
    package["media"] = media;

    // Stores the package's media object into the media store without importing any song.
    await(f.controller->storePackageMedia(package));

    const MediaStore &store = f.controller->media();
    QVERIFY(store.has(pdfId));
    QVERIFY(store.has(pngId));
    QStringList expected{pdfId, pngId};
    expected.sort();
    // Only the matching PDF and PNG remain, sorted by name: the MP3, the mismatched hash, the bad
    // base64 and the plain file name are all dropped.
    QCOMPARE(QDir(store.folder()).entryList(QDir::Files, QDir::Name), expected);

    // Without a media object there is nothing to do.
    await(f.controller->storePackageMedia(packageOf({QStringLiteral("a")})));
    // A package that is not an object is also accepted without an exception; only completion is
    // checked here.
    await(f.controller->storePackageMedia(Json::array()));
}

void TestIntake::packageErrors_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // Expected messages are exact English strings, compared with the FormatError message text.
    const QString invalidPackage = QStringLiteral("Invalid Cantavo set package.");
    const QString tooLarge = QStringLiteral("Set package is too large.");
    const QString invalidRecord = QStringLiteral("Invalid song record.");
    const QString invalidId = QStringLiteral("Invalid song identifier.");
    const QString invalidEntries = QStringLiteral("Invalid set entries.");
    const QString unknownSong = QStringLiteral("Unknown song reference.");
    const QString duplicateOrMissing = QStringLiteral("Duplicate or missing set entries.");

    QTest::newRow("not an object") << QStringLiteral("array") << invalidPackage;
    QTest::newRow("other format") << QStringLiteral("format") << invalidPackage;
    QTest::newRow("format version 2") << QStringLiteral("version2") << invalidPackage;
    QTest::newRow("format version as text") << QStringLiteral("versionText") << invalidPackage;
    QTest::newRow("set not an object") << QStringLiteral("set") << invalidPackage;
    QTest::newRow("songs not an array") << QStringLiteral("songs") << invalidPackage;
    // An oversized package with format version 2 still reports an invalid package, so the format
    // checks come before the size check.
    QTest::newRow("5001 songs and version 2") << QStringLiteral("tooLargeVersion2") << invalidPackage;
    QTest::newRow("5001 songs") << QStringLiteral("tooLarge") << tooLarge;
    // Size is checked before the records themselves, so a broken first record in a 5001-song
    // package still reports "too large".
    QTest::newRow("5001 songs, one broken") << QStringLiteral("tooLargeBroken") << tooLarge;
    QTest::newRow("record not an object") << QStringLiteral("recordText") << invalidRecord;
    QTest::newRow("song missing") << QStringLiteral("songMissing") << invalidRecord;
    QTest::newRow("set_song a text") << QStringLiteral("setSongText") << invalidRecord;
    // Record 1 repeats id "a" and a non-object record is appended at index 2; the duplicate id is
    // what gets reported.
    QTest::newRow("broken record before duplicate id") << QStringLiteral("brokenAfterDuplicate") << invalidId;
    QTest::newRow("id missing") << QStringLiteral("idMissing") << invalidId;
    QTest::newRow("id empty") << QStringLiteral("idEmpty") << invalidId;
    QTest::newRow("id a number") << QStringLiteral("idNumber") << invalidId;
    QTest::newRow("id twice") << QStringLiteral("idTwice") << invalidId;
    QTest::newRow("entries an object") << QStringLiteral("entriesObject") << invalidEntries;
    // 10001 note entries exceed the entry limit and are reported as invalid entries.
    QTest::newRow("10001 entries") << QStringLiteral("entriesTooMany") << invalidEntries;
    QTest::newRow("unknown song") << QStringLiteral("unknownSong") << unknownSong;
    // A song entry with no songId counts as an unknown song reference.
    QTest::newRow("song entry without song") << QStringLiteral("songlessEntry") << unknownSong;
    QTest::newRow("one song twice") << QStringLiteral("songTwice") << duplicateOrMissing;
    // Every song must appear in the entries exactly once; a repeat or an omission gives the same
    // message.
    QTest::newRow("one song left out") << QStringLiteral("songLeftOut") << duplicateOrMissing;
}

void TestIntake::packageErrors()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    ControllerFixture f;
    f.openPhoneLibrary(starter());
    // Baseline valid package: songs a and b, with entries song a, a note, then song b.
    Json package = packageOf({QStringLiteral("a"), QStringLiteral("b")});
    package["stagora_entries"] =
        Json::array({songEntry(QStringLiteral("a")), noteEntry(QStringLiteral("n"), QStringLiteral("Break")),
                     songEntry(QStringLiteral("b"))});
    // 5001 ids for the oversized cases.
    QStringList many;
    for (int i = 0; i < 5001; ++i)
        many << QString::number(i);

    // Applies exactly one fault per row to the baseline package; oversized rows replace it with a
    // 5001-song package first.
    if (fault == QLatin1String("array"))
        package = Json::array();
    else if (fault == QLatin1String("format"))
        package["format"] = "cantavo_library";
    else if (fault == QLatin1String("version2"))
        package["format_version"] = 2;
    else if (fault == QLatin1String("versionText"))
        package["format_version"] = "1";
    else if (fault == QLatin1String("set"))
        package["set"] = Json::array();
    else if (fault == QLatin1String("songs"))
        package["songs"] = Json::object();
    else if (fault.startsWith(QLatin1String("tooLarge"))) {
        package = packageOf(many);
        // Oversized plus a bad version, to check which error wins.
        if (fault == QLatin1String("tooLargeVersion2"))
            package["format_version"] = 2;
        // Oversized plus a non-object first record, to check which error wins.
        if (fault == QLatin1String("tooLargeBroken"))
            package["songs"][0] = "broken";
    } else if (fault == QLatin1String("recordText"))
        package["songs"][1] = "b";
    else if (fault == QLatin1String("songMissing"))
        package["songs"][1].erase("song");
    else if (fault == QLatin1String("setSongText"))
        package["songs"][1]["set_song"] = "font 20";
    else if (fault == QLatin1String("brokenAfterDuplicate")) {
        package["songs"][1]["song"]["songs_item_id"] = "a";
        package["songs"].push_back("broken");
    } else if (fault == QLatin1String("idMissing"))
        package["songs"][1]["song"].erase("songs_item_id");
    else if (fault == QLatin1String("idEmpty"))
        package["songs"][1]["song"]["songs_item_id"] = "";
    else if (fault == QLatin1String("idNumber"))
        package["songs"][1]["song"]["songs_item_id"] = 7;
    else if (fault == QLatin1String("idTwice"))
        package["songs"][1]["song"]["songs_item_id"] = "a";
    else if (fault == QLatin1String("entriesObject"))
        package["stagora_entries"] = Json::object();
    else if (fault == QLatin1String("entriesTooMany")) {
        // Note entries with empty text, so only their number is at fault.
        Json entries = Json::array();
        for (int i = 0; i < 10001; ++i)
            entries.push_back(noteEntry(QString::number(i), QString()));
        package["stagora_entries"] = entries;
    } else if (fault == QLatin1String("unknownSong"))
        package["stagora_entries"][2] = songEntry(QStringLiteral("c"));
    else if (fault == QLatin1String("songlessEntry"))
        package["stagora_entries"][2].erase("songId");
    else if (fault == QLatin1String("songTwice"))
        package["stagora_entries"][2] = songEntry(QStringLiteral("a"));
    else if (fault == QLatin1String("songLeftOut"))
        package["stagora_entries"].erase(2);
    // Snapshot to prove a rejected package leaves no partial import.
    const Library before = f.controller->library();

    // The import must throw FormatError; reaching QFAIL means the package was wrongly accepted.
    try {
        f.controller->importSetPackage(package);
        QFAIL("the package was taken");
    } catch (const FormatError &error) {
        QCOMPARE(error.message(), message);
    }
    // After the failure the library equals the snapshot and nothing is submitted.
    QVERIFY(f.controller->library() == before);
    QVERIFY(!f.link->calls.contains(QStringLiteral("submitLazy")));
}

// No library is opened, so the controller is read-only here.
void TestIntake::packageWhileReadOnlyAddsNothing()
{
    ControllerFixture f;
    // A read-only import returns an empty set id and throws nothing.
    QCOMPARE(f.controller->importSetPackage(packageOf({QStringLiteral("a")})), QString());
    QVERIFY(f.controller->library().songs().empty());
    QVERIFY(f.controller->library().sets().empty());
}

void TestIntake::packageSongsAndSetDisplay()
{
    ControllerFixture f;
    f.openPhoneLibrary(starter());
    // Media id of PDF bytes; the songs in this package refer to it by id only.
    const QString pdfId = mediaIdOf("%PDF", QStringLiteral("pdf"));
    Json package = packageOf({QStringLiteral("a"), QStringLiteral("b")});
    // Fills every optional song field of record a to check how each maps onto the new song.
    Json &first = package["songs"][0];
    first["song"]["songs_summary_title"] = "Queen";
    first["song"]["songs_key"] = "Bb";
    first["song"]["songs_song"] = "[Bb]Is this the real life";
    first["song"]["songs_media"] = pdfId.toStdString();
    first["song"]["songs_key_color"] = 3;
    first["song"]["songs_font_size"] = 18.0;
    // Per-set override for song a: font size 20 given, key color null.
    first["set_song"] =
        Json{{"set_songs_item_id", "x-a"}, {"set_songs_font_size", 20}, {"set_songs_key_color", nullptr}};
    package["songs"][1]["song"]["songs_media"] = mediaIdOf("ID3", QStringLiteral("mp3")).toStdString();
    package["set"] = Json{{"sets_name", nullptr}, {"sets_description", "Late show"}, {"sets_date", "2024-06-01"}};

    const QString setId = f.controller->importSetPackage(package);

    const std::vector<Song> &songs = f.controller->library().songs();
    QCOMPARE(songs.size(), size_t(3));
    const Song &a = songs[1];
    // Imported songs get fresh ids, not the package's old ids.
    QVERIFY(a.id() != QLatin1String("a"));
    QCOMPARE(a.title(), QStringLiteral("Song a"));
    // songs_summary_title becomes the artist.
    QCOMPARE(a.artist(), QStringLiteral("Queen"));
    QCOMPARE(a.key(), QStringLiteral("Bb"));
    QCOMPARE(a.content(), QStringLiteral("[Bb]Is this the real life"));
    QCOMPARE(a.media(), std::optional<QString>(pdfId));
    // The package gives no tempo or length, yet the song carries 90 and 210.
    QCOMPARE(a.bpm(), 90);
    QCOMPARE(a.durationSeconds(), 210);
    // songs_key_color maps to the chord color and songs_font_size to the font size.
    QCOMPARE(a.display().chordColor(), 3);
    QCOMPARE(a.display().fontSize(), 18.0);
    // Category and favorite are not taken from the package.
    QVERIFY(a.category().isEmpty() && !a.favorite());
    // An audio file is not a sheet the desktop can show.
    QVERIFY(!songs[2].media());

    const std::optional<Setlist> set = f.controller->setById(setId);
    QVERIFY(set);
    // A null set name is replaced by a fixed default name.
    QCOMPARE(set->name(), QStringLiteral("Cantavo Set"));
    QCOMPARE(set->description(), QStringLiteral("Late show"));
    QCOMPARE(set->date(), QStringLiteral("2024-06-01"));
    // The set gets the default collection color.
    QCOMPARE(set->color(), defaultCollectionColor);
    const std::optional<SongDisplay> override = set->songSetting(a.id());
    QVERIFY(override);
    QCOMPARE(override->fontSize(), 20.0);
    // The override takes font size 20 from set_song, while the null key color falls back to the
    // song's own chord color 3.
    QCOMPARE(override->chordColor(), 3);
    // A song without set_song still gets a set setting equal to its own display.
    QCOMPARE(set->songSetting(songs[2].id()), std::optional<SongDisplay>(songs[2].display()));
}

// Songs listed b then a, with no entries array.
void TestIntake::packageWithoutEntriesListsItsSongs()
{
    ControllerFixture f;
    f.openPhoneLibrary(starter());
    Json package = packageOf({QStringLiteral("b"), QStringLiteral("a")});
    package["set"]["sets_name"] = "";

    // Import and look up the new set by the returned id.
    const Setlist set = *f.controller->setById(f.controller->importSetPackage(package));

    const std::vector<Song> &songs = f.controller->library().songs();
    QCOMPARE(set.name(), QString());
    // Without an entries array, the set lists the songs in package order, one entry each.
    QCOMPARE(set.songIds(), (QStringList{songs[1].id(), songs[2].id()}));
    QCOMPARE(set.entries().size(), size_t(2));
    QCOMPARE(songs[1].title(), QStringLiteral("Song b"));
}

// Exports a set with SetTransfer::build, parses the export text as JSON and imports it, checking
// that entries, song fields and per-set settings survive the trip.
void TestIntake::packageRoundTrip()
{
    ControllerFixture f;
    // Song with a media id and no content.
    Song::Fields withMedia;
    withMedia.id = QStringLiteral("m");
    withMedia.title = QStringLiteral("Chart");
    withMedia.media = mediaIdOf("%PDF chart", QStringLiteral("pdf"));
    withMedia.bpm = 90;
    withMedia.durationSeconds = 210;
    // Song with text fields filled and its own display: font size 22 and bold.
    Song::Fields plain;
    plain.id = QStringLiteral("p");
    plain.title = QStringLiteral("Let It Be");
    plain.artist = QStringLiteral("The Beatles");
    plain.key = QStringLiteral("C");
    plain.content = QStringLiteral("[C]When I find myself");
    plain.bpm = 90;
    plain.durationSeconds = 210;
    plain.display = SongDisplay().copyWith({.fontSize = 22.0, .bold = true});
    Setlist::Fields setFields;
    setFields.id = QStringLiteral("set-1");
    setFields.name = QStringLiteral("Sunday");
    setFields.description = QStringLiteral("Acoustic");
    setFields.date = QStringLiteral("2024-06-02T19:00:00.000");
    // Entries of every kind: a divider with text, song p, a note, then song m.
    setFields.entries = std::vector<SetEntry>{
        SetEntry(QStringLiteral("d1"), SetEntryType::divider, std::nullopt, QStringLiteral("Opening")),
        SetEntry::song(QStringLiteral("p")), note(QStringLiteral("n1"), QStringLiteral("Capo 2")),
        SetEntry::song(QStringLiteral("m"))};
    // Per-set override for p only: transposed to D.
    setFields.songSettings = {{QStringLiteral("p"), SongDisplay().copyWith({.transposeKey = QStringLiteral("D")})}};
    const Setlist original(setFields);
    const Library source({Song(withMedia), Song(plain)}, {original}, {});
    const SetExportFile file = SetTransfer::build(source, original, SetExportFormat::cantavoSet);

    // Target library holding the starter song and an empty group g.
    const Library target(starter().songs(), {}, {SetGroup(QStringLiteral("g"), QStringLiteral("Gigs"))});
    f.openPhoneLibrary(target);
    f.controller->openGroup(QStringLiteral("g"));
    const QString setId = f.controller->importSetPackage(json::parse(file.content()));

    const Library &library = f.controller->library();
    const Setlist imported = *f.controller->setById(setId);
    QCOMPARE(library.sets().size(), size_t(1));
    QCOMPARE(library.groups().front().setIds(), QStringList{setId});
    QCOMPARE(imported.name(), original.name());
    QCOMPARE(imported.description(), original.description());
    QCOMPARE(imported.date(), original.date());
    // Entry count must match before the loop indexes both lists by position.
    QCOMPARE(imported.entries().size(), original.entries().size());
    QHash<QString, QString> newIdOf;
    // For each position the type and text must match and the entry id must be new; song entries
    // also record old id to new id for the checks below.
    for (size_t i = 0; i < original.entries().size(); ++i) {
        const SetEntry &was = original.entries()[i];
        const SetEntry &is = imported.entries()[i];
        QCOMPARE(is.type(), was.type());
        QCOMPARE(is.text(), was.text());
        QVERIFY(is.id() != was.id());
        if (was.isSong())
            newIdOf.insert(*was.songId(), *is.songId());
    }
    for (const Song &was : source.songs()) {
        // Each source song must exist under its new id with all fields kept.
        const std::optional<Song> is = f.controller->songById(newIdOf.value(was.id()));
        QVERIFY(is);
        QCOMPARE(is->title(), was.title());
        QCOMPARE(is->artist(), was.artist());
        QCOMPARE(is->key(), was.key());
        QCOMPARE(is->content(), was.content());
        QCOMPARE(is->media(), was.media());
        QCOMPARE(is->display(), was.display());
        // Songs with an override keep it; songs without one get their own display as the set
        // setting.
        QCOMPARE(imported.songSetting(is->id()), original.songSetting(was.id()).value_or(was.display()));
    }
    // The songs come after the library's own, in package order.
    QCOMPARE(library.songs()[1].id(), newIdOf.value(QStringLiteral("p")));
}

// ---- backups

void TestIntake::mergeAddsOnlyWhatIsNew()
{
    ControllerFixture f;
    // Open library: songs s1 and s2, set set-a with s1, group g1.
    const Library open(
        {song(QStringLiteral("s1"), QStringLiteral("Stay")), song(QStringLiteral("s2"), QStringLiteral("Hey"))},
        {setOfSongs(QStringLiteral("set-a"), QStringLiteral("A"), {QStringLiteral("s1")})},
        {SetGroup(QStringLiteral("g1"), QStringLiteral("Old folder"))});
    f.openPhoneLibrary(open);
    // Backup: s2 and set-a and g1 again with changed names, plus new songs s3 and s4, new set
    // set-b and new group g2 that lists set-x (which exists nowhere), set-b and set-a.
    const Library backup({song(QStringLiteral("s2"), QStringLiteral("Hey (backup)")),
                          song(QStringLiteral("s3"), QStringLiteral("New")),
                          song(QStringLiteral("s4"), QStringLiteral("Newer"))},
                         {setOfSongs(QStringLiteral("set-a"), QStringLiteral("A (backup)"), {}),
                          setOfSongs(QStringLiteral("set-b"), QStringLiteral("B"), {QStringLiteral("s3")})},
                         {SetGroup(QStringLiteral("g1"), QStringLiteral("Old folder (backup)")),
                          SetGroup(QStringLiteral("g2"), QStringLiteral("New folder"), 0xFF112233,
                                   {QStringLiteral("set-x"), QStringLiteral("set-b"), QStringLiteral("set-a")})});
    const QByteArray audio = "ID3 take", pdf = "%PDF chart";
    // Files: an MP3 and a PDF whose ids match their bytes, and a PNG id over bytes that do not
    // match it.
    std::map<QString, QByteArray> files = {{mediaIdOf(audio, QStringLiteral("mp3")), audio},
                                           {mediaIdOf(pdf, QStringLiteral("pdf")), pdf},
                                           {mediaIdOf("other", QStringLiteral("png")), "not these bytes"}};

    // The merge returns counts of what was added, or nothing when it cannot run.
    const std::optional<LibraryController::MergeCounts> counts = await(f.controller->mergeBackup(backup, files));

    QVERIFY(counts);
    // One new set (set-b) and two new songs (s3, s4); existing ids are not counted again.
    QCOMPARE(counts->sets, 1);
    QCOMPARE(counts->songs, 2);
    const Library &library = f.controller->library();
    QCOMPARE(idsOf(library.songs()),
             (QStringList{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s4")}));
    // Matching goes by id: the open s2 keeps its title "Hey" rather than the backup's.
    QCOMPARE(library.songs()[1].title(), QStringLiteral("Hey"));
    QCOMPARE(idsOf(library.sets()), (QStringList{QStringLiteral("set-a"), QStringLiteral("set-b")}));
    // set-a keeps its open name "A".
    QCOMPARE(library.sets()[0].name(), QStringLiteral("A"));
    QCOMPARE(library.groups().size(), size_t(2));
    // g1 keeps its open name.
    QCOMPARE(library.groups()[0].name(), QStringLiteral("Old folder"));
    // g2 is added with its color, minus set-x, and with set-b and set-a in the backup's order.
    QCOMPARE(library.groups()[1], SetGroup(QStringLiteral("g2"), QStringLiteral("New folder"), 0xFF112233,
                                           {QStringLiteral("set-b"), QStringLiteral("set-a")}));
    // Audio is stored in a merge, unlike in a package import; the PNG with mismatched bytes is
    // not.
    QVERIFY(f.controller->media().has(mediaIdOf(audio, QStringLiteral("mp3"))));
    QVERIFY(f.controller->media().has(mediaIdOf(pdf, QStringLiteral("pdf"))));
    QVERIFY(!f.controller->media().has(mediaIdOf("other", QStringLiteral("png"))));
    // A single submit covers the whole merge.
    QCOMPARE(f.link->calls.count(QStringLiteral("submitLazy")), 1);
}

void TestIntake::mergeWithNothingNew_data()
{
    // Rows: a backup with nothing new, and one whose only new item is an empty folder.
    QTest::addColumn<bool>("newFolder");
    QTest::newRow("everything known") << false;
    QTest::newRow("only a new folder") << true;
}

void TestIntake::mergeWithNothingNew()
{
    QFETCH(bool, newFolder);
    ControllerFixture f;
    const Library open = starter();
    f.openPhoneLibrary(open);
    std::vector<SetGroup> groups;
    if (newFolder)
        groups.emplace_back(QStringLiteral("g"), QStringLiteral("Empty"));
    // Same songs as the open library, no sets, and optionally one new group.
    const Library backup(open.songs(), {}, groups);
    const QByteArray pdf = "%PDF";
    const std::map<QString, QByteArray> files = {{mediaIdOf(pdf, QStringLiteral("pdf")), pdf}};

    const std::optional<LibraryController::MergeCounts> counts = await(f.controller->mergeBackup(backup, files));

    QVERIFY(counts);
    QCOMPARE(counts->sets, 0);
    QCOMPARE(counts->songs, 0);
    // The file is stored even when no song or set is new.
    QVERIFY(f.controller->media().has(mediaIdOf(pdf, QStringLiteral("pdf"))));
    // A new folder alone counts as a change: it is added and submitted even though both counts are
    // zero; otherwise nothing is submitted.
    QCOMPARE(f.controller->library().groups().size(), size_t(newFolder ? 1 : 0));
    QCOMPARE(f.link->calls.count(QStringLiteral("submitLazy")), newFolder ? 1 : 0);
}

// With no library open, the merge refuses: no counts, no stored file, no songs.
void TestIntake::mergeWhileReadOnly()
{
    ControllerFixture f;
    const QByteArray pdf = "%PDF";
    const std::optional<LibraryController::MergeCounts> counts =
        await(f.controller->mergeBackup(starter(), {{mediaIdOf(pdf, QStringLiteral("pdf")), pdf}}));
    QVERIFY(!counts);
    QVERIFY(!f.controller->media().has(mediaIdOf(pdf, QStringLiteral("pdf"))));
    QVERIFY(f.controller->library().songs().empty());
}

// QTEST_GUILESS_MAIN builds the test runner without a GUI application object.
QTEST_GUILESS_MAIN(TestIntake)
#include "tst_intake.moc"

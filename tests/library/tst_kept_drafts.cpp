/*
 * Tests for the library drafts kept on disk, driven through a ControllerFixture with a fake clock
 * and through FilesAccess, which reaches into the controller. A saved draft is the library JSON in
 * a file named after the clock's microseconds; each save then prunes the folder down to the ten
 * newest ".json" files, and a failed save prunes nothing. keptDrafts() lists the drafts it can
 * parse, each holding only the songs that differ from the open library, with differs() choosing
 * which fields count. restoreKeptSongs() merges those songs back by id, and deleteKeptDraft()
 * removes a file and emits changed.
 */
#include "common/errors.h"
#include "common/file_io.h"
#include "common/json.h"
#include "controller_files_access.h"
#include "controller_fixture.h"
#include "l10n/s.h"
#include "support/files.h"

#include <QDir>
#include <QFileInfo>

using namespace stagora;
using namespace stagora::testing;
using namespace std::chrono_literals;

namespace {

// Builds a new two-song library on each call, so tests can compare against an untouched copy.
Library twoSongs()
{
    return Library({song(QStringLiteral("a"), QStringLiteral("Amazing Grace"), QStringLiteral("Newton")),
                    song(QStringLiteral("b"), QStringLiteral("Blue Moon"))},
                   {}, {});
}

QStringList namesIn(const QString &folder)
{
    // Names of files and folders alike, without "." and "..", sorted by name; pruning and listing
    // follow the same name order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

QString draftName(qint64 micros)
{
    // For example, 1700000000000001 gives "draft-1700000000000001.json". Sorting by name matches
    // sorting by time only while the numbers have the same number of digits.
    return QStringLiteral("draft-%1.json").arg(micros);
}

Song changed(const Song &song, const QString &title)
{
    // Every field but the title is left as it was, so a draft made from the result differs from
    // the open song only in its title.
    Song::Changes changes;
    changes.title = title;
    return song.copyWith(changes);
}

} // namespace

class TestKeptDrafts : public QObject {
    Q_OBJECT
private slots:
    // Loads English strings once, before any test function runs.
    void initTestCase() { S::load(Locale(QStringLiteral("en"))); }

    void pruningKeepsTheTenNewestDraftFiles();
    void draftsOfOneMicrosecondGetTheirOwnNames();
    void saveFailsWithoutPruning_data();
    void saveFailsWithoutPruning();

    void listingComparesWithTheOpenLibrary();
    void listingWithoutFolderIsEmpty();
    void differs_data();
    void differs();

    void restoreReplacesInPlaceAndAppends();
    void restoreDoesNothing_data();
    void restoreDoesNothing();

    void deleteRemovesTheFileAndNotifies();
};

void TestKeptDrafts::pruningKeepsTheTenNewestDraftFiles()
{
    ControllerFixture f;
    const QString folder = FilesAccess::draftFolder(*f.controller);
    QCOMPARE(folder, f.file(QStringLiteral("link-drafts")));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/old.json")));
    // Not ".json", so pruning never counts or removes it.
    writeFile(folder + QStringLiteral("/notes.txt"), "mine");
    // Not a draft name, but a ".json" file: in descending order it comes after every draft.
    writeFile(folder + QStringLiteral("/a-by-hand.json"), json::writeCompactUtf8(twoSongs().toJson()));

    // Each save names its draft after this clock value, and the loop moves the clock 1 ms (1000
    // µs) per save: start, start + 1000, and so on.
    const qint64 start = f.clock.now().microsecondsSinceEpoch();
    const Json library = twoSongs().toJson();
    QStringList expected;
    for (int i = 0; i < 11; ++i) {
        await(FilesAccess::saveDraft(*f.controller, library));
        // Prepending keeps the list newest first.
        expected.prepend(draftName(start + i * 1000));
        f.clock.advance(1ms);
        // After the tenth save the folder held eleven ".json" files, so one had to go, and it was
        // the hand-made one, not the oldest draft.
        if (i == 9) {
            // Ten drafts and the hand-made file: that one went first.
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/a-by-hand.json")));
            QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + draftName(start)));
        }
    }
    // The eleventh save pushed out the oldest draft, draft-<start>, which sits at the end of the
    // newest-first list.
    expected.removeLast();
    // Ascending name order, matching namesIn; all ten names have equal length, so this is also
    // time order.
    std::sort(expected.begin(), expected.end());
    // "notes.txt" and "old.json" sort after every "draft-" name.
    QCOMPARE(namesIn(folder), (expected + QStringList{QStringLiteral("notes.txt"), QStringLiteral("old.json")}));
    QVERIFY(QFileInfo(folder + QStringLiteral("/old.json")).isDir());

    // A draft is the library as the library file writes it.
    const Json saved = json::parse(fileio::readAll(folder + QLatin1Char('/') + expected.last()));
    QVERIFY(saved == library);
}

void TestKeptDrafts::draftsOfOneMicrosecondGetTheirOwnNames()
{
    ControllerFixture f;
    const QString folder = FilesAccess::draftFolder(*f.controller);
    // The clock never moves in this test, so both saves ask for the same microsecond.
    const qint64 now = f.clock.now().microsecondsSinceEpoch();
    // A draft of an earlier run already took this microsecond's name.
    QVERIFY(QDir().mkpath(folder));
    writeFile(folder + QLatin1Char('/') + draftName(now), json::writeCompactUtf8(Library().toJson()));

    // The first save finds draft-<now> taken and uses now + 1; the second then finds now + 1 taken
    // and uses now + 2.
    await(FilesAccess::saveDraft(*f.controller, twoSongs().toJson()));
    await(FilesAccess::saveDraft(*f.controller, twoSongs().toJson()));

    QCOMPARE(namesIn(folder), (QStringList{draftName(now), draftName(now + 1), draftName(now + 2)}));
    // The existing file keeps its content; a new draft never overwrites it.
    QVERIFY(json::parse(fileio::readAll(folder + QLatin1Char('/') + draftName(now))) == Library().toJson());
}

void TestKeptDrafts::saveFailsWithoutPruning_data()
{
    QTest::addColumn<QString>("fault");
    // Either the JSON is rejected, or the folder cannot be created.
    QTest::newRow("not a library") << QStringLiteral("json");
    QTest::newRow("folder cannot be made") << QStringLiteral("folder");
}

void TestKeptDrafts::saveFailsWithoutPruning()
{
    QFETCH(QString, fault);
    ControllerFixture f;
    const QString folder = FilesAccess::draftFolder(*f.controller);
    Json json = twoSongs().toJson();
    if (fault == QLatin1String("json")) {
        // A schema version the save refuses, so saveDraft throws.
        json["schemaVersion"] = 99;
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 12; ++i)
            writeFile(folder + QLatin1Char('/') + draftName(i + 1), "{}");
    } else {
        // A plain file at the folder path stops the folder from being created.
        writeFile(folder, "a file where the folder belongs");
    }

    QVERIFY_THROWS_EXCEPTION(Error, await(FilesAccess::saveDraft(*f.controller, json)));

    if (fault == QLatin1String("json"))
        QCOMPARE(namesIn(folder).size(), 12);
    else
        QVERIFY(QFileInfo(folder).isFile());
}

void TestKeptDrafts::listingComparesWithTheOpenLibrary()
{
    ControllerFixture f;
    f.openPhoneLibrary(twoSongs());
    const QString folder = FilesAccess::draftFolder(*f.controller);
    QVERIFY(QDir().mkpath(folder));

    // The oldest draft: one song changed, one new; the newer one: everything as open now.
    const Song changedA = changed(twoSongs().songs()[0], QStringLiteral("Amazing Grace (live)"));
    const Song newC = song(QStringLiteral("c"), QStringLiteral("Crazy"));
    // Song b unchanged, a with a new title, c not in the open library.
    const Library edited({twoSongs().songs()[1], changedA, newC}, {}, {});
    writeFile(folder + QLatin1Char('/') + draftName(1700000000000001), json::writeIndentedUtf8(edited.toJson()));
    writeFile(folder + QLatin1Char('/') + draftName(1700000000000002), json::writeIndentedUtf8(twoSongs().toJson()));
    // Not parseable; the listing skips it.
    writeFile(folder + QLatin1Char('/') + draftName(1700000000000003), "{ not json");
    // Does not end in ".json"; also skipped. Of the five files, three are listed.
    writeFile(folder + QLatin1Char('/') + QStringLiteral("draft-9.json.previous"),
              json::writeIndentedUtf8(edited.toJson()));
    const QString byHand =
        writeFile(folder + QStringLiteral("/a-by-hand.json"), json::writeIndentedUtf8(edited.toJson()));

    const std::vector<KeptDraft> drafts = await(f.controller->keptDrafts());

    // The listing follows descending names, as the pruning test notes, so the hand-made file comes
    // after both drafts.
    QCOMPARE(drafts.size(), size_t(3));
    QCOMPARE(drafts[0].file(), folder + QLatin1Char('/') + draftName(1700000000000002));
    QCOMPARE(drafts[0].date(), DateTime::fromMicrosecondsSinceEpoch(1700000000000002));
    QVERIFY(!drafts[0].date().isUtc());
    // Identical to the open library, so there are no songs to offer.
    QVERIFY(drafts[0].songs().empty());
    QCOMPARE(drafts[1].file(), folder + QLatin1Char('/') + draftName(1700000000000001));
    // b matches the open library and is left out; a keeps the draft's changed title.
    QCOMPARE(idsOf(drafts[1].songs()), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    QCOMPARE(drafts[1].songs()[0].title(), QStringLiteral("Amazing Grace (live)"));
    QCOMPARE(drafts[2].file(), byHand);
    QCOMPARE(drafts[2].date().millisecondsSinceEpoch(), QFileInfo(byHand).lastModified().toMSecsSinceEpoch());

    // After a restore the restored songs no longer count as different.
    QCOMPARE(f.controller->restoreKeptSongs(drafts[1].songs()), 2);
    const std::vector<KeptDraft> again = await(f.controller->keptDrafts());
    QCOMPARE(again.size(), size_t(3));
    // The open library now holds a and c exactly as that draft has them, so the draft no longer
    // offers any song.
    QVERIFY(again[1].songs().empty());
}

void TestKeptDrafts::listingWithoutFolderIsEmpty()
{
    ControllerFixture f;
    // No drafts folder has been made yet; the listing is empty rather than a failure.
    QVERIFY(await(f.controller->keptDrafts()).empty());
}

void TestKeptDrafts::differs_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("differs");
    // No field changed; an identical song does not differ.
    QTest::newRow("nothing") << QString() << false;
    QTest::newRow("title") << QStringLiteral("title") << true;
    QTest::newRow("artist") << QStringLiteral("artist") << true;
    QTest::newRow("key") << QStringLiteral("key") << true;
    QTest::newRow("content") << QStringLiteral("content") << true;
    QTest::newRow("no such song") << QStringLiteral("missing") << true;
    // Every remaining field changes at once, and none of them counts as a difference.
    QTest::newRow("display, tempo, media, category, favourite, time") << QStringLiteral("rest") << false;
}

void TestKeptDrafts::differs()
{
    QFETCH(QString, field);
    QFETCH(bool, differs);
    Song::Fields fields;
    fields.id = QStringLiteral("s");
    fields.title = QStringLiteral("Hallelujah");
    fields.artist = QStringLiteral("Cohen");
    fields.key = QStringLiteral("C");
    fields.content = QStringLiteral("[C]Now I've heard");
    const Song current(fields);
    if (field == QLatin1String("title"))
        fields.title = QStringLiteral("Halleluja");
    else if (field == QLatin1String("artist"))
        fields.artist = QStringLiteral("Buckley");
    else if (field == QLatin1String("key"))
        fields.key = QStringLiteral("D");
    else if (field == QLatin1String("content"))
        fields.content = QStringLiteral("[C]Now I have heard");
    if (field == QLatin1String("rest")) {
        fields.display = SongDisplay().copyWith({.fontSize = 22.0});
        fields.bpm = 120;
        fields.durationSeconds = 300;
        fields.media = QString(64, QLatin1Char('a')) + QStringLiteral(".pdf");
        fields.category = QStringLiteral("hymn");
        fields.favorite = true;
        fields.modifiedAt = DateTime::fromMicrosecondsSinceEpoch(5);
    }
    const Song draft(fields);
    // The "missing" row passes nullptr, as when the open library has no song with the draft's id.
    QCOMPARE(FilesAccess::differs(draft, field == QLatin1String("missing") ? nullptr : &current), differs);
}

void TestKeptDrafts::restoreReplacesInPlaceAndAppends()
{
    ControllerFixture f;
    const Library open({song(QStringLiteral("a"), QStringLiteral("A")), song(QStringLiteral("b"), QStringLiteral("B")),
                        song(QStringLiteral("c"), QStringLiteral("C"))},
                       {}, {});
    f.openPhoneLibrary(open);
    // Moves the clock away from the time the library was opened, so the restored songs' modifiedAt
    // values can be told apart.
    f.clock.advance(1h);
    const DateTime now = f.clock.now();
    QSignalSpy changedSpy(f.controller.get(), &LibraryController::changed);

    const std::vector<Song> given = {
        song(QStringLiteral("e"), QStringLiteral("E")), song(QStringLiteral("b"), QStringLiteral("B first")),
        song(QStringLiteral("d"), QStringLiteral("D")), song(QStringLiteral("b"), QStringLiteral("B kept"))};
    // The count is every song given, the duplicate b included: 4.
    QCOMPARE(f.controller->restoreKeptSongs(given), 4);

    const std::vector<Song> &songs = f.controller->library().songs();
    QCOMPARE(idsOf(songs), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                        QStringLiteral("e"), QStringLiteral("d")}));
    QCOMPARE(songs[1].title(), QStringLiteral("B kept"));
    // Song a was not given, so it stays equal to the opened one.
    QCOMPARE(songs[0], open.songs()[0]);
    // Indices 1, 3 and 4 are b, e and d; each is stamped with the clock's current time.
    for (const int restored : {1, 3, 4})
        QCOMPARE(songs[size_t(restored)].modifiedAt(), now);
    // The whole batch goes out in one submitLazy call and one changed signal.
    QCOMPARE(f.link->calls.count(QStringLiteral("submitLazy")), 1);
    QCOMPARE(changedSpy.count(), 1);
}

void TestKeptDrafts::restoreDoesNothing_data()
{
    QTest::addColumn<bool>("libraryOpen");
    QTest::addColumn<bool>("withSongs");
    // No library opened: restoring into a read-only library does nothing.
    QTest::newRow("read-only") << false << true;
    // Library open, but an empty list to restore.
    QTest::newRow("no songs") << true << false;
}

void TestKeptDrafts::restoreDoesNothing()
{
    QFETCH(bool, libraryOpen);
    QFETCH(bool, withSongs);
    ControllerFixture f;
    if (libraryOpen)
        f.openPhoneLibrary(twoSongs());
    const Library before = f.controller->library();
    std::vector<Song> given;
    if (withSongs)
        given.push_back(song(QStringLiteral("z"), QStringLiteral("Zombie")));

    // Returns 0, leaves the songs as they were, and submits nothing.
    QCOMPARE(f.controller->restoreKeptSongs(given), 0);
    QVERIFY(f.controller->library().sharedSongs() == before.sharedSongs());
    QVERIFY(!f.link->calls.contains(QStringLiteral("submitLazy")));
}

void TestKeptDrafts::deleteRemovesTheFileAndNotifies()
{
    ControllerFixture f;
    await(FilesAccess::saveDraft(*f.controller, twoSongs().toJson()));
    const std::vector<KeptDraft> drafts = await(f.controller->keptDrafts());
    QCOMPARE(drafts.size(), size_t(1));
    QSignalSpy changedSpy(f.controller.get(), &LibraryController::changed);

    // Removes the file and emits changed once.
    await(f.controller->deleteKeptDraft(drafts[0]));
    QVERIFY(!QFileInfo::exists(drafts[0].file()));
    QCOMPARE(changedSpy.count(), 1);

    // Already gone: the listeners still hear of it.
    await(f.controller->deleteKeptDraft(drafts[0]));
    QCOMPARE(changedSpy.count(), 2);
    // Listing an empty folder gives an empty list.
    QVERIFY(await(f.controller->keptDrafts()).empty());
}

QTEST_GUILESS_MAIN(TestKeptDrafts)
#include "tst_kept_drafts.moc"

/*
 * Checks how LibraryController tracks the current view: the section, the open set and folder, the
 * selection, search text and sort modes. It also checks the song, set and folder lists the
 * controller derives from that state, and when reordering is allowed. Each test builds a fresh
 * ControllerFixture and opens a library, mostly the sample one through openCloud. It then drives
 * the controller through its public calls and checks its getters, the changed signal or the fake
 * cloud's recorded calls. Data-driven tests pair a _data slot that adds rows with a body that
 * reads them through QFETCH.
 */
#include "controller_fixture.h"
#include "l10n/s.h"

using namespace stagora;
using namespace stagora::testing;

namespace {

// Songs a to e; set s1 holds c, a and a note; s2 holds b; s3 names only a song that is gone;
// folder g1 holds s2 and s1.
Library sampleLibrary()
{
    // The manual song order is this vector order. Title ascending gives Amazing Grace, Autumn
    // Leaves, blue in green, Moon River, Zephyr. The lower-case "blue" lands among capitals, so
    // the expected order implies case is ignored.
    std::vector<Song> songs = {
        song(QStringLiteral("a"), QStringLiteral("Zephyr"), QStringLiteral("Mona")),
        song(QStringLiteral("b"), QStringLiteral("Amazing Grace"), QStringLiteral("Traditional")),
        song(QStringLiteral("c"), QStringLiteral("Moon River"), QStringLiteral("Henry")),
        song(QStringLiteral("d"), QStringLiteral("blue in green"), QStringLiteral("Miles")),
        song(QStringLiteral("e"), QStringLiteral("Autumn Leaves"), QStringLiteral("Kosma")),
    };
    // s1 lists its song c before a, so the set order is the reverse of the library order, and the
    // note sits between them. s3 has no song entry at all.
    std::vector<Setlist> sets = {
        setOf(QStringLiteral("s1"), QStringLiteral("Sunday"),
              {SetEntry::song(QStringLiteral("c")), note(QStringLiteral("n1"), QStringLiteral("Intro")),
               SetEntry::song(QStringLiteral("a"))}),
        setOfSongs(QStringLiteral("s2"), QStringLiteral("alpha"), {QStringLiteral("b")}),
        setOf(QStringLiteral("s3"), QStringLiteral("Empty"), {note(QStringLiteral("n2"), QStringLiteral("only"))}),
    };
    // g1 lists s2 before s1, the reverse of the set vector, so folder order can be told apart from
    // library order. g2 is an empty folder whose name is used by the folder search test.
    std::vector<SetGroup> groups = {
        SetGroup(QStringLiteral("g1"), QStringLiteral("Church"), defaultCollectionColor,
                 {QStringLiteral("s2"), QStringLiteral("s1")}),
        SetGroup(QStringLiteral("g2"), QStringLiteral("Bar"), defaultCollectionColor, {}),
    };
    return Library(std::move(songs), std::move(sets), std::move(groups));
}

// The default argument is evaluated on each call, so every test gets its own freshly built sample
// library.
void openCloud(ControllerFixture &f, const Library &library = sampleLibrary())
{
    f.openCloudLibrary(library);
}

} // namespace

// QtTest runs each private slot as one test. A slot named X_data supplies the rows for X, and X
// runs once per row.
class TestControllerNavigation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void viewOperationsNotifyOnce();
    void navigateKeepsTheSelection();
    void openSetSelectsItsFirstSong();
    void openSetKeepsOrClosesTheFolder_data();
    void openSetKeepsOrClosesTheFolder();
    void selectSetEntry();
    void lookups();
    void selectedSongIsTheDraftWhileShown();
    void visibleSongsSortAndSearch_data();
    void visibleSongsSortAndSearch();
    void visibleSongsKeepTheSetOrder();
    void visibleSongsAreMemoised();
    void visibleSongsFollowTheLanguage();
    void visibleSets_data();
    void visibleSets();
    void visibleGroupsIgnoreTheSort();
    void sortSongsOfEntries();
    void canReorder_data();
    void canReorder();
    void togglePickedSong();
    void collectionSortNames();
};

void TestControllerNavigation::initTestCase()
{
    // Song sorting depends on the loaded language, as visibleSongsFollowTheLanguage shows, so
    // English is loaded before the first test.
    S::load(Locale(QStringLiteral("en")));
}

void TestControllerNavigation::cleanup()
{
    // Runs after every test so the Czech strings loaded by visibleSongsFollowTheLanguage do not
    // change the sort order in later tests.
    S::load(Locale(QStringLiteral("en")));
}

void TestControllerNavigation::viewOperationsNotifyOnce()
{
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    // The spy records every emission of changed, so its count can be compared before and after
    // each operation.
    QSignalSpy changed(&c, &LibraryController::changed);
    const QList<std::function<void()>> operations = {
        [&] { c.navigate(LibrarySection::sets); },
        [&] { c.openSet(QStringLiteral("s1")); },
        [&] { c.openGroup(QStringLiteral("g1")); },
        [&] { c.selectSong(QStringLiteral("b")); },
        [&] { c.search(QStringLiteral("x")); },
        [&] { c.setSort(SongSort::titleAsc); },
        [&] { c.setSetEntrySort(SongSort::artistDesc); },
        [&] { c.setCollectionSort(CollectionSort::countAsc); },
        [&] { c.toggleEditor(); },
        [&] { c.togglePreview(); },
        [&] { c.toggleSettings(); },
    };
    // Each view operation, whatever number of fields it touches, must emit changed exactly once.
    for (const auto &operation : operations) {
        const auto before = changed.count();
        operation();
        QCOMPARE(changed.count(), before + 1);
    }
    QVERIFY(!c.editorVisible());
    QVERIFY(!c.previewVisible());
    QVERIFY(!c.settingsVisible());
    // Both sort setters keep the value they were given, even though other operations ran after
    // them.
    QCOMPARE(c.setEntrySort(), SongSort::artistDesc);
    QCOMPARE(c.collectionSort(), CollectionSort::countAsc);
    // The library itself is never touched.
    QVERIFY(!f.cloudFake->calls.contains(QStringLiteral("submitLazy")));
}

void TestControllerNavigation::navigateKeepsTheSelection()
{
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    // This builds up as much view state as possible first: a folder, a set inside it, a search and
    // an open draft.
    c.openGroup(QStringLiteral("g1"));
    c.openSet(QStringLiteral("s1"));
    c.search(QStringLiteral("moon"));
    c.startSongDraft();
    QVERIFY(c.draftOpen());

    // The navigate call must clear the open set, the folder and the search, and hide the draft
    // without discarding it. The song c, selected when s1 opened, stays selected.
    c.navigate(LibrarySection::songs);
    QCOMPARE(c.section(), LibrarySection::songs);
    QCOMPARE(c.openSetId(), std::nullopt);
    QCOMPARE(c.openGroupId(), std::nullopt);
    QCOMPARE(c.searchText(), QString());
    QVERIFY(!c.draftOpen());
    QVERIFY(c.draftSong()); // hidden, not dropped
    QCOMPARE(c.selectedSongId(), std::optional(QStringLiteral("c")));
}

void TestControllerNavigation::openSetSelectsItsFirstSong()
{
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    // A non-manual entry sort and a search are set first, so the test can show that openSet resets
    // both.
    c.setSetEntrySort(SongSort::titleDesc);
    c.search(QStringLiteral("zzz"));

    c.openSet(QStringLiteral("s1"));
    QCOMPARE(c.section(), LibrarySection::sets);
    QCOMPARE(c.searchText(), QString());
    QCOMPARE(c.setEntrySort(), SongSort::manual);
    // c is the first song entry of s1. For song entries the entry id equals the song id, so both
    // selections read "c".
    QCOMPARE(c.selectedSongId(), std::optional(QStringLiteral("c")));
    QCOMPARE(c.selectedEntryId(), std::optional(QStringLiteral("c")));

    // A set whose song entries name no existing song selects nothing.
    c.openSet(QStringLiteral("s3"));
    QCOMPARE(c.selectedSongId(), std::nullopt);
    QCOMPARE(c.selectedEntryId(), std::nullopt);
}

void TestControllerNavigation::openSetKeepsOrClosesTheFolder_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<bool>("folderStays");
    // s1 is listed in g1, so the folder stays open. s3 is not in g1, so opening it closes the
    // folder.
    QTest::newRow("set in the folder") << "s1" << true;
    QTest::newRow("set outside the folder") << "s3" << false;
}

void TestControllerNavigation::openSetKeepsOrClosesTheFolder()
{
    QFETCH(QString, set);
    QFETCH(bool, folderStays);
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    c.openGroup(QStringLiteral("g1"));
    QCOMPARE(c.section(), LibrarySection::groups);
    c.openSet(set);
    QCOMPARE(c.openGroupId(), folderStays ? std::optional(QStringLiteral("g1")) : std::nullopt);
    QCOMPARE(c.activeSet()->id(), set);

    // Opening another folder closes the set that was open.
    c.openGroup(QStringLiteral("g2"));
    QCOMPARE(c.openSetId(), std::nullopt);
    QCOMPARE(c.activeGroup()->name(), QStringLiteral("Bar"));
}

void TestControllerNavigation::selectSetEntry()
{
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    c.openSet(QStringLiteral("s1"));
    const std::vector<SetEntry> entries = c.activeSet()->entries();

    // Selecting the note gives an entry selection with no song: the song id and the song both come
    // back empty.
    c.selectSetEntry(entries[1]); // the note
    QCOMPARE(c.selectedEntryId(), std::optional(QStringLiteral("n1")));
    QCOMPARE(c.selectedSongId(), std::nullopt);
    QCOMPARE(c.selectedSetEntry()->text(), QStringLiteral("Intro"));
    QCOMPARE(c.selectedSong(), std::nullopt);

    // entries[2] is the song entry a, so the song selection follows the entry.
    c.selectSetEntry(entries[2]);
    QCOMPARE(c.selectedSongId(), std::optional(QStringLiteral("a")));
    QCOMPARE(c.selectedSong()->title(), QStringLiteral("Zephyr"));

    // Navigating to songs closes the set, and the selected entry is looked up in the open set.
    c.navigate(LibrarySection::songs);
    QCOMPARE(c.selectedSetEntry(), std::nullopt); // no open set
}

void TestControllerNavigation::lookups()
{
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    QCOMPARE(c.songById(QStringLiteral("e"))->title(), QStringLiteral("Autumn Leaves"));
    QCOMPARE(c.songById(QStringLiteral("nope")), std::nullopt);
    QCOMPARE(c.setById(QStringLiteral("s2"))->name(), QStringLiteral("alpha"));
    QCOMPARE(c.setById(QStringLiteral("nope")), std::nullopt);
    // A freshly opened library has no set or folder open, so the active lookups are empty.
    QCOMPARE(c.activeSet(), std::nullopt);
    QCOMPARE(c.activeGroup(), std::nullopt);

    // A set naming one song twice lists it twice; unknown ids are skipped.
    const Setlist twice = setOfSongs(QStringLiteral("t"), QStringLiteral("T"),
                                     {QStringLiteral("b"), QStringLiteral("zz"), QStringLiteral("b")});
    // "zz" names no song and is dropped. The two "b" entries both survive, in their original
    // order.
    QCOMPARE(idsOf(c.songsForSet(twice)), (QStringList{QStringLiteral("b"), QStringLiteral("b")}));
    const SetGroup folder(QStringLiteral("f"), QStringLiteral("F"), defaultCollectionColor,
                          {QStringLiteral("s3"), QStringLiteral("zz"), QStringLiteral("s1")});
    // Folder contents resolve with the same rules: the unknown set id is skipped and the order is
    // kept.
    QCOMPARE(idsOf(c.setsForGroup(folder)), (QStringList{QStringLiteral("s3"), QStringLiteral("s1")}));

    // The maps follow a new library.
    await(Access::receive(c, Library({song(QStringLiteral("e"), QStringLiteral("Other"))}, {}, {}).toJson()));
    QCOMPARE(c.songById(QStringLiteral("e"))->title(), QStringLiteral("Other"));
    QCOMPARE(c.setById(QStringLiteral("s2")), std::nullopt);
}

void TestControllerNavigation::selectedSongIsTheDraftWhileShown()
{
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    c.selectSong(QStringLiteral("b"));
    // The draft starts from the selected song b, so the selection keeps b's id and the selected
    // song is the draft.
    c.startSongDraft();
    QCOMPARE(c.selectedSongId(), std::optional(QStringLiteral("b")));
    QCOMPARE(c.selectedSong()->id(), c.draftSong()->id());
    // Selecting b again must return the stored song's title.
    c.selectSong(QStringLiteral("b"));
    QCOMPARE(c.selectedSong()->title(), QStringLiteral("Amazing Grace"));
}

void TestControllerNavigation::visibleSongsSortAndSearch_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("manual") << int(SongSort::manual) << "" << QStringList{"a", "b", "c", "d", "e"};
    QTest::newRow("title ascending") << int(SongSort::titleAsc) << "" << QStringList{"b", "e", "d", "c", "a"};
    QTest::newRow("title descending") << int(SongSort::titleDesc) << "" << QStringList{"a", "c", "d", "e", "b"};
    // Artists ascending are Henry (c), Kosma (e), Miles (d), Mona (a), Traditional (b). Descending
    // is the exact reverse.
    QTest::newRow("artist ascending") << int(SongSort::artistAsc) << "" << QStringList{"c", "e", "d", "a", "b"};
    QTest::newRow("artist descending") << int(SongSort::artistDesc) << "" << QStringList{"b", "a", "d", "e", "c"};
    // Only spaces: no search at all, and the sort still applies.
    QTest::newRow("spaces only") << int(SongSort::titleAsc) << "   " << QStringList{"b", "e", "d", "c", "a"};
    // The lower-case query matches the artist "Miles", so searching covers artists and ignores
    // case.
    QTest::newRow("search by artist") << int(SongSort::manual) << "miles" << QStringList{"d"};
    // "m" starts a word of a (artist Mona), c (Moon) and d (artist Miles), all with the same score.
    QTest::newRow("search ranks") << int(SongSort::manual) << "m" << QStringList{"a", "c", "d"};
    // The search first narrows the list to a, c and d. Title ascending then orders them blue in
    // green (d), Moon River (c), Zephyr (a).
    QTest::newRow("search, then sort") << int(SongSort::titleAsc) << "m" << QStringList{"d", "c", "a"};
}

void TestControllerNavigation::visibleSongsSortAndSearch()
{
    QFETCH(int, sort);
    QFETCH(QString, search);
    QFETCH(QStringList, ids);
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    // QTest columns carry the enum as an int, so it is cast back here.
    c.setSort(SongSort(sort));
    c.search(search);
    QCOMPARE(idsOf(*c.visibleSongs()), ids);
}

void TestControllerNavigation::visibleSongsKeepTheSetOrder()
{
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    c.setSort(SongSort::titleAsc);
    c.openSet(QStringLiteral("s1"));
    // Inside a set the list follows the set's entries, c then a, and skips the note. The
    // canReorder row "set, songs sorted" also shows the library song sort does not block manual
    // order there.
    QCOMPARE(idsOf(*c.visibleSongs()), (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
    // While searching, the ranking order holds.
    c.search(QStringLiteral("zephyr"));
    QCOMPARE(idsOf(*c.visibleSongs()), QStringList{QStringLiteral("a")});
}

void TestControllerNavigation::visibleSongsAreMemoised()
{
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    // The returned handle is compared by identity. Getting the same one back means the list was
    // cached, not rebuilt.
    const auto first = c.visibleSongs();
    QCOMPARE(c.visibleSongs(), first);
    c.toggleEditor(); // not an input of the list
    QCOMPARE(c.visibleSongs(), first);

    c.search(QStringLiteral("moon"));
    const auto searched = c.visibleSongs();
    QVERIFY(searched != first);
    // Searching the same text again is not a new input, so the cached list is kept.
    c.search(QStringLiteral("moon")); // the same text by value
    QCOMPARE(c.visibleSongs(), searched);

    c.setSort(SongSort::artistAsc);
    const auto sorted = c.visibleSongs();
    // With "moon" still active, this list holds only c, the same contents as searched. It still
    // compares different, which shows the comparison is by identity and the sort is a cache input.
    QVERIFY(sorted != searched);

    // A new song list, even an equal one, is another input.
    await(Access::receive(c, sampleLibrary().toJson()));
    QVERIFY(c.visibleSongs() != sorted);
}

void TestControllerNavigation::visibleSongsFollowTheLanguage()
{
    ControllerFixture f;
    openCloud(f, Library({song(QStringLiteral("h"), QStringLiteral("Hora")),
                          song(QStringLiteral("ch"), QStringLiteral("Chata"))},
                         {}, {}));
    LibraryController &c = *f.controller;
    c.setSort(SongSort::titleAsc);
    // Under English collation "Chata" sorts before "Hora".
    QCOMPARE(idsOf(*c.visibleSongs()), (QStringList{QStringLiteral("ch"), QStringLiteral("h")}));
    // Czech sorts "ch" after "h".
    S::load(Locale(QStringLiteral("cs")));
    QCOMPARE(idsOf(*c.visibleSongs()), (QStringList{QStringLiteral("h"), QStringLiteral("ch")}));
}

void TestControllerNavigation::visibleSets_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("manual") << int(CollectionSort::manual) << ""
                            << "" << QStringList{"s1", "s2", "s3"};
    // The names are Sunday, alpha and Empty. In lower case they order alpha, empty, sunday, which
    // gives s2, s3, s1.
    QTest::newRow("name ascending, by lower case") << int(CollectionSort::nameAsc) << ""
                                                   << "" << QStringList{"s2", "s3", "s1"};
    QTest::newRow("name descending") << int(CollectionSort::nameDesc) << ""
                                     << "" << QStringList{"s1", "s3", "s2"};
    // s1 holds two songs and a note, s2 one song, s3 only a note.
    QTest::newRow("count descending") << int(CollectionSort::countDesc) << ""
                                      << "" << QStringList{"s1", "s2", "s3"};
    QTest::newRow("count ascending") << int(CollectionSort::countAsc) << ""
                                     << "" << QStringList{"s3", "s2", "s1"};
    // "  SUN " is trimmed to "sun", which matches "Sunday" when case is ignored.
    QTest::newRow("search, trimmed and lower-cased") << int(CollectionSort::manual) << ""
                                                     << "  SUN " << QStringList{"s1"};
    // Inside g1 the manual order is the folder's own list, s2 then s1. A name sort, descending
    // here, still applies inside the folder.
    QTest::newRow("folder order") << int(CollectionSort::manual) << "g1"
                                  << "" << QStringList{"s2", "s1"};
    QTest::newRow("folder sorted") << int(CollectionSort::nameDesc) << "g1"
                                   << "" << QStringList{"s1", "s2"};
}

void TestControllerNavigation::visibleSets()
{
    QFETCH(int, sort);
    QFETCH(QString, folder);
    QFETCH(QString, search);
    QFETCH(QStringList, ids);
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    // An empty folder column leaves the test in the sets view of the whole library.
    if (!folder.isEmpty())
        c.openGroup(folder);
    // The sort and search are applied after any folder is opened, so the navigation cannot reset
    // them.
    c.setCollectionSort(CollectionSort(sort));
    c.search(search);
    QCOMPARE(idsOf(c.visibleSets()), ids);
}

void TestControllerNavigation::visibleGroupsIgnoreTheSort()
{
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    // By name ascending, Bar (g2) would come before Church (g1). g1 still comes first, so folders
    // keep library order.
    c.setCollectionSort(CollectionSort::nameAsc);
    std::vector<SetGroup> groups = c.visibleGroups();
    QCOMPARE(groups.size(), size_t(2));
    QCOMPARE(groups[0].id(), QStringLiteral("g1"));
    // " bA" is trimmed and matched without case, so only "Bar" remains.
    c.search(QStringLiteral(" bA"));
    groups = c.visibleGroups();
    QCOMPARE(groups.size(), size_t(1));
    QCOMPARE(groups[0].id(), QStringLiteral("g2"));
}

void TestControllerNavigation::sortSongsOfEntries()
{
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    c.openSet(QStringLiteral("s1"));
    std::vector<SetEntry> entries = c.activeSet()->entries();
    // Maps an entry to its song. A note, or a song entry whose id is unknown, yields no song.
    const auto songOf = [&](const SetEntry &entry) {
        return entry.songId() ? c.songById(*entry.songId()) : std::nullopt;
    };
    // A note has no song and sorts as "", which comes after every title.
    LibraryController::sortSongs(entries, SongSort::titleAsc, songOf);
    QCOMPARE(idsOf(entries), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("n1")}));
    // Descending puts the note's empty key first.
    LibraryController::sortSongs(entries, SongSort::titleDesc, songOf);
    QCOMPARE(idsOf(entries), (QStringList{QStringLiteral("n1"), QStringLiteral("a"), QStringLiteral("c")}));
    // The manual sort leaves the vector as it is. It keeps the last sorted order and does not
    // restore the set's order.
    LibraryController::sortSongs(entries, SongSort::manual, songOf);
    QCOMPARE(idsOf(entries), (QStringList{QStringLiteral("n1"), QStringLiteral("a"), QStringLiteral("c")}));
}

void TestControllerNavigation::canReorder_data()
{
    QTest::addColumn<QString>("source"); // "phone" or "none"
    QTest::addColumn<QString>("view");   // "songs", "set", "folders", "folder", "sets"
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("songSort");
    QTest::addColumn<int>("entrySort");
    QTest::addColumn<int>("collectionSort");
    QTest::addColumn<bool>("canReorder");
    QTest::addColumn<bool>("canReorderCollections");
    QTest::addColumn<bool>("folderOrderStored");

    // Every row passes 0 as manual for all three sort columns, which relies on manual being 0 in
    // both SongSort and CollectionSort.
    const int manual = 0;
    const int title = int(SongSort::titleAsc);
    const int byName = int(CollectionSort::nameDesc);
    // Songs can be reordered only with the manual song sort and no search. The "spaces only" row
    // shows that even a whitespace search blocks it, although it filters nothing.
    QTest::newRow("songs") << "phone"
                           << "songs"
                           << "" << manual << manual << manual << true << true << true;
    QTest::newRow("songs sorted") << "phone"
                                  << "songs"
                                  << "" << title << manual << manual << false << true << true;
    QTest::newRow("spaces only") << "phone"
                                 << "songs"
                                 << "  " << manual << manual << manual << false << true << true;
    // A real search also blocks reordering of collections, while spaces alone do not.
    QTest::newRow("searching") << "phone"
                               << "songs"
                               << "x" << manual << manual << manual << false << false << true;
    QTest::newRow("set, songs sorted") << "phone"
                                       << "set"
                                       << "" << title << manual << manual << true << true << true;
    QTest::newRow("set, entries sorted") << "phone"
                                         << "set"
                                         << "" << manual << title << manual << false << true << true;
    QTest::newRow("sets section") << "phone"
                                  << "sets"
                                  << "" << manual << manual << manual << false << true << true;
    QTest::newRow("sets sorted") << "phone"
                                 << "sets"
                                 << "" << manual << manual << byName << false << false << true;
    // In the folders view with a phone library, neither collections can be reordered nor is the
    // folder order stored.
    QTest::newRow("folders of a remote library") << "phone"
                                                 << "folders"
                                                 << "" << manual << manual << manual << false << false << false;
    // With no library opened, collections count as reorderable even under a name sort.
    QTest::newRow("folders, sorted, no remote") << "none"
                                                << "folders"
                                                << "" << manual << manual << byName << false << true << false;
    QTest::newRow("inside a folder") << "phone"
                                     << "folder"
                                     << "" << manual << manual << manual << false << true << true;
    QTest::newRow("inside a folder, sorted") << "phone"
                                             << "folder"
                                             << "" << manual << manual << byName << false << false << true;
}

void TestControllerNavigation::canReorder()
{
    QFETCH(QString, source);
    QFETCH(QString, view);
    QFETCH(QString, search);
    QFETCH(int, songSort);
    QFETCH(int, entrySort);
    QFETCH(int, collectionSort);
    QFETCH(bool, canReorder);
    QFETCH(bool, canReorderCollections);
    QFETCH(bool, folderOrderStored);

    ControllerFixture f;
    // "none" opens no library at all, leaving the fixture's controller empty.
    if (source == QLatin1String("phone"))
        f.openPhoneLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    // The "songs" row needs no call, because the test relies on the songs view being the starting
    // state.
    if (view == QLatin1String("set"))
        c.openSet(QStringLiteral("s1"));
    else if (view == QLatin1String("sets"))
        c.navigate(LibrarySection::sets);
    else if (view == QLatin1String("folders"))
        c.navigate(LibrarySection::groups);
    else if (view == QLatin1String("folder"))
        c.openGroup(QStringLiteral("g1"));
    // The sorts and search are set after navigating, because openSet resets the entry sort and the
    // search.
    c.setSort(SongSort(songSort));
    c.setSetEntrySort(SongSort(entrySort));
    c.setCollectionSort(CollectionSort(collectionSort));
    c.search(search);
    QCOMPARE(c.canReorder(), canReorder);
    QCOMPARE(c.canReorderCollections(), canReorderCollections);
    QCOMPARE(c.folderOrderStored(), folderOrderStored);
}

void TestControllerNavigation::togglePickedSong()
{
    ControllerFixture f;
    openCloud(f);
    LibraryController &c = *f.controller;
    QSignalSpy changed(&c, &LibraryController::changed);
    // With no set open, toggling is a no-op and emits nothing.
    c.togglePickedSong(QStringLiteral("b")); // no open set
    QCOMPARE(changed.count(), 0);

    c.openSet(QStringLiteral("s1"));
    changed.clear();
    // An id that names no song is ignored without a signal.
    c.togglePickedSong(QStringLiteral("unknown"));
    QCOMPARE(changed.count(), 0);
    // Picking a song not in the set appends it at the end of the set's song ids.
    c.togglePickedSong(QStringLiteral("b"));
    QCOMPARE(c.activeSet()->songIds(), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    c.togglePickedSong(QStringLiteral("b"));
    // Unpicking removes only that song. The note n1 keeps its place between c and a, and only the
    // two real toggles emitted.
    QCOMPARE(c.activeSet()->songIds(), (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
    QCOMPARE(idsOf(c.activeSet()->entries()),
             (QStringList{QStringLiteral("c"), QStringLiteral("n1"), QStringLiteral("a")}));
    QCOMPARE(changed.count(), 2);
}

void TestControllerNavigation::collectionSortNames()
{
    QCOMPARE(collectionSortName(CollectionSort::countDesc), QStringLiteral("countDesc"));
    // The plain name has no prefix, while the text form is prefixed with "CollectionSort.".
    QCOMPARE(collectionSortText(CollectionSort::nameAsc), QStringLiteral("CollectionSort.nameAsc"));
    QCOMPARE(collectionSortFromName(u"manual"), std::optional(CollectionSort::manual));
    // Parsing accepts only the plain name. The prefixed text form is rejected.
    QCOMPARE(collectionSortFromName(u"CollectionSort.manual"), std::nullopt);
}

// Runs the tests under a QCoreApplication. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestControllerNavigation)
#include "tst_controller_navigation.moc"

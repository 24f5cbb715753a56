/*
 * Checks LibraryController's editing operations (song drafts, songs, sets, set entries, folders
 * and reordering), mostly against a cloud library built by sampleLibrary. Each test edits through
 * the controller and reads results back through library(), setById, songById or the setIn helper.
 * QSignalSpy counts changed emissions to show which calls commit and which are refused. A
 * read-only library, unknown ids and out-of-range moves are expected to leave the library
 * untouched and emit nothing. duplicateSet of an unknown id is the exception: it throws
 * ArgumentError.
 */
#include "common/errors.h"
#include "controller_fixture.h"
#include "l10n/s.h"

using namespace stagora;
using namespace stagora::testing;

namespace {

// A display with font size 30 over the defaults, distinct from SongDisplay() so a set override can
// be told apart from the song's own display.
SongDisplay bigFont()
{
    SongDisplay::Changes changes;
    changes.fontSize = 30;
    return SongDisplay().copyWith(changes);
}

// Songs a, b, c; set s1 holds c, a note and a with an override for a; s2 holds b; folder g1 holds
// s2 and s1.
Library sampleLibrary()
{
    // s1 fills every field so that updates and duplicates can be checked for what they keep; its
    // entries are a song, a note, a song and a divider, in that order.
    Setlist::Fields sunday;
    sunday.id = QStringLiteral("s1");
    sunday.name = QStringLiteral("Sunday");
    sunday.description = QStringLiteral("Morning");
    sunday.date = QStringLiteral("2024-05-05");
    sunday.color = 0xFF00FF00;
    sunday.entries = std::vector<SetEntry>{
        SetEntry::song(QStringLiteral("c")), note(QStringLiteral("n1"), QStringLiteral("Welcome")),
        SetEntry::song(QStringLiteral("a")),
        SetEntry(QStringLiteral("d1"), SetEntryType::divider, std::nullopt, QStringLiteral("Break"))};
    // The override keyed by "a" is what deleteSongsCleansSets and removeFromSet expect to vanish
    // with a's entry.
    sunday.songSettings = {{QStringLiteral("a"), bigFont()}};
    return Library({song(QStringLiteral("a"), QStringLiteral("Amazing Grace")),
                    song(QStringLiteral("b"), QStringLiteral("Blue Moon")),
                    song(QStringLiteral("c"), QStringLiteral("Cold Water"))},
                   {Setlist(sunday), setOfSongs(QStringLiteral("s2"), QStringLiteral("Friday"), {QStringLiteral("b")})},
                   {SetGroup(QStringLiteral("g1"), QStringLiteral("Church"), defaultCollectionColor,
                             {QStringLiteral("s2"), QStringLiteral("s1")})});
}

// Looks a set up by id in the current library and stops the whole run if none matches, so it suits
// only sets a test expects to exist; setById is used to check for absence.
const Setlist &setIn(const LibraryController &c, const QString &id)
{
    for (const Setlist &set : c.library().sets()) {
        if (set.id() == id)
            return set;
    }
    qFatal("no such set");
}

} // namespace

class TestControllerEditing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void draftJoinsItsSet();
    void draftOfADeletedSet();
    void draftReopensAndRestarts();
    void draftNeedsATitle();
    void readOnlyDropsEditsAndHandsBackNoId();
    void addSong();
    void updateSongReplacesByIdOnly();
    void deleteSongsSelection_data();
    void deleteSongsSelection();
    void deleteSongsCleansSets();
    void displayInAndOutsideTheSet();
    void addUpdateDeleteSets();
    void duplicateSet();
    void addSongsToSetAndRemove();
    void entriesOfTheOpenSet();
    void folders();
    void reorderCollectionsInsideAFolder();
    void reorderCollectionsElsewhere();
    void everyEditNotifiesOnce();
};

// Loads the English strings so untitled and enterSongTitle compare against the controller's texts.
void TestControllerEditing::initTestCase()
{
    S::load(Locale(QStringLiteral("en")));
}

// With s1 open and a search typed, starting a draft clears the search, shows the editor and ties
// the draft to s1, with bpm 90 and 210 seconds but no content yet.
void TestControllerEditing::draftJoinsItsSet()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    c.openSet(QStringLiteral("s1"));
    c.search(QStringLiteral("x"));
    c.toggleEditor();
    c.startSongDraft();
    QVERIFY(c.draftOpen());
    QVERIFY(c.editorVisible());
    QCOMPARE(c.searchText(), QString());
    QCOMPARE(c.draftSetId(), std::optional(QStringLiteral("s1")));
    QCOMPARE(c.draftSetName(), std::optional(QStringLiteral("Sunday")));
    QCOMPARE(c.draftSong()->bpm(), qint64(90));
    QCOMPARE(c.draftSong()->durationSeconds(), qint64(210));
    QVERIFY(!c.hasDraftContent());

    // Draft edits go through updateSong; on save the title is trimmed but the key keeps its space.
    c.updateSong(c.draftSong()->copyWith({.title = QStringLiteral("  New Song "), .key = QStringLiteral("G ")}));
    QVERIFY(c.draftDirty());
    QVERIFY(c.hasDraftContent());
    QVERIFY(!f.cloudFake->calls.contains(QStringLiteral("submitLazy"))); // a draft is not sent

    // Saving commits once. The song gets a real id, is appended to s1 and becomes the selected
    // song and entry, and all draft state is cleared.
    QSignalSpy changed(&c, &LibraryController::changed);
    QVERIFY(c.saveSongDraft());
    QCOMPARE(changed.count(), 1);
    const Song saved = c.library().songs().back();
    QCOMPARE(saved.title(), QStringLiteral("New Song"));
    QCOMPARE(saved.key(), QStringLiteral("G "));
    QVERIFY(!saved.id().startsWith(QStringLiteral("draft")));
    QCOMPARE(setIn(c, QStringLiteral("s1")).songIds().last(), saved.id());
    QCOMPARE(c.selectedSongId(), std::optional(saved.id()));
    QCOMPARE(c.selectedEntryId(), std::optional(saved.id()));
    QVERIFY(!c.draftOpen());
    QVERIFY(!c.draftDirty());
    QCOMPARE(c.draftSong(), std::nullopt);
    QCOMPARE(c.draftSetId(), std::nullopt);
}

// The draft started in s1 survives s1's deletion. Starting it again lands in the songs section
// with no set open and keeps its title, and saving adds the song without changing the set list.
void TestControllerEditing::draftOfADeletedSet()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    c.openSet(QStringLiteral("s1"));
    c.startSongDraft();
    c.updateSong(c.draftSong()->copyWith({.title = QStringLiteral("Orphan")}));
    c.navigate(LibrarySection::sets);
    c.deleteSet(QStringLiteral("s1"));

    c.startSongDraft();
    QCOMPARE(c.section(), LibrarySection::songs);
    QCOMPARE(c.openSetId(), std::nullopt);
    QCOMPARE(c.draftSong()->title(), QStringLiteral("Orphan"));
    const auto sets = c.library().sharedSets();
    QVERIFY(c.saveSongDraft());
    QCOMPARE(c.library().songs().back().title(), QStringLiteral("Orphan"));
    QCOMPARE(c.library().sharedSets(), sets);
}

// Starting a draft from a folder leaves the folder for the songs section. Selecting a song and
// starting again reopens the same clean draft rather than a new one.
void TestControllerEditing::draftReopensAndRestarts()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    c.openGroup(QStringLiteral("g1"));
    c.startSongDraft();
    QCOMPARE(c.openGroupId(), std::nullopt);
    QCOMPARE(c.section(), LibrarySection::songs);
    const QString first = c.draftSong()->id();
    c.selectSong(QStringLiteral("a"));
    c.startSongDraft();
    QCOMPARE(c.draftSong()->id(), first);
    QVERIFY(!c.draftDirty());

    // startSongDraftFrom replaces the draft with a new one holding the imported fields, already
    // dirty, in one commit.
    QSignalSpy changed(&c, &LibraryController::changed);
    c.startSongDraftFrom({.title = QStringLiteral("Imported"),
                          .artist = QStringLiteral("Web"),
                          .key = QStringLiteral("Am"),
                          .content = QStringLiteral("[Am]la")});
    QCOMPARE(changed.count(), 1);
    QVERIFY(c.draftSong()->id() != first);
    QVERIFY(c.draftDirty());
    QCOMPARE(c.draftSong()->artist(), QStringLiteral("Web"));
    QCOMPARE(c.draftSong()->content(), QStringLiteral("[Am]la"));

    // Cancelling discards the draft, after which there is nothing to save.
    c.cancelSongDraft();
    QVERIFY(!c.draftOpen());
    QCOMPARE(c.draftSong(), std::nullopt);
    QVERIFY(!c.draftDirty());
    QVERIFY(!c.saveSongDraft());
}

// A title of spaces is refused with the enterSongTitle error. The draft stays open and dirty and
// the song list is unchanged; the content alone is enough for hasDraftContent.
void TestControllerEditing::draftNeedsATitle()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    c.startSongDraft();
    c.updateSong(c.draftSong()->copyWith({.title = QStringLiteral("   "), .content = QStringLiteral("la la")}));
    const auto songs = c.library().sharedSongs();

    QVERIFY(!c.saveSongDraft());
    QCOMPARE(c.draftError(), std::optional(S::current()->enterSongTitle()));
    QVERIFY(c.draftOpen());
    QVERIFY(c.draftDirty());
    QVERIFY(c.hasDraftContent()); // the content counts
    QCOMPARE(c.library().sharedSongs(), songs);

    // A blank title keeps the error; a real one clears it.
    c.updateSong(c.draftSong()->copyWith({.title = QString()}));
    QVERIFY(c.draftError());
    c.updateSong(c.draftSong()->copyWith({.title = QStringLiteral("Real")}));
    QCOMPARE(c.draftError(), std::nullopt);
    QVERIFY(c.saveSongDraft());

    // A hidden draft is not saved.
    c.startSongDraft();
    c.updateSong(c.draftSong()->copyWith({.title = QStringLiteral("Hidden")}));
    // Selecting a library song is what hides the draft here.
    c.selectSong(QStringLiteral("a"));
    QVERIFY(!c.saveSongDraft());
}

// After endSession the phone library stays shown but read-only. Drafts do not open, calls that
// return an id give an empty string, and no call emits changed, alters the lists or submits
// anything.
void TestControllerEditing::readOnlyDropsEditsAndHandsBackNoId()
{
    ControllerFixture f;
    f.openPhoneLibrary(sampleLibrary());
    f.link->endSession(); // the phone left for good; its library is still shown
    LibraryController &c = *f.controller;
    QVERIFY(c.remoteReadOnly());
    const Library before = c.library();
    QSignalSpy changed(&c, &LibraryController::changed);

    c.startSongDraft();
    c.startSongDraftFrom({.title = QStringLiteral("T")});
    QVERIFY(!c.draftOpen());
    QCOMPARE(c.draftSong(), std::nullopt);
    QVERIFY(!c.saveSongDraft());
    QCOMPARE(c.addSong({.title = QStringLiteral("X")}), QString());
    QCOMPARE(c.addSet(QStringLiteral("S"), QString(), QString()), QString());
    QCOMPARE(c.duplicateSet(QStringLiteral("s1")), QString());
    c.addGroup(QStringLiteral("G"), {});
    c.deleteSongs({QStringLiteral("a")});
    QCOMPARE(changed.count(), 0);
    QCOMPARE(c.library().sharedSongs(), before.sharedSongs());
    QCOMPARE(c.library().sharedSets(), before.sharedSets());
    QCOMPARE(c.library().sharedGroups(), before.sharedGroups());
    QVERIFY(!f.link->calls.contains(QStringLiteral("submitLazy")));
}

// addSong turns a blank title into the localized untitled text and trims the artist, but keeps key
// and content as given. The other fields take defaults: bpm 90, 210 seconds, and the library's
// songDefaults display. The new song is selected, while the search stays and no draft opens.
void TestControllerEditing::addSong()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    c.search(QStringLiteral("blue"));
    const QString id = c.addSong({.title = QStringLiteral("   "),
                                  .artist = QStringLiteral(" Ann "),
                                  .key = QStringLiteral(" D "),
                                  .content = QStringLiteral("  text  ")});
    const Song added = *c.songById(id);
    QCOMPARE(added.title(), S::current()->untitled());
    QCOMPARE(added.artist(), QStringLiteral("Ann"));
    QCOMPARE(added.key(), QStringLiteral(" D "));
    QCOMPARE(added.content(), QStringLiteral("  text  "));
    QCOMPARE(added.bpm(), qint64(90));
    QCOMPARE(added.durationSeconds(), qint64(210));
    QCOMPARE(added.category(), QString());
    QVERIFY(!added.favorite());
    QCOMPARE(added.media(), std::nullopt);
    QCOMPARE(added.display(), c.library().songDefaults());
    QCOMPARE(c.selectedSongId(), std::optional(id));
    QCOMPARE(c.searchText(), QStringLiteral("blue")); // no draft, no navigation
    QVERIFY(!c.draftOpen());

    // With a set open, the new song is appended to that set and the set stays open.
    c.openSet(QStringLiteral("s2"));
    const QString inSet = c.addSong({.title = QStringLiteral("Encore")});
    QCOMPARE(setIn(c, QStringLiteral("s2")).songIds(), (QStringList{QStringLiteral("b"), inSet}));
    QCOMPARE(c.openSetId(), std::optional(QStringLiteral("s2")));
}

// updateSong replaces the song with the same id in place, keeping the list at three; a song with
// an unknown id is not added and emits nothing.
void TestControllerEditing::updateSongReplacesByIdOnly()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    c.updateSong(c.songById(QStringLiteral("b"))->copyWith({.title = QStringLiteral("Blue Moon (live)")}));
    QCOMPARE(c.library().songs()[1].title(), QStringLiteral("Blue Moon (live)"));
    QCOMPARE(c.library().songs().size(), size_t(3));

    QSignalSpy changed(&c, &LibraryController::changed);
    c.updateSong(song(QStringLiteral("zz"), QStringLiteral("Nobody")));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(c.library().songs().size(), size_t(3));
}

// The selection after a delete. With no set open, a kept selection stays, and a deleted one moves
// to the first remaining song (deleting a selects b). With s1 open it moves to the next song entry
// of the set, skipping the note (deleting c selects a). An empty expected value means no
// selection. Repeated and unknown ids are ignored without stopping the commit.
void TestControllerEditing::deleteSongsSelection_data()
{
    QTest::addColumn<QString>("openSet");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QString>("expected"); // "" for none

    QTest::newRow("first remaining song") << ""
                                          << "a" << QStringList{"a"} << "b";
    QTest::newRow("selection not deleted") << ""
                                           << "c" << QStringList{"a", "b"} << "c";
    QTest::newRow("nothing remains") << ""
                                     << "a" << QStringList{"a", "b", "c"} << "";
    QTest::newRow("next song of the open set") << "s1"
                                               << "c" << QStringList{"c"} << "a";
    QTest::newRow("no song left in the open set") << "s1"
                                                  << "c" << QStringList{"c", "a"} << "";
    QTest::newRow("repeated and unknown ids") << ""
                                              << "b" << QStringList{"b", "b", "zz"} << "a";
}

// Each row deletes in one commit, and the song and entry selections always agree.
void TestControllerEditing::deleteSongsSelection()
{
    QFETCH(QString, openSet);
    QFETCH(QString, selected);
    QFETCH(QStringList, deleted);
    QFETCH(QString, expected);

    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    if (!openSet.isEmpty())
        c.openSet(openSet);
    c.selectSong(selected);
    QSignalSpy changed(&c, &LibraryController::changed);
    c.deleteSongs(deleted);
    QCOMPARE(changed.count(), 1);
    const std::optional<QString> selection = expected.isEmpty() ? std::nullopt : std::optional(expected);
    QCOMPARE(c.selectedSongId(), selection);
    QCOMPARE(c.selectedEntryId(), selection);
    for (const QString &id : deleted)
        QCOMPARE(c.songById(id), std::nullopt);
}

// Deleting only an unknown id commits nothing. Deleting a removes its entry from s1, leaving c, n1
// and d1, drops the override keyed by a, and leaves s2 as it was.
void TestControllerEditing::deleteSongsCleansSets()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    QSignalSpy changed(&c, &LibraryController::changed);
    c.deleteSongs({QStringLiteral("zz")});
    QCOMPARE(changed.count(), 0);

    c.deleteSong(QStringLiteral("a"));
    const Setlist &sunday = setIn(c, QStringLiteral("s1"));
    QCOMPARE(idsOf(sunday.entries()), (QStringList{QStringLiteral("c"), QStringLiteral("n1"), QStringLiteral("d1")}));
    QVERIFY(sunday.songSettings().empty()); // the override left with the entry
    QCOMPARE(setIn(c, QStringLiteral("s2")).songIds(), QStringList{QStringLiteral("b")});
    // The library stays one the phone and the cloud accept.
    f.cloudFake->push();
    // Reading the pushed document back with fromJson checks the cleaned library still parses.
    Library::fromJson(f.cloudFake->pushed.back());
}

// With a set open, displayFor takes the set's override (a shows bigFont), and updateDisplay stores
// a second override in s1 while the song keeps SongDisplay(). In the songs section the override is
// ignored and the update goes onto the song itself.
void TestControllerEditing::displayInAndOutsideTheSet()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    const Song cold = *c.songById(QStringLiteral("c"));
    SongDisplay::Changes changes;
    changes.transposeKey = QStringLiteral("D");
    const SongDisplay transposed = cold.display().copyWith(changes);

    c.openSet(QStringLiteral("s1"));
    QCOMPARE(c.displayFor(*c.songById(QStringLiteral("a"))), bigFont());
    c.updateDisplay(cold, transposed);
    QCOMPARE(c.displayFor(cold), transposed);
    QCOMPARE(c.songById(QStringLiteral("c"))->display(), SongDisplay()); // the song is unchanged
    QCOMPARE(setIn(c, QStringLiteral("s1")).songSettings().size(), size_t(2));

    c.navigate(LibrarySection::songs);
    QCOMPARE(c.displayFor(cold), SongDisplay());
    c.updateDisplay(cold, transposed);
    QCOMPARE(c.songById(QStringLiteral("c"))->display(), transposed);

    // The draft takes the settings itself, also with a set open.
    c.openSet(QStringLiteral("s2"));
    c.startSongDraft();
    c.updateDisplay(*c.draftSong(), bigFont());
    QCOMPARE(c.draftSong()->display(), bigFont());
    QVERIFY(setIn(c, QStringLiteral("s2")).songSettings().empty());
}

// addSet trims name and description but not the date, uses the default color and starts empty. The
// new set is appended to the set list and to the open folder g1 without changing navigation.
void TestControllerEditing::addUpdateDeleteSets()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    c.openGroup(QStringLiteral("g1"));
    const QString id = c.addSet(QStringLiteral("  Gig "), QStringLiteral(" 2024-06-01 "), QStringLiteral(" Late "));
    const Setlist gig = *c.setById(id);
    QCOMPARE(gig.name(), QStringLiteral("Gig"));
    QCOMPARE(gig.date(), QStringLiteral(" 2024-06-01 "));
    QCOMPARE(gig.description(), QStringLiteral("Late"));
    QCOMPARE(gig.color(), defaultCollectionColor);
    QVERIFY(gig.entries().empty());
    QCOMPARE(c.library().sets().back().id(), id);
    QCOMPARE(c.activeGroup()->setIds().last(), id);
    QCOMPARE(c.openGroupId(), std::optional(QStringLiteral("g1"))); // navigation stays

    // updateSet takes name, description and date in that order; it trims the first two and keeps
    // s1's four entries and its color.
    c.updateSet(QStringLiteral("s1"), QStringLiteral(" Easter "), QStringLiteral(" Choir "), QStringLiteral("2025"));
    const Setlist easter = *c.setById(QStringLiteral("s1"));
    QCOMPARE(easter.name(), QStringLiteral("Easter"));
    QCOMPARE(easter.description(), QStringLiteral("Choir"));
    QCOMPARE(easter.date(), QStringLiteral("2025"));
    QCOMPARE(easter.entries().size(), size_t(4));
    QCOMPARE(easter.color(), qint64(0xFF00FF00));

    // Deleting the open set closes it, clears both selections, removes it from its folder and
    // keeps every song.
    c.openSet(QStringLiteral("s1"));
    c.deleteSet(QStringLiteral("s1"));
    QCOMPARE(c.openSetId(), std::nullopt);
    QCOMPARE(c.selectedSongId(), std::nullopt);
    QCOMPARE(c.selectedEntryId(), std::nullopt);
    QCOMPARE(c.setById(QStringLiteral("s1")), std::nullopt);
    QCOMPARE(c.library().groups()[0].setIds(), (QStringList{QStringLiteral("s2"), id}));
    QCOMPARE(c.library().songs().size(), size_t(3));
}

// A duplicate gets the name with " (Copy)" plus the same fields and song ids, and is appended to
// the set list and to the open folder.
void TestControllerEditing::duplicateSet()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    c.openGroup(QStringLiteral("g1"));
    const QString id = c.duplicateSet(QStringLiteral("s1"));
    const Setlist source = *c.setById(QStringLiteral("s1"));
    const Setlist copy = *c.setById(id);

    QCOMPARE(copy.name(), QStringLiteral("Sunday (Copy)"));
    QCOMPARE(copy.description(), source.description());
    QCOMPARE(copy.date(), source.date());
    QCOMPARE(copy.color(), source.color());
    QCOMPARE(copy.songSettings(), source.songSettings());
    QCOMPARE(copy.songIds(), source.songIds());
    QCOMPARE(copy.entries().size(), source.entries().size());
    for (size_t i = 0; i < copy.entries().size(); ++i) {
        const SetEntry &from = source.entries()[i];
        const SetEntry &to = copy.entries()[i];
        QCOMPARE(to.type(), from.type());
        QCOMPARE(to.text(), from.text());
        // Song entries keep their song's id; notes and dividers get new ones.
        QCOMPARE(to.id() == from.id(), from.isSong());
    }
    // The new note and divider ids also differ from each other.
    QVERIFY(copy.entries()[1].id() != copy.entries()[3].id());
    QCOMPARE(c.activeGroup()->setIds().last(), id);
    QCOMPARE(c.library().sets().back().id(), id);

    // An unknown source set throws ArgumentError naming the argument, the reason and the value,
    // unlike the read-only case, which returns an empty id.
    try {
        c.duplicateSet(QStringLiteral("nope"));
        QFAIL("no error");
    } catch (const ArgumentError &error) {
        QCOMPARE(error.name(), QStringLiteral("id"));
        QCOMPARE(error.reason(), QStringLiteral("Unknown set"));
        QCOMPARE(error.value(), QStringLiteral("nope"));
    }
}

// Unknown songs are skipped and a song already in the set is not added again, so the first call
// changes nothing. b given twice is appended once, after the divider.
void TestControllerEditing::addSongsToSetAndRemove()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    c.addSongsToSet(QStringLiteral("s1"), {QStringLiteral("a"), QStringLiteral("zz")});
    QCOMPARE(idsOf(setIn(c, QStringLiteral("s1")).entries()),
             (QStringList{QStringLiteral("c"), QStringLiteral("n1"), QStringLiteral("a"), QStringLiteral("d1")}));

    c.addSongsToSet(QStringLiteral("s1"), {QStringLiteral("b"), QStringLiteral("b")});
    QCOMPARE(idsOf(setIn(c, QStringLiteral("s1")).entries()),
             (QStringList{QStringLiteral("c"), QStringLiteral("n1"), QStringLiteral("a"), QStringLiteral("d1"),
                          QStringLiteral("b")}));

    // Removing a drops both its entry and its override.
    c.removeFromSet(QStringLiteral("s1"), QStringLiteral("a"));
    QCOMPARE(idsOf(setIn(c, QStringLiteral("s1")).entries()),
             (QStringList{QStringLiteral("c"), QStringLiteral("n1"), QStringLiteral("d1"), QStringLiteral("b")}));
    QVERIFY(setIn(c, QStringLiteral("s1")).songSettings().empty());

    // An unknown set makes both calls no-ops.
    QSignalSpy changed(&c, &LibraryController::changed);
    c.addSongsToSet(QStringLiteral("nope"), {QStringLiteral("a")});
    c.removeFromSet(QStringLiteral("nope"), QStringLiteral("a"));
    QCOMPARE(changed.count(), 0);
}

// With no set open, every entry edit is a no-op.
void TestControllerEditing::entriesOfTheOpenSet()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    QSignalSpy changed(&c, &LibraryController::changed);
    c.addSetEntry(SetEntryType::note, QStringLiteral("No set open"));
    c.updateSetEntry(QStringLiteral("n1"), QStringLiteral("x"));
    c.removeSetEntry(QStringLiteral("n1"));
    c.reorderSetEntries(0, 1);
    QCOMPARE(changed.count(), 0);

    // A song type passed to addSetEntry is ignored, so six entries result: the four of s1, the
    // note with its text untrimmed and no song id, and the divider, each with a new id.
    c.openSet(QStringLiteral("s1"));
    c.addSetEntry(SetEntryType::song, QStringLiteral("ignored"));
    c.addSetEntry(SetEntryType::note, QStringLiteral(" Tune up "));
    c.addSetEntry(SetEntryType::divider, QString());
    std::vector<SetEntry> entries = c.activeSet()->entries();
    QCOMPARE(entries.size(), size_t(6));
    QCOMPARE(entries[4].type(), SetEntryType::note);
    QCOMPARE(entries[4].text(), QStringLiteral(" Tune up "));
    QCOMPARE(entries[4].songId(), std::nullopt);
    QCOMPARE(entries[5].type(), SetEntryType::divider);
    QVERIFY(entries[4].id() != entries[5].id());

    // updateSetEntry changes the text in place and keeps the id.
    c.updateSetEntry(QStringLiteral("n1"), QStringLiteral("Hello"));
    QCOMPARE(c.activeSet()->entries()[1].text(), QStringLiteral("Hello"));
    QCOMPARE(c.activeSet()->entries()[1].id(), QStringLiteral("n1"));

    c.reorderSetEntries(0, 2); // c goes behind the note and a
    QCOMPARE(idsOf(c.activeSet()->entries()).mid(0, 3),
             (QStringList{QStringLiteral("n1"), QStringLiteral("a"), QStringLiteral("c")}));
    c.reorderSetEntries(0, 9); // outside the list
    c.search(QStringLiteral("  "));
    c.reorderSetEntries(0, 1); // a search of spaces does not count as searching
    QCOMPARE(idsOf(c.activeSet()->entries()).mid(0, 2), (QStringList{QStringLiteral("a"), QStringLiteral("n1")}));
    // A real search blocks reordering, so the order stays a, n1.
    c.search(QStringLiteral("x"));
    c.reorderSetEntries(0, 1);
    QCOMPARE(idsOf(c.activeSet()->entries()).mid(0, 2), (QStringList{QStringLiteral("a"), QStringLiteral("n1")}));

    // Removing the selected note clears both the entry and the song selection.
    c.selectSetEntry(c.activeSet()->entries()[1]);
    c.removeSetEntry(QStringLiteral("n1"));
    QCOMPARE(c.selectedEntryId(), std::nullopt);
    QCOMPARE(c.selectedSongId(), std::nullopt);
    QVERIFY(!idsOf(c.activeSet()->entries()).contains(QStringLiteral("n1")));
}

// addGroup trims the name and keeps known set ids once each in first-seen order (s1, s2), with the
// default color. updateGroup replaces the name and set list the same way, dropping the unknown id.
void TestControllerEditing::folders()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    c.addGroup(QStringLiteral(" Tour "),
               {QStringLiteral("s1"), QStringLiteral("zz"), QStringLiteral("s1"), QStringLiteral("s2")});
    const SetGroup tour = c.library().groups().back();
    QCOMPARE(tour.name(), QStringLiteral("Tour"));
    QCOMPARE(tour.setIds(), (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
    QCOMPARE(tour.color(), defaultCollectionColor);

    c.updateGroup(tour.id(), QStringLiteral(" Summer Tour "), {QStringLiteral("s2"), QStringLiteral("gone")});
    QCOMPARE(c.library().groups().back().name(), QStringLiteral("Summer Tour"));
    QCOMPARE(c.library().groups().back().setIds(), QStringList{QStringLiteral("s2")});

    // Deleting the open folder closes it and keeps its sets; unknown folder ids change nothing.
    c.openGroup(tour.id());
    c.deleteGroup(tour.id());
    QCOMPARE(c.openGroupId(), std::nullopt);
    QCOMPARE(c.library().groups().size(), size_t(1));
    QCOMPARE(c.library().sets().size(), size_t(2));

    QSignalSpy changed(&c, &LibraryController::changed);
    c.updateGroup(QStringLiteral("nope"), QStringLiteral("x"), {});
    c.deleteGroup(QStringLiteral("nope"));
    QCOMPARE(changed.count(), 0);
}

// In an open folder, reordering permutes the folder's ids and also swaps the sets in the slots
// they hold in the set list. s2 and s5 sit in slots 2 and 5, so moving s5 first puts it in slot 2
// and s2 in slot 5, while s1, s3 and s4 stay. The phone gets one submit, and visibleSets follows
// the folder's order.
void TestControllerEditing::reorderCollectionsInsideAFolder()
{
    ControllerFixture f;
    std::vector<Setlist> sets;
    for (int i = 1; i <= 5; ++i)
        sets.push_back(setOfSongs(QStringLiteral("s%1").arg(i), QStringLiteral("Set %1").arg(i), {}));
    // The folder holds the sets at positions 2 and 5 of the set list.
    f.openPhoneLibrary(Library({}, std::move(sets),
                               {SetGroup(QStringLiteral("g"), QStringLiteral("G"), defaultCollectionColor,
                                         {QStringLiteral("s2"), QStringLiteral("s5")})}));
    LibraryController &c = *f.controller;
    c.openGroup(QStringLiteral("g"));
    QVERIFY(c.canReorderCollections());

    c.reorderCollections(1, 0);
    QCOMPARE(c.activeGroup()->setIds(), (QStringList{QStringLiteral("s5"), QStringLiteral("s2")}));
    QCOMPARE(idsOf(c.library().sets()), (QStringList{QStringLiteral("s1"), QStringLiteral("s5"), QStringLiteral("s3"),
                                                     QStringLiteral("s4"), QStringLiteral("s2")}));
    QCOMPARE(f.link->calls.count(QStringLiteral("submitLazy")), 1);
    QCOMPARE(idsOf(c.visibleSets()), (QStringList{QStringLiteral("s5"), QStringLiteral("s2")}));
}

// In the unsorted sets section, moving index 0 to 2 gives s2, s3, s1. An out-of-range index and
// any move under a sort are ignored.
void TestControllerEditing::reorderCollectionsElsewhere()
{
    ControllerFixture f;
    f.openCloudLibrary(Library({},
                               {setOfSongs(QStringLiteral("s1"), QStringLiteral("A"), {}),
                                setOfSongs(QStringLiteral("s2"), QStringLiteral("B"), {}),
                                setOfSongs(QStringLiteral("s3"), QStringLiteral("C"), {})},
                               {SetGroup(QStringLiteral("g1"), QStringLiteral("One")),
                                SetGroup(QStringLiteral("g2"), QStringLiteral("Two"))}));
    LibraryController &c = *f.controller;
    QSignalSpy changed(&c, &LibraryController::changed);

    c.navigate(LibrarySection::sets);
    c.reorderCollections(0, 2);
    QCOMPARE(idsOf(c.library().sets()),
             (QStringList{QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s1")}));
    c.reorderCollections(3, 0); // outside the list
    c.setCollectionSort(CollectionSort::nameAsc);
    c.reorderCollections(0, 1); // a sorted list cannot be dragged
    QCOMPARE(idsOf(c.library().sets()),
             (QStringList{QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s1")}));

    // A remote library keeps no order of its folders.
    c.navigate(LibrarySection::groups);
    c.reorderCollections(0, 1);
    QCOMPARE(c.library().groups()[0].id(), QStringLiteral("g1"));
    QCOMPARE(changed.count(), 4); // one reorder and three view changes
}

// s1 is opened so the set entry edits act on it. Each of the seventeen edits must emit exactly one
// changed signal. They depend on their order: c is added to s2 before being removed, n1 and d1 are
// s1's entries, and deleting g1 last leaves only the folder G.
void TestControllerEditing::everyEditNotifiesOnce()
{
    ControllerFixture f;
    f.openCloudLibrary(sampleLibrary());
    LibraryController &c = *f.controller;
    c.openSet(QStringLiteral("s1"));
    QSignalSpy changed(&c, &LibraryController::changed);
    const QList<std::function<void()>> edits = {
        [&] { c.addSong({.title = QStringLiteral("One")}); },
        [&] { c.updateSong(c.songById(QStringLiteral("a"))->copyWith({.title = QStringLiteral("A2")})); },
        [&] { c.updateDisplay(*c.songById(QStringLiteral("c")), bigFont()); },
        [&] { c.addSet(QStringLiteral("New"), QString(), QString()); },
        [&] { c.updateSet(QStringLiteral("s2"), QStringLiteral("Fri"), QString(), QString()); },
        [&] { c.duplicateSet(QStringLiteral("s2")); },
        [&] { c.addSongsToSet(QStringLiteral("s2"), {QStringLiteral("c")}); },
        [&] { c.removeFromSet(QStringLiteral("s2"), QStringLiteral("c")); },
        [&] { c.addSetEntry(SetEntryType::note, QStringLiteral("n")); },
        [&] { c.updateSetEntry(QStringLiteral("n1"), QStringLiteral("m")); },
        [&] { c.reorderSetEntries(0, 1); },
        [&] { c.removeSetEntry(QStringLiteral("d1")); },
        [&] { c.addGroup(QStringLiteral("G"), {QStringLiteral("s2")}); },
        [&] { c.updateGroup(QStringLiteral("g1"), QStringLiteral("H"), {QStringLiteral("s1")}); },
        [&] { c.deleteSongs({QStringLiteral("b")}); },
        [&] { c.deleteSet(QStringLiteral("s2")); },
        [&] { c.deleteGroup(QStringLiteral("g1")); },
    };
    for (const auto &edit : edits) {
        const auto before = changed.count();
        edit();
        QCOMPARE(changed.count(), before + 1);
    }
    // Every edit was handed to the cloud; only the last one is turned into JSON, when it is pushed,
    // and it is a library the cloud accepts.
    QCOMPARE(f.cloudFake->calls.count(QStringLiteral("submitLazy")), int(edits.size()));
    // Committing never called the supplier; push serializes once, and the pushed library matches
    // the controller's song count.
    QCOMPARE(f.cloudFake->supplierCalls, 0);
    f.cloudFake->push();
    const Library pushed = Library::fromJson(f.cloudFake->pushed.back());
    QCOMPARE(pushed.songs().size(), c.library().songs().size());
    QCOMPARE(pushed.groups().size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestControllerEditing)
#include "tst_controller_editing.moc"

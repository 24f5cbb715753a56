/*
 * Tests how LibraryController runs a phone session over the desktop link, using
 * ControllerFixture's fake link server, fake cloud workspace, fake timers and a temporary folder.
 * A session begins with startDeviceLink. The start refuses while unsaved work exists, and it
 * closes the cloud and writes preferences before the server listens. The phone then connects,
 * reports its screen profile and hands over its library through the hooks the controller installs
 * on the link. Other slots cover how later libraries merge with local view state, when the
 * controller restarts a stopped link, what closing a session does to the library and to an unsent
 * draft, and how media ids are requested from the phone and stored. The helpers below build
 * fixture data and read kept drafts from the link-drafts folder.
 */
#include "common/errors.h"
#include "common/file_io.h"
#include "common/json.h"
#include "controller_fixture.h"
#include "l10n/link_texts.h"
#include "l10n/s.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

using namespace stagora;
using namespace stagora::testing;
using namespace std::chrono_literals;

namespace {

TrustedPhone trustedPhone()
{
    // A trusted phone record with a fixed timestamp. The link is only restarted on its own when at
    // least one such phone is known.
    return TrustedPhone(QStringLiteral("phone-1"), QStringLiteral("secret"), QStringLiteral("Pixel"),
                        DateTime::fromMicrosecondsSinceEpoch(1690000000000000LL));
}

Library twoSongLibrary()
{
    // Two songs, a and b, and a set s1 holding a. After the first delivery the controller selects
    // "a".
    return Library({song(QStringLiteral("a"), QStringLiteral("Amazing Grace")),
                    song(QStringLiteral("b"), QStringLiteral("Blackbird"))},
                   {setOfSongs(QStringLiteral("s1"), QStringLiteral("Sunday"), {QStringLiteral("a")})}, {});
}

QString mediaIdOf(const QByteArray &bytes, const QString &extension)
{
    // Builds a media id with QCryptographicHash directly rather than through the store's helper.
    // The SHA-256 hex of the bytes, a dot and the extension then checks the store's id format from
    // outside.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + QLatin1Char('.') +
           extension;
}

Song mediaSong(const QString &id, const std::optional<QString> &media)
{
    // The title is set to the id. The media value can be any text or missing, so invalid ids can
    // be put on a song.
    Song::Fields fields;
    fields.id = id;
    fields.title = id;
    fields.media = media;
    return Song(fields);
}

// The phone session as the real link drives it: the controller starts the link, the phone connects,
// reports its screen and hands over its library through the controller's hook.
void connectPhone(ControllerFixture &f, const Library &library, int protocol = 5)
{
    // Protocol 5 is the default because media features need it; canAddMedia checks protocol 4
    // separately. The delivery is awaited so that any failure of the library hook is thrown here.
    await(f.controller->startDeviceLink());
    f.link->connectPhone(QStringLiteral("phone-1"), protocol);
    f.link->reportProfile(ControllerFixture::phoneProfile());
    await(f.link->deliverLibrary(library.toJson()));
}

QStringList draftFiles(const ControllerFixture &f)
{
    // Only files named draft-*.json count, so other entries in the folder are ignored.
    return QDir(f.file(QStringLiteral("link-drafts"))).entryList({QStringLiteral("draft-*.json")}, QDir::Files);
}

Json onlyDraft(const ControllerFixture &f)
{
    const QStringList files = draftFiles(f);
    // The helper returns a value and so cannot use QCOMPARE. qFatal stops the whole run when there
    // is not exactly one kept draft.
    if (files.size() != 1)
        qFatal("expected one kept draft");
    return json::parse(fileio::readAll(f.file(QStringLiteral("link-drafts/")) + files.first()));
}

} // namespace

class TestPhoneSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startRefusedWithUnsavedChanges_data();
    void startRefusedWithUnsavedChanges();
    void startClosesTheCloudAndWritesPreferencesFirst();
    void startTwiceListensOnce();
    void startFailureReachesTheCaller();
    void libraryUpdatesKeepViewStateAndLocalAppearance();
    void laterLibraryInstalledWhileDraftDirty();
    void relisten_data();
    void relisten();
    void relistenComesAfterTheLastNotice();
    void stopCancelsThePendingRestart();
    void awayKeepsTheLibraryOpen();
    void closedLinkClosesTheLibraryAndKeepsTheDraft_data();
    void closedLinkClosesTheLibraryAndKeepsTheDraft();
    void keptDraftFailureIsShown();
    void canAddMedia_data();
    void canAddMedia();
    void missingMediaIsRequestedFromThePhone();
    void mediaFile();
    void statusAndPreview();
};

void TestPhoneSession::initTestCase()
{
    // Loads the English strings so that the texts compared through S::current() are defined.
    S::load(Locale(QStringLiteral("en")));
}

void TestPhoneSession::startRefusedWithUnsavedChanges_data()
{
    // Three kinds of unsaved work: a dirty song draft, an unsent edit to the phone library, and an
    // unsent edit to the cloud library.
    QTest::addColumn<QString>("pending");
    QTest::newRow("dirty draft") << QStringLiteral("draft");
    QTest::newRow("phone edit") << QStringLiteral("phone");
    QTest::newRow("cloud edit") << QStringLiteral("cloud");
}

void TestPhoneSession::startRefusedWithUnsavedChanges()
{
    QFETCH(QString, pending);
    ControllerFixture f;
    LibraryController &c = *f.controller;
    if (pending == QLatin1String("cloud"))
        f.openCloudLibrary(twoSongLibrary());
    else
        f.openPhoneLibrary(twoSongLibrary());
    if (pending == QLatin1String("draft"))
        c.startSongDraftFrom({QStringLiteral("New"), {}, {}, QStringLiteral("[C]La")});
    else
        c.addSong({QStringLiteral("New"), {}, {}, {}});
    // The link's call list is captured before the attempt so that the refusal can be shown to make
    // no new link call.
    const QStringList linkCalls = f.link->calls;

    // The refusal is a StateError carrying UNSAVED_CHANGES. It must come before any side effect:
    // no preferences file, the open library stays open and the cloud is not closed.
    try {
        await(c.startDeviceLink());
        QFAIL("the start was not refused");
    } catch (const StateError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("UNSAVED_CHANGES"));
    }
    QCOMPARE(f.link->calls, linkCalls);
    QVERIFY(!QFileInfo::exists(f.file(QStringLiteral("preferences.json"))));
    QVERIFY(c.remoteLibraryOpen());
    if (pending == QLatin1String("cloud")) {
        QVERIFY(f.cloud().hasBackend());
        QVERIFY(!f.cloud().calls.contains(QStringLiteral("close")));
    }
}

void TestPhoneSession::startClosesTheCloudAndWritesPreferencesFirst()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    FakeCloudWorkspace &cloud = f.cloud();
    cloud.storeLibrary = twoSongLibrary().toJson();
    await(c.openCloud(QStringLiteral("me@example.com"), QStringLiteral("pw")));
    QVERIFY(c.remoteLibraryOpen());

    // One journal is shared by the link and cloud fakes so that their calls are recorded in one
    // order across both.
    auto journal = std::make_shared<QStringList>();
    f.link->journal = journal;
    cloud.journal = journal;
    // What the disk holds at the moment the server starts listening.
    bool preferencesWrittenAtStart = false;
    bool libraryClosedAtStart = false;
    // The handler samples the disk and the library the first time a server exists. The "seen"
    // entry both stops later samples and marks that moment in the journal.
    QObject::connect(f.link, &DesktopLinkServer::changed, &c, [&] {
        if (f.link->hasServer() && !journal->contains(QStringLiteral("seen"))) {
            *journal << QStringLiteral("seen");
            preferencesWrittenAtStart = QFileInfo::exists(f.file(QStringLiteral("preferences.json")));
            libraryClosedAtStart = !c.remoteLibraryOpen();
        }
    });

    await(c.startDeviceLink());
    // The cloud is closed before the link starts, and the sample is taken after that.
    QCOMPARE(*journal,
             (QStringList{QStringLiteral("cloud.close"), QStringLiteral("link.start"), QStringLiteral("seen")}));
    QVERIFY(preferencesWrittenAtStart);
    QVERIFY(libraryClosedAtStart);
    QVERIFY(!c.remoteLibraryOpen());
    // After the start the library is empty and read-only until the phone delivers one.
    QVERIFY(c.library().songs().empty());
    QVERIFY(c.remoteReadOnly());
    // The hooks of the session are in place.
    QVERIFY(bool(f.link->onReceiveLibrary()));
    QVERIFY(bool(f.link->onSaveDraft()));
    QVERIFY(bool(f.link->readMedia()));
    QVERIFY(bool(f.link->onMediaBytes()));
}

void TestPhoneSession::startTwiceListensOnce()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    await(c.startDeviceLink());
    await(c.startDeviceLink());
    // Each start reaches the link, but only one server exists. The single changed signal for one
    // connect shows the link's notices are not forwarded twice.
    QCOMPARE(f.link->calls, (QStringList{QStringLiteral("start"), QStringLiteral("start")}));
    QVERIFY(f.link->hasServer());

    QSignalSpy changed(&c, &LibraryController::changed);
    f.link->connectPhone(QStringLiteral("phone-1"));
    QCOMPARE(changed.count(), 1);
}

void TestPhoneSession::startFailureReachesTheCaller()
{
    ControllerFixture f;
    // The link's error code reaches the caller as a StateError, and no server is left.
    f.link->failNextStart(QStringLiteral("ADDRESS_IN_USE"));
    try {
        await(f.controller->startDeviceLink());
        QFAIL("the failure did not reach the caller");
    } catch (const StateError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("ADDRESS_IN_USE"));
    }
    QVERIFY(!f.link->hasServer());
}

void TestPhoneSession::libraryUpdatesKeepViewStateAndLocalAppearance()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    // Theme modes, language and search are set on the desktop first. The phone's library carries
    // different values, which must not replace the local appearance.
    c.setAppThemeMode(2);
    c.setSongDisplayThemeMode(1);
    c.setLanguage(QStringLiteral("de"));
    c.search(QStringLiteral("grace"));

    Library phone = twoSongLibrary();
    Library::Changes remoteLook;
    remoteLook.appThemeMode = 1;
    remoteLook.songDisplayThemeMode = 2;
    remoteLook.language = QStringLiteral("fr");
    connectPhone(f, phone.copyWith(remoteLook));
    // The first delivery clears the search and selects the first song, here "a".
    QCOMPARE(c.searchText(), QString());
    QCOMPARE(c.selectedSongId(), std::optional<QString>(QStringLiteral("a")));
    QCOMPARE(c.library().appThemeMode(), 2);
    QCOMPARE(c.library().songDisplayThemeMode(), 1);
    QCOMPARE(c.library().language(), QStringLiteral("de"));

    c.openSet(QStringLiteral("s1"));
    c.selectSong(QStringLiteral("b"));
    c.search(QStringLiteral("bird"));
    // The phone deleted the open set: later libraries keep the search and the selection.
    Library::Changes noSets;
    noSets.sets = std::vector<Setlist>{};
    await(f.link->deliverLibrary(phone.copyWith(noSets).toJson()));
    QCOMPARE(c.searchText(), QStringLiteral("bird"));
    QCOMPARE(c.openSetId(), std::nullopt);
    QCOMPARE(c.selectedSongId(), std::optional<QString>(QStringLiteral("b")));
    QCOMPARE(c.library().language(), QStringLiteral("de"));

    // The selected song went: the first one is selected; with no songs, none is.
    Library::Changes onlyA;
    onlyA.songs = std::vector<Song>{song(QStringLiteral("a"), QStringLiteral("Amazing Grace"))};
    await(f.link->deliverLibrary(phone.copyWith(onlyA).toJson()));
    QCOMPARE(c.selectedSongId(), std::optional<QString>(QStringLiteral("a")));
    // An empty library leaves nothing to select.
    await(f.link->deliverLibrary(Library({}, {}, {}).toJson()));
    QCOMPARE(c.selectedSongId(), std::nullopt);
}

void TestPhoneSession::laterLibraryInstalledWhileDraftDirty()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    connectPhone(f, twoSongLibrary());
    c.startSongDraftFrom({QStringLiteral("New"), {}, {}, QStringLiteral("[C]La")});
    QVERIFY(c.draftDirty());

    // A later library replaces the songs even while the draft is dirty, and the draft keeps its
    // content.
    const Library later({song(QStringLiteral("a"), QStringLiteral("Amazing Grace")),
                         song(QStringLiteral("c"), QStringLiteral("Crazy"))},
                        {}, {});
    await(f.link->deliverLibrary(later.toJson()));
    const QStringList laterIds{QStringLiteral("a"), QStringLiteral("c")};
    QCOMPARE(idsOf(c.library().songs()), laterIds);
    QVERIFY(c.draftDirty());
    QCOMPARE(c.draftSong()->title(), QStringLiteral("New"));

    // A broken library changes nothing and the failure goes back to the link.
    QVERIFY_THROWS_EXCEPTION(FormatError, await(f.link->deliverLibrary(Json{{"schemaVersion", 99}})));
    QCOMPARE(idsOf(c.library().songs()), laterIds);
}

void TestPhoneSession::relisten_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("starts");
    // Only the first situation restarts the link. The others cover a missing trusted phone, a stop
    // by the user, a cloud library open or opening either before the stop or after it, and a
    // restart that fails.
    QTest::newRow("trusted phone") << QStringLiteral("trusted") << true;
    QTest::newRow("no trusted phone") << QStringLiteral("untrusted") << false;
    QTest::newRow("stopped by the user") << QStringLiteral("userStop") << false;
    QTest::newRow("cloud library open") << QStringLiteral("cloudOpen") << false;
    QTest::newRow("cloud opening") << QStringLiteral("cloudBusy") << false;
    QTest::newRow("cloud opened meanwhile") << QStringLiteral("cloudLater") << false;
    QTest::newRow("cloud began opening meanwhile") << QStringLiteral("cloudBusyLater") << false;
    QTest::newRow("start fails") << QStringLiteral("startFails") << false;
}

void TestPhoneSession::relisten()
{
    QFETCH(QString, situation);
    QFETCH(bool, starts);
    ControllerFixture f;
    LibraryController &c = *f.controller;
    if (situation != QLatin1String("untrusted"))
        f.link->setPhones({trustedPhone()});
    await(c.startDeviceLink());
    if (situation == QLatin1String("cloudOpen"))
        f.openCloudLibrary(twoSongLibrary());
    if (situation == QLatin1String("cloudBusy"))
        f.cloud().setBusy(true);
    // failNextStart is set before the stop, so the timed restart itself fails and no server
    // appears.
    if (situation == QLatin1String("startFails"))
        f.link->failNextStart(QStringLiteral("ADDRESS_IN_USE"));

    if (situation == QLatin1String("userStop")) {
        await(c.stopDeviceLink());
        QVERIFY(f.link->manualStop());
        // A stop by the user ends with a stop that keeps the error and sets manualStop, which
        // blocks the timed restart.
        QCOMPARE(f.link->calls.last(), QStringLiteral("stop(keepError)"));
    } else {
        await(f.link->stop());
    }
    if (situation == QLatin1String("cloudLater"))
        f.openCloudLibrary(twoSongLibrary());
    if (situation == QLatin1String("cloudBusyLater"))
        f.cloud().setBusy(true);

    // Starts are counted after the first one, so only the timed restart is measured.
    const int startsBefore = int(f.link->calls.count(QStringLiteral("start")));
    // One millisecond short of relistenDelay nothing has started; the last millisecond fires the
    // timer. QTRY waits for the restart, which finishes after the timer fires.
    f.timers.advance(LibraryController::relistenDelay - 1ms);
    QCOMPARE(f.link->calls.count(QStringLiteral("start")), startsBefore);
    f.timers.advance(1ms);
    if (starts) {
        QTRY_VERIFY(f.link->hasServer());
        QCOMPARE(f.link->calls.count(QStringLiteral("start")), startsBefore + 1);
    } else {
        // In the refused cases the timers are stepped well past the delay and events are run, so a
        // late start would still be seen.
        f.timers.advance(10s);
        QCoreApplication::processEvents();
        QVERIFY(!f.link->hasServer());
    }
}

void TestPhoneSession::relistenComesAfterTheLastNotice()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    f.link->setPhones({trustedPhone()});
    await(c.startDeviceLink());
    await(f.link->stop());
    // A changed notice arrives between two timer steps. At the point checked the link has still
    // started only once, and one more second brings the restart.
    f.timers.advance(2s);
    emit f.link->changed();
    f.timers.advance(2s);
    QVERIFY(!f.link->hasServer());
    QCOMPARE(f.link->calls.count(QStringLiteral("start")), 1);
    f.timers.advance(1s);
    QTRY_VERIFY(f.link->hasServer());
}

void TestPhoneSession::stopCancelsThePendingRestart()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    f.link->setPhones({trustedPhone()});
    await(c.startDeviceLink());
    await(f.link->stop());
    // The unplanned stop arms exactly one timer. The user's stop cancels it, and a later changed
    // notice does not arm a new one.
    QCOMPARE(f.timers.pendingCount(), 1);
    await(c.stopDeviceLink());
    QCOMPARE(f.timers.pendingCount(), 0);
    emit f.link->changed();
    QCOMPARE(f.timers.pendingCount(), 0);

    // Starting by hand ends the user's stop.
    await(c.startDeviceLink());
    await(f.link->stop());
    QCOMPARE(f.timers.pendingCount(), 1);
}

void TestPhoneSession::awayKeepsTheLibraryOpen()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    f.link->setPhones({trustedPhone()});
    connectPhone(f, twoSongLibrary());
    QVERIFY(!c.linkConnecting());

    // An away phone keeps the library open and writable. An edit made while it is away stays
    // pending (saving) and is still there after the phone comes back, with three songs.
    f.link->goAway();
    QVERIFY(c.remoteLibraryOpen());
    QVERIFY(!c.remoteReadOnly());
    QCOMPARE(c.library().songs().size(), size_t(2));
    c.addSong({QStringLiteral("On the train"), {}, {}, {}});
    QVERIFY(c.saving());

    f.link->comeBack();
    QVERIFY(c.remoteLibraryOpen());
    QCOMPARE(c.library().songs().size(), size_t(3));
    QVERIFY(c.saving());
}

void TestPhoneSession::closedLinkClosesTheLibraryAndKeepsTheDraft_data()
{
    QTest::addColumn<QString>("how");
    // Three ways a session ends: the user stops the link, the phone leaves, or a phone that went
    // away gives up.
    QTest::newRow("stopped by the user") << QStringLiteral("userStop");
    QTest::newRow("phone left") << QStringLiteral("endSession");
    QTest::newRow("away phone gave up") << QStringLiteral("awayThenEnd");
}

void TestPhoneSession::closedLinkClosesTheLibraryAndKeepsTheDraft()
{
    QFETCH(QString, how);
    ControllerFixture f;
    LibraryController &c = *f.controller;
    c.setLanguage(QStringLiteral("de"));
    connectPhone(f, twoSongLibrary());
    c.openSet(QStringLiteral("s1"));
    c.startSongDraftFrom({QStringLiteral("Half written"), {}, {}, QStringLiteral("[G]Hey")});
    const QString draftId = c.draftSong()->id();

    if (how == QLatin1String("userStop")) {
        await(c.stopDeviceLink());
    } else if (how == QLatin1String("endSession")) {
        f.link->endSession();
    } else {
        f.link->goAway();
        // Going away alone does not close the library; only the following end of session does.
        QVERIFY(c.remoteLibraryOpen());
        f.link->endSession();
    }
    // Closing empties the library but keeps the local language. It drops the draft, the selection
    // and the open set, and leaves the library read-only.
    QVERIFY(!c.remoteLibraryOpen());
    QVERIFY(c.library().songs().empty());
    QCOMPARE(c.library().language(), QStringLiteral("de"));
    QVERIFY(c.remoteReadOnly());
    QCOMPARE(c.draftSong(), std::nullopt);
    QVERIFY(!c.draftOpen());
    QVERIFY(!c.draftDirty());
    QCOMPARE(c.selectedSongId(), std::nullopt);
    QCOMPARE(c.openSetId(), std::nullopt);

    // The draft is written later, so QTRY waits for it. The kept file holds the whole phone
    // library with the draft as its third song, matched by id and title.
    QTRY_COMPARE(draftFiles(f).size(), 1);
    const Json kept = onlyDraft(f);
    QCOMPARE(kept["songs"].size(), size_t(3));
    QCOMPARE(json::toQString(kept["songs"][2]["id"]), draftId);
    QCOMPARE(json::toQString(kept["songs"][2]["title"]), QStringLiteral("Half written"));
}

void TestPhoneSession::keptDraftFailureIsShown()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    // A file where the draft folder belongs: the draft cannot be written.
    QFile blocker(f.file(QStringLiteral("link-drafts")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    connectPhone(f, twoSongLibrary());
    c.startSongDraftFrom({QStringLiteral("Half written"), {}, {}, {}});
    f.link->endSession();
    QVERIFY(!c.remoteLibraryOpen());
    // The failure shows up later as the controller's problem, in the translated draftBackupFailed
    // text, while the library is still closed.
    QTRY_COMPARE(c.problem(), std::optional<QString>(S::current()->draftBackupFailed()));
}

void TestPhoneSession::canAddMedia_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("expected");
    // Media can only be added to a phone that has delivered a library over protocol 5 and is not
    // away, or to a cloud library whose media usage is known.
    QTest::newRow("nothing open") << QStringLiteral("none") << false;
    QTest::newRow("phone without library") << QStringLiteral("phoneNoLibrary") << false;
    QTest::newRow("phone protocol 4") << QStringLiteral("phone4") << false;
    QTest::newRow("phone protocol 5") << QStringLiteral("phone5") << true;
    QTest::newRow("phone away") << QStringLiteral("phoneAway") << false;
    QTest::newRow("cloud before the first media run") << QStringLiteral("cloud") << false;
    QTest::newRow("cloud with known file space") << QStringLiteral("cloudUsage") << true;
}

void TestPhoneSession::canAddMedia()
{
    QFETCH(QString, source);
    QFETCH(bool, expected);
    ControllerFixture f;
    if (source == QLatin1String("phoneNoLibrary")) {
        await(f.controller->startDeviceLink());
        f.link->connectPhone(QStringLiteral("phone-1"), 5);
    } else if (source == QLatin1String("phone4")) {
        connectPhone(f, twoSongLibrary(), 4);
    } else if (source == QLatin1String("phone5")) {
        connectPhone(f, twoSongLibrary(), 5);
    } else if (source == QLatin1String("phoneAway")) {
        connectPhone(f, twoSongLibrary(), 5);
        f.link->goAway();
    } else if (source.startsWith(QLatin1String("cloud"))) {
        f.openCloudLibrary(twoSongLibrary());
        if (source == QLatin1String("cloudUsage"))
            f.cloud().setMediaUsage(CloudMediaUsage(10, 100, std::nullopt, false));
    }
    QCOMPARE(f.controller->canAddMedia(), expected);
}

void TestPhoneSession::missingMediaIsRequestedFromThePhone()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    const QByteArray heldBytes("%PDF-held");
    // The held id is put into the store first, so the controller must not ask the phone for it.
    const QString held = mediaIdOf(heldBytes, QStringLiteral("pdf"));
    const QString missing = mediaIdOf("missing", QStringLiteral("png"));
    QVERIFY(await(c.media().addBytes(held, heldBytes)));

    // Phones below protocol 5 are not asked; the server decides that, the controller asks anyway.
    connectPhone(f, Library({mediaSong(QStringLiteral("a"), held), mediaSong(QStringLiteral("b"), missing),
                             mediaSong(QStringLiteral("c"), QStringLiteral("not-an-id.pdf")),
                             mediaSong(QStringLiteral("d"), std::nullopt)},
                            {}, {}));
    // Only the valid id missing from the store is requested. The held id, the invalid id and the
    // song with no media are all skipped.
    QCOMPARE(f.link->requestedMedia, QStringList{missing});

    f.link->requestedMedia.clear();
    // A later delivery that refers only to held media asks for nothing.
    await(f.link->deliverLibrary(Library({mediaSong(QStringLiteral("a"), held)}, {}, {}).toJson()));
    QVERIFY(f.link->requestedMedia.isEmpty());

    // The phone's media reaches the store through the hook, checked against its id.
    QVERIFY(await(f.link->onMediaBytes()(missing, QByteArray("missing"))));
    QVERIFY(!await(f.link->onMediaBytes()(mediaIdOf("x", QStringLiteral("png")), QByteArray("y"))));
    QVERIFY(c.media().has(missing));
    // readMedia returns the stored bytes for a held id and nothing for an id the store does not
    // have.
    QCOMPARE(await(f.link->readMedia()(held)), std::optional<QByteArray>(heldBytes));
    QCOMPARE(await(f.link->readMedia()(mediaIdOf("absent", QStringLiteral("pdf")))), std::nullopt);
}

void TestPhoneSession::mediaFile()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    const QByteArray bytes("%PDF-1.7");
    const QString id = mediaIdOf(bytes, QStringLiteral("pdf"));
    // mediaFile only gives a path when the song's media is a valid id that is already stored. A
    // missing media value or a path-like string gives nothing.
    QCOMPARE(c.mediaFile(mediaSong(QStringLiteral("a"), id)), std::nullopt);
    QVERIFY(await(c.media().addBytes(id, bytes)));
    QCOMPARE(c.mediaFile(mediaSong(QStringLiteral("a"), id)), std::optional<QString>(c.media().fileFor(id)));
    QCOMPARE(c.mediaFile(mediaSong(QStringLiteral("b"), std::nullopt)), std::nullopt);
    QCOMPARE(c.mediaFile(mediaSong(QStringLiteral("c"), QStringLiteral("../secret"))), std::nullopt);
}

void TestPhoneSession::statusAndPreview()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    // Before any session the status is the idle text and there is no preview.
    QCOMPARE(c.connectionStatus(), linkStatusText(LinkStatus::idle));
    QCOMPARE(c.previewProfile(), std::nullopt);

    await(c.startDeviceLink());
    f.link->connectPhone(QStringLiteral("phone-1"));
    // A phone that has connected but not yet delivered a library counts as connecting, and its
    // reported profile becomes the preview.
    QVERIFY(c.linkConnecting());
    QCOMPARE(c.connectionStatus(), linkStatusText(LinkStatus::connected));
    f.link->reportProfile(ControllerFixture::phoneProfile(true));
    QCOMPARE(c.previewProfile(), std::optional<DeviceProfile>(ControllerFixture::phoneProfile(true)));

    // An unsent edit at the user's stop leaves its issue on screen.
    await(f.link->deliverLibrary(twoSongLibrary().toJson()));
    c.addSong({QStringLiteral("New"), {}, {}, {}});
    await(c.stopDeviceLink());
    QCOMPARE(c.connectionStatus(), linkIssueText(LinkIssue(LinkIssueCode::closedDraftKept)));

    // With the cloud open, the workspace speaks.
    f.openCloudLibrary(twoSongLibrary());
    QCOMPARE(c.connectionStatus(), f.cloud().statusText);
    QCOMPARE(c.previewProfile(), std::optional<DeviceProfile>(f.cloud().profile()));
}

QTEST_GUILESS_MAIN(TestPhoneSession)
#include "tst_phone_session.moc"

/*
 * Checks LibraryController's core rules: where a commit goes for each remote state, the debounced
 * preferences file, reading stored preferences at startup, id generation, readiness flags, the
 * appearance handshake with the window channel, preparing for exit and delayed notices. Each test
 * builds its own ControllerFixture, which gives a fake phone link, a fake cloud, fake timers and
 * clock, a channel registry and a temporary folder. applySource first puts the remote side into
 * one of several named states. Fake time moves only through f.timers.advance, so every delay
 * asserted here is exact. Results are read from the fakes' call logs, QSignalSpy counts and files
 * in the fixture folder.
 */
#include "common/file_io.h"
#include "common/json.h"
#include "controller_fixture.h"
#include "l10n/s.h"
#include "support/files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace stagora;
using namespace stagora::testing;
using namespace std::chrono_literals;

namespace {

// Returns a coroutine that completes without waiting, for callbacks such as the save-draft hook
// that must hand back a task.
QCoro::Task<void> done()
{
    co_return;
}

// One song with id "a" and no sets or folders; every remote state in applySource opens this same
// library, so rows of a table differ only in the state of the source.
Library oneSongLibrary()
{
    return Library({song(QStringLiteral("a"), QStringLiteral("Amazing Grace"))}, {}, {});
}

// Puts the fixture's remote source into a named state.
void applySource(ControllerFixture &f, const QString &source)
{
    // Serialized once for the phone states that feed the library in by hand rather than through
    // openPhoneLibrary; the "none" state returns before touching the fixture, leaving no remote
    // open.
    const Json json = oneSongLibrary().toJson();
    if (source == QLatin1String("none"))
        return;
    if (source == QLatin1String("phone")) {
        f.openPhoneLibrary(oneSongLibrary());
    } else if (source == QLatin1String("phoneAway")) {
        // The phone opened its library and then went away without ending the session; the tables
        // expect edits still to be sent to the link but the device not to be ready.
        f.openPhoneLibrary(oneSongLibrary());
        f.link->goAway();
    } else if (source == QLatin1String("phoneNoProfile")) {
        // The link delivers the library and the controller receives it, but the phone never
        // reports a profile: edits are accepted, the device is not ready.
        await(f.link->start());
        f.link->connectPhone(QStringLiteral("phone-1"));
        await(f.link->deliverLibrary(json));
        await(Access::receive(*f.controller, json));
    } else if (source == QLatin1String("phoneNoBase")) {
        // The controller receives the library without the link having delivered it first, so it
        // has no base; the tables expect edits refused and the library read-only.
        await(f.link->start());
        f.link->connectPhone(QStringLiteral("phone-1"));
        await(Access::receive(*f.controller, json));
    } else if (source == QLatin1String("phoneGone")) {
        // The session ends after the library was open: the library stays shown but edits are
        // refused.
        f.openPhoneLibrary(oneSongLibrary());
        f.link->endSession();
    } else if (source == QLatin1String("phoneWithoutLibrary")) {
        // A connected phone with a profile but no library: nothing is ready and the remote side is
        // read-only.
        await(f.link->start());
        f.link->connectPhone(QStringLiteral("phone-1"));
        f.link->reportProfile(ControllerFixture::phoneProfile());
    } else if (source == QLatin1String("cloud")) {
        f.openCloudLibrary(oneSongLibrary());
    } else if (source == QLatin1String("cloudClosed")) {
        // The cloud library was open and then closed, which the tables treat like having no remote
        // at all.
        f.openCloudLibrary(oneSongLibrary());
        await(f.cloud().close());
    } else {
        // An unknown name stops the whole run, so a misspelt source in a data table cannot pass as
        // an empty state.
        qFatal("unknown source");
    }
}

// Reads a whole file and parses it, so tests can inspect single keys of the preferences document
// the controller wrote.
Json readJson(const QString &path)
{
    return json::parse(fileio::readAll(path));
}

} // namespace

// QtTest runs these private slots in declaration order and pairs each _data slot with the slot of
// the same name; each test builds its own fixture and shares only the strings loaded in
// initTestCase.
class TestControllerCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void commitRouting_data();
    void commitRouting();
    void appearanceChangesWriteOnceAfterAPause();
    void remoteCommitCancelsPendingPreferencesWrite();
    void commitHandsOverALazyLibrary();
    void initializeReadsPreferences_data();
    void initializeReadsPreferences();
    void initializeSendsTheWindowAppearance();
    void flushFailureSetsProblemUntilTheNextCommit();
    void ids();
    void readinessTruthTable_data();
    void readinessTruthTable();
    void pendingRemote();
    void appearanceSettlesOnce();
    void appearanceWithoutHostOrWithHostError_data();
    void appearanceWithoutHostOrWithHostError();
    void themeModeBounds();
    void documentDark_data();
    void documentDark();
    void prepareExitWithoutPhoneSession();
    void prepareExitWithPhoneSession();
    void prepareExitPushesCloudEditsFirst();
    void noticesArriveLaterInOrder();
    void applicationFiles();
};

void TestControllerCore::initTestCase()
{
    // Loads the English strings once, so problem texts such as viewPreferencesReadFailed compare
    // against the same catalog the controller reads.
    S::load(Locale(QStringLiteral("en")));
}

// One row per remote state and kind of change. accepted means exactly one changed signal; toLink
// and toCloud count submitLazy calls; preferencesWrite says whether the debounced file appears.
// Song changes go only to the remote holding the library and are refused when it is read-only.
// Appearance and language never go to a remote and are always written to preferences, even with
// nothing open.
void TestControllerCore::commitRouting_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("toLink");
    QTest::addColumn<int>("toCloud");
    QTest::addColumn<bool>("preferencesWrite");

    QTest::newRow("read-only song") << "none"
                                    << "song" << false << 0 << 0 << false;
    QTest::newRow("read-only appearance") << "none"
                                          << "appearance" << true << 0 << 0 << true;
    QTest::newRow("read-only language") << "none"
                                        << "language" << true << 0 << 0 << true;
    QTest::newRow("phone song") << "phone"
                                << "song" << true << 1 << 0 << false;
    QTest::newRow("phone appearance") << "phone"
                                      << "appearance" << true << 0 << 0 << true;
    QTest::newRow("phone away song") << "phoneAway"
                                     << "song" << true << 1 << 0 << false;
    QTest::newRow("phone without profile song") << "phoneNoProfile"
                                                << "song" << true << 1 << 0 << false;
    // Both refused rows still show a library yet reject the song: one has no base library, the
    // other a session that has ended.
    QTest::newRow("phone without base song") << "phoneNoBase"
                                             << "song" << false << 0 << 0 << false;
    QTest::newRow("phone gone song") << "phoneGone"
                                     << "song" << false << 0 << 0 << false;
    QTest::newRow("cloud song") << "cloud"
                                << "song" << true << 0 << 1 << false;
    QTest::newRow("cloud language") << "cloud"
                                    << "language" << true << 0 << 0 << true;
    QTest::newRow("cloud closed song") << "cloudClosed"
                                       << "song" << false << 0 << 0 << false;
}

void TestControllerCore::commitRouting()
{
    QFETCH(QString, source);
    QFETCH(QString, change);
    QFETCH(bool, accepted);
    QFETCH(int, toLink);
    QFETCH(int, toCloud);
    QFETCH(bool, preferencesWrite);

    ControllerFixture f;
    applySource(f, source);
    LibraryController &c = *f.controller;
    const Library before = c.library();
    // Opening the source already records calls on the fakes, so the logs are cleared to count only
    // the commit below.
    f.link->calls.clear();
    // cloudFake may be empty, so it is checked here and again in the cloud count below.
    if (f.cloudFake)
        f.cloudFake->calls.clear();
    QSignalSpy changed(&c, &LibraryController::changed);

    QString newId;
    // Mode 2 and language "de" both differ from the defaults (mode 0, empty language), so neither
    // change can be dropped as a no-op.
    if (change == QLatin1String("song"))
        newId = c.addSong({.title = QStringLiteral("New")});
    else if (change == QLatin1String("appearance"))
        c.setAppThemeMode(2);
    else
        c.setLanguage(QStringLiteral("de"));

    // An accepted change reports saving() straight away.
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    if (accepted) {
        QVERIFY(c.saving());
    } else {
        // Nothing assigned: the very same lists, and no id for a song that was never added.
        QCOMPARE(c.library().sharedSongs(), before.sharedSongs());
        QCOMPARE(c.library().appThemeMode(), before.appThemeMode());
        QVERIFY(newId.isEmpty());
    }
    if (change == QLatin1String("song") && accepted) {
        QVERIFY(!newId.isEmpty());
        QVERIFY(c.songById(newId));
    }
    // A song goes to exactly one remote; the appearance and language rows expect zero on both.
    QCOMPARE(int(f.link->calls.count(QStringLiteral("submitLazy"))), toLink);
    QCOMPARE(f.cloudFake ? int(f.cloudFake->calls.count(QStringLiteral("submitLazy"))) : 0, toCloud);

    const QString preferences = f.file(QStringLiteral("preferences.json"));
    // The preferences write waits 500 ms after the change. At 499 ms nothing exists, and the last
    // 1 ms fires it for rows that write; rows that do not write must still have no file after the
    // whole 500 ms.
    f.timers.advance(499ms);
    QVERIFY(!QFileInfo::exists(preferences));
    f.timers.advance(1ms);
    QCOMPARE(QFileInfo::exists(preferences), preferencesWrite);
}

// The second change at 400 ms restarts the 500 ms pause. At 800 ms there is still no file; at 900
// ms, 500 ms after the last change, a single write holds mode 2 and saving() has ended.
void TestControllerCore::appearanceChangesWriteOnceAfterAPause()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    const QString preferences = f.file(QStringLiteral("preferences.json"));

    c.setAppThemeMode(1);
    f.timers.advance(400ms);
    c.setAppThemeMode(2);
    f.timers.advance(400ms);
    QVERIFY(!QFileInfo::exists(preferences));
    f.timers.advance(100ms);
    QVERIFY(QFileInfo::exists(preferences));
    QVERIFY(readJson(preferences).at("app_theme_mode") == Json(2));
    // A second write would have kept the first file as ".previous".
    QVERIFY(!QFileInfo::exists(preferences + QStringLiteral(".previous")));
    QVERIFY(!c.saving());
}

// The language change at 0 ms starts the pause. The song commit at 300 ms goes to the cloud and
// drops the pending preferences write, so even at 1300 ms no file exists, and only one submitLazy
// was made.
void TestControllerCore::remoteCommitCancelsPendingPreferencesWrite()
{
    ControllerFixture f;
    f.openCloudLibrary(oneSongLibrary());
    LibraryController &c = *f.controller;
    const QString preferences = f.file(QStringLiteral("preferences.json"));

    c.setLanguage(QStringLiteral("de"));
    f.timers.advance(300ms);
    c.addSong({.title = QStringLiteral("New")});
    f.timers.advance(1000ms);
    QVERIFY(!QFileInfo::exists(preferences));
    QCOMPARE(f.cloudFake->calls.count(QStringLiteral("submitLazy")), 1);

    // The language reaches the file with the next flush.
    await(c.flush());
    QVERIFY(readJson(preferences).at("language") == Json("de"));
}

// A phone commit hands the link a supplier instead of a ready document. Two adds leave the
// supplier uncalled; materialize calls it once. The result holds song "a" from the opened library,
// then Blue, then River, so new songs are appended in commit order and Blue sits at index 1.
void TestControllerCore::commitHandsOverALazyLibrary()
{
    ControllerFixture f;
    f.openPhoneLibrary(oneSongLibrary());
    LibraryController &c = *f.controller;
    const QString id = c.addSong({.title = QStringLiteral("Blue"), .artist = QStringLiteral("Joni")});
    c.addSong({.title = QStringLiteral("River")});
    QCOMPARE(f.link->supplierCalls, 0);

    // The supplier gives the library as last committed, made when the link asks for it.
    f.link->materialize();
    QCOMPARE(f.link->supplierCalls, 1);
    const Library sent = Library::fromJson(*f.link->desiredLibrary());
    QCOMPARE(sent.songs().size(), size_t(3));
    QCOMPARE(sent.songs()[1].id(), id);
}

// preferences and legacy are the contents for preferences.json and library.json. Stored
// preferences win over the legacy file, which is read only when no preferences file exists. A
// preferences file that does not parse, or has a newer schema, yields the defaults 0, 0 and an
// empty language with a read problem, without falling back to the legacy file that is present.
void TestControllerCore::initializeReadsPreferences_data()
{
    QTest::addColumn<QByteArray>("preferences"); // empty: no file
    QTest::addColumn<QByteArray>("legacy");
    QTest::addColumn<int>("appThemeMode");
    QTest::addColumn<int>("songDisplayThemeMode");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("problem");

    // Both documents are whole libraries with songs, so the test can check that songs are taken
    // from neither.
    const QByteArray withSongs = json::writeCompactUtf8(
        Library({song(QStringLiteral("s"), QStringLiteral("Old"))}, {}, {}, 2, 1, QStringLiteral("de")).toJson());
    const QByteArray legacy = json::writeCompactUtf8(
        Library({song(QStringLiteral("l"), QStringLiteral("Legacy"))}, {}, {}, 1, 2, QStringLiteral("fr")).toJson());

    QTest::newRow("preferences present") << withSongs << legacy << 2 << 1 << "de" << false;
    QTest::newRow("only the legacy file") << QByteArray() << legacy << 1 << 2 << "fr" << false;
    QTest::newRow("invalid preferences") << QByteArray("{not json") << legacy << 0 << 0 << "" << true;
    // The controller writes schema 3 (checked below), so 99 is a schema it must refuse.
    QTest::newRow("newer preferences") << QByteArray(R"({"schemaVersion": 99})") << legacy << 0 << 0 << "" << true;
    QTest::newRow("neither") << QByteArray() << QByteArray() << 0 << 0 << "" << false;
}

void TestControllerCore::initializeReadsPreferences()
{
    QFETCH(QByteArray, preferences);
    QFETCH(QByteArray, legacy);
    QFETCH(int, appThemeMode);
    QFETCH(int, songDisplayThemeMode);
    QFETCH(QString, language);
    QFETCH(bool, problem);

    // Files are written before initialize so its first read finds them.
    ControllerFixture f;
    const QString preferencesFile = f.file(QStringLiteral("preferences.json"));
    const QString legacyFile = f.file(QStringLiteral("library.json"));
    if (!preferences.isEmpty())
        writeFile(preferencesFile, preferences);
    if (!legacy.isEmpty())
        writeFile(legacyFile, legacy);
    LibraryController &c = *f.controller;
    QSignalSpy changed(&c, &LibraryController::changed);

    await(c.initialize());
    // Every row, including the failing ones, emits exactly one changed signal.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(c.library().appThemeMode(), appThemeMode);
    QCOMPARE(c.library().songDisplayThemeMode(), songDisplayThemeMode);
    QCOMPARE(c.library().language(), language);
    // Stored songs are dropped: until a remote opens, the library is empty and read-only.
    QVERIFY(c.library().songs().empty());
    QVERIFY(c.remoteReadOnly());
    QCOMPARE(c.problem(), problem ? std::optional(S::current()->viewPreferencesReadFailed()) : std::nullopt);

    // The first flush writes a whole library document of appearance and language only; the legacy
    // file is never rewritten.
    await(c.flush());
    // A flush writes at once, without the 500 ms pause.
    const Json written = readJson(preferencesFile);
    QVERIFY(written.at("schemaVersion") == Json(3));
    QVERIFY(written.at("app_theme_mode") == Json(appThemeMode));
    QVERIFY(written.at("songs") == Json::array());
    if (!legacy.isEmpty())
        QCOMPARE(fileio::readAll(legacyFile), legacy);
}

// Stored app mode 2 is sent to the window as setThemeMode, and initialize does not finish until
// 120 ms of fake time let the window settle. Afterwards the only setThemeMode call carried 2, and
// the appearance revision is 1.
void TestControllerCore::initializeSendsTheWindowAppearance()
{
    ControllerFixture f;
    writeFile(f.file(QStringLiteral("preferences.json")),
              json::writeCompactUtf8(Library({}, {}, {}, 2, 0, QString()).toJson()));
    QList<QVariant> sent;
    f.channels.setSyncHandler(QString(windowAppearanceChannel), [&](const MethodCall &call) {
        if (call.method == QLatin1String("setThemeMode"))
            sent << call.arguments;
        return ChannelResult::success();
    });
    LibraryController &c = *f.controller;

    // The task is held rather than awaited so it can be checked unfinished before time moves on.
    auto initializing = c.initialize();
    QVERIFY(!initializing.isReady()); // waits for the window to settle
    f.timers.advance(120ms);
    await(std::move(initializing));
    QCOMPARE(sent, QList<QVariant>{QVariant(2)});
    QCOMPARE(c.appearanceRevision(), 1);
    // The deferred start looked for a stored cloud session and found none; no phone is trusted.
    QCOMPARE(f.cloudFake->calls, QStringList{QStringLiteral("restore")});
    QVERIFY(!f.link->calls.contains(QStringLiteral("start")));
}

// A failed flush sets the save problem and still emits one changed signal; the next accepted
// change clears the problem at once, before any new write.
void TestControllerCore::flushFailureSetsProblemUntilTheNextCommit()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    // A folder where the pending file should go makes the write fail.
    QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("preferences.json.pending")));
    QSignalSpy changed(&c, &LibraryController::changed);

    await(c.flush());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(c.problem(), std::optional(S::current()->viewPreferencesSaveFailed()));
    c.setLanguage(QStringLiteral("it"));
    QCOMPARE(c.problem(), std::nullopt);
}

// Before a remote opens, ids read prefix-microseconds-counter: two song ids at time T are song-T-0
// and song-T-1. After the clock moves 5 µs, a note id is note-(T+5)-2, so the counter runs across
// prefixes and does not restart when time moves. With a cloud library open, ids become random
// version 4 UUIDs.
void TestControllerCore::ids()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    const QString micros = QString::number(f.clock.now().microsecondsSinceEpoch());
    QCOMPARE(Access::id(c, QStringLiteral("song")), QStringLiteral("song-%1-0").arg(micros));
    QCOMPARE(Access::id(c, QStringLiteral("song")), QStringLiteral("song-%1-1").arg(micros));
    f.clock.advance(5us);
    QCOMPARE(Access::id(c, QStringLiteral("note")),
             QStringLiteral("note-%1-2").arg(f.clock.now().microsecondsSinceEpoch()));

    f.openCloudLibrary(oneSongLibrary());
    // Lowercase version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
    const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString first = Access::id(c, QStringLiteral("song"));
    QVERIFY2(v4.match(first).hasMatch(), qPrintable(first));
    QVERIFY(Access::id(c, QStringLiteral("song")) != first);
}

// deviceReady holds only for a phone with a profile and for an open cloud. remoteReadOnly is false
// wherever commitRouting accepts songs, including a phone that went away or gave no profile. It is
// true when nothing is open, when there is no library or base, when the phone session ended or
// when the cloud closed.
void TestControllerCore::readinessTruthTable_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("deviceReady");
    QTest::addColumn<bool>("remoteReadOnly");

    QTest::newRow("nothing open") << "none" << false << true;
    QTest::newRow("phone connected without a library") << "phoneWithoutLibrary" << false << true;
    QTest::newRow("phone with profile") << "phone" << true << false;
    QTest::newRow("phone without profile") << "phoneNoProfile" << false << false;
    QTest::newRow("phone without base library") << "phoneNoBase" << false << true;
    QTest::newRow("phone away") << "phoneAway" << false << false;
    QTest::newRow("phone gone") << "phoneGone" << false << true;
    QTest::newRow("cloud open") << "cloud" << true << false;
    QTest::newRow("cloud closed") << "cloudClosed" << false << true;
}

void TestControllerCore::readinessTruthTable()
{
    QFETCH(QString, source);
    QFETCH(bool, deviceReady);
    QFETCH(bool, remoteReadOnly);

    ControllerFixture f;
    applySource(f, source);
    QCOMPARE(f.controller->deviceReady(), deviceReady);
    QCOMPARE(f.controller->remoteReadOnly(), remoteReadOnly);
}

// A phone edit stays pending through each stage of the link (committed, materialized, sent) and
// clears only on acknowledge.
void TestControllerCore::pendingRemote()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    f.openPhoneLibrary(oneSongLibrary());
    QVERIFY(!c.pendingRemote());
    c.addSong({.title = QStringLiteral("Lazy")});
    QVERIFY(c.pendingRemote());
    f.link->materialize();
    QVERIFY(c.pendingRemote()); // desired
    f.link->send();
    QVERIFY(c.pendingRemote()); // in flight
    f.link->acknowledge();
    QVERIFY(!c.pendingRemote());

    // The cloud's own pending edit counts too.
    await(f.link->stop());
    // After the link stops, a cloud library's pending edit counts until the cloud pushes it.
    f.openCloudLibrary(oneSongLibrary());
    QVERIFY(!c.pendingRemote());
    c.addSong({.title = QStringLiteral("Cloud")});
    QVERIFY(c.pendingRemote());
    f.cloudFake->push();
    QVERIFY(!c.pendingRemote());
}

// Each mode change reaches the window at once, but the revision rises only after 120 ms pass with
// the same mode. Mode 1 is set at 0 ms and mode 2 at 60 ms. The first settle ends at 120 ms with
// mode 2 in place, so the revision stays 0; the second ends at 180 ms and raises it to 1.
void TestControllerCore::appearanceSettlesOnce()
{
    ControllerFixture f;
    QList<QVariant> sent;
    f.channels.setSyncHandler(QString(windowAppearanceChannel), [&](const MethodCall &call) {
        sent << call.arguments;
        return ChannelResult::success();
    });
    LibraryController &c = *f.controller;
    QSignalSpy changed(&c, &LibraryController::changed);

    c.setAppThemeMode(1);
    f.timers.advance(60ms);
    c.setAppThemeMode(2);
    QCOMPARE(sent, (QList<QVariant>{QVariant(1), QVariant(2)}));
    f.timers.advance(60ms); // the first settle ends with another mode in place
    // Runs queued work, so a revision wrongly raised by the first settle would show in the check
    // below.
    QCoreApplication::processEvents();
    QCOMPARE(c.appearanceRevision(), 0);
    f.timers.advance(60ms);
    // The revision arrives through the event loop, so the check waits for it.
    QTRY_COMPARE(c.appearanceRevision(), 1);
    QCOMPARE(changed.count(), 3); // two commits and one revision

    // The song display mode sends the app mode again and raises the revision after its own settle.
    c.setSongDisplayThemeMode(2);
    QCOMPARE(sent.last(), QVariant(2));
    // 120 ms after the change its settle ends and raises the revision to 2.
    f.timers.advance(120ms);
    QTRY_COMPARE(c.appearanceRevision(), 2);
}

// Window channel hosts that never confirm the appearance: no handler, a not-implemented reply, a
// platform error, and a handler that throws.
void TestControllerCore::appearanceWithoutHostOrWithHostError_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("no handler") << "none";
    QTest::newRow("not implemented") << "notImplemented";
    QTest::newRow("platform error") << "error";
    QTest::newRow("handler throws") << "throws";
}

// The throws row checks that an exception from the handler does not escape setAppThemeMode or stop
// the preferences write 500 ms later.
void TestControllerCore::appearanceWithoutHostOrWithHostError()
{
    QFETCH(QString, host);
    ControllerFixture f;
    if (host != QLatin1String("none")) {
        f.channels.setSyncHandler(QString(windowAppearanceChannel), [host](const MethodCall &) {
            if (host == QLatin1String("throws"))
                throw StateError(QStringLiteral("HOST_GONE"));
            return host == QLatin1String("error") ? ChannelResult::error(QStringLiteral("E"))
                                                  : ChannelResult::notImplemented();
        });
    }
    LibraryController &c = *f.controller;
    QSignalSpy changed(&c, &LibraryController::changed);
    c.setAppThemeMode(2);
    f.timers.advance(500ms);
    QCoreApplication::processEvents();
    // The mode is kept and written; only the revision stays.
    QCOMPARE(c.library().appThemeMode(), 2);
    QCOMPARE(c.appearanceRevision(), 0);
    QCOMPARE(changed.count(), 2); // the commit and the preferences write
}

// App theme modes outside 0..2, the current mode 0 and an empty language are refused without a
// signal or a timer. The song display mode is clamped instead, 7 to 2 and -4 to 0, and is stored
// even when unchanged, giving three changed signals.
void TestControllerCore::themeModeBounds()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    QSignalSpy changed(&c, &LibraryController::changed);
    c.setAppThemeMode(3);
    c.setAppThemeMode(-1);
    c.setAppThemeMode(0); // unchanged
    c.setLanguage(QString());
    QCOMPARE(changed.count(), 0);
    QVERIFY(!f.timers.pendingCount());

    c.setSongDisplayThemeMode(7);
    QCOMPARE(c.library().songDisplayThemeMode(), 2);
    c.setSongDisplayThemeMode(-4);
    QCOMPARE(c.library().songDisplayThemeMode(), 0);
    c.setSongDisplayThemeMode(0); // stored again although unchanged
    QCOMPARE(changed.count(), 3);
    // Runs the preferences write those three changes scheduled.
    f.timers.advance(500ms);
}

// Mode 1 forces light and mode 2 forces dark, whatever the phone or fallback say. Mode 0 follows
// the phone's reported profile when there is one: a dark phone gives dark even with fallback
// false, and a light phone gives light even with fallback true. Without a phone it uses the
// fallback. With a cloud account open the result is light despite the dark phone profile.
void TestControllerCore::documentDark_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("source"); // "none", "phoneLight", "phoneDark", "cloudWithPhoneDark"
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("dark");

    QTest::newRow("light") << 1 << "phoneDark" << true << false;
    QTest::newRow("dark") << 2 << "none" << false << true;
    QTest::newRow("system, no phone") << 0 << "none" << true << true;
    QTest::newRow("system, dark phone") << 0 << "phoneDark" << false << true;
    QTest::newRow("system, light phone") << 0 << "phoneLight" << true << false;
    QTest::newRow("system, cloud open") << 0 << "cloudWithPhoneDark" << false << false;
}

void TestControllerCore::documentDark()
{
    QFETCH(int, mode);
    QFETCH(QString, source);
    QFETCH(bool, fallback);
    QFETCH(bool, dark);

    ControllerFixture f;
    LibraryController &c = *f.controller;
    c.setSongDisplayThemeMode(mode);
    // Every source except phoneLight reports a dark profile, including cloudWithPhoneDark.
    if (source != QLatin1String("none"))
        f.link->reportProfile(ControllerFixture::phoneProfile(source != QLatin1String("phoneLight")));
    if (source == QLatin1String("cloudWithPhoneDark"))
        await(f.cloud().openAccount());
    QCOMPARE(c.documentDark(fallback), dark);

    // Toggling sets the opposite of what is shown: dark switches to mode 1, light to mode 2.
    c.toggleDocumentTheme(fallback);
    QCOMPARE(c.library().songDisplayThemeMode(), dark ? 1 : 2);
    f.timers.advance(500ms);
}

// Without a trusted phone holding the session, exit submits the pending edit, flushes the outbox,
// stops the link and saves the edit as a draft. The server is gone afterwards, and preferences are
// written only after the draft was saved.
void TestControllerCore::prepareExitWithoutPhoneSession()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    f.openPhoneLibrary(oneSongLibrary());
    // The journal records link calls with a "link." prefix in one ordered list.
    f.link->journal = std::make_shared<QStringList>();
    const QString preferences = f.file(QStringLiteral("preferences.json"));
    // Starts true, so the check fails if the draft hook never runs.
    bool preferencesBeforeStop = true;
    f.link->setOnSaveDraft([&](Json) {
        preferencesBeforeStop = QFileInfo::exists(preferences);
        return done();
    });
    c.addSong({.title = QStringLiteral("Unsent")});

    // No trusted phone holds the session, so the outbox cannot be replayed: the edit becomes a draft.
    await(c.prepareExit());
    QCOMPARE(*f.link->journal, (QStringList{QStringLiteral("link.submitLazy"), QStringLiteral("link.flushOutbox"),
                                            QStringLiteral("link.stop")}));
    QCOMPARE(f.link->savedDrafts.size(), size_t(1));
    QCOMPARE(Library::fromJson(f.link->savedDrafts[0]).songs().back().title(), QStringLiteral("Unsent"));
    QVERIFY(!f.link->hasServer());
    QVERIFY(!preferencesBeforeStop);
    QVERIFY(QFileInfo::exists(preferences));
}

// A trusted phone registered before opening holds the session. Exit then only flushes the outbox,
// saves one outbox and no draft, leaves the server running and still writes preferences.
void TestControllerCore::prepareExitWithPhoneSession()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    f.link->setPhones(
        {TrustedPhone(QStringLiteral("phone-1"), QStringLiteral("key"), QStringLiteral("Phone"), f.clock.now())});
    f.openPhoneLibrary(oneSongLibrary());
    c.addSong({.title = QStringLiteral("Unsent")});
    f.link->calls.clear();

    // The trusted phone takes the edits from the outbox when it comes back; the server keeps running.
    await(c.prepareExit());
    QCOMPARE(f.link->calls, QStringList{QStringLiteral("flushOutbox")});
    QCOMPARE(f.link->savedOutboxes.size(), size_t(1));
    QVERIFY(f.link->savedDrafts.empty());
    QVERIFY(f.link->hasServer());
    QVERIFY(QFileInfo::exists(f.file(QStringLiteral("preferences.json"))));
}

void TestControllerCore::prepareExitPushesCloudEditsFirst()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    f.openCloudLibrary(oneSongLibrary());
    // One journal shared by both fakes gives a single order across them.
    auto journal = std::make_shared<QStringList>();
    f.link->journal = journal;
    f.cloudFake->journal = journal;
    c.addSong({.title = QStringLiteral("Unpushed")});

    await(c.prepareExit());
    // The cloud's edit is submitted and flushed before the link's outbox; the cloud pushed once
    // and nothing is left pending.
    QCOMPARE(*journal, (QStringList{QStringLiteral("cloud.submitLazy"), QStringLiteral("cloud.flushPending"),
                                    QStringLiteral("link.flushOutbox")}));
    QCOMPARE(f.cloudFake->pushed.size(), size_t(1));
    QVERIFY(!c.pendingRemote());
}

// Posted notices are not emitted during postNotice but later through the event loop, in posting
// order, with the text as the first signal argument.
void TestControllerCore::noticesArriveLaterInOrder()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    QSignalSpy notices(&c, &LibraryController::notices);
    Access::postNotice(c, QStringLiteral("first"));
    Access::postNotice(c, QStringLiteral("second"));
    QCOMPARE(notices.count(), 0);
    QTRY_COMPARE(notices.count(), 2);
    QCOMPARE(notices[0][0].toString(), QStringLiteral("first"));
    QCOMPARE(notices[1][0].toString(), QStringLiteral("second"));
}

// All application paths sit in the fixture folder: browser.json, the media folder, and a cloud
// directory equal to the application folder. The browser sites file is named but not created.
void TestControllerCore::applicationFiles()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    QCOMPARE(c.applicationFolder(), QFileInfo(f.folder.path()).absoluteFilePath());
    QCOMPARE(c.browserSitesFile(), f.file(QStringLiteral("browser.json")));
    QCOMPARE(c.media().folder(), f.file(QStringLiteral("media")));
    QCOMPARE(c.cloud().directory(), c.applicationFolder());
    QVERIFY(!QFileInfo::exists(c.browserSitesFile()));
}

QTEST_GUILESS_MAIN(TestControllerCore)
#include "tst_controller_core.moc"

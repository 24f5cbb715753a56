/*
 * Tests the cloud session of the library controller against the fake workspace and fake link
 * server, with English strings loaded so notice texts can be compared. The tests cover refusing to
 * sign in while phone edits or a dirty draft are unsaved, and stopping the link before the cloud
 * login. They also cover restarting the link after a failed login, keeping a single listener
 * across repeated sign-ins, reporting quota notices only on a change to full, and what closing,
 * logging out and delivering a library do to the library, the drafts and media sync. Each test
 * builds its own ControllerFixture.
 */
#include "common/errors.h"
#include "common/file_io.h"
#include "common/json.h"
#include "controller_fixture.h"
#include "l10n/s.h"

#include <QCryptographicHash>
#include <QDir>

using namespace stagora;
using namespace stagora::testing;
using namespace std::chrono_literals;

namespace {

const QString email = QStringLiteral("me@example.com");
const QString password = QStringLiteral("correct horse");

TrustedPhone trustedPhone()
{
    return TrustedPhone(QStringLiteral("phone-1"), QStringLiteral("secret"), QStringLiteral("Pixel"),
                        DateTime::fromMicrosecondsSinceEpoch(1690000000000000LL));
}

Library accountLibrary()
{
    return Library({song(QStringLiteral("a"), QStringLiteral("Amazing Grace")),
                    song(QStringLiteral("b"), QStringLiteral("Blackbird"))},
                   {}, {});
}

Song mediaSong(const QString &id, const std::optional<QString> &media)
{
    Song::Fields fields;
    fields.id = id;
    fields.title = id;
    fields.media = media;
    return Song(fields);
}

QString mediaIdOf(const QByteArray &bytes, const QString &extension)
{
    // The same id form the media store uses: lowercase SHA-256 hex, then a dot and the extension.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + QLatin1Char('.') +
           extension;
}

// Signs in through the controller with the account holding this library.
void signIn(ControllerFixture &f, const Library &library = accountLibrary())
{
    // The account is given its library before login, so openCloud opens that library.
    f.cloud().storeLibrary = library.toJson();
    await(f.controller->openCloud(email, password));
}

QString quotaNotice()
{
    // The expected notice text is the stop title and message joined by ". ".
    return S::current()->mediaSyncStoppedTitle() + QStringLiteral(". ") + S::current()->mediaSyncStoppedMessage();
}

QStringList draftFiles(const ControllerFixture &f)
{
    // Kept drafts are the draft-*.json files inside the link-drafts folder.
    return QDir(f.file(QStringLiteral("link-drafts"))).entryList({QStringLiteral("draft-*.json")}, QDir::Files);
}

} // namespace

class TestCloudSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openRefusedWithUnsavedChanges_data();
    void openRefusedWithUnsavedChanges();
    void openStopsTheLinkThenSignsIn();
    void openKeepsAPendingCloudEdit();
    void failedSignIn_data();
    void failedSignIn();
    void openTwiceListensOnce();
    void quotaNotices_data();
    void quotaNotices();
    void noticeWhileOpeningClosesNothing();
    void closeKeepsTheDraft();
    void logoutClosesTheLibrary();
    void liveStoreOrPhoneKeepsTheLibrary();
    void mediaIdsFollowTheLibrary();
    void refusedEditsBecomeKeptDrafts();
};

void TestCloudSession::initTestCase()
{
    S::load(Locale(QStringLiteral("en")));
}

void TestCloudSession::openRefusedWithUnsavedChanges_data()
{
    QTest::addColumn<QString>("pending");
    QTest::newRow("dirty draft") << QStringLiteral("draft");
    QTest::newRow("lazy phone edit") << QStringLiteral("lazy");
    QTest::newRow("desired phone edit") << QStringLiteral("desired");
    QTest::newRow("unacknowledged phone edit") << QStringLiteral("inFlight");
}

void TestCloudSession::openRefusedWithUnsavedChanges()
{
    QFETCH(QString, pending);
    ControllerFixture f;
    LibraryController &c = *f.controller;
    await(c.startDeviceLink());
    f.link->connectPhone(QStringLiteral("phone-1"));
    f.link->reportProfile(ControllerFixture::phoneProfile());
    await(f.link->deliverLibrary(accountLibrary().toJson()));
    // The four cases are a dirty song draft, an added song not yet sent, the same edit
    // materialized for the phone, and the edit sent but not yet acknowledged.
    if (pending == QLatin1String("draft")) {
        c.startSongDraftFrom({QStringLiteral("New"), {}, {}, QStringLiteral("[C]La")});
    } else {
        c.addSong({QStringLiteral("New"), {}, {}, {}});
        if (pending == QLatin1String("desired"))
            f.link->materialize();
        else if (pending == QLatin1String("inFlight"))
            f.link->send();
    }
    // A snapshot of the link calls, so the test can show that the refusal made no further link
    // call.
    const QStringList linkCalls = f.link->calls;

    try {
        await(c.openCloud(email, password));
        QFAIL("the sign-in was not refused");
    } catch (const StateError &error) {
        // The refusal is a StateError whose text is the code UNSAVED_CHANGES.
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("UNSAVED_CHANGES"));
    }
    QCOMPARE(f.link->calls, linkCalls);
    QVERIFY(f.link->hasServer());
    QVERIFY(c.remoteLibraryOpen());
    // Nothing was attached: the workspace may not even exist yet.
    QVERIFY(!f.cloudFake || (!f.cloudFake->onLibrary() && f.cloudFake->calls.isEmpty()));
}

void TestCloudSession::openStopsTheLinkThenSignsIn()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    await(c.startDeviceLink());
    // One shared journal records the calls of both fakes in a single order.
    auto journal = std::make_shared<QStringList>();
    f.link->journal = journal;
    f.cloud().journal = journal;

    signIn(f);
    // The link is stopped before the cloud login starts.
    QCOMPARE(*journal, (QStringList{QStringLiteral("link.stop"), QStringLiteral("cloud.login")}));
    QVERIFY(!f.link->hasServer());
    // Not the user's stop: the link may start again once the cloud closes.
    QVERIFY(!f.link->manualStop());
    QVERIFY(c.remoteLibraryOpen());
    QVERIFY(!c.remoteReadOnly());
    QCOMPARE(c.library().songs().size(), size_t(2));
    // After sign-in, the first song of the account is selected.
    QCOMPARE(c.selectedSongId(), std::optional<QString>(QStringLiteral("a")));
    // Every hook is in place.
    QVERIFY(f.cloud().mediaStore().has_value());
    QCOMPARE(f.cloud().mediaStore()->folder(), c.media().folder());
    QVERIFY(bool(f.cloud().mediaIds()));
    QVERIFY(bool(f.cloud().onLibrary()));
    QVERIFY(bool(f.cloud().onDraft()));
}

void TestCloudSession::openKeepsAPendingCloudEdit()
{
    // An edit still pending for the account goes to the same account: it does not refuse.
    ControllerFixture f;
    LibraryController &c = *f.controller;
    signIn(f);
    c.addSong({QStringLiteral("New"), {}, {}, {}});
    QVERIFY(f.cloud().pending());
    // Signing in again while an edit is still pending for the account is not refused, and login
    // runs a second time.
    signIn(f);
    QVERIFY(c.remoteLibraryOpen());
    QCOMPARE(f.cloud().calls.count(QStringLiteral("login")), 2);
}

void TestCloudSession::failedSignIn_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted phone: the link comes back") << true;
    QTest::newRow("no trusted phone: the link stays off") << false;
}

void TestCloudSession::failedSignIn()
{
    QFETCH(bool, trusted);
    ControllerFixture f;
    LibraryController &c = *f.controller;
    // The trusted phone is set before the link starts, and it decides whether the link comes back
    // after the failure.
    if (trusted)
        f.link->setPhones({trustedPhone()});
    await(c.startDeviceLink());
    f.cloud().loginError = QStringLiteral("Wrong e-mail or password.");

    QVERIFY_THROWS_EXCEPTION(CloudLoginError, await(c.openCloud(email, password)));
    // The link was stopped before the failed login and stays off right after it.
    QVERIFY(!f.link->hasServer());
    QCOMPARE(f.cloud().lastError(), std::optional<QString>(QStringLiteral("Wrong e-mail or password.")));

    f.timers.advance(LibraryController::relistenDelay);
    if (trusted) {
        // QTRY is used because the restart can finish after the timer fires.
        QTRY_VERIFY(f.link->hasServer());
    } else {
        // Without a trusted phone no restart timer is left, yet a manual start still works.
        QCOMPARE(f.timers.pendingCount(), 0);
        QVERIFY(!f.link->hasServer());
        await(c.startDeviceLink());
        QVERIFY(f.link->hasServer());
    }
}

void TestCloudSession::openTwiceListensOnce()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    signIn(f);
    signIn(f);
    QSignalSpy changed(&c, &LibraryController::changed);
    f.cloud().setMediaUsage(CloudMediaUsage(1, 100, std::nullopt, false));
    // One usage report after two sign-ins gives one changed signal, so the second sign-in added no
    // second listener.
    QCOMPARE(changed.count(), 1);
    QVERIFY(c.canAddMedia());
}

void TestCloudSession::quotaNotices_data()
{
    QTest::addColumn<QList<bool>>("reports");
    QTest::addColumn<int>("notices");
    // A notice is posted only when the space becomes full after not being full: full, full gives
    // 1, and full, room, full gives 2.
    QTest::newRow("full twice") << QList<bool>{true, true} << 1;
    QTest::newRow("full, room, full") << QList<bool>{true, false, true} << 2;
    QTest::newRow("never full") << QList<bool>{false, false} << 0;
}

void TestCloudSession::quotaNotices()
{
    QFETCH(QList<bool>, reports);
    QFETCH(int, notices);
    ControllerFixture f;
    LibraryController &c = *f.controller;
    signIn(f);
    QSignalSpy posted(&c, &LibraryController::notices);
    for (bool full : reports)
        f.cloud().setQuotaFull(full);
    // Notices arrive after the posting call; give them the chance, then count.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(posted.count(), notices);
    for (const QList<QVariant> &notice : posted)
        QCOMPARE(notice.at(0).toString(), quotaNotice());
    // A full file space closes nothing.
    QVERIFY(c.remoteLibraryOpen());
}

void TestCloudSession::noticeWhileOpeningClosesNothing()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    signIn(f);
    // The workspace reopens its store: while it is opening, its notices leave the library shown.
    f.cloud().setBusy(true);
    await(f.cloud().close());
    QVERIFY(c.remoteLibraryOpen());
    QCOMPARE(c.library().songs().size(), size_t(2));
    // The opening ended without a store.
    f.cloud().setBusy(false);
    QVERIFY(!c.remoteLibraryOpen());
}

void TestCloudSession::closeKeepsTheDraft()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    // The theme is set before sign-in and must survive the close.
    c.setAppThemeMode(2);
    signIn(f);
    c.startSongDraftFrom({QStringLiteral("Half written"), {}, {}, QStringLiteral("[G]Hey")});
    const QString draftId = c.draftSong()->id();

    await(c.closeCloud());
    QVERIFY(!c.remoteLibraryOpen());
    QVERIFY(c.library().songs().empty());
    QVERIFY(c.remoteReadOnly());
    QCOMPARE(c.library().appThemeMode(), 2);
    QCOMPARE(c.draftSong(), std::nullopt);
    QVERIFY(!c.draftDirty());
    // The session stays stored for the next start.
    QVERIFY(f.cloud().storedSession);

    // QTRY waits because the kept draft is written after closeCloud returns. It holds the two
    // account songs plus the draft song at index 2.
    QTRY_COMPARE(draftFiles(f).size(), 1);
    const Json kept = json::parse(fileio::readAll(f.file(QStringLiteral("link-drafts/")) + draftFiles(f).first()));
    QCOMPARE(kept["songs"].size(), size_t(3));
    QCOMPARE(json::toQString(kept["songs"][2]["id"]), draftId);
}

void TestCloudSession::logoutClosesTheLibrary()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    signIn(f);
    c.addSong({QStringLiteral("Last one"), {}, {}, {}});
    await(c.logoutCloud());
    QVERIFY(!c.remoteLibraryOpen());
    QVERIFY(!c.saving());
    // Logging out also drops the stored session, which closeCloud keeps.
    QVERIFY(!f.cloud().storedSession);
    // The last edit was pushed before signing out.
    QCOMPARE(f.cloud().pushed.size(), size_t(1));
    QVERIFY(draftFiles(f).isEmpty());
}

void TestCloudSession::liveStoreOrPhoneKeepsTheLibrary()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    signIn(f);
    // Notices of a live store leave the library open and refresh the saving flag.
    c.addSong({QStringLiteral("New"), {}, {}, {}});
    // saving stays true from the edit until the workspace pushes it.
    QVERIFY(c.saving());
    f.cloud().push();
    QVERIFY(!c.saving());
    QVERIFY(c.remoteLibraryOpen());

    // A phone library that arrived meanwhile is not closed by the cloud's notices.
    await(c.closeCloud());
    await(c.startDeviceLink());
    f.link->connectPhone(QStringLiteral("phone-1"));
    f.link->reportProfile(ControllerFixture::phoneProfile());
    await(f.link->deliverLibrary(accountLibrary().toJson()));
    // After the phone leaves, a cloud notice must still not close the phone library.
    f.link->goAway();
    f.cloud().setQuotaFull(false);
    QVERIFY(c.remoteLibraryOpen());
}

void TestCloudSession::mediaIdsFollowTheLibrary()
{
    ControllerFixture f;
    LibraryController &c = *f.controller;
    const QByteArray heldBytes("%PDF-held");
    const QString held = mediaIdOf(heldBytes, QStringLiteral("pdf"));
    const QString missing = mediaIdOf("missing", QStringLiteral("png"));
    QVERIFY(await(c.media().addBytes(held, heldBytes)));

    // Every reference, repeats kept and without a test of its form: the workspace checks them.
    signIn(f, Library({mediaSong(QStringLiteral("a"), missing), mediaSong(QStringLiteral("b"), std::nullopt),
                       mediaSong(QStringLiteral("c"), QStringLiteral("odd.pdf")),
                       mediaSong(QStringLiteral("d"), missing), mediaSong(QStringLiteral("e"), held)},
                      {}, {}));
    // One media run lists every reference in song order, repeats and the odd name included, and
    // skips only the song without media.
    QCOMPARE(f.cloud().calls.count(QStringLiteral("syncMedia")), 1);
    QCOMPARE(f.cloud().mediaRuns.back(), (QStringList{missing, QStringLiteral("odd.pdf"), missing, held}));
    // In the cloud session, media is not requested from the phone link.
    QVERIFY(f.link->requestedMedia.isEmpty());

    // The supplier reads the library at the moment it is called.
    c.deleteSongs({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")});
    // The supplier is called after the deletion and returns only what remains.
    QCOMPARE(f.cloud().mediaIds()(), QStringList{held});

    // Everything held: no media run.
    await(f.cloud().deliverLibrary(Library({mediaSong(QStringLiteral("e"), held)}, {}, {}).toJson()));
    // With every referenced media already held, the new library starts no second run.
    QCOMPARE(f.cloud().calls.count(QStringLiteral("syncMedia")), 1);
}

void TestCloudSession::refusedEditsBecomeKeptDrafts()
{
    ControllerFixture f;
    signIn(f);
    // Calling the draft hook with a library writes one kept draft file by the time the await
    // returns.
    await(f.cloud().onDraft()(accountLibrary().toJson()));
    QCOMPARE(draftFiles(f).size(), 1);
}

QTEST_GUILESS_MAIN(TestCloudSession)
#include "tst_cloud_session.moc"

/*
 * Tests how a LibraryController loads and saves its link state: a trust record with the desktop id
 * and the trusted phones, plus a pending outbox. loadLinkState takes the record from the secret
 * store, or else from the legacy link-trust.json, writes it back to the store, deletes the legacy
 * file only once that write succeeds, reads link-outbox.json, and then sets the save hooks. Outbox
 * writes and removals go through one chain that runs in the order requested, using "*.tmp" files;
 * a failure sets the controller's problem and emits changed. LinkStateFixture swaps in a
 * SwitchableSecretStore, which can fail reads or writes and records the keys written.
 */
#include "common/file_io.h"
#include "common/json.h"
#include "controller_files_access.h"
#include "controller_fixture.h"
#include "l10n/s.h"
#include "support/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

using namespace stagora;
using namespace stagora::testing;

namespace {

TrustedPhone phone(const QString &id, const QString &name)
{
    return TrustedPhone(id, QStringLiteral("key-of-") + id, name, DateTime::fromFields(2024, 5, 1, 20, 15));
}

// The record shape the tests expect: a desktopId string and a phones array.
Json recordOf(const QString &desktopId, const QList<TrustedPhone> &phones)
{
    Json list = Json::array();
    for (const TrustedPhone &p : phones)
        list.push_back(p.toJson());
    Json record = Json::object();
    record["desktopId"] = json::fromQString(desktopId);
    record["phones"] = std::move(list);
    return record;
}

// One change and a fixed savedAt, so two outboxes for the same phone compare equal.
LinkOutbox outbox(const QString &phoneId)
{
    Json changes = Json::array();
    changes.push_back(Json{{"t", "songs"}, {"k", "s1"}, {"v", nullptr}});
    return LinkOutbox(phoneId, changes, DateTime::fromFields(2024, 5, 2, 9, 30));
}

// A controller on the fixture's folder whose trust record lives in a store the test controls.
struct LinkStateFixture : ControllerFixture {
    // The store is swapped in at construction, before any test loads state.
    LinkStateFixture() { FilesAccess::useSecretStore(*controller, &secrets); }

    // The key depends on the fixture folder's path, so each fixture has its own record.
    QString trustKey() const { return SecretStore::keyFor(QStringLiteral("link-trust"), folder.path()); }
    std::optional<QString> storedRecord() { return await(secrets.read(trustKey())); }
    // Stored as an earlier run left it: not counted among the writes.
    void storeText(const QString &text)
    {
        await(secrets.write(trustKey(), text));
        // Clears the write log, so writtenKeys shows only writes made by the code under test.
        secrets.writtenKeys.clear();
    }
    void storeRecord(const Json &record) { storeText(json::writeCompact(record)); }
    QString trustFile() const { return file(QStringLiteral("link-trust.json")); }
    QString outboxFile() const { return file(QStringLiteral("link-outbox.json")); }
    // Leftovers of the chain's temporary files.
    QStringList temporaryFiles() const
    {
        // Hidden files are included too, so no leftover temporary file is missed.
        return QDir(folder.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    }

    SwitchableSecretStore secrets;
};

} // namespace

class TestLinkState : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { S::load(Locale(QStringLiteral("en"))); }

    void loadTakesTheRecordFromWhereItIs_data();
    void loadTakesTheRecordFromWhereItIs();
    void loadDropsPhonesThatCannotBeRead();
    void brokenRecordStopsTheLoading_data();
    void brokenRecordStopsTheLoading();
    void loadReadsTheOutbox_data();
    void loadReadsTheOutbox();
    void secretStoreWriteFailureKeepsTheRecordForThisRun_data();
    void secretStoreWriteFailureKeepsTheRecordForThisRun();
    void unreadableSecretStoreIsNotOverwritten();

    void hooksSaveTheTrustRecordAndTheOutbox();
    void outboxRemovalWithoutFileDoesNothing();
    void chainRunsWritesAndRemovalsInOrder_data();
    void chainRunsWritesAndRemovalsInOrder();
    void failedWriteKeepsTheFileAndTheChainGoesOn();
    void temporaryFilesAreNumberedInOrder();
};

void TestLinkState::loadTakesTheRecordFromWhereItIs_data()
{
    QTest::addColumn<bool>("inSecretStore");
    QTest::addColumn<bool>("inLegacyFile");
    QTest::newRow("secret store") << true << false;
    QTest::newRow("secret store, file left over") << true << true;
    QTest::newRow("legacy file only") << false << true;
    QTest::newRow("neither") << false << false;
}

void TestLinkState::loadTakesTheRecordFromWhereItIs()
{
    QFETCH(bool, inSecretStore);
    QFETCH(bool, inLegacyFile);
    LinkStateFixture f;
    const Json secretRecord =
        recordOf(QStringLiteral("desk-secret"), {phone(QStringLiteral("p1"), QStringLiteral("Pixel"))});
    const Json fileRecord =
        recordOf(QStringLiteral("desk-file"), {phone(QStringLiteral("p2"), QStringLiteral("iPad")),
                                               phone(QStringLiteral("p3"), QStringLiteral("Moto"))});
    if (inSecretStore)
        f.storeRecord(secretRecord);
    if (inLegacyFile)
        writeFile(f.trustFile(), json::writeCompactUtf8(fileRecord));
    const QString constructionId = f.link->desktopId();

    await(FilesAccess::loadLinkState(*f.controller));

    // The secret store wins over the legacy file. With neither, the record is the desktop id the
    // link was built with and no phones.
    const Json expected = inSecretStore ? secretRecord : inLegacyFile ? fileRecord : recordOf(constructionId, {});
    QCOMPARE(f.link->desktopId(), json::toQString(expected.at("desktopId")));
    QCOMPARE(f.link->phones().size(), qsizetype(expected.at("phones").size()));
    for (qsizetype i = 0; i < f.link->phones().size(); ++i)
        QVERIFY(f.link->phones().at(i).toJson() == expected.at("phones").at(size_t(i)));
    // Always stored again, compact, under the folder's key; the file in the clear is gone.
    QCOMPARE(f.storedRecord(), std::optional<QString>(json::writeCompact(expected)));
    // Exactly one write, to the folder's key.
    QCOMPARE(f.secrets.writtenKeys, QStringList{f.trustKey()});
    QVERIFY(f.trustKey().startsWith(QStringLiteral("stagora.link-trust.")));
    QVERIFY(!QFileInfo::exists(f.trustFile()));
    QVERIFY(!f.controller->problem());

    // The desktop name is the host name without a trailing ".local"; for example, "studio.local"
    // becomes "studio".
    QString host = QSysInfo::machineHostName();
    if (host.endsWith(QStringLiteral(".local")))
        host.chop(6);
    QCOMPARE(f.link->desktopName(), host);
    // Loading leaves both save hooks set.
    QVERIFY(f.link->onSaveTrust());
    QVERIFY(f.link->onSaveOutbox());
}

void TestLinkState::loadDropsPhonesThatCannotBeRead()
{
    LinkStateFixture f;
    Json record = recordOf(QStringLiteral("desk"), {phone(QStringLiteral("p1"), QStringLiteral("Pixel")),
                                                    phone(QStringLiteral("p2"), QStringLiteral("iPad"))});
    // Inserts a phone with no key between p1 and p2; it is dropped, the other two keep their
    // order, and no problem is reported.
    record["phones"].insert(record["phones"].begin() + 1, Json{{"id", "p9"}, {"name", "No key"}});
    f.storeRecord(record);

    await(FilesAccess::loadLinkState(*f.controller));

    QCOMPARE(f.link->phones(), (QList<TrustedPhone>{phone(QStringLiteral("p1"), QStringLiteral("Pixel")),
                                                    phone(QStringLiteral("p2"), QStringLiteral("iPad"))}));
    QVERIFY(!f.controller->problem());
}

void TestLinkState::brokenRecordStopsTheLoading_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("desktopId");
    QTest::newRow("phones as an object") << QByteArray(R"({"desktopId":"desk","phones":{"id":"p1"}})")
                                         << QStringLiteral("desk");
    // Fails before any desktopId is read, so the construction id stays.
    QTest::newRow("not JSON") << QByteArray("{\"desktopId\":") << QString();
    QTest::newRow("not an object") << QByteArray("[]") << QString();
}

void TestLinkState::brokenRecordStopsTheLoading()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, desktopId);
    LinkStateFixture f;
    f.storeText(QString::fromUtf8(record));
    writeFile(f.outboxFile(), json::writeCompactUtf8(outbox(QStringLiteral("p1")).toJson()));
    const QString constructionId = f.link->desktopId();

    await(FilesAccess::loadLinkState(*f.controller));

    // The same read-failure message for every broken record.
    QCOMPARE(f.controller->problem(), std::optional<QString>(S::current()->pairingInfoReadFailed()));
    // What was read before the fault stays; nothing after it happens.
    QCOMPARE(f.link->desktopId(), desktopId.isEmpty() ? constructionId : desktopId);
    QVERIFY(f.link->phones().isEmpty());
    // The outbox file is there, but loading stopped before reading it.
    QVERIFY(!f.link->outbox());
    // The broken text is left in the store and nothing is written.
    QCOMPARE(f.storedRecord(), std::optional<QString>(QString::fromUtf8(record)));
    QVERIFY(f.secrets.writtenKeys.isEmpty());
    // The hooks are in place all the same.
    QVERIFY(f.link->onSaveTrust());
}

void TestLinkState::loadReadsTheOutbox_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("problem");
    QTest::newRow("an outbox") << json::writeCompactUtf8(outbox(QStringLiteral("p1")).toJson()) << true << false;
    // An outbox with no changes loads as no outbox at all.
    QTest::newRow("no changes") << QByteArray(R"({"phoneId":"p1","changes":[],"savedAt":"2024-05-02T09:30:00.000"})")
                                << false << false;
    QTest::newRow("not JSON") << QByteArray("{\"phoneId\"") << false << true;
    // An empty value means no file is written.
    QTest::newRow("no file") << QByteArray() << false << false;
}

void TestLinkState::loadReadsTheOutbox()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, loaded);
    QFETCH(bool, problem);
    LinkStateFixture f;
    if (!file.isEmpty())
        writeFile(f.outboxFile(), file);
    // An outbox already in memory shows whether loading replaces it or clears it.
    f.link->setOutbox(outbox(QStringLiteral("stale")));

    await(FilesAccess::loadLinkState(*f.controller));

    // With a file that fails to parse, or no file at all, the test does not check what became of
    // the stale outbox.
    if (loaded)
        QCOMPARE(f.link->outbox(), std::optional<LinkOutbox>(outbox(QStringLiteral("p1"))));
    else if (!file.isEmpty() && !problem)
        QVERIFY(!f.link->outbox());
    QCOMPARE(bool(f.controller->problem()), problem);
    // The trust record was stored before the outbox was read.
    QVERIFY(f.storedRecord());
}

void TestLinkState::secretStoreWriteFailureKeepsTheRecordForThisRun_data()
{
    QTest::addColumn<bool>("inLegacyFile");
    QTest::newRow("legacy file") << true;
    QTest::newRow("first start") << false;
}

void TestLinkState::secretStoreWriteFailureKeepsTheRecordForThisRun()
{
    QFETCH(bool, inLegacyFile);
    LinkStateFixture f;
    const Json record = recordOf(QStringLiteral("desk-file"), {phone(QStringLiteral("p2"), QStringLiteral("iPad"))});
    if (inLegacyFile)
        writeFile(f.trustFile(), json::writeCompactUtf8(record));
    writeFile(f.outboxFile(), json::writeCompactUtf8(outbox(QStringLiteral("p2")).toJson()));
    // Every write to the secret store fails from here on.
    f.secrets.failWrites = true;
    QSignalSpy changedSpy(f.controller.get(), &LibraryController::changed);

    await(FilesAccess::loadLinkState(*f.controller));

    // A write failure has its own message, different from the read failure of a broken record.
    QCOMPARE(f.controller->problem(), std::optional<QString>(S::current()->connectionInfoSaveFailed()));
    QVERIFY(changedSpy.count() >= 1);
    // The legacy file's phones stay in memory for this run; on a first start there are none.
    QCOMPARE(f.link->phones().size(), inLegacyFile ? 1 : 0);
    // Unlike a broken record, a failed store write does not stop the outbox from loading.
    QVERIFY(f.link->outbox());
    // The legacy file goes only once the secret store holds the record; none is ever written.
    QCOMPARE(QFileInfo::exists(f.trustFile()), inLegacyFile);
    if (inLegacyFile)
        QVERIFY(json::parse(fileio::readAll(f.trustFile())) == record);
    QVERIFY(!f.storedRecord());

    // A pairing later in the run: still nothing in the clear; once the store answers, the record
    // moves there and the legacy file goes.
    f.link->setPhones(
        {phone(QStringLiteral("p2"), QStringLiteral("iPad")), phone(QStringLiteral("p4"), QStringLiteral("Moto"))});
    // The store still fails: the legacy file, if any, stays, and none is created.
    await(f.link->onSaveTrust()());
    QCOMPARE(QFileInfo::exists(f.trustFile()), inLegacyFile);
    f.secrets.failWrites = false;
    // Now the write succeeds, the record goes to the store, and the legacy file is deleted.
    await(f.link->onSaveTrust()());
    QVERIFY(!QFileInfo::exists(f.trustFile()));
    QCOMPARE(f.storedRecord(),
             std::optional<QString>(json::writeCompact(recordOf(f.link->desktopId(), f.link->phones()))));
}

void TestLinkState::unreadableSecretStoreIsNotOverwritten()
{
    LinkStateFixture f;
    f.storeRecord(recordOf(QStringLiteral("desk"), {phone(QStringLiteral("p1"), QStringLiteral("Pixel"))}));
    writeFile(f.outboxFile(), json::writeCompactUtf8(outbox(QStringLiteral("p1")).toJson()));
    // Every read from the secret store fails from here on.
    f.secrets.failReads = true;

    await(FilesAccess::loadLinkState(*f.controller));

    // The same message as for a broken record.
    QCOMPARE(f.controller->problem(), std::optional<QString>(S::current()->pairingInfoReadFailed()));
    // Nothing is written, so a record the store could not read is not replaced by an empty one.
    QVERIFY(f.secrets.writtenKeys.isEmpty());
    QVERIFY(f.link->phones().isEmpty());
    // The outbox still loads after the failed read.
    QVERIFY(f.link->outbox());
}

void TestLinkState::hooksSaveTheTrustRecordAndTheOutbox()
{
    LinkStateFixture f;
    // Loading sets the hooks that are called below.
    await(FilesAccess::loadLinkState(*f.controller));
    f.link->setPhones({phone(QStringLiteral("p1"), QStringLiteral("Pixel"))});

    // The trust hook writes the current id and phones, compact, to the secret store.
    await(f.link->onSaveTrust()());
    QCOMPARE(f.storedRecord(),
             std::optional<QString>(json::writeCompact(recordOf(f.link->desktopId(), f.link->phones()))));

    // The outbox hook writes compact JSON to link-outbox.json; given nullopt, it deletes the file.
    await(f.link->onSaveOutbox()(outbox(QStringLiteral("p1"))));
    QCOMPARE(QString::fromUtf8(fileio::readAll(f.outboxFile())),
             json::writeCompact(outbox(QStringLiteral("p1")).toJson()));
    await(f.link->onSaveOutbox()(std::nullopt));
    QVERIFY(!QFileInfo::exists(f.outboxFile()));

    // Nothing of the record reaches the folder.
    for (const QString &name : QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!fileio::readAll(f.file(name)).contains("key-of-p1"), qPrintable(name));
    QVERIFY(f.temporaryFiles().isEmpty());
    QVERIFY(!f.controller->problem());
}

void TestLinkState::outboxRemovalWithoutFileDoesNothing()
{
    LinkStateFixture f;
    QSignalSpy changedSpy(f.controller.get(), &LibraryController::changed);
    // Removing an outbox that was never written emits no changed signal and reports no problem.
    await(FilesAccess::saveLinkOutbox(*f.controller, std::nullopt));
    QCOMPARE(changedSpy.count(), 0);
    QVERIFY(!f.controller->problem());
    QVERIFY(!QFileInfo::exists(f.outboxFile()));
}

void TestLinkState::chainRunsWritesAndRemovalsInOrder_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("result"); // "" when the file must be gone
    QTest::newRow("write, write") << QStringList{QStringLiteral("write:first"), QStringLiteral("write:second")}
                                  << QStringLiteral("second");
    QTest::newRow("write, remove") << QStringList{QStringLiteral("write:first"), QStringLiteral("remove")} << QString();
    QTest::newRow("remove, write") << QStringList{QStringLiteral("remove"), QStringLiteral("write:first")}
                                   << QStringLiteral("first");
    QTest::newRow("write, remove, write")
        << QStringList{QStringLiteral("write:first"), QStringLiteral("remove"), QStringLiteral("write:third")}
        << QStringLiteral("third");
}

void TestLinkState::chainRunsWritesAndRemovalsInOrder()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, result);
    LinkStateFixture f;
    // A file already there, so the first step either replaces it or removes it.
    writeFile(f.outboxFile(), "earlier");

    // All asked for at once; each runs only after the one before it.
    std::vector<QCoro::Task<void>> tasks;
    // step.mid(6) drops the "write:" prefix; for example, "write:first" becomes "first".
    for (const QString &step : steps) {
        if (step == QLatin1String("remove"))
            tasks.push_back(FilesAccess::saveLinkOutbox(*f.controller, std::nullopt));
        else
            tasks.push_back(FilesAccess::writePrivate(*f.controller, f.outboxFile(), step.mid(6)));
    }
    // Awaited in the order started; the last step decides what is left in the file.
    for (QCoro::Task<void> &task : tasks)
        await(std::move(task));

    if (result.isEmpty())
        QVERIFY(!QFileInfo::exists(f.outboxFile()));
    else
        QCOMPARE(QString::fromUtf8(fileio::readAll(f.outboxFile())), result);
    QVERIFY(f.temporaryFiles().isEmpty());
    QVERIFY(!f.controller->problem());
}

void TestLinkState::failedWriteKeepsTheFileAndTheChainGoesOn()
{
    LinkStateFixture f;
    // A folder that is in the way cannot be replaced by a rename.
    QVERIFY(QDir().mkpath(f.outboxFile() + QStringLiteral("/kept")));
    const QString other = f.file(QStringLiteral("state/other.json"));
    QSignalSpy changedSpy(f.controller.get(), &LibraryController::changed);

    // Both writes are queued before either is awaited, so the second waits behind the first.
    auto failing = FilesAccess::writePrivate(*f.controller, f.outboxFile(), QStringLiteral("lost"));
    auto following = FilesAccess::writePrivate(*f.controller, other, QStringLiteral("kept"));
    await(std::move(failing));
    QCOMPARE(f.controller->problem(), std::optional<QString>(S::current()->connectionInfoSaveFailed()));
    // The failure emits changed once and sets the save-failed message.
    QCOMPARE(changedSpy.count(), 1);
    await(std::move(following));

    // The folder in the way is left untouched.
    QVERIFY(QFileInfo(f.outboxFile() + QStringLiteral("/kept")).isDir());
    QCOMPARE(QString::fromUtf8(fileio::readAll(other)), QStringLiteral("kept"));
    // The failed write's temporary file does not remain.
    QVERIFY(f.temporaryFiles().isEmpty());
    // The successful write emits nothing more.
    QCOMPARE(changedSpy.count(), 1);
}

void TestLinkState::temporaryFilesAreNumberedInOrder()
{
    LinkStateFixture f;
    // The first write's temporary name is taken by a folder, so only that write fails.
    const QString first = f.outboxFile() + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid()) +
                          QStringLiteral("-0.tmp");
    QVERIFY(QDir().mkpath(first));

    auto failing = FilesAccess::writePrivate(*f.controller, f.outboxFile(), QStringLiteral("first"));
    auto following = FilesAccess::writePrivate(*f.controller, f.outboxFile(), QStringLiteral("second"));
    await(std::move(failing));
    await(std::move(following));

    QCOMPARE(f.controller->problem(), std::optional<QString>(S::current()->connectionInfoSaveFailed()));
    // The second write went through even though the first failed.
    QCOMPARE(QString::fromUtf8(fileio::readAll(f.outboxFile())), QStringLiteral("second"));
    // The folder blocking the first temporary name is left in place.
    QVERIFY(QFileInfo(first).isDir());
}

QTEST_GUILESS_MAIN(TestLinkState)
#include "tst_link_state.moc"

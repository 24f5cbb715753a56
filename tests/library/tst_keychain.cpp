/*
 * Tests the SecretStore contract on two implementations, the system store and the in-memory store.
 * For both, a missing key reads as nullopt, removing a missing key succeeds, a second write
 * replaces the first, and a removed key reads as nullopt again.
 */
#include "library/secret_store.h"
#include "support/await.h"

#include <QTest>

using namespace stagora;
using testing::await;

// Talks to a real Secret Service: CTest runs this under tests/support/with-keyring.sh.
class TestKeychain : public QObject {
    Q_OBJECT
private slots:
    void systemStoreRoundTrip();
    void memoryStore();
};

void TestKeychain::systemStoreRoundTrip()
{
    SystemSecretStore store;
    const QString key = SecretStore::keyFor(QStringLiteral("link-trust"), QStringLiteral("/tmp/stagora-test"));
    QCOMPARE(await(store.read(key)), std::nullopt);
    await(store.remove(key)); // a missing key is no error

    // Non-ASCII letters and a character outside the Basic Multilingual Plane, stored as a UTF-16
    // surrogate pair, must come back unchanged.
    const QString value = QString::fromUtf16(u"{\"phones\":[\"Ölé \U0001F3B8\"]}");
    await(store.write(key, value));
    QCOMPARE(await(store.read(key)), std::optional<QString>(value));
    // A write replaces the earlier value.
    await(store.write(key, QStringLiteral("second")));
    QCOMPARE(await(store.read(key)), std::optional<QString>(QStringLiteral("second")));
    // Keys bound to other folders do not see it.
    QCOMPARE(await(store.read(SecretStore::keyFor(QStringLiteral("link-trust"), QStringLiteral("/tmp/other")))),
             std::nullopt);

    await(store.remove(key));
    QCOMPARE(await(store.read(key)), std::nullopt);
}

void TestKeychain::memoryStore()
{
    // Same sequence of calls as above, kept in memory only.
    MemorySecretStore store;
    QCOMPARE(await(store.read(QStringLiteral("k"))), std::nullopt);
    await(store.remove(QStringLiteral("k")));
    await(store.write(QStringLiteral("k"), QStringLiteral("v")));
    await(store.write(QStringLiteral("k"), QStringLiteral("w")));
    QCOMPARE(await(store.read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("w")));
    await(store.remove(QStringLiteral("k")));
    QCOMPARE(await(store.read(QStringLiteral("k"))), std::nullopt);
}

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"

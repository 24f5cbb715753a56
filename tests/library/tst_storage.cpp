/*
 * Tests file storage: JsonLibraryRepository saving and loading a Library as JSON, the per-user
 * application folder it is placed in, and SecretStore::keyFor. Saves are checked on disk: a
 * .pending path for the new write, a .previous copy of the last version, and no pending file left
 * after a save succeeds. Load errors are split into FormatError for bad content and IoError for
 * unreadable paths. EnvGuard changes HOME and XDG_DATA_HOME for one block and restores them
 * afterwards, so the folder checks do not leak into later tests.
 */
#include "common/errors.h"
#include "common/file_io.h"
#include "common/json.h"
#include "library/json_library_repository.h"
#include "library/secret_store.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace stagora;
using testing::await;

namespace {
Library libraryWithLanguage(const char *language)
{
    // The libraries differ only in language, so the text of a saved file shows which save produced
    // it.
    return Library({}, {}, {}, 1, 2, QString::fromLatin1(language));
}

QByteArray contentOf(const QString &path)
{
    return fileio::readAll(path);
}

// Sets or clears an environment variable for the rest of a scope.
struct EnvGuard {
    QByteArray name, old;
    bool had;
    // Records whether the variable existed, and its old value, before changing it. This lets the
    // destructor tell an unset variable from an empty one.
    EnvGuard(const char *n, const char *value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {
        if (value)
            qputenv(n, value);
        else
            qunsetenv(n);
    }
    ~EnvGuard()
    {
        // Puts back exactly the state found at construction: the old value if the variable was
        // set, otherwise removal.
        if (had)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};
} // namespace

class TestStorage : public QObject {
    Q_OBJECT
private slots:
    void saveSequence();
    void failureBeforeRenameKeepsOldFile();
    void loadErrors();
    void applicationFolderPlaces();
    void keyFor_data();
    void keyFor();
};

void TestStorage::saveSequence()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("deep/er/preferences.json");
    JsonLibraryRepository repo(file);
    // A missing file loads as no library rather than an error. Save then creates the missing
    // parent folders.
    QCOMPARE(await(repo.load()), std::nullopt);

    await(repo.save(libraryWithLanguage("de")));
    QVERIFY(QFileInfo::exists(file));
    // The first save has no earlier version to keep, so no .previous file is written and no
    // .pending file is left.
    QVERIFY(!QFileInfo::exists(file + ".previous"));
    QVERIFY(!QFileInfo::exists(file + ".pending"));
    const QByteArray first = contentOf(file);
    QVERIFY(first.startsWith("{\n  \"")); // two-space indented

    await(repo.save(libraryWithLanguage("fr")));
    // The second save moves the old file aside as .previous, byte for byte.
    QCOMPARE(contentOf(file + ".previous"), first);
    QVERIFY(!QFileInfo::exists(file + ".pending"));
    const auto loaded = await(repo.load());
    QVERIFY(loaded.has_value());
    // Both sides are compared as compact JSON, so indentation cannot make the check fail.
    QCOMPARE(json::writeCompact(loaded->toJson()), json::writeCompact(libraryWithLanguage("fr").toJson()));

    await(repo.save(libraryWithLanguage("it")));
    // After three saves only the current file and one .previous remain. The oldest version is
    // gone, and .previous now holds the fr save.
    QCOMPARE(QDir(dir.filePath("deep/er")).entryList(QDir::Files),
             (QStringList{"preferences.json", "preferences.json.previous"}));
    QVERIFY(contentOf(file + ".previous").contains("\"fr\""));
}

void TestStorage::failureBeforeRenameKeepsOldFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("preferences.json");
    JsonLibraryRepository repo(file);
    await(repo.save(libraryWithLanguage("de")));
    const QByteArray before = contentOf(file);

    // A directory at the .pending path makes the new write fail.
    QVERIFY(QDir().mkpath(file + ".pending")); // the pending write must fail
    QVERIFY_THROWS_EXCEPTION(IoError, await(repo.save(libraryWithLanguage("fr"))));
    // The failure comes before any rename: the old file is intact and no .previous was made.
    QCOMPARE(contentOf(file), before);
    QVERIFY(!QFileInfo::exists(file + ".previous"));
}

void TestStorage::loadErrors()
{
    QTemporaryDir dir;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        fileio::writeDurably(dir.filePath(name), bytes);
        return JsonLibraryRepository(dir.filePath(name));
    };
    // A JSON array, truncated JSON and schemaVersion 4 all raise FormatError. A folder at the file
    // path raises IoError instead.
    QVERIFY_THROWS_EXCEPTION(FormatError, await(write("array.json", "[1,2]").load()));
    QVERIFY_THROWS_EXCEPTION(FormatError, await(write("broken.json", "{\"schemaVersion\":").load()));
    QVERIFY_THROWS_EXCEPTION(FormatError, await(write("future.json", "{\"schemaVersion\":4}").load()));
    // A failed load leaves the file on disk unchanged.
    QCOMPARE(contentOf(dir.filePath("array.json")), QByteArray("[1,2]")); // left untouched
    QVERIFY(QDir().mkpath(dir.filePath("folder.json")));
    QVERIFY_THROWS_EXCEPTION(IoError, await(JsonLibraryRepository(dir.filePath("folder.json")).load()));
}

void TestStorage::applicationFolderPlaces()
{
    {
        // With XDG_DATA_HOME unset, the folder is .local/share/Stagora under HOME, and the library
        // file is library.json inside it.
        EnvGuard home("HOME", "/home/ann");
        EnvGuard data("XDG_DATA_HOME", nullptr);
        QCOMPARE(applicationFolder(), QStringLiteral("/home/ann/.local/share/Stagora"));
        QCOMPARE(JsonLibraryRepository::forPlatform().file(),
                 QStringLiteral("/home/ann/.local/share/Stagora/library.json"));
    }
    {
        EnvGuard home("HOME", "/home/ann");
        // When XDG_DATA_HOME is set, it takes precedence over HOME.
        EnvGuard data("XDG_DATA_HOME", "/data");
        QCOMPARE(applicationFolder(), QStringLiteral("/data/Stagora"));
    }
    {
        // With HOME unset, forPlatform throws StateError carrying the message checked below.
        EnvGuard home("HOME", nullptr);
        try {
            JsonLibraryRepository::forPlatform();
            QFAIL("no error");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("Home directory is unavailable."));
        }
    }
}

void TestStorage::keyFor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("key");
    // Expected keys have the form stagora.<name>.<lower-case hex>, and the hex part changes with
    // the folder.
    QTest::newRow("root") << "session" << "/" << "stagora.session.2a0c975e";
    QTest::newRow("ascii") << "link-trust" << "/foobar" << "stagora.link-trust.685ca807";
    QTest::newRow("app folder") << "link-trust" << "/home/user/Library/Application Support/Stagora"
                                << "stagora.link-trust.f2044f6d";
    // One folder holds a character outside the BMP and another a Latin-1 letter. Together they pin
    // how non-ASCII path text enters the key.
    QTest::newRow("outside the BMP") << "session" << QString::fromUtf16(u"/tmp/\U0001F3B8") << "stagora.session.f8590ea8";
    QTest::newRow("latin-1") << "session" << "/tmp/é" << "stagora.session.9029774f";
    // The hex part is not zero-padded, so this folder yields only six digits.
    QTest::newRow("no leading zeros") << "session" << "/bk" << "stagora.session.b419cd";
}

void TestStorage::keyFor()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, key);
    QCOMPARE(SecretStore::keyFor(name, folder), key);
}

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"

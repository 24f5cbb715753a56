/*
 * Exercises the media store, which names each stored file by an id made of the lowercase SHA-256
 * hex of its bytes, a dot and a short lowercase extension. The table-driven slots pin down the id
 * syntax, how extensions map to a media kind and how file names become extensions. The remaining
 * slots run addBytes and addFile through await. They check that bytes must hash to their id, that
 * adding an id already held leaves the file untouched, and that a failed write leaves no file. The
 * failure test swaps the global Clock for a fake one so that the store's temporary file name can
 * be predicted.
 */
#include "common/clock.h"
#include "common/errors.h"
#include "common/sha256.h"
#include "library/media_store.h"
#include "support/await.h"
#include "support/files.h"
#include "support/fake_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace stagora;
using testing::await;
using testing::writeFile;

using OptKind = std::optional<MediaKind>;
// QTest can only hold a column type that has a registered metatype, so without this line
// optional<MediaKind> cannot be used in the kinds table.
Q_DECLARE_METATYPE(OptKind)

namespace {
// 64 lowercase hex digits, the length of a SHA-256 hex digest. It is not the hash of any fixture
// here, so it only appears where the id syntax matters and no content is checked.
const QString kHex = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
} // namespace

class TestMedia : public QObject {
    Q_OBJECT
private slots:
    void mediaIds_data();
    void mediaIds();
    void kinds_data();
    void kinds();
    void fileExtensions_data();
    void fileExtensions();
    void fileForChecksTheId();
    void addBytes();
    void addBytesFailureLeavesNoFile();
    void addLargeFile();
};

void TestMedia::mediaIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Three- and five-letter extensions pass, while six letters, none or upper case fail. The
    // digit count must be exactly 64 and the digits must be lowercase.
    QTest::newRow("pdf") << kHex + ".pdf" << true;
    QTest::newRow("five-letter extension") << kHex + ".abcde" << true;
    QTest::newRow("upper-case hex") << kHex.toUpper() + ".pdf" << false;
    QTest::newRow("63 digits") << kHex.left(63) + ".pdf" << false;
    QTest::newRow("65 digits") << kHex + "0.pdf" << false;
    QTest::newRow("six-letter extension") << kHex + ".abcdef" << false;
    QTest::newRow("empty extension") << kHex + "." << false;
    QTest::newRow("upper-case extension") << kHex + ".PDF" << false;
    // These two rows show that the whole string must match: neither a leading folder nor a
    // trailing newline is tolerated.
    QTest::newRow("path traversal") << "../" + kHex + ".pdf" << false;
    QTest::newRow("trailing newline") << kHex + ".pdf\n" << false;
}

void TestMedia::mediaIds()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isMediaId(text), valid);
    // A missing id is never valid, and this is checked once for each row.
    QVERIFY(!isMediaId(std::nullopt));
}

void TestMedia::kinds_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<OptKind>("kind");
    QTest::newRow("pdf") << "pdf" << OptKind(MediaKind::pdf);
    // mediaKindForExtension ignores a leading dot and letter case, and gives no kind for
    // extensions it does not know, such as tiff, txt or an empty string.
    QTest::newRow("dotted upper-case png") << ".PNG" << OptKind(MediaKind::image);
    QTest::newRow("jpeg") << "jpeg" << OptKind(MediaKind::image);
    QTest::newRow("m4a") << "m4a" << OptKind(MediaKind::audio);
    QTest::newRow("flac") << "FLAC" << OptKind(MediaKind::audio);
    QTest::newRow("tiff") << "tiff" << OptKind();
    QTest::newRow("txt") << "txt" << OptKind();
    QTest::newRow("empty") << "" << OptKind();
}

void TestMedia::kinds()
{
    QFETCH(QString, extension);
    QFETCH(OptKind, kind);
    QCOMPARE(mediaKindForExtension(extension), kind);
    // mediaKindOf only classifies a full media id. "song.m4a" has a known extension but no hash,
    // so it gets no kind.
    QCOMPARE(mediaKindOf(kHex + ".m4a"), OptKind(MediaKind::audio));
    QCOMPARE(mediaKindOf(QStringLiteral("song.m4a")), OptKind());
    QCOMPARE(toString(MediaKind::image), QStringLiteral("MediaKind.image"));
}

void TestMedia::fileExtensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension"); // empty: refused
    // The expected extension is the normalised one. JPEG becomes jpg, only the text after the last
    // dot counts, and a name with no dot is taken as a whole ("pdf" gives pdf, "README" is
    // refused). An empty value means mediaIdForFile must throw.
    QTest::newRow("upper-case jpeg") << "Photo.JPEG" << "jpg";
    QTest::newRow("mixed-case pdf") << "chart.PdF" << "pdf";
    QTest::newRow("last dot counts") << "live.2024.mp3" << "mp3";
    QTest::newRow("no dot") << "pdf" << "pdf";
    QTest::newRow("no dot, not media") << "README" << "";
    QTest::newRow("text file") << "lyrics.txt" << "";
}

void TestMedia::fileExtensions()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QTemporaryDir dir;
    const QByteArray bytes("%PDF-1.4 fixture");
    // The content is the same in every row, so the hash part of the id depends only on the bytes
    // and never on the file name.
    const QString path = writeFile(dir.filePath(name), bytes);
    if (extension.isEmpty()) {
        // A refused name throws ArgumentError naming the "extension" argument, with the full path
        // as its value.
        try {
            await(MediaStore::mediaIdForFile(path));
            QFAIL("accepted");
        } catch (const ArgumentError &e) {
            QCOMPARE(e.name(), QStringLiteral("extension"));
            QCOMPARE(e.reason(), QStringLiteral("Not a media file"));
            QCOMPARE(e.value(), path);
        }
        return;
    }
    // The id is the content hash, a dot and the normalised extension. The following check puts the
    // name under a folder whose own name holds a dot, so extensionOf must look only after the last
    // separator. This is how "pdf" still gives pdf rather than text from "a.b".
    QCOMPARE(await(MediaStore::mediaIdForFile(path)), Sha256::hexOf(bytes) + u'.' + extension);
    // Backslashes separate folders too.
    QCOMPARE(MediaStore::extensionOf(QStringLiteral("C:\\a.b\\") + name), extension);
}

void TestMedia::fileForChecksTheId()
{
    // fileFor only joins the folder and the id, so the folder does not need to exist.
    MediaStore store(QStringLiteral("/tmp/media"));
    QCOMPARE(store.fileFor(kHex + ".pdf"), QStringLiteral("/tmp/media/") + kHex + ".pdf");
    // A path that is not an id is refused with ArgumentError for "id" instead of being joined,
    // while has() returns false for the same text and for a missing id rather than throwing.
    try {
        store.fileFor(QStringLiteral("../../etc/passwd"));
        QFAIL("accepted");
    } catch (const ArgumentError &e) {
        QCOMPARE(e.name(), QStringLiteral("id"));
        QCOMPARE(e.reason(), QStringLiteral("Not a media id"));
    }
    QVERIFY(!store.has(QStringLiteral("../../etc/passwd")));
    QVERIFY(!store.has(std::nullopt));
}

void TestMedia::addBytes()
{
    QTemporaryDir dir;
    MediaStore store(dir.filePath("media"));
    const QByteArray bytes("\x89PNG fixture");
    const QString id = Sha256::hexOf(bytes) + ".png";

    // Bytes that do not belong to the id: false, nothing written, not even the folder.
    QVERIFY(!await(store.addBytes(id, QByteArray("other bytes"))));
    QVERIFY(!QFileInfo::exists(store.folder()));
    QVERIFY(!await(store.addBytes(QStringLiteral("not-an-id"), bytes)));

    QVERIFY(!store.has(id));
    QVERIFY(await(store.addBytes(id, bytes)));
    QVERIFY(store.has(id));
    QFile stored(store.fileFor(id));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), bytes);
    stored.close();

    // Already stored: true, and the file is left as it was.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    QVERIFY(stored.open(QIODevice::ReadWrite));
    QVERIFY(stored.setFileTime(old, QFileDevice::FileModificationTime));
    stored.close();
    QVERIFY(await(store.addBytes(id, bytes)));
    QCOMPARE(QFileInfo(store.fileFor(id)).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    // Only the id is listed, so no temporary file is left behind after either add.
    QCOMPARE(QDir(store.folder()).entryList(QDir::Files), QStringList{id});
}

void TestMedia::addBytesFailureLeavesNoFile()
{
    QTemporaryDir dir;
    MediaStore store(dir.filePath("media"));
    QVERIFY(QDir().mkpath(store.folder()));
    const QByteArray bytes("audio fixture");
    const QString id = Sha256::hexOf(bytes) + ".mp3";

    // Block the temporary name the store will use, so the write fails half-way.
    testing::FakeClock clock;
    Clock::setInstance(&clock);
    // The guard puts the real clock back even when a later QVERIFY returns early, so other tests
    // are not left with the fake.
    const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
    QVERIFY(QDir().mkpath(store.fileFor(id) + QStringLiteral(".%1.tmp").arg(clock.now().microsecondsSinceEpoch())));

    QVERIFY_THROWS_EXCEPTION(IoError, await(store.addBytes(id, bytes)));
    QVERIFY(!store.has(id));
}

void TestMedia::addLargeFile()
{
    QTemporaryDir dir;
    MediaStore store(dir.filePath("media"));
    // More than 9 MiB of content, filled from a seeded generator so that every run hashes the same
    // bytes.
    QByteArray bytes(9 * 1024 * 1024 + 7, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    // The space and the upper-case extension in the source name check that the stored id still
    // ends in ".wav".
    const QString source = writeFile(dir.filePath("Backing Track.WAV"), bytes);

    const QString id = await(store.addFile(source));
    QCOMPARE(id, Sha256::hexOf(bytes) + ".wav");
    QVERIFY(store.has(id));
    QCOMPARE(QFileInfo(store.fileFor(id)).size(), bytes.size());
    // bytesMatch hashes the given bytes and compares the result with the id's hash part.
    QVERIFY(MediaStore::bytesMatch(id, bytes));

    // A file already in the store is not copied again.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    // As in addBytes, the stored file is backdated so that a second copy from the same source
    // would show up as a newer modification time.
    QFile stored(store.fileFor(id));
    QVERIFY(stored.open(QIODevice::ReadWrite));
    QVERIFY(stored.setFileTime(old, QFileDevice::FileModificationTime));
    stored.close();
    QCOMPARE(await(store.addFile(source)), id);
    QCOMPARE(QFileInfo(store.fileFor(id)).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    QCOMPARE(QDir(store.folder()).entryList(QDir::Files), QStringList{id});
}

QTEST_GUILESS_MAIN(TestMedia)
#include "tst_media.moc"

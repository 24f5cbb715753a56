/*
 * Tests SongFileImport: decoding raw bytes to text, splitting header lines from the song body,
 * turning ChordPro directives into those headers, pulling text out of Word documents, and reading
 * songs from archives and from files on disk. Archives and Word documents are built in memory with
 * ZipWriter, through zipOf and docxOf. dump flattens a parse result into one string so table rows
 * can compare it directly. read and readAll are asynchronous and are driven to completion with
 * await. A failure either throws ZipError or drops the file from the result, depending on the
 * call.
 */
#include "library/song_file_import.h"
#include "library/zip_archive.h"
#include "support/await.h"
#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace stagora;
using testing::await;
using testing::writeFile;

namespace {

// Adds the members in the given order, then finish returns the archive bytes.
QByteArray zipOf(const std::vector<std::pair<QString, QByteArray>> &members)
{
    ZipWriter writer;
    for (const auto &[name, bytes] : members)
        writer.add(name, bytes);
    return writer.finish();
}

QByteArray docxOf(const QByteArray &documentXml)
{
    // A small package: a content-types member plus word/document.xml, which is enough for wordText
    // in these tests.
    return zipOf({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", documentXml}});
}

// Compact form of a parse result for table rows: title|artist|key|content, or "none".
QString dump(const std::optional<FileSong> &song)
{
    // A missing result prints as "none". A present one always contains three bars, so the two
    // forms cannot be confused.
    if (!song)
        return QStringLiteral("none");
    return QStringList{song->title(), song->artist(), song->key(), song->content()}.join(u'|');
}
} // namespace

class TestSongImport : public QObject {
    Q_OBJECT
private slots:
    void decodeText_data();
    void decodeText();
    void parse_data();
    void parse();
    void normalizeChordPro_data();
    void normalizeChordPro();
    void wordDocument();
    void archive();
    void readAllSkipsFailuresAndLimits();
    void lyingArchiveMember();
};

void TestSongImport::decodeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    // After a UTF-8 BOM, the invalid byte 0xFF becomes U+FFFD; decoding does not fall back to
    // another encoding.
    QTest::newRow("utf-8 bom, lenient") << QByteArray("\xEF\xBB\xBF" "A\xFF" "b") << QString::fromUtf16(u"A\uFFFDb");
    QTest::newRow("utf-16 le bom") << QByteArray("\xFF\xFE" "A\0\xE9\0", 6) << QStringLiteral("Aé");
    QTest::newRow("utf-16 be bom") << QByteArray("\xFE\xFF\0A\0\xE9", 6) << QStringLiteral("Aé");
    // There is no BOM here, but the zero bytes fall at odd positions, so the text is read as
    // UTF-16 little-endian. The next row has zeros at even positions and is read as big-endian.
    QTest::newRow("utf-16 le guessed") << QByteArray("C\0a\0p\0o\0 \0002\0", 12) << QStringLiteral("Capo 2");
    QTest::newRow("utf-16 be guessed") << QByteArray("\0C\0a\0p\0o", 8) << QStringLiteral("Capo");
    // Five bytes: the BOM, then "A" with its zero byte, then a lone "B". The odd final byte is
    // dropped, leaving "A".
    QTest::newRow("odd last byte dropped") << QByteArray("\xFF\xFE" "A\0B", 5) << QStringLiteral("A");
    QTest::newRow("utf-8") << QByteArray("Gr\xC3\xBC\xC3\x9F" "e") << QStringLiteral("Grüße");
    // A single byte that is not valid UTF-8 decodes as Latin-1.
    QTest::newRow("latin-1 single byte") << QByteArray("\xE9") << QStringLiteral("é");
    QTest::newRow("latin-1 text") << QByteArray("Caf\xE9 [Am]") << QStringLiteral("Café [Am]");
    // Three bytes are too few for a UTF-16 guess, so the zero byte stays in the text as U+0000.
    QTest::newRow("three bytes, no guess") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + QLatin1Char('b'));
}

void TestSongImport::decodeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(SongFileImport::decodeText(bytes), text);
}

void TestSongImport::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");
    // When parse finds no song it returns an empty optional, which dump shows as "none".
    QTest::newRow("empty") << "" << "a.txt" << "none";
    QTest::newRow("blank lines only") << "\n  \n\t\n" << "a.txt" << "none";
    // Header lines alone give no song; at least one body line is needed.
    QTest::newRow("headers only") << "Title: A\nArtist: B" << "a.txt" << "none";
    // Without a Title header, the title is the file name up to its last dot, so song.final.txt
    // gives "song.final". The artist and key fields stay empty.
    QTest::newRow("name with dots") << "[C]La la" << "song.final.txt" << "song.final|||[C]La la";
    // The only dot is the first character, so nothing is cut and the title stays ".txt". A name
    // with no dot is also kept whole.
    QTest::newRow("dot first") << "la" << ".txt" << ".txt|||la";
    QTest::newRow("no dot") << "la" << "README" << "README|||la";
    // Header keys match regardless of case (KEY), and the blank line ends the headers. Body lines
    // lose trailing spaces but keep leading ones, and the final line break is dropped.
    QTest::newRow("headers then song") << "Title: Yesterday\nKEY: F\n\nYesterday\n  all my troubles  \n"
                                       << "y.txt" << "Yesterday||F|Yesterday\n  all my troubles";
    // Once a body line has appeared, a "Title:" line is treated as ordinary body text.
    QTest::newRow("title line in the body") << "Verse one\nTitle: Not a header" << "s.txt"
                                            << "s|||Verse one\nTitle: Not a header";
    // An empty title header and a blank line do not end the header phase, so "artist: Band" is
    // still read. The title then falls back to the file name "x".
    QTest::newRow("empty title keeps header phase") << "title:\n\nartist: Band\nLa la" << "x.txt" << "x|Band||La la";
    // A repeated header overwrites the earlier value, so the title is B.
    QTest::newRow("later header replaces") << "title: A\ntitle: B\n\nsong" << "x.txt" << "B|||song";
    // CRLF line ends become LF in the body, and the blank CRLF line still ends the headers.
    QTest::newRow("crlf") << "Title: T\r\n\r\nline 1\r\nline 2" << "x.txt" << "T|||line 1\nline 2";
    // Leading spaces of the first body line are not trimmed.
    QTest::newRow("first body line untrimmed") << "   [G]Intro\nnext" << "x.txt" << "x|||[G]Intro\nnext";
}

void TestSongImport::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    QCOMPARE(dump(SongFileImport::parse(text, fileName)), expected);
}

void TestSongImport::normalizeChordPro_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // {st} becomes an artist header, and {title} becomes a title header.
    QTest::newRow("title and subtitle") << "{title: Song}\n{st: Band}\n[C]La" << "title: Song\nartist: Band\n[C]La";
    // Directive names match regardless of case and of spaces around the colon, and the value is
    // trimmed. K becomes a key header.
    QTest::newRow("spaces and case") << "{Title : Song }\n{K: G}\nx" << "title: Song\nkey: G\nx";
    // Both CRLF and a lone CR become LF.
    QTest::newRow("crlf and cr") << "{t:A}\r\n[G]x\ry" << "title: A\n[G]x\ny";
    // \s takes line breaks too: the blank line before a directive, and one after it, go with it.
    QTest::newRow("blank lines swallowed") << "intro\n\n{artist: B}\n\nverse" << "intro\nartist: B\nverse";
    // Trailing whitespace is removed from every line, and the final line break goes too.
    QTest::newRow("trailing spaces trimmed") << "a   \nb\t\n" << "a\nb";
    // Only header directives are rewritten; every other directive passes through unchanged.
    QTest::newRow("other directives stay") << "{c: Chorus}\n{soc}" << "{c: Chorus}\n{soc}";
}

void TestSongImport::normalizeChordPro()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SongFileImport::normalizeChordPro(text), expected);
    // The headers it writes are what parse reads.
    const auto song = SongFileImport::parse(SongFileImport::normalizeChordPro("{title: Song}\n{st: Band}\n[C]La"), "s.cho");
    // Round trip: after normalizing and parsing, the title and artist come from the directives
    // rather than from the file name.
    QCOMPARE(dump(song), QStringLiteral("Song|Band||[C]La"));
}

void TestSongImport::wordDocument()
{
    const QByteArray xml =
        "<w:document><w:body>"
        "<w:p><w:r><w:t>Title: Rock &amp;amp; Roll</w:t></w:r></w:p>"
        "<w:p><w:r><w:t></w:t></w:r></w:p>"
        "<w:p><w:r><w:t>G</w:t><w:tab/><w:t>C</w:t><w:br/><w:t>Hello &amp;lt; &lt;3 &#x41;x</w:t></w:r></w:p>"
        "<w:p>   </w:p><w:p/><w:p/><w:p><w:t>End</w:t></w:p>"
        "</w:body></w:document>";
    // The Word XML is unescaped once, so "&amp;amp;" ends as "&amp;" and "&amp;lt;" as "&lt;",
    // while "&lt;" becomes "<". A tab becomes four spaces and <w:br/> becomes a line break. Each
    // paragraph is one line, and the whitespace-only and empty paragraphs before End collapse to
    // one empty line.
    QCOMPARE(SongFileImport::wordText(docxOf(xml)),
             QStringLiteral("Title: Rock &amp; Roll\n\nG    C\nHello &lt; <3 x\n\nEnd"));
    // An archive without word/document.xml gives empty text rather than an error, while bytes that
    // are not a zip throw ZipError.
    QCOMPARE(SongFileImport::wordText(zipOf({{"other.xml", "<x/>"}})), QString());
    QVERIFY_THROWS_EXCEPTION(ZipError, SongFileImport::wordText("not a zip"));
}

void TestSongImport::archive()
{
    // Three MiB of plain text. Its content alone would parse as a song, so its absence from the
    // result shows that a size limit applies.
    const QByteArray big(3 * 1024 * 1024, 'a');
    const QByteArray zip = zipOf({{"a/b/song.cho", "{title: Amazing Grace}\n[G]Amazing grace"},
                                  {"__MACOSX/a/b/._song.cho", "junk"},
                                  {"a\\b\\._hidden.txt", "junk"},
                                  {".DS_Store", "junk"},
                                  {"notes.docx", docxOf("<w:p><w:t>x</w:t></w:p>")},
                                  {"big.txt", big},
                                  {"folder/", ""},
                                  {"empty.txt", "  \n"},
                                  {"win\\dir\\second.TXT", "Key: D\n\n[D]Second"}});
    const auto songs = SongFileImport::songsOfArchive(zip);
    // Only two of the nine members become songs. Skipped are the __MACOSX and "._" resource files
    // (also behind backslash paths), .DS_Store, the folder entry, the blank file, the oversized
    // file, and the .docx, which is not read inside an archive.
    QCOMPARE(songs.size(), size_t(2));
    // The source name is the last path part, and the title comes from the ChordPro title
    // directive.
    QCOMPARE(songs[0], FileSong("Amazing Grace", "", "", "[G]Amazing grace", "song.cho"));
    // Backslashes split the path too, giving "second.TXT". The upper-case extension still counts,
    // and the title is the name without it.
    QCOMPARE(songs[1], FileSong("second", "", "D", "[D]Second", "second.TXT"));
}

void TestSongImport::readAllSkipsFailuresAndLimits()
{
    QTemporaryDir dir;
    const QString text = writeFile(dir.filePath("one.txt"), "Title: One\n\nla la");
    const QString pro = writeFile(dir.filePath("two.chopro"), "{t: Two}\n[Am]la");
    const QString docx = writeFile(dir.filePath("three.docx"), docxOf("<w:p><w:t>Three</w:t></w:p>"));
    const QString brokenZip = writeFile(dir.filePath("broken.zip"), "PK not really");
    const QString other = writeFile(dir.filePath("image.png"), "\x89PNG");
    const QString huge = dir.filePath("huge.txt");
    {
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // read gives no songs for a file of this size, as the check below shows.
        QVERIFY(f.resize(60LL * 1024 * 1024)); // sparse: nothing is really written
    }
    const QString empty = writeFile(dir.filePath("empty.txt"), "");

    // On its own, a damaged .zip makes read throw, whereas readAll below skips it.
    QVERIFY_THROWS_EXCEPTION(ZipError, await(SongFileImport::read(brokenZip)));
    QVERIFY(await(SongFileImport::read(huge)).empty());
    // A file with an unknown extension gives no songs instead of an error.
    QVERIFY(await(SongFileImport::read(other)).empty());

    // readAll drops the broken zip, the huge file, the missing path, the image and the empty file.
    // It keeps the three readable songs in their input order.
    const auto songs = await(SongFileImport::readAll(
        {text, brokenZip, huge, dir.filePath("missing.txt"), pro, other, empty, docx}));
    QCOMPARE(songs.size(), size_t(3));
    QCOMPARE(songs[0], FileSong("One", "", "", "la la", "one.txt"));
    QCOMPARE(songs[1], FileSong("Two", "", "", "[Am]la", "two.chopro"));
    // The Word file has no Title header, so its title is its file name without the extension.
    QCOMPARE(songs[2], FileSong("three", "", "", "Three", "three.docx"));
}

void TestSongImport::lyingArchiveMember()
{
    // A member whose recorded size is small but whose data inflates further must not be read whole.
    QByteArray zip = zipOf({{"song.txt", QByteArray(4096, 'x')}});
    // Patch the recorded uncompressed size (local header offset 22, central directory offset 24).
    const qsizetype central = zip.indexOf("PK\x01\x02");
    QVERIFY(central > 0);
    // Writes 10 as a four-byte little-endian size, far below the 4096 bytes the data actually
    // inflates to.
    const auto patch = [&](qsizetype at) { zip[at] = 10; zip[at + 1] = 0; zip[at + 2] = 0; zip[at + 3] = 0; };
    patch(22);
    // Both headers are patched, so they agree with each other. Only the data inflating past the
    // recorded size can reveal the mismatch, and the reader must throw ZipError when it does.
    patch(central + 24);
    try {
        SongFileImport::songsOfArchive(zip);
        QFAIL("read a lying member");
    } catch (const ZipError &) {
    }
}

QTEST_GUILESS_MAIN(TestSongImport)
#include "tst_song_import.moc"

/*
 * Turns the bytes of chosen files into FileSong values. read picks a route by extension and size:
 * decodeText guesses the text encoding, wordText pulls paragraph text out of a Word file's
 * document part, and songsOfArchive handles each member of a ZIP archive. ChordPro text first
 * passes through normalizeChordPro, so its title, artist and key directives become the plain
 * header lines that parse reads. Every route ends in parse, which splits header from body and
 * drops files with no song text. readAll runs read over many paths and swallows the errors that
 * read throws.
 */
#include "song_file_import.h"

#include "zip_archive.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"
#include "common/errors.h"
#include "common/file_io.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace stagora {

namespace {

// The lower-cased text after the last dot, or empty when there is none; "Song.CHO" gives "cho",
// and a name ending in a dot also gives an empty extension.
QString extensionOf(const QString &name)
{
    const auto dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Pairs bytes into UTF-16 code units in the given byte order, and a trailing odd byte is left out.
// Units are appended without validation, so unpaired surrogates pass through as they are.
QString decodeUtf16(const char *data, qsizetype size, bool littleEndian)
{
    QString out;
    out.reserve(size / 2);
    for (qsizetype i = 0; i + 1 < size; i += 2) {
        const auto a = uchar(data[i]);
        const auto b = uchar(data[i + 1]);
        out.append(QChar(littleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b)));
    }
    return out;
}

enum class Utf16Guess { none, littleEndian, bigEndian };

// Guesses BOM-less UTF-16 from where zero bytes fall in the first 2000 bytes: ASCII text in
// little-endian UTF-16 has a zero in each odd slot, and in big-endian in each even slot. Over 30%
// zeros in one parity with under 10% in the other decides it. For example, 1000 bytes with 480
// zeros at odd offsets and none at even gives odd 0.96 and even 0, so little-endian. Inputs under
// 4 bytes are never guessed.
Utf16Guess guessUtf16(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return Utf16Guess::none;
    const qsizetype n = std::min<qsizetype>(bytes.size(), 2000);
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (bytes[i] == 0)
            ++((i % 2 == 0) ? evenZeros : oddZeros);
    }
    const double half = double(n) / 2.0;
    const double even = double(evenZeros) / half;
    const double odd = double(oddZeros) / half;
    if (odd > 0.3 && even < 0.1)
        return Utf16Guess::littleEndian;
    if (even > 0.3 && odd < 0.1)
        return Utf16Guess::bigEndian;
    return Utf16Guess::none;
}

// Strips trailing whitespace from each line and joins the lines with LF.
QString trimRightLines(const QStringList &lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const auto &line : lines)
        out << ecmaTrimRight(line);
    return out.join(u'\n');
}

} // namespace

FileSong::FileSong(QString title, QString artist, QString key, QString content, QString fileName)
    : title_(std::move(title)), artist_(std::move(artist)), key_(std::move(key)), content_(std::move(content)),
      fileName_(std::move(fileName))
{
}

bool SongFileImport::isChordProExtension(const QString &extension)
{
    static const QStringList extensions = {"cho", "crd", "chopro", "chord", "pro"};
    return extensions.contains(extension);
}

// Order matters: a byte order mark is trusted first and stripped, then the zero-byte guess runs,
// and only then a strict UTF-8 decode. If any sequence is invalid UTF-8, the whole input is read
// as Latin-1, which maps every byte to a character and so cannot fail.
QString SongFileImport::decodeText(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    const auto *data = bytes.constData();
    const auto size = bytes.size();
    if (size >= 3 && uchar(data[0]) == 0xEF && uchar(data[1]) == 0xBB && uchar(data[2]) == 0xBF)
        return QString::fromUtf8(data + 3, size - 3);
    if (size >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE)
        return decodeUtf16(data + 2, size - 2, true);
    if (size >= 2 && uchar(data[0]) == 0xFE && uchar(data[1]) == 0xFF)
        return decodeUtf16(data + 2, size - 2, false);
    switch (guessUtf16(bytes)) {
    case Utf16Guess::littleEndian:
        return decodeUtf16(data, size, true);
    case Utf16Guess::bigEndian:
        return decodeUtf16(data, size, false);
    case Utf16Guess::none:
        break;
    }
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = strict.decode(bytes);
    if (!strict.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

// Line endings are unified first so the multiline anchors see every line, and a lone CR counts as
// a line end too. Each whole directive line, matched case-insensitively, such as "{t: Amazing
// Grace}" or "{ST:John Newton}", becomes "title: Amazing Grace" or "artist: John Newton".
// Directives sharing a line with other text stay as they are.
QString SongFileImport::normalizeChordPro(const QString &text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    static const QRegularExpression title = ecmaRegex(u"^\\s*\\{(?:t|title)\\s*:\\s*(.*?)\\s*\\}\\s*$", u"im");
    static const QRegularExpression artist =
        ecmaRegex(u"^\\s*\\{(?:st|subtitle|artist)\\s*:\\s*(.*?)\\s*\\}\\s*$", u"im");
    static const QRegularExpression key = ecmaRegex(u"^\\s*\\{(?:key|k)\\s*:\\s*(.*?)\\s*\\}\\s*$", u"im");
    const auto header = [](const QString &name) {
        return [name](const QRegularExpressionMatch &m) { return name + ecmaTrim(m.captured(1)); };
    };
    // Every matching line is rewritten, so two title directives give two title lines; if both
    // stand in the header, parse keeps the later one.
    s = ecmaReplace(s, title, header(QStringLiteral("title: ")));
    s = ecmaReplace(s, artist, header(QStringLiteral("artist: ")));
    s = ecmaReplace(s, key, header(QStringLiteral("key: ")));
    return ecmaTrim(trimRightLines(s.split(u'\n')));
}

// Reads "title:", "artist:" and "key:" lines from the top, case-insensitively and in any order.
// Blank lines before any header value are skipped. The header ends at the first blank line after a
// value, which is dropped, or at the first other line, which starts the body. A repeated header
// line overwrites the earlier one.
std::optional<FileSong> SongFileImport::parse(const QString &text, const QString &fileName)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalized.split(u'\n');
    QString title;
    QString artist;
    QString key;
    QStringList body;
    qsizetype i = 0;
    for (; i < lines.size(); ++i) {
        const QString trimmed = ecmaTrim(lines[i]);
        if (trimmed.isEmpty()) {
            if (!title.isEmpty() || !artist.isEmpty() || !key.isEmpty()) {
                ++i; // the empty line ends the header and is dropped
                break;
            }
            continue;
        }
        const QString lower = trimmed.toLower();
        if (lower.startsWith(u"artist:"))
            artist = ecmaTrim(QStringView(trimmed).mid(7));
        else if (lower.startsWith(u"title:"))
            title = ecmaTrim(QStringView(trimmed).mid(6));
        else if (lower.startsWith(u"key:"))
            key = ecmaTrim(QStringView(trimmed).mid(4));
        else
            break; // the first body line, kept untrimmed below
    }
    for (; i < lines.size(); ++i)
        body << lines[i];
    // Trailing whitespace goes from each line and the joined text is trimmed at both ends, so the
    // first body line loses its indentation while later lines keep theirs. A header with no body
    // gives no song.
    const QString content = ecmaTrim(trimRightLines(body));
    if (content.isEmpty())
        return std::nullopt;
    // Without a title header, the file name minus its extension is used: "Amazing Grace.txt" gives
    // "Amazing Grace". A name with no dot, or with its only dot at position 0 such as ".txt", is
    // kept whole and untrimmed.
    if (title.isEmpty()) {
        const auto dot = fileName.lastIndexOf(u'.');
        title = dot > 0 ? ecmaTrim(fileName.left(dot)) : fileName;
    }
    return FileSong(title, artist, key, content, fileName);
}

// Finds the "word/document.xml" member, taking the last one if the name repeats, and checks its
// recorded size before inflating anything. Tabs, explicit breaks and paragraph ends become
// whitespace while the tags are still there. Then all tags go, and only after that are entity
// references decoded, so a decoded "<" is never taken for a tag.
QString SongFileImport::wordText(const QByteArray &bytes)
{
    const ZipReader archive(bytes);
    const ZipReader::Entry *document = nullptr;
    for (const auto &entry : archive.entries()) {
        if (entry.name == u"word/document.xml")
            document = &entry;
    }
    if (!document || document->size > maxDocumentSize)
        return {};
    QString text = QString::fromUtf8(archive.read(*document));

    static const QRegularExpression lineBreak = ecmaRegex(u"<w:br[^/]*/?>");
    static const QRegularExpression tag = ecmaRegex(u"<[^>]+>");
    static const QRegularExpression reference = ecmaRegex(u"&(?:amp|lt|gt|quot|apos);|&#x[0-9A-Fa-f]+;");
    static const QRegularExpression spaceOnlyLine = ecmaRegex(u"\\n[ \\t]+\\n");
    static const QRegularExpression manyBreaks = ecmaRegex(u"\\n{3,}");
    text.replace(QStringLiteral("<w:tab/>"), QStringLiteral("    "));
    text = ecmaReplace(text, lineBreak, u"\n");
    text.replace(QStringLiteral("</w:p>"), QStringLiteral("\n"));
    text = ecmaReplace(text, tag, u"");
    // One pass, so text produced by decoding is never decoded again ("&amp;lt;" gives "&lt;").
    text = ecmaReplace(text, reference, [](const QRegularExpressionMatch &m) -> QString {
        const QStringView r = m.capturedView(0);
        if (r == u"&amp;")
            return QStringLiteral("&");
        if (r == u"&lt;")
            return QStringLiteral("<");
        if (r == u"&gt;")
            return QStringLiteral(">");
        if (r == u"&quot;")
            return QStringLiteral("\"");
        if (r == u"&apos;")
            return QStringLiteral("'");
        return {}; // hexadecimal character references are dropped
    });
    // A line of only spaces or tabs becomes an empty line, then runs of three or more line breaks
    // shrink to one blank line.
    text = ecmaReplace(text, spaceOnlyLine, u"\n\n");
    text = ecmaReplace(text, manyBreaks, u"\n\n");
    return ecmaTrim(text);
}

// Each file member with a .txt or ChordPro extension, whose recorded size is within maxMemberSize,
// gives at most one song. Directories and macOS metadata entries are skipped. Backslashes become
// slashes first, so paths written with either separator split into folder and own name.
std::vector<FileSong> SongFileImport::songsOfArchive(const QByteArray &bytes)
{
    const ZipReader archive(bytes);
    std::vector<FileSong> songs;
    for (const auto &entry : archive.entries()) {
        if (entry.isDirectory())
            continue;
        QString name = entry.name;
        name.replace(u'\\', u'/');
        const QString ownName = name.mid(name.lastIndexOf(u'/') + 1);
        if (name.startsWith(u"__MACOSX/") || ownName.startsWith(u"._") || ownName == u".DS_Store")
            continue;
        const QString extension = extensionOf(ownName);
        const bool chordPro = isChordProExtension(extension);
        if (extension != u"txt" && !chordPro)
            continue;
        if (entry.size > maxMemberSize)
            continue;
        // A member that fails to inflate throws ZipError out of this function, so none of the
        // archive's songs are returned.
        QString text = decodeText(archive.read(entry));
        if (chordPro)
            text = normalizeChordPro(text);
        // The member's own name, without folders, gives the fallback title.
        if (auto song = parse(text, ownName))
            songs.push_back(std::move(*song));
    }
    return songs;
}

// Checks come before any reading. A missing path throws IoError, while a file over maxFileSize or
// with an unsupported extension gives an empty list without being opened. The extension comes from
// the text after the last '/'.
QCoro::Task<std::vector<FileSong>> SongFileImport::read(QString path)
{
    const QString fileName = path.mid(path.lastIndexOf(u'/') + 1);
    const QString extension = extensionOf(fileName);
    const bool chordPro = isChordProExtension(extension);
    const QFileInfo info(path);
    if (!info.exists())
        throw IoError(QStringLiteral("File not found"), path);
    if (info.size() > maxFileSize)
        co_return std::vector<FileSong>{};
    if (extension != u"zip" && extension != u"docx" && extension != u"txt" && !chordPro)
        co_return std::vector<FileSong>{};
    const QByteArray bytes = fileio::readAll(path);

    // A ZIP file may yield many songs; every other kind yields at most one.
    if (extension == u"zip")
        co_return songsOfArchive(bytes);
    QString text;
    if (extension == u"docx")
        text = wordText(bytes);
    else if (chordPro)
        text = normalizeChordPro(decodeText(bytes));
    else
        text = decodeText(bytes);
    std::vector<FileSong> songs;
    if (auto song = parse(text, fileName))
        songs.push_back(std::move(*song));
    co_return songs;
}

// Songs keep the order of the paths and, within a file, the order read returns. Any exception
// derived from std::exception that one file raises drops only that file's songs.
QCoro::Task<std::vector<FileSong>> SongFileImport::readAll(QStringList paths)
{
    std::vector<FileSong> songs;
    for (const auto &path : paths) {
        try {
            auto reading = read(path);
            auto found = co_await std::move(reading);
            for (auto &song : found)
                songs.push_back(std::move(song));
        } catch (const std::exception &) {
            // A file that cannot be read gives no song; the caller tells the user when none came.
        }
    }
    co_return songs;
}

} // namespace stagora

#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace stagora {

// A song read from a file: header values, the song text and the name of the file it came from.
class FileSong {
public:
    FileSong(QString title, QString artist, QString key, QString content, QString fileName);
    const QString &title() const { return title_; }
    const QString &artist() const { return artist_; }
    const QString &key() const { return key_; }
    const QString &content() const { return content_; }
    const QString &fileName() const { return fileName_; }
    bool operator==(const FileSong &) const = default;

private:
    QString title_;
    QString artist_;
    QString key_;
    QString content_;
    QString fileName_;
};

// Turns chosen files (plain text, ChordPro, Word documents, ZIP archives of song files) into songs,
// without touching the library.
class SongFileImport {
public:
    static constexpr qint64 maxFileSize = 52428800;    // 50 MiB
    static constexpr qint64 maxDocumentSize = 8388608; // 8 MiB, the Word document part
    static constexpr qint64 maxMemberSize = 2097152;   // 2 MiB, one archive member

    // The songs of every path in order; a file that fails is skipped silently.
    static QCoro::Task<std::vector<FileSong>> readAll(QStringList paths);
    // The songs of one file. Throws IoError when the file cannot be read and ZipError when a ZIP
    // archive or Word file is not a ZIP archive.
    static QCoro::Task<std::vector<FileSong>> read(QString path);

    // UTF-8 with BOM, UTF-16 with BOM, guessed UTF-16, UTF-8, else ISO 8859-1.
    static QString decodeText(const QByteArray &bytes);
    // ChordPro title, subtitle/artist and key directives become "title:", "artist:", "key:" lines.
    static QString normalizeChordPro(const QString &text);
    // Header lines, then the body; none when there is no song text.
    static std::optional<FileSong> parse(const QString &text, const QString &fileName);

    // The song files a ZIP archive holds (exposed for tests and the set package reader).
    static std::vector<FileSong> songsOfArchive(const QByteArray &bytes);
    // The text of a Word document, empty when it has none or its document part is too large.
    static QString wordText(const QByteArray &bytes);
    static bool isChordProExtension(const QString &extension);
};

} // namespace stagora

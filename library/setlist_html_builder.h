#pragma once

#include "common/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace stagora {

// Metadata of one song for the set list: name to non-empty value, in order of first appearance.
using SetlistMetadata = std::vector<std::pair<QString, QString>>;

// Finds the song metadata the set list shows (capo, tempo, tuning, time signature, playing time,
// album, year, genre and further brace directives) in a song's text.
class SetlistMetadataParser {
public:
    static SetlistMetadata parse(const QString &text);
};

// The column headers and the total label of the set list, in the user's language.
class SetlistHtmlLabels {
public:
    struct Fields {
        QString song{};
        QString key{};
        QString capo{};
        QString tempo{};
        QString tuning{};
        QString duration{};
        QString timeSignature{};
        QString album{};
        QString year{};
        QString genre{};
        QString total{};

        bool operator==(const Fields &) const = default;
    };
    explicit SetlistHtmlLabels(Fields fields) : f_(std::move(fields)) {}

    const QString &song() const { return f_.song; }
    const QString &key() const { return f_.key; }
    const QString &capo() const { return f_.capo; }
    const QString &tempo() const { return f_.tempo; }
    const QString &tuning() const { return f_.tuning; }
    const QString &duration() const { return f_.duration; }
    const QString &timeSignature() const { return f_.timeSignature; }
    const QString &album() const { return f_.album; }
    const QString &year() const { return f_.year; }
    const QString &genre() const { return f_.genre; }
    const QString &total() const { return f_.total; }

    bool operator==(const SetlistHtmlLabels &) const = default;

private:
    Fields f_;
};

// The printable set list of a set as one self-contained HTML document: name, description and
// date, one table row per song with its key and the metadata found in the set's songs, rows for
// notes and dividers, and the total playing time when songs state one.
class SetlistHtmlBuilder {
public:
    // `entries`: one JSON object per entry of the set, in order. Read are "entry_type" ("song",
    // "note" or "divider"; missing means "song"), "songs_title", "songs_summary_title",
    // "songs_song", "songs_display_key" ("songs_key" when it is missing) and "entry_note"; every
    // value is taken as text. `language` goes into the document's lang attribute. Never fails on
    // any content.
    static QString build(const std::vector<Json> &entries, const SetlistHtmlLabels &labels, const QString &language,
                         const QString &date, const QString &description, const QString &name);

private:
    struct Row;
    static void writeSongRow(QString &out, const Row &row, qint64 number, const QStringList &columns);
    static void writeDividerRow(QString &out, const QString &text, qsizetype span);
    static void writeNoteRow(QString &out, const QString &text, qsizetype span);
    static QString labelForKey(const QString &name, const SetlistHtmlLabels &labels);
    static QStringList sortMetadataKeys(const QStringList &names);
    static std::optional<qint64> calculateTotalDuration(const std::vector<Row> &rows);
    // Seconds of a playing time "m:ss" or "h:mm:ss" (minutes unbounded in the first form), or none.
    static std::optional<qint64> parseDuration(const QString &text);
    // "0:45", "12:05", "1:02:03".
    static QString formatDuration(qint64 seconds);
};

} // namespace stagora

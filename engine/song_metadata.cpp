/*
 * Strips header lines from song text and returns the remaining body together with the values read
 * from them. parsePlainTextSongMeta tests each line against the capo, tempo, time and tuning
 * patterns. It keeps the first value of each kind, drops every matching line, and trims blank
 * lines from both ends of what is left. parseSongSourceMetadata tracks tab and grid blocks and
 * reads title, artist and key only from lines outside them.
 */
#include "song_metadata.h"

#include "chord.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

#include <QStringList>

namespace stagora {

SongMetaInfo::SongMetaInfo(std::optional<qint64> capo, std::optional<qint64> tempo, std::optional<QString> time,
                           std::optional<QString> tuning)
    : capo_(capo), tempo_(tempo), time_(std::move(time)), tuning_(std::move(tuning))
{
}

bool SongMetaInfo::isEmpty() const
{
    // A time or tuning made only of whitespace counts as absent, so SongMetaInfo with just time "
    // " is empty.
    auto blank = [](const std::optional<QString> &text) { return !text || ecmaTrim(*text).isEmpty(); };
    return !capo_ && !tempo_ && blank(time_) && blank(tuning_);
}

namespace {

bool isBlank(const QString &line)
{
    return ecmaTrim(line).isEmpty();
}

} // namespace

PlainTextSongMetaResult parsePlainTextSongMeta(const QString &text)
{
    // Built once and shared across calls. A line is tested against capo, tempo, time and tuning in
    // that order, and only the first pattern that matches applies to it.
    static const QRegularExpression capoRe = ecmaRegex(uR"(^\s*capo\s*:\s*(-?\d+)\s*$)", u"i");
    static const QRegularExpression tempoRe = ecmaRegex(uR"(^\s*(?:tempo|bpm)\s*:\s*(\d+)\s*$)", u"i");
    static const QRegularExpression timeRe = ecmaRegex(uR"(^\s*time\s*:\s*(.+?)\s*$)", u"i");
    static const QRegularExpression tuningRe = ecmaRegex(uR"(^\s*tuning\s*:\s*(.+?)\s*$)", u"i");

    std::optional<qint64> capo;
    std::optional<qint64> tempo;
    std::optional<QString> time;
    std::optional<QString> tuning;
    // A lone CR stays inside its line here, unlike the other song text readers.
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList kept;
    for (const QString &line : normalized.split(u'\n')) {
        if (const auto m = capoRe.match(line); m.hasMatch()) {
            // The matched line is removed even when a capo was already taken, so later capo lines
            // vanish from the body without changing the value.
            if (!capo)
                capo = parseIntStrict(m.capturedView(1));
        } else if (const auto m = tempoRe.match(line); m.hasMatch()) {
            if (!tempo)
                tempo = parseIntStrict(m.capturedView(1));
        } else if (const auto m = timeRe.match(line); m.hasMatch()) {
            // A line like "time:   " still matches, because the capture may take one space; it
            // trims to empty and the line is dropped without setting time.
            const QString value = ecmaTrim(m.capturedView(1));
            if (!time && !value.isEmpty())
                time = value;
        } else if (const auto m = tuningRe.match(line); m.hasMatch()) {
            const QString value = ecmaTrim(m.capturedView(1));
            if (!tuning && !value.isEmpty())
                tuning = value;
        } else {
            kept.append(line);
        }
    }

    // Only leading and trailing blank lines go; blank lines inside the body stay. For example,
    // ["", "Am G", "", "C", ""] gives first=1 and last=4, so the body is "Am G\n\nC".
    qsizetype first = 0;
    qsizetype last = kept.size();
    while (first < last && isBlank(kept[first]))
        ++first;
    while (last > first && isBlank(kept[last - 1]))
        --last;
    return PlainTextSongMetaResult(kept.mid(first, last - first).join(u'\n'),
                                   SongMetaInfo(capo, tempo, std::move(time), std::move(tuning)));
}

SongSourceMetadata parseSongSourceMetadata(const QString &text, bool preserveChordProHeaders)
{
    static const QRegularExpression blockMarkerRe =
        ecmaRegex(uR"(^\s*\{\s*(start_of_tab|sot|start_of_grid|sog|end_of_tab|eot|end_of_grid|eog)\s*\}\s*$)", u"i");
    static const QRegularExpression headerRe =
        ecmaRegex(uR"(^\s*(?:\{\s*(title|t|artist|key)\s*[:=]\s*([^}]*)\}|\[\s*(title|artist|key)\s*:\s*([^\]]*)\]|)"
                  uR"((title|artist|key)\s*:\s*(.*))\s*$)",
                  u"i");

    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Unlike parsePlainTextSongMeta, a lone CR also ends a line here.
    normalized.replace(u'\r', u'\n');

    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> key;
    bool inBlock = false;
    QStringList kept;
    for (const QString &line : normalized.split(u'\n')) {
        if (const auto marker = blockMarkerRe.match(line); marker.hasMatch()) {
            const QString name = marker.captured(1).toLower();
            // A start marker opens a block and an end marker closes it; marker lines themselves
            // always stay in the body.
            inBlock = name.startsWith(u"start_") || name == u"sot" || name == u"sog";
            kept.append(line);
            continue;
        }
        // Tab and grid lines are raw music, never headers.
        const auto header = inBlock ? QRegularExpressionMatch() : headerRe.match(line);
        if (!header.hasMatch()) {
            kept.append(line);
            continue;
        }
        // The groups are 1–2 for "{name: value}" (":" or "="), 3–4 for "[name: value]" and 5–6 for
        // bare "name: value".
        const bool braceForm = header.capturedStart(1) >= 0;
        int group = braceForm ? 1 : header.capturedStart(3) >= 0 ? 3 : 5;
        const QString name = header.captured(group).toLower();
        const QString value = ecmaTrim(header.capturedView(group + 1));
        // An empty value keeps the earlier one, and a non-empty one overwrites it, so the last
        // wins. A key that parseChord rejects is ignored.
        if (!value.isEmpty()) {
            if (name == u"title" || name == u"t")
                title = value;
            else if (name == u"artist")
                artist = value;
            else if (parseChord(value))
                key = value;
        }
        // Bracket and bare header lines always leave the body, even when their value was empty or
        // rejected.
        if (braceForm && preserveChordProHeaders)
            kept.append(line);
    }
    return SongSourceMetadata(kept.join(u'\n'), std::move(title), std::move(artist), std::move(key));
}

} // namespace stagora

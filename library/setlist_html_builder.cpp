/*
 * Renders a set list as a standalone HTML page from per-entry JSON records. build first turns each
 * record into a Row, parsing metadata such as tempo or time from a song's text with
 * SetlistMetadataParser and collecting metadata names in first-seen order; sortMetadataKeys then
 * fixes the column order and calculateTotalDuration sums the parseable times. A second pass writes
 * the head with the fixed stylesheet, the set header, one table row per entry through
 * writeSongRow, writeNoteRow or writeDividerRow, and a footer only when a total exists. All entry
 * and label text passes through the HTML escaping helpers.
 */
#include "setlist_html_builder.h"

#include "html_escape.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

#include <QSet>

#include <algorithm>

namespace stagora {

namespace {

// One fixed sheet for every document: a centred A4-friendly table that also reads on a phone.
constexpr auto kStyleSheet = uR"css(<style>
:root {
    --page: #eef0f3;
    --sheet: #ffffff;
    --ink: #1d2430;
    --muted: #6b7482;
    --rule: #d9dde3;
    --accent: #2f6fde;
    --band: #f3f6fc;
}
* { box-sizing: border-box; }
html, body { margin: 0; padding: 0; }
body {
    background: var(--page);
    color: var(--ink);
    font-family: "Inter", "Segoe UI", "Helvetica Neue", Arial, sans-serif;
    font-size: 15px;
    line-height: 1.45;
}
.sheet {
    max-width: 1180px;
    margin: 32px auto;
    padding: 36px 40px 28px;
    background: var(--sheet);
    border-radius: 10px;
    box-shadow: 0 6px 24px rgba(20, 30, 50, 0.12);
}
.set-header {
    position: relative;
    text-align: center;
    padding-bottom: 28px;
    margin-bottom: 20px;
    border-bottom: 2px solid var(--ink);
}
.set-title { margin: 0; font-size: 30px; font-weight: 700; letter-spacing: 0.01em; }
.set-description { margin: 8px 0 0; font-size: 15px; font-weight: 400; color: var(--muted); white-space: pre-line; }
.set-date { position: absolute; right: 0; bottom: 6px; font-size: 13px; color: var(--muted); }
.table-scroll { overflow-x: auto; }
.setlist-table { width: 100%; border-collapse: collapse; }
.setlist-table th {
    text-align: left;
    text-transform: uppercase;
    white-space: nowrap;
    font-size: 11px;
    letter-spacing: 0.08em;
    color: var(--muted);
    padding: 8px 10px;
    border-bottom: 1px solid var(--rule);
}
.setlist-table td { padding: 9px 10px; border-bottom: 1px solid var(--rule); vertical-align: baseline; }
.number-column, .metadata-column, .song-number, .metadata-cell { width: 1%; white-space: nowrap; }
.song-column, .song-cell { width: auto; }
.song-number { color: var(--muted); text-align: right; font-variant-numeric: tabular-nums; }
.song-title { font-weight: 600; }
.song-artist { margin-left: 8px; font-size: 13px; color: var(--muted); }
.metadata-cell { font-variant-numeric: tabular-nums; }
.divider-row td { padding: 16px 10px 6px; border-bottom: none; }
.divider-content {
    display: flex;
    justify-content: center;
    gap: 10px;
    text-align: center;
    text-transform: uppercase;
    letter-spacing: 0.1em;
    font-size: 12px;
    font-weight: 700;
    color: var(--accent);
    padding-bottom: 6px;
    border-bottom: 1px dashed var(--accent);
}
.divider-line { border-bottom: 1px dashed var(--accent); height: 1px; margin: 6px 0; }
.note-row td { background: var(--band); border-left: 4px solid var(--accent); }
.note-content { text-align: center; font-weight: 700; font-style: italic; white-space: pre-line; }
.note-mark { margin-right: 8px; font-style: normal; color: var(--accent); }
.set-footer { display: flex; justify-content: flex-end; align-items: baseline; gap: 10px; padding-top: 16px; }
.total-label { text-transform: uppercase; letter-spacing: 0.08em; font-size: 12px; color: var(--muted); }
.total-value { font-weight: 700; font-size: 18px; }
@media (max-width: 760px) {
    body { font-size: 14px; }
    .sheet { margin: 0; padding: 20px 14px; border-radius: 0; box-shadow: none; max-width: none; }
    .table-scroll { overflow-x: visible; }
    .set-title { font-size: 22px; }
    .set-date { position: static; margin-top: 6px; }
    .setlist-table td, .setlist-table th { padding: 7px 5px; }
    .song-artist { display: block; margin-left: 0; }
}
@media print {
    @page { size: A4 portrait; margin: 12mm; }
    body { background: #ffffff; }
    .sheet { margin: 0; padding: 0; max-width: none; box-shadow: none; border-radius: 0; }
    .table-scroll { overflow: visible; }
    .song-artist { display: block; margin-left: 0; }
    .song-row, .note-row, .divider-row { break-inside: avoid; page-break-inside: avoid; }
}
</style>)css";

// Shown in any key or metadata cell whose value is blank after trimming.
const QString kMdash = QStringLiteral("&mdash;");

// Every member value is read as text; a missing one is empty.
QString textMember(const Json &entry, const char *key)
{
    // Strings come through as they are, floating numbers through formatDouble, anything else as
    // its JSON dump: 120 gives "120", true gives "true". A non-object entry, a missing member or
    // null gives an empty string.
    const Json *value = entry.is_object() ? json::memberAt(entry, key) : nullptr;
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return json::toQString(*value);
    if (value->is_number_float())
        return formatDouble(value->get<double>());
    return json::toQString(value->dump());
}

bool hasMember(const Json &entry, const char *key)
{
    // Unlike textMember, a member holding null counts as present, so an explicit null
    // songs_display_key still blocks the songs_key fallback and shows a dash.
    return entry.is_object() && json::memberAt(entry, key) != nullptr;
}

const QStringList &knownMetadataNames()
{
    // Fixed order for the recognised canonical names; sortMetadataKeys puts these first, in this
    // order.
    static const QStringList names = {
        QStringLiteral("capo"), QStringLiteral("tempo"), QStringLiteral("tuning"), QStringLiteral("time_signature"),
        QStringLiteral("time"), QStringLiteral("album"), QStringLiteral("year"),   QStringLiteral("genre")};
    return names;
}

QString canonicalMetadataName(const QString &written)
{
    // Lower-cases and turns '-' into '_' before mapping synonyms, so "Time-Signature" and
    // "TIMESIGNATURE" both give "time_signature" and "BPM" gives "tempo"; other names pass through
    // normalised.
    QString name = written.toLower();
    name.replace(u'-', u'_');
    if (name == u"bpm")
        return QStringLiteral("tempo");
    if (name == u"duration" || name == u"length")
        return QStringLiteral("time");
    if (name == u"timesignature" || name == u"meter")
        return QStringLiteral("time_signature");
    return name;
}

void store(SetlistMetadata &metadata, const QString &name, const QString &value)
{
    // The first value wins: a later line naming the same canonical name is ignored, as are empty
    // names and values. Insertion order is kept, which build uses for column discovery.
    if (name.isEmpty() || value.isEmpty())
        return;
    for (const auto &[existing, _] : metadata) {
        if (existing == name)
            return;
    }
    metadata.emplace_back(name, value);
}

const QString *valueOf(const SetlistMetadata &metadata, const QString &name)
{
    // Linear lookup in insertion order; null when the name was never stored.
    for (const auto &[existing, value] : metadata) {
        if (existing == name)
            return &value;
    }
    return nullptr;
}

std::optional<qint64> decimalPart(const QString &part)
{
    // An optional sign and at most 12 digits after trimming, so toLongLong cannot overflow; "07"
    // gives 7, " 5 " gives 5, "1.5" or "" give none.
    static const QRegularExpression re = ecmaRegex(u"^[+-]?\\d{1,12}$");
    const QString trimmed = ecmaTrim(part);
    if (!re.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toLongLong();
}

} // namespace

// type is the lower-cased, trimmed entry_type; metadata is set only for rows whose type is "song".
struct SetlistHtmlBuilder::Row {
    QString type;
    QString title;
    QString artist;
    QString key;
    QString note;
    std::optional<SetlistMetadata> metadata;
};

SetlistMetadata SetlistMetadataParser::parse(const QString &text)
{
    SetlistMetadata metadata;
    // Blank or whitespace-only text gives an empty list.
    if (ecmaTrim(text).isEmpty())
        return metadata;

    // Matches {name: value} anywhere in a line, several per line; the value cannot hold braces and
    // is matched lazily, so spaces before '}' are dropped.
    static const QRegularExpression braceRe =
        ecmaRegex(u"\\{\\s*([a-zA-Z][a-zA-Z0-9_-]*)\\s*:\\s*([^{}]+?)\\s*\\}", u"i");
    // The whole trimmed line must be name: value; the value runs to the end of the line.
    static const QRegularExpression plainRe = ecmaRegex(u"^([a-zA-Z][a-zA-Z0-9_-]*)\\s*:\\s*(.+?)\\s*$", u"i");
    // Song header directives written in braces are recognised but never become columns.
    static const QSet<QString> headerDirectives = {
        QStringLiteral("title"),     QStringLiteral("t"),           QStringLiteral("subtitle"),
        QStringLiteral("st"),        QStringLiteral("artist"),      QStringLiteral("key"),
        QStringLiteral("comment"),   QStringLiteral("c"),           QStringLiteral("comment_italic"),
        QStringLiteral("ci"),        QStringLiteral("comment_box"), QStringLiteral("cb"),
        QStringLiteral("copyright"), QStringLiteral("composer"),    QStringLiteral("lyricist")};
    // Only these names are accepted from plain lines, so an ordinary lyric line with a colon adds
    // no column; braced names have no such list.
    static const QSet<QString> plainNames = {
        QStringLiteral("capo"),          QStringLiteral("tempo"),          QStringLiteral("bpm"),
        QStringLiteral("time"),          QStringLiteral("duration"),       QStringLiteral("length"),
        QStringLiteral("tuning"),        QStringLiteral("time_signature"), QStringLiteral("time-signature"),
        QStringLiteral("timesignature"), QStringLiteral("meter"),          QStringLiteral("album"),
        QStringLiteral("year"),          QStringLiteral("genre")};

    // "\r\n" and a lone "\r" both become "\n", so every line ending splits exactly once.
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    for (const QString &raw : normalized.split(u'\n')) {
        const QString line = ecmaTrim(raw);
        if (line.isEmpty())
            continue;

        bool braced = false;
        auto it = braceRe.globalMatch(line);
        while (it.hasNext()) {
            const auto m = it.next();
            braced = true;
            const QString name = canonicalMetadataName(m.captured(1));
            if (headerDirectives.contains(name))
                continue;
            store(metadata, name, ecmaTrim(m.captured(2)));
        }
        // A line with any brace match is not read again as a plain line, even when each match was
        // a header directive; e.g. "{title: X} tempo: 90" yields nothing.
        if (braced)
            continue;

        const auto m = plainRe.match(line);
        if (!m.hasMatch())
            continue;
        // The check uses the raw lower-cased name, so "time-signature" and "time_signature" both
        // pass and are canonicalised afterwards.
        if (!plainNames.contains(ecmaTrim(m.captured(1)).toLower()))
            continue;
        store(metadata, canonicalMetadataName(m.captured(1)), ecmaTrim(m.captured(2)));
    }
    return metadata;
}

QString SetlistHtmlBuilder::build(const std::vector<Json> &entries, const SetlistHtmlLabels &labels,
                                  const QString &language, const QString &date, const QString &description,
                                  const QString &name)
{
    // The first pass builds rows and gathers metadata names in first-seen order across song rows;
    // the second writes the document.
    std::vector<Row> rows;
    rows.reserve(entries.size());
    QStringList names;
    QSet<QString> seen;
    for (const Json &entry : entries) {
        Row row;
        // A missing entry_type means a song. Any other unknown type is also written as a song row
        // later, but without metadata, since only "song" rows are parsed.
        row.type = hasMember(entry, "entry_type") ? ecmaTrim(textMember(entry, "entry_type")).toLower()
                                                  : QStringLiteral("song");
        row.title = textMember(entry, "songs_title");
        row.artist = textMember(entry, "songs_summary_title");
        // The set's display key wins when the member is present, even if empty; otherwise the
        // song's own key is used.
        row.key = hasMember(entry, "songs_display_key") ? textMember(entry, "songs_display_key")
                                                        : textMember(entry, "songs_key");
        row.note = textMember(entry, "entry_note");
        if (row.type == u"song") {
            row.metadata = SetlistMetadataParser::parse(textMember(entry, "songs_song"));
            for (const auto &[metadataName, _] : *row.metadata) {
                if (!seen.contains(metadataName)) {
                    seen.insert(metadataName);
                    names.append(metadataName);
                }
            }
        }
        rows.push_back(std::move(row));
    }
    const QStringList columns = sortMetadataKeys(names);
    // Colspan for note and divider rows: number, song and key columns plus one per metadata
    // column; e.g. tempo and time give 5.
    const qsizetype span = columns.size() + 3;
    // Empty when no song row has a parseable time, which leaves out the footer.
    const std::optional<qint64> total = calculateTotalDuration(rows);

    QString out;
    auto line = [&out](const QString &text) {
        out += text;
        out += u'\n';
    };
    line(QStringLiteral("<!DOCTYPE html>"));
    // The language goes into an attribute, so it uses attribute escaping rather than text
    // escaping.
    line(QStringLiteral("<html lang=\"%1\">").arg(escapeHtmlAttribute(language)));
    line(QStringLiteral("<head>"));
    line(QStringLiteral("<meta charset=\"UTF-8\">"));
    line(QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"));
    line(QStringLiteral("<title>") + escapeHtmlText(name) + QStringLiteral("</title>"));
    // The stylesheet is a constant and is written verbatim.
    line(QString::fromUtf16(kStyleSheet));
    line(QStringLiteral("</head>"));
    line(QStringLiteral("<body>"));
    line(QStringLiteral("<main class=\"sheet\">"));
    line(QStringLiteral("<header class=\"set-header\">"));
    line(QStringLiteral("<h1 class=\"set-title\">") + escapeHtmlText(name) + QStringLiteral("</h1>"));
    // Description and date are skipped when blank after trimming but written untrimmed; the
    // description keeps its line breaks through the pre-line style.
    if (!ecmaTrim(description).isEmpty())
        line(QStringLiteral("<h4 class=\"set-description\">") + escapeHtmlText(description) + QStringLiteral("</h4>"));
    if (!ecmaTrim(date).isEmpty())
        line(QStringLiteral("<div class=\"set-date\">") + escapeHtmlText(date) + QStringLiteral("</div>"));
    line(QStringLiteral("</header>"));
    line(QStringLiteral("<div class=\"table-scroll\">"));
    line(QStringLiteral("<table class=\"setlist-table\">"));
    line(QStringLiteral("<thead>"));
    line(QStringLiteral("<tr>"));
    line(QStringLiteral("<th class=\"number-column\">#</th>"));
    line(QStringLiteral("<th class=\"song-column\">") + escapeHtmlText(labels.song()) + QStringLiteral("</th>"));
    line(QStringLiteral("<th class=\"metadata-column\">") + escapeHtmlText(labels.key()) + QStringLiteral("</th>"));
    for (const QString &column : columns)
        line(QStringLiteral("<th class=\"metadata-column\">") + escapeHtmlText(labelForKey(column, labels)) +
             QStringLiteral("</th>"));
    line(QStringLiteral("</tr>"));
    line(QStringLiteral("</thead>"));
    line(QStringLiteral("<tbody>"));
    // Counts song rows only, so notes and dividers leave no gap: song, note, song numbers them 1
    // and 2.
    qint64 number = 0;
    for (const Row &row : rows) {
        if (row.type == u"note")
            writeNoteRow(out, row.note, span);
        else if (row.type == u"divider")
            writeDividerRow(out, row.note, span);
        else
            writeSongRow(out, row, ++number, columns);
    }
    line(QStringLiteral("</tbody>"));
    line(QStringLiteral("</table>"));
    line(QStringLiteral("</div>"));
    if (total) {
        line(QStringLiteral("<footer class=\"set-footer\">"));
        line(QStringLiteral("<span class=\"total-label\">") + escapeHtmlText(labels.total()) + QStringLiteral(":</span>"));
        line(QStringLiteral("<strong class=\"total-value\">") + escapeHtmlText(formatDuration(*total)) +
             QStringLiteral("</strong>"));
        line(QStringLiteral("</footer>"));
    }
    line(QStringLiteral("</main>"));
    line(QStringLiteral("</body>"));
    line(QStringLiteral("</html>"));
    return out;
}

void SetlistHtmlBuilder::writeSongRow(QString &out, const Row &row, qint64 number, const QStringList &columns)
{
    // Writes one cell per column in the given order, so every song row lines up with the header.
    out += QStringLiteral("<tr class=\"song-row\">\n");
    out += QStringLiteral("<td class=\"song-number\">") + escapeHtmlText(QString::number(number)) + QStringLiteral("</td>\n");
    out += QStringLiteral("<td class=\"song-cell\">\n");
    out += QStringLiteral("<span class=\"song-title\">") + escapeHtmlText(ecmaTrim(row.title)) + QStringLiteral("</span>\n");
    const QString artist = ecmaTrim(row.artist);
    if (!artist.isEmpty())
        out += QStringLiteral("<span class=\"song-artist\">") + escapeHtmlText(artist) + QStringLiteral("</span>\n");
    out += QStringLiteral("</td>\n");
    const QString key = ecmaTrim(row.key);
    out += QStringLiteral("<td class=\"metadata-cell\">") + (key.isEmpty() ? kMdash : escapeHtmlText(key)) +
           QStringLiteral("</td>\n");
    for (const QString &column : columns) {
        // Rows without metadata, such as those of unknown types, show a dash in every metadata
        // column.
        const QString *value = row.metadata ? valueOf(*row.metadata, column) : nullptr;
        const QString text = value ? ecmaTrim(*value) : QString();
        out += QStringLiteral("<td class=\"metadata-cell\">") + (text.isEmpty() ? kMdash : escapeHtmlText(text)) +
               QStringLiteral("</td>\n");
    }
    out += QStringLiteral("</tr>\n");
}

void SetlistHtmlBuilder::writeDividerRow(QString &out, const QString &text, qsizetype span)
{
    out += QStringLiteral("<tr class=\"divider-row\">\n");
    out += QStringLiteral("<td colspan=\"%1\">\n").arg(span);
    // A blank divider still takes a row, drawn as a dashed line hidden from screen readers; one
    // with text shows it between two dashes.
    const QString trimmed = ecmaTrim(text);
    if (!trimmed.isEmpty()) {
        out += QStringLiteral("<div class=\"divider-content\"><span>—</span><span>") + escapeHtmlText(trimmed) +
               QStringLiteral("</span><span>—</span></div>\n");
    } else {
        out += QStringLiteral("<div class=\"divider-line\" aria-hidden=\"true\"></div>\n");
    }
    out += QStringLiteral("</td>\n");
    out += QStringLiteral("</tr>\n");
}

void SetlistHtmlBuilder::writeNoteRow(QString &out, const QString &text, qsizetype span)
{
    const QString trimmed = ecmaTrim(text);
    // A blank note writes nothing at all, unlike a blank divider.
    if (trimmed.isEmpty())
        return;
    out += QStringLiteral("<tr class=\"note-row\">\n");
    out += QStringLiteral("<td colspan=\"%1\"><div class=\"note-content\"><span class=\"note-mark\">♪</span><span>")
               .arg(span) +
           escapeHtmlText(trimmed) + QStringLiteral("</span></div></td>\n");
    out += QStringLiteral("</tr>\n");
}

QString SetlistHtmlBuilder::labelForKey(const QString &name, const SetlistHtmlLabels &labels)
{
    // Known names map to their translated labels; any other name is split on '_' with empty pieces
    // dropped and each piece capitalised, e.g. "key_change" gives "Key Change".
    if (name == u"capo")
        return labels.capo();
    if (name == u"tempo")
        return labels.tempo();
    if (name == u"tuning")
        return labels.tuning();
    if (name == u"time")
        return labels.duration();
    if (name == u"time_signature")
        return labels.timeSignature();
    if (name == u"album")
        return labels.album();
    if (name == u"year")
        return labels.year();
    if (name == u"genre")
        return labels.genre();
    QStringList pieces;
    for (const QString &piece : name.split(u'_', Qt::SkipEmptyParts)) {
        // Upper-cases the first UTF-16 unit; names are ASCII by their pattern.
        pieces.append(piece.left(1).toUpper() + piece.mid(1));
    }
    return pieces.join(u' ');
}

QStringList SetlistHtmlBuilder::sortMetadataKeys(const QStringList &names)
{
    QStringList sorted;
    // Known names come first in their fixed order, then the rest; names from the parser are
    // already lower-case, so their sort is plain ASCII order.
    for (const QString &known : knownMetadataNames()) {
        if (names.contains(known))
            sorted.append(known);
    }
    QStringList others;
    for (const QString &name : names) {
        if (!knownMetadataNames().contains(name))
            others.append(name);
    }
    // QString compares by UTF-16 code units.
    std::sort(others.begin(), others.end());
    sorted.append(others);
    return sorted;
}

std::optional<qint64> SetlistHtmlBuilder::calculateTotalDuration(const std::vector<Row> &rows)
{
    // Starts empty rather than at zero so a set without any valid time shows no total; unparseable
    // times are skipped. E.g. 3:30 and 4:05 sum to 455.
    std::optional<qint64> total;
    for (const Row &row : rows) {
        if (row.type != u"song" || !row.metadata)
            continue;
        const QString *time = valueOf(*row.metadata, QStringLiteral("time"));
        if (!time)
            continue;
        if (const auto seconds = parseDuration(*time))
            total = total.value_or(0) + *seconds;
    }
    return total;
}

std::optional<qint64> SetlistHtmlBuilder::parseDuration(const QString &text)
{
    // Accepts m:ss or h:mm:ss; "1:02:03" gives 3723. Minutes in the two-part form are unbounded,
    // so "75:00" gives 4500.
    const QString trimmed = ecmaTrim(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QStringList parts = trimmed.split(u':');
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    std::vector<qint64> values;
    for (const QString &part : parts) {
        const auto value = decimalPart(part);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    if (values.size() == 2) {
        const qint64 m = values[0], s = values[1];
        // The sign that decimalPart allows is rejected here for negatives, as are seconds above
        // 59.
        if (m < 0 || s < 0 || s > 59)
            return std::nullopt;
        return m * 60 + s;
    }
    const qint64 h = values[0], m = values[1], s = values[2];
    if (h < 0 || m < 0 || m > 59 || s < 0 || s > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

QString SetlistHtmlBuilder::formatDuration(qint64 seconds)
{
    // Minutes are zero-padded only when hours are shown: 455 gives "7:35", 3723 gives "1:02:03".
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    if (h == 0)
        return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
}

} // namespace stagora

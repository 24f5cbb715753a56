/*
 * Reads a plain chord sheet into top-level blocks: runs of ordinary lines, comment lines and
 * bracketed sections. PlainSongStructure::parse walks the normalized lines once. On a header it
 * looks ahead for an end line, or else the first blank line or next header, to find where the
 * section stops. It sorts the lines inside into the section's children with appendLine and then
 * jumps past them. Outside sections, appendLine adds to a run that flushRun closes at each header,
 * comment or the end of the text. sectionTypeForName maps a header's first word to a section kind
 * through a multilingual table.
 */
#include "plain_song_structure.h"

#include "chord.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

#include <algorithm>

namespace stagora {

namespace {

const QRegularExpression &headerLineRegex()
{
    // The line must be only a bracket, with optional blanks around it, whose content has no
    // brackets and does not start with "/". This means an end line never reads as a header.
    static const QRegularExpression re = ecmaRegex(uR"(^\s*\[([^\[\]/][^\[\]]*)\]\s*$)");
    return re;
}

const QRegularExpression &sectionEndLineRegex()
{
    static const QRegularExpression re = ecmaRegex(uR"(^\s*\[/[^\[\]]*\]\s*$)");
    return re;
}

const QRegularExpression &repeatMarkRegex()
{
    // Allows blanks between "x" and the number, so "x2" and "X 3" are both repeat marks.
    static const QRegularExpression re = ecmaRegex(uR"(^x\s*\d+$)", u"i");
    return re;
}

const QRegularExpression &commentLineRegex()
{
    // Matches "#", "#i" or "#box", then at least one blank, then the text. The lazy capture and
    // the trailing "\s*" leave the text trimmed, so "#note" without a blank is no comment.
    static const QRegularExpression re = ecmaRegex(uR"(^\s*#(i|box)?\s+(\S.*?)\s*$)");
    return re;
}

const QRegularExpression &nameSeparatorRegex()
{
    // The first word ends at the first run of blanks, colons, dots, hyphens, en dashes or digits:
    // "Verse2" and "chorus: end" read as "Verse" and "chorus".
    static const QRegularExpression re = ecmaRegex(uR"([\s:.\-\u20130-9]+)");
    return re;
}

struct SectionWords {
    ChordProSectionType type;
    std::vector<QString> words;
};

const std::vector<SectionWords> &sectionWordTable()
{
    // The entries are lower case because they are compared exactly with the lower-cased first
    // word.
    static const std::vector<SectionWords> table = {
        {ChordProSectionType::chorus,
         {QStringLiteral("nakarat"), QStringLiteral("chorus"), QStringLiteral("refrain"), QStringLiteral("ref"),
          QStringLiteral("refrão"), QStringLiteral("refrein"), QStringLiteral("refräng"), QStringLiteral("omkväde"),
          QStringLiteral("omkvæd"), QStringLiteral("kertosäe"), QStringLiteral("estribillo"), QStringLiteral("coro"),
          QStringLiteral("ritornello"), QStringLiteral("припев"), QStringLiteral("reff"), QStringLiteral("nəqərat"),
          QStringLiteral("후렴"), QStringLiteral("サビ"), QStringLiteral("コーラス")}},
        {ChordProSectionType::verse,
         {QStringLiteral("kıta"), QStringLiteral("kita"), QStringLiteral("verse"), QStringLiteral("vers"),
          QStringLiteral("strophe"), QStringLiteral("strofa"), QStringLiteral("strofe"), QStringLiteral("estrofa"),
          QStringLiteral("couplet"), QStringLiteral("verso"), QStringLiteral("säkeistö"), QStringLiteral("sloka"),
          QStringLiteral("куплет"), QStringLiteral("bait"), QStringLiteral("bənd"), QStringLiteral("절"),
          QStringLiteral("aメロ"), QStringLiteral("bメロ")}},
        {ChordProSectionType::bridge,
         {QStringLiteral("köprü"), QStringLiteral("kopru"), QStringLiteral("bridge"), QStringLiteral("brücke"),
          QStringLiteral("brug"), QStringLiteral("bro"), QStringLiteral("puente"), QStringLiteral("ponte"),
          QStringLiteral("pont"), QStringLiteral("most"), QStringLiteral("silta"), QStringLiteral("мост"),
          QStringLiteral("jembatan"), QStringLiteral("körpü"), QStringLiteral("브리지"), QStringLiteral("ブリッジ")}},
        {ChordProSectionType::tab, {QStringLiteral("tab"), QStringLiteral("tablature"), QStringLiteral("tabulatur")}},
        {ChordProSectionType::grid, {QStringLiteral("grid")}},
    };
    return table;
}

bool isHeaderLine(const QString &line)
{
    return PlainSectionHeader::parse(line).has_value();
}

// Sorts a run of lines into comment blocks and text runs, consecutive lines sharing a run.
template <typename Block> void appendLine(std::vector<Block> &blocks, QStringList &run, const QString &line)
{
    // A comment first closes the open run, so blocks keep the order of the source lines.
    if (auto comment = parseCommentLine(line)) {
        if (!run.isEmpty()) {
            blocks.emplace_back(PlainTextBlock(std::move(run)));
            // The run is reset to an empty list after the move so the next line starts a new run.
            run = QStringList();
        }
        blocks.emplace_back(std::move(*comment));
    } else {
        run.append(line);
    }
}

template <typename Block> void flushRun(std::vector<Block> &blocks, QStringList &run)
{
    if (!run.isEmpty()) {
        blocks.emplace_back(PlainTextBlock(std::move(run)));
        run = QStringList();
    }
}

} // namespace

std::optional<PlainSectionHeader> PlainSectionHeader::parse(const QString &line)
{
    const auto match = headerLineRegex().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const QString name = ecmaTrim(match.capturedView(1));
    // Blank names, chord names accepted by isValidChord and repeat marks are not headers, so
    // "[Am]" and "[x2]" stay ordinary lines.
    if (name.isEmpty() || isValidChord(name) || repeatMarkRegex().match(name).hasMatch())
        return std::nullopt;
    return PlainSectionHeader(sectionTypeForName(name), name);
}

bool isSectionEndLine(const QString &line)
{
    return sectionEndLineRegex().match(line).hasMatch();
}

std::optional<PlainCommentBlock> parseCommentLine(const QString &line)
{
    const auto match = commentLineRegex().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const QStringView marker = match.capturedView(1);
    // "#i" gives italic, "#box" gives box, and a bare "#" gives normal.
    const ChordProCommentStyle style = marker == u"i"     ? ChordProCommentStyle::italic
                                       : marker == u"box" ? ChordProCommentStyle::box
                                                          : ChordProCommentStyle::normal;
    return PlainCommentBlock(match.captured(2), style);
}

ChordProSectionType sectionTypeForName(const QString &name)
{
    const QString trimmed = ecmaTrim(name);
    const auto separator = nameSeparatorRegex().match(trimmed);
    // A name that starts with a separator gives an empty word: "2nd verse" reads as part.
    const QString word = (separator.hasMatch() ? trimmed.left(separator.capturedStart(0)) : trimmed).toLower();
    for (const auto &row : sectionWordTable()) {
        if (std::find(row.words.begin(), row.words.end(), word) != row.words.end())
            return row.type;
    }
    return ChordProSectionType::part;
}

QString commentLine(const QString &text, ChordProCommentStyle style)
{
    switch (style) {
    case ChordProCommentStyle::italic:
        return QStringLiteral("#i ") + text;
    case ChordProCommentStyle::box:
        return QStringLiteral("#box ") + text;
    case ChordProCommentStyle::normal:
        // Normal style, and any value the switch does not name, falls through to the bare "# "
        // marker.
        break;
    }
    return QStringLiteral("# ") + text;
}

bool PlainSongStructure::hasStructure() const
{
    // Any comment or section counts; a song made only of text runs has no structure.
    return std::any_of(blocks_.begin(), blocks_.end(),
                       [](const PlainSongBlock &block) { return !std::holds_alternative<PlainTextBlock>(block); });
}

PlainSongStructure PlainSongStructure::parse(const QString &text)
{
    QString normalized = text;
    // "\r\n" is replaced before lone "\r", so a Windows line break gives one "\n" and not two.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    const QStringList lines = normalized.split(u'\n');
    const qsizetype count = lines.size();

    std::vector<PlainSongBlock> blocks;
    QStringList run;
    qsizetype i = 0;
    while (i < count) {
        const QString &line = lines[i];
        if (const auto header = PlainSectionHeader::parse(line)) {
            flushRun(blocks, run);
            // An explicit end counts only when it comes before the next header.
            std::optional<qsizetype> explicitEnd;
            // The look-ahead stops at the first end line or the next header, whichever comes
            // first. An end line after a later header is left for the top level, which drops it.
            for (qsizetype j = i + 1; j < count; ++j) {
                if (isSectionEndLine(lines[j])) {
                    explicitEnd = j;
                    break;
                }
                if (isHeaderLine(lines[j]))
                    break;
            }
            // Without an end line, "[Chorus]", "la", "", "more" gives a section holding "la", and
            // the blank line returns to the top level. With "[/Chorus]" after "more", the section
            // holds "la", "" and "more".
            qsizetype end = i + 1;
            if (explicitEnd) {
                end = *explicitEnd;
            } else {
                // Without an end line the section stops at its first blank line.
                while (end < count && !ecmaTrim(lines[end]).isEmpty() && !isHeaderLine(lines[end]))
                    ++end;
            }
            std::vector<PlainSectionChild> children;
            QStringList childRun;
            // The header line and the end line are not children.
            for (qsizetype k = i + 1; k < end; ++k)
                appendLine(children, childRun, lines[k]);
            flushRun(children, childRun);
            blocks.emplace_back(PlainSectionBlock(header->type(), header->name(), std::move(children)));
            // The end line is consumed. Without one, the blank line or header that stopped the
            // section is read again at the top level.
            i = explicitEnd ? end + 1 : end;
            continue;
        }
        // An end line outside any section is dropped.
        if (!isSectionEndLine(line))
            appendLine(blocks, run, line);
        ++i;
    }
    // Lines still in the run after the last line form the final block.
    flushRun(blocks, run);
    return PlainSongStructure(std::move(blocks));
}

} // namespace stagora

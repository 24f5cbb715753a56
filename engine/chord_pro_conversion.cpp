/*
 * Converts between plain chord sheets (chord lines above lyric lines, bracketed section headers)
 * and ChordPro text in both directions. plainToChordPro reads the sheet through PlainSongStructure
 * and, inside each text run, classifies every line as a meta line, chord line, directive or lyric,
 * folding a chord line into the lyric below it by inserting "[chord]" at each chord's column.
 * chordProToPlain goes the other way line by line, splitting each bracketed lyric line into a
 * chord line over a lyric line, and tracks the open section to decide where an explicit
 * "[/Header]" end line is needed. isChordLine, stripMarkup and the directive and section-name
 * helpers serve both directions.
 */
#include "chord_pro_conversion.h"

#include "chord.h"
#include "plain_song_structure.h"
#include "style_markup.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

#include <optional>
#include <vector>

namespace stagora {

namespace {

const QRegularExpression &tokenRegex()
{
    // Each run of non-space characters is one token; its start offset serves as its column.
    static const QRegularExpression re = ecmaRegex(uR"(\S+)");
    return re;
}

const QRegularExpression &repeatMarkRegex()
{
    // Case-insensitive: "x2", "(X3)" and a half-parenthesised "(x2" all count.
    static const QRegularExpression re = ecmaRegex(uR"(^\(?x\d+\)?$)", u"i");
    return re;
}

const QRegularExpression &leadingGroupRegex()
{
    // A parenthesised group at the start or after whitespace; isChordLine blanks these out before
    // counting.
    static const QRegularExpression re = ecmaRegex(uR"((?<=^|\s)\([^)]*\))");
    return re;
}

const QRegularExpression &countedCharRegex()
{
    // Only these letters and digits count toward a chord line's allowance; punctuation such as "|"
    // or "-" costs nothing.
    static const QRegularExpression re = ecmaRegex(u"[a-zA-ZğüşöçıİĞÜŞÖÇ0-9]");
    return re;
}

const QRegularExpression &metaLineRegex()
{
    // "Capo : 3 " gives "Capo" and "3"; the lazy value and trailing spaces keep the value trimmed.
    static const QRegularExpression re = ecmaRegex(uR"(^\s*(capo|tempo|bpm|time)\s*:\s*(.+?)\s*$)", u"i");
    return re;
}

bool isBlank(const QString &line)
{
    return ecmaTrim(line).isEmpty();
}

bool isChordToken(const QString &token)
{
    return !isBlank(token) && parseChord(token).has_value();
}

// Number of non-overlapping matches; for countedCharRegex, the counted characters in one token.
qsizetype countMatches(const QRegularExpression &re, const QString &text)
{
    qsizetype count = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

struct MergeRecord {
    QString chord;
    qsizetype col;
};

// Chords go into the lyric at their columns, from the last to the first so that earlier columns
// stay valid; repeat marks ("x2") move to the end of the line.
QString mergeChordLine(const QString &chordLine, const QString &lyricLine)
{
    // Tokens that are neither chords nor repeat marks are dropped when merging. Example: "C     G"
    // over "Hello world" records C at 0 and G at 6, giving "[C]Hello [G]world".
    std::vector<MergeRecord> chords;
    QStringList repeats;
    auto it = tokenRegex().globalMatch(chordLine);
    while (it.hasNext()) {
        const auto token = it.next();
        const QString text = token.captured(0);
        if (isChordToken(text))
            chords.push_back({text, token.capturedStart(0)});
        else if (repeatMarkRegex().match(text).hasMatch())
            repeats.append(text);
    }

    QString lyric = lyricLine;
    // Chords are recorded in ascending column order, so padding the lyric to the last column is
    // enough for every insert to land in place.
    if (!chords.empty() && lyric.size() < chords.back().col)
        lyric += QString(chords.back().col - lyric.size(), u' ');
    for (auto chord = chords.rbegin(); chord != chords.rend(); ++chord)
        lyric.insert(chord->col, u'[' + chord->chord + u']');
    lyric = ecmaTrimRight(lyric);
    if (!repeats.isEmpty())
        lyric += u' ' + repeats.join(u' ');
    return lyric;
}

QString bracketChords(const QString &chordLine)
{
    // Only valid chord tokens get brackets; the spacing and other tokens stay: "C  (x2)" gives
    // "[C]  (x2)".
    const QString bracketed = ecmaReplace(chordLine, tokenRegex(), [](const QRegularExpressionMatch &token) {
        const QString text = token.captured(0);
        return isValidChord(text) ? u'[' + text + u']' : text;
    });
    return ecmaTrimRight(bracketed);
}

// Converts a run of plain lines in order; a chord line may take the lyric line below it.
void convertLines(const QStringList &lines, QStringList &out)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // Meta lines are checked before chord lines: "BPM: 90" gives "{tempo: 90}", "Capo: 3"
        // gives "{capo: 3}".
        if (const auto meta = metaLineRegex().match(line); meta.hasMatch()) {
            QString name = meta.captured(1).toLower();
            if (name == u"bpm")
                name = QStringLiteral("tempo");
            out.append(u'{' + name + QStringLiteral(": ") + meta.captured(2) + u'}');
        } else if (isChordLine(line)) {
            // The next line is merged only when it is a non-blank lyric; its style markup is
            // stripped first, and ++i consumes it.
            const bool merge = i + 1 < lines.size() && !isBlank(lines[i + 1]) && !isChordLine(lines[i + 1]) &&
                               !isDirectiveLine(lines[i + 1]);
            if (merge) {
                out.append(mergeChordLine(line, stripMarkup(lines[i + 1])));
                ++i;
            } else {
                out.append(bracketChords(line));
            }
        } else if (isDirectiveLine(line)) {
            out.append(line);
        } else {
            out.append(stripMarkup(line));
        }
    }
}

// Text runs and comments, at the top level or inside a section.
template <typename Variant> void convertChild(const Variant &block, bool raw, QStringList &out)
{
    // Raw sections keep their lines untouched; other alternatives append nothing.
    if (const auto *text = std::get_if<PlainTextBlock>(&block)) {
        if (raw)
            out.append(text->lines());
        else
            convertLines(text->lines(), out);
    } else if (const auto *comment = std::get_if<PlainCommentBlock>(&block)) {
        out.append(commentDirective(comment->text(), comment->style()));
    }
}

} // namespace

bool isDirectiveLine(const QString &line)
{
    return chordProDirectiveLineRegex().match(line).hasMatch();
}

QString directiveKey(const QString &name)
{
    return normalizeDirectiveName(name);
}

bool isChordLine(const QString &line)
{
    // Directive, section header and section end lines are never chord lines, even when their words
    // parse as chords.
    const QString trimmed = ecmaTrim(line);
    if (trimmed.isEmpty())
        return false;
    if (isDirectiveLine(trimmed) || PlainSectionHeader::parse(trimmed) || isSectionEndLine(trimmed))
        return false;
    // "(Intro)" or "(x2)" beside the chords is not lyric.
    const QString text = ecmaReplace(trimmed, leadingGroupRegex(), u" ");
    // Example: "Am to the end" has one chord but eight counted characters, so it is lyric; "Am I"
    // passes with one.
    qsizetype chords = 0;
    qsizetype others = 0;
    auto it = tokenRegex().globalMatch(text);
    while (it.hasNext()) {
        const QString token = it.next().captured(0);
        if (isChordToken(token))
            ++chords;
        else if (!repeatMarkRegex().match(token).hasMatch())
            others += countMatches(countedCharRegex(), token);
    }
    return chords >= 1 && others <= 2;
}

QString stripMarkup(const QString &text)
{
    // Copies the text before each run, then only the run's inner text (textStart to textEnd), then
    // moves past the run's end.
    const std::vector<StyleMarkupRun> runs = findStyleMarkup(text);
    if (runs.empty())
        return text;

    QString out;
    qsizetype cursor = 0;
    for (const StyleMarkupRun &run : runs) {
        out += QStringView(text).mid(cursor, run.start - cursor);
        out += QStringView(text).mid(run.textStart, run.textEnd - run.textStart);
        cursor = run.end;
    }
    out += QStringView(text).mid(cursor);
    return out;
}

QString sectionDirectiveWord(ChordProSectionType type)
{
    // Part and none share the fallback word.
    switch (type) {
    case ChordProSectionType::verse:
        return QStringLiteral("verse");
    case ChordProSectionType::chorus:
        return QStringLiteral("chorus");
    case ChordProSectionType::bridge:
        return QStringLiteral("bridge");
    case ChordProSectionType::tab:
        return QStringLiteral("tab");
    case ChordProSectionType::grid:
        return QStringLiteral("grid");
    case ChordProSectionType::part:
    case ChordProSectionType::none:
        break;
    }
    return QStringLiteral("part");
}

QString defaultSectionHeaderName(ChordProSectionType type)
{
    switch (type) {
    case ChordProSectionType::verse:
        return QStringLiteral("Kıta");
    case ChordProSectionType::chorus:
        return QStringLiteral("Nakarat");
    case ChordProSectionType::bridge:
        return QStringLiteral("Köprü");
    case ChordProSectionType::tab:
        return QStringLiteral("Tab");
    case ChordProSectionType::grid:
        return QStringLiteral("Grid");
    case ChordProSectionType::part:
    case ChordProSectionType::none:
        break;
    }
    return QStringLiteral("Bölüm");
}

QString commentDirective(const QString &text, ChordProCommentStyle style)
{
    // Normal style falls through to the short "{c: ...}" form.
    switch (style) {
    case ChordProCommentStyle::italic:
        return QStringLiteral("{ci: ") + text + u'}';
    case ChordProCommentStyle::box:
        return QStringLiteral("{comment_box: ") + text + u'}';
    case ChordProCommentStyle::normal:
        break;
    }
    return QStringLiteral("{c: ") + text + u'}';
}

QString plainToChordPro(const QString &text)
{
    const PlainSongStructure structure = PlainSongStructure::parse(text);
    QStringList out;
    for (const PlainSongBlock &block : structure.blocks()) {
        const auto *section = std::get_if<PlainSectionBlock>(&block);
        // Blocks outside any section convert like section children that are not raw.
        if (!section) {
            convertChild(block, false, out);
            continue;
        }
        const QString word = sectionDirectiveWord(section->type());
        // Tab and grid content is music notation, never chord lines to merge.
        const bool raw = section->type() == ChordProSectionType::tab || section->type() == ChordProSectionType::grid;
        // Tab and grid starts carry no label; other sections carry the plain section name.
        if (raw)
            out.append(QStringLiteral("{start_of_") + word + u'}');
        else
            out.append(QStringLiteral("{start_of_") + word + QStringLiteral(": ") + section->name() + u'}');
        for (const PlainSectionChild &child : section->children())
            convertChild(child, raw, out);
        out.append(QStringLiteral("{end_of_") + word + u'}');
    }
    // Lines joined with "\n" and no trailing newline.
    return out.join(u'\n');
}

QString sectionHeaderName(ChordProSectionType type, const QString &label, const SectionHeaderNames &names)
{
    const auto named = names.find(type);
    // The caller's name for the type wins over the default.
    const QString base = named != names.end() ? named->second : defaultSectionHeaderName(type);
    const QString trimmed = ecmaTrim(label);
    if (trimmed.isEmpty())
        return base;
    // When sectionTypeForName maps the label back to this same type, the label is the whole
    // header.
    if (sectionTypeForName(trimmed) == type)
        return trimmed;
    return base + QStringLiteral(": ") + trimmed;
}

QStringList chordProLineToPlain(const QString &line)
{
    // All bracket groups are collected first; when none holds a valid chord the line comes back
    // unchanged, brackets and all.
    std::vector<QRegularExpressionMatch> groups;
    bool anyChord = false;
    auto it = chordProBracketGroupRegex().globalMatch(line);
    while (it.hasNext()) {
        groups.push_back(it.next());
        anyChord = anyChord || isValidChord(groups.back().captured(1));
    }
    if (!anyChord)
        return {line};

    QString chordLine;
    QString lyric;
    qsizetype cursor = 0;
    for (const auto &group : groups) {
        // Text between groups goes to the lyric; a group that is not a chord stays in the lyric
        // with its brackets.
        lyric += QStringView(line).mid(cursor, group.capturedStart(0) - cursor);
        cursor = group.capturedEnd(0);
        const QString inner = ecmaTrim(group.capturedView(1));
        if (!isValidChord(inner)) {
            lyric += group.capturedView(0);
            continue;
        }
        // Chords that would touch the previous one move one column past it.
        qsizetype target = lyric.size();
        if (!chordLine.isEmpty() && lyric.size() <= chordLine.size())
            target = chordLine.size() + 1;
        if (chordLine.size() < target)
            chordLine += QString(target - chordLine.size(), u' ');
        chordLine += inner;
    }
    lyric += QStringView(line).mid(cursor);

    QStringList result{chordLine};
    // The lyric is trimmed on the right and left out when blank.
    if (!isBlank(lyric))
        result.append(ecmaTrimRight(lyric));
    return result;
}

QString chordProToPlain(const QString &text, const SectionHeaderNames &names)
{
    // A lone CR is not a line break here.
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalized.split(u'\n');

    // open is the section type being read, header its plain header, blankSeen whether a blank line
    // came inside it.
    std::optional<ChordProSectionType> open;
    QString header;
    bool blankSeen = false;
    QStringList out;

    auto isSectionStart = [](const QString &line) {
        const auto directive = chordProDirectiveLineRegex().match(line);
        return directive.hasMatch() && sectionStartDirectiveType(directiveKey(directive.captured(1))).has_value();
    };
    // The plain reader ends a section at its first blank line or next header; an end line is
    // needed only where that would fall in the wrong place.
    auto close = [&](qsizetype p) {
        if (!open)
            return;
        const bool startsSomething = p >= lines.size() || isBlank(lines[p]) || isSectionStart(lines[p]);
        if (blankSeen || !startsSomething)
            out.append(QStringLiteral("[/") + header + u']');
        open.reset();
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const auto directive = chordProDirectiveLineRegex().match(line);
        if (!directive.hasMatch()) {
            if (isBlank(line)) {
                // Blank lines pass through and, inside a section, set blankSeen.
                out.append(line);
                if (open)
                    blankSeen = true;
            } else if (open == ChordProSectionType::tab || open == ChordProSectionType::grid) {
                out.append(line);
            } else {
                out.append(chordProLineToPlain(line));
            }
            continue;
        }

        const QString key = directiveKey(directive.captured(1));
        const QString value = ecmaTrim(directive.capturedView(2));
        if (const auto start = sectionStartDirectiveType(key)) {
            // A new start closes the previous section; the start line itself counts as starting
            // something, so only blankSeen forces an end line.
            close(i);
            open = *start;
            header = sectionHeaderName(*start, value, names);
            blankSeen = false;
            out.append(u'[' + header + u']');
        } else if (key.startsWith(u"end_of_") || key == u"eov" || key == u"eoc" || key == u"eob" || key == u"eot" ||
                   key == u"eog") {
            close(i + 1);
        } else if (const auto style = commentDirectiveStyle(key)) {
            // Empty comments are dropped.
            if (!value.isEmpty())
                out.append(commentLine(value, *style));
        } else if (key == u"capo" || key == u"tempo" || key == u"time") {
            if (!value.isEmpty())
                out.append(key + QStringLiteral(": ") + value);
        }
    }
    return out.join(u'\n');
}

} // namespace stagora

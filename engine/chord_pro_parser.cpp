/*
 * Parses ChordPro text into a ChordProDocument: a flat list of blocks in source order plus tempo,
 * time and capo metadata. It also supplies the directive-name normalisation, section and comment
 * lookups and regexes the conversion code shares. parse walks the lines with a three-state mode:
 * in normal mode each line becomes a directive block, an empty line or a lyric line split into
 * chord and text tokens, while a tab or grid start switches to a raw mode that keeps lines
 * verbatim until that section's own end directive. isChordPro is a quick detector that looks for
 * directive lines or bracketed chords.
 */
#include "chord_pro_parser.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"

namespace stagora {

QString chordProSectionTypeName(ChordProSectionType type)
{
    switch (type) {
    case ChordProSectionType::verse:
        return QStringLiteral("ChordProSectionType.verse");
    case ChordProSectionType::chorus:
        return QStringLiteral("ChordProSectionType.chorus");
    case ChordProSectionType::bridge:
        return QStringLiteral("ChordProSectionType.bridge");
    case ChordProSectionType::tab:
        return QStringLiteral("ChordProSectionType.tab");
    case ChordProSectionType::grid:
        return QStringLiteral("ChordProSectionType.grid");
    case ChordProSectionType::part:
        return QStringLiteral("ChordProSectionType.part");
    case ChordProSectionType::none:
        break;
    }
    return QStringLiteral("ChordProSectionType.none");
}

QString chordProCommentStyleName(ChordProCommentStyle style)
{
    switch (style) {
    case ChordProCommentStyle::italic:
        return QStringLiteral("ChordProCommentStyle.italic");
    case ChordProCommentStyle::box:
        return QStringLiteral("ChordProCommentStyle.box");
    case ChordProCommentStyle::normal:
        break;
    }
    return QStringLiteral("ChordProCommentStyle.normal");
}

// True as soon as any token carries a chord.
bool ChordProLyricLine::hasChords() const
{
    for (const auto &token : tokens_) {
        if (token.chord())
            return true;
    }
    return false;
}

// Lyric text only, bracket groups that are not chords included.
QString ChordProLyricLine::plainText() const
{
    QString result;
    for (const auto &token : tokens_)
        result += token.text();
    return result;
}

const QRegularExpression &chordProDirectiveLineRegex()
{
    // "{soc: Chorus}" gives "soc" and " Chorus"; "{title}" leaves group 2 uncaptured, which
    // callers read as an empty value.
    static const QRegularExpression re = ecmaRegex(uR"(^\s*\{([^}:=]+)(?:[=:]([^}]*))?\}\s*$)");
    return re;
}

const QRegularExpression &chordProBracketGroupRegex()
{
    static const QRegularExpression re = ecmaRegex(uR"(\[([^\]]*)\])");
    return re;
}

const QRegularExpression &chordProStrictChordRegex()
{
    // Root, optional accidental, at most one quality word, up to two digits, at most one
    // maj/min/sus/add extension, optional slash bass: "Asus4" and "Bb/D" pass, "Cm7b5" fails.
    static const QRegularExpression re = ecmaRegex(
        uR"(^[A-G][#b]?(?:maj|min|m|M|dim|aug|sus|add)?\d{0,2}(?:maj\d+|min\d+|sus\d+|add\d+)?(?:/[A-G][#b]?)?$)");
    return re;
}

bool isStrictChordProChord(const QString &text)
{
    return chordProStrictChordRegex().match(text).hasMatch();
}

QString normalizeDirectiveName(const QString &name)
{
    // Spaces and hyphens both become underscores so long and spaced forms compare as one key.
    QString key = ecmaTrim(name).toLower();
    key.replace(u'-', u'_');
    key.replace(u' ', u'_');
    return key;
}

// Part has only the long form; no short start name maps to it.
std::optional<ChordProSectionType> sectionStartDirectiveType(const QString &key)
{
    if (key == u"start_of_verse" || key == u"sov")
        return ChordProSectionType::verse;
    if (key == u"start_of_chorus" || key == u"soc")
        return ChordProSectionType::chorus;
    if (key == u"start_of_bridge" || key == u"sob")
        return ChordProSectionType::bridge;
    if (key == u"start_of_tab" || key == u"sot")
        return ChordProSectionType::tab;
    if (key == u"start_of_grid" || key == u"sog")
        return ChordProSectionType::grid;
    if (key == u"start_of_part")
        return ChordProSectionType::part;
    return std::nullopt;
}

// Mirrors the start lookup; part again has only the long form.
std::optional<ChordProSectionType> sectionEndDirectiveType(const QString &key)
{
    if (key == u"end_of_verse" || key == u"eov")
        return ChordProSectionType::verse;
    if (key == u"end_of_chorus" || key == u"eoc")
        return ChordProSectionType::chorus;
    if (key == u"end_of_bridge" || key == u"eob")
        return ChordProSectionType::bridge;
    if (key == u"end_of_tab" || key == u"eot")
        return ChordProSectionType::tab;
    if (key == u"end_of_grid" || key == u"eog")
        return ChordProSectionType::grid;
    if (key == u"end_of_part")
        return ChordProSectionType::part;
    return std::nullopt;
}

std::optional<ChordProCommentStyle> commentDirectiveStyle(const QString &key)
{
    // Long and short comment names map to the same style.
    if (key == u"comment" || key == u"c")
        return ChordProCommentStyle::normal;
    if (key == u"comment_italic" || key == u"ci")
        return ChordProCommentStyle::italic;
    if (key == u"comment_box" || key == u"cb")
        return ChordProCommentStyle::box;
    return std::nullopt;
}

namespace {

const QRegularExpression &emptyLineRegex()
{
    // A line of only whitespace counts as empty.
    static const QRegularExpression re = ecmaRegex(uR"(^\s*$)");
    return re;
}

QStringList splitLines(const QString &text)
{
    // Both CRLF and a lone CR end a line here.
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    return normalized.split(u'\n');
}

// Bracket groups holding a strict chord start a token; any other group stays in the text,
// brackets and all.
std::vector<ChordProToken> tokenize(const QString &line)
{
    // Pairs of chord and following text; appendText extends the last token or, before any token
    // exists, starts a chordless one.
    std::vector<std::pair<std::optional<QString>, QString>> tokens;
    auto appendText = [&tokens](QStringView text) {
        if (tokens.empty())
            tokens.emplace_back(std::nullopt, text.toString());
        else
            tokens.back().second += text;
    };

    qsizetype cursor = 0;
    auto it = chordProBracketGroupRegex().globalMatch(line);
    // One match of lookahead is kept because a chord token's text runs up to the start of the next
    // bracket group.
    auto next = it.hasNext() ? std::optional(it.next()) : std::nullopt;
    while (next) {
        const QRegularExpressionMatch group = *next;
        next = it.hasNext() ? std::optional(it.next()) : std::nullopt;
        const qsizetype start = group.capturedStart(0);
        if (start < cursor)
            continue;
        if (start > cursor)
            appendText(QStringView(line).mid(cursor, start - cursor));
        const QString inner = ecmaTrim(group.capturedView(1));
        if (isStrictChordProChord(inner)) {
            // Example "[C]Hello [G]world" gives (C, "Hello ") and (G, "world"); a following
            // non-chord group is then appended to the same token's text.
            const qsizetype textEnd = next ? next->capturedStart(0) : line.size();
            tokens.emplace_back(inner, line.mid(group.capturedEnd(0), textEnd - group.capturedEnd(0)));
            cursor = textEnd;
        } else {
            appendText(group.capturedView(0));
            cursor = group.capturedEnd(0);
        }
    }
    // Appends text after a trailing non-chord group, and guarantees one chordless token for a line
    // without any.
    if (cursor < line.size() || tokens.empty())
        appendText(QStringView(line).mid(cursor));

    std::vector<ChordProToken> result;
    result.reserve(tokens.size());
    for (auto &[chord, text] : tokens)
        result.emplace_back(std::move(chord), std::move(text));
    return result;
}

std::optional<QString> nonEmpty(const QString &value)
{
    // Empty text becomes none so an empty value is stored as absent.
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

} // namespace

ChordProDocument ChordProParser::parse(const QString &text)
{
    enum class Mode { normal, tab, grid };
    Mode mode = Mode::normal;
    std::optional<qint64> tempo;
    std::optional<QString> time;
    std::optional<qint64> capo;
    std::vector<ChordProBlock> blocks;

    const QStringList lines = splitLines(text);
    // At most one block per line.
    blocks.reserve(lines.size());
    for (const QString &line : lines) {
        const auto directive = chordProDirectiveLineRegex().match(line);
        if (mode != Mode::normal) {
            // Tab and grid content is raw: only its own end directive closes it.
            if (directive.hasMatch()) {
                // Only the end directive of the open kind closes raw mode; any other directive
                // line, even another end, is kept as content.
                const auto end = sectionEndDirectiveType(normalizeDirectiveName(directive.captured(1)));
                if (end == (mode == Mode::tab ? ChordProSectionType::tab : ChordProSectionType::grid)) {
                    blocks.emplace_back(ChordProSectionEnd(*end));
                    mode = Mode::normal;
                    continue;
                }
            }
            if (mode == Mode::tab)
                blocks.emplace_back(ChordProTabLine(line));
            else
                blocks.emplace_back(ChordProGridLine(line));
            continue;
        }

        if (!directive.hasMatch()) {
            if (emptyLineRegex().match(line).hasMatch())
                blocks.emplace_back(ChordProEmptyLine{});
            else
                blocks.emplace_back(ChordProLyricLine(tokenize(line)));
            continue;
        }

        const QString name = normalizeDirectiveName(directive.captured(1));
        const QString value = ecmaTrim(directive.capturedView(2));
        // A later tempo, time or capo directive overwrites an earlier one.
        if (name == u"tempo") {
            tempo = parseIntStrict(value);
        } else if (name == u"time") {
            time = nonEmpty(value);
        } else if (name == u"capo") {
            capo = parseIntStrict(value);
        } else if (const auto start = sectionStartDirectiveType(name)) {
            // Tab and grid starts drop any label.
            if (*start == ChordProSectionType::tab) {
                blocks.emplace_back(ChordProSectionStart(*start));
                mode = Mode::tab;
            } else if (*start == ChordProSectionType::grid) {
                blocks.emplace_back(ChordProSectionStart(*start));
                mode = Mode::grid;
            } else {
                blocks.emplace_back(ChordProSectionStart(*start, nonEmpty(value)));
            }
        } else if (const auto end = sectionEndDirectiveType(name)) {
            // Tab and grid ends outside their own block are noise.
            if (*end != ChordProSectionType::tab && *end != ChordProSectionType::grid)
                blocks.emplace_back(ChordProSectionEnd(*end));
        } else if (name == u"column_break") {
            blocks.emplace_back(ChordProColumnBreak{});
        } else if (name == u"new_page" || name == u"np" || name == u"new_physical_page" || name == u"npp") {
            blocks.emplace_back(ChordProPageBreak{});
        } else if (const auto style = commentDirectiveStyle(name)) {
            // Empty comments produce no block.
            if (!value.isEmpty())
                blocks.emplace_back(ChordProComment(value, *style));
        }
        // Header directives (title, artist, key, ...) and unknown names add nothing.
    }
    return ChordProDocument(ChordProMeta(tempo, time, capo), std::move(blocks));
}

bool ChordProParser::isChordPro(const QString &text)
{
    // Empty text is never ChordPro.
    if (text.isEmpty())
        return false;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        // Lines split on "\n" only and are trimmed, so one directive line anywhere is enough.
        if (chordProDirectiveLineRegex().match(ecmaTrim(line)).hasMatch())
            return true;
    }
    int chords = 0;
    auto it = chordProBracketGroupRegex().globalMatch(text);
    while (it.hasNext()) {
        // Otherwise the strict bracketed chords are counted across the whole text; the second one
        // decides.
        if (isStrictChordProChord(ecmaTrim(it.next().capturedView(1))) && ++chords >= 2)
            return true;
    }
    return false;
}

} // namespace stagora

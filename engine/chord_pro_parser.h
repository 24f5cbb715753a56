#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace stagora {

// Kinds of song sections. The parsers never produce none; renderers use it for "outside any section".
enum class ChordProSectionType { verse, chorus, bridge, tab, grid, part, none };
enum class ChordProCommentStyle { normal, italic, box };

// The text forms "ChordProSectionType.verse", "ChordProCommentStyle.box", ... (not named toString,
// which Qt Test looks up for its own char* form).
QString chordProSectionTypeName(ChordProSectionType type);
QString chordProCommentStyleName(ChordProCommentStyle style);

class ChordProMeta {
public:
    ChordProMeta() = default;
    ChordProMeta(std::optional<qint64> tempo, std::optional<QString> time, std::optional<qint64> capo)
        : tempo_(tempo), time_(std::move(time)), capo_(capo)
    {
    }

    const std::optional<qint64> &tempo() const { return tempo_; }
    const std::optional<QString> &time() const { return time_; }
    const std::optional<qint64> &capo() const { return capo_; }

    bool operator==(const ChordProMeta &) const = default;

private:
    std::optional<qint64> tempo_;
    std::optional<QString> time_;
    std::optional<qint64> capo_;
};

// A chord (the trimmed bracket content) and the lyric text that follows it.
class ChordProToken {
public:
    ChordProToken(std::optional<QString> chord, QString text) : chord_(std::move(chord)), text_(std::move(text)) {}

    const std::optional<QString> &chord() const { return chord_; }
    const QString &text() const { return text_; }

    bool operator==(const ChordProToken &) const = default;

private:
    std::optional<QString> chord_;
    QString text_;
};

class ChordProLyricLine {
public:
    // Never empty: a line without chords is one chordless token.
    explicit ChordProLyricLine(std::vector<ChordProToken> tokens) : tokens_(std::move(tokens)) {}

    const std::vector<ChordProToken> &tokens() const { return tokens_; }
    bool hasChords() const;
    // The token texts joined, chords left out.
    QString plainText() const;

    bool operator==(const ChordProLyricLine &) const = default;

private:
    std::vector<ChordProToken> tokens_;
};

struct ChordProEmptyLine {
    bool operator==(const ChordProEmptyLine &) const = default;
};

class ChordProComment {
public:
    ChordProComment(QString text, ChordProCommentStyle style) : text_(std::move(text)), style_(style) {}

    // Trimmed and never empty.
    const QString &text() const { return text_; }
    ChordProCommentStyle style() const { return style_; }

    bool operator==(const ChordProComment &) const = default;

private:
    QString text_;
    ChordProCommentStyle style_;
};

class ChordProSectionStart {
public:
    explicit ChordProSectionStart(ChordProSectionType type, std::optional<QString> label = std::nullopt)
        : type_(type), label_(std::move(label))
    {
    }

    ChordProSectionType type() const { return type_; }
    // None for tab and grid sections and when the directive has no value.
    const std::optional<QString> &label() const { return label_; }

    bool operator==(const ChordProSectionStart &) const = default;

private:
    ChordProSectionType type_;
    std::optional<QString> label_;
};

class ChordProSectionEnd {
public:
    explicit ChordProSectionEnd(ChordProSectionType type) : type_(type) {}

    ChordProSectionType type() const { return type_; }

    bool operator==(const ChordProSectionEnd &) const = default;

private:
    ChordProSectionType type_;
};

// A raw line between {start_of_tab} and {end_of_tab}, kept exactly as written.
class ChordProTabLine {
public:
    explicit ChordProTabLine(QString line) : line_(std::move(line)) {}

    const QString &line() const { return line_; }

    bool operator==(const ChordProTabLine &) const = default;

private:
    QString line_;
};

// A raw line between {start_of_grid} and {end_of_grid}, kept exactly as written.
class ChordProGridLine {
public:
    explicit ChordProGridLine(QString line) : line_(std::move(line)) {}

    const QString &line() const { return line_; }

    bool operator==(const ChordProGridLine &) const = default;

private:
    QString line_;
};

struct ChordProColumnBreak {
    bool operator==(const ChordProColumnBreak &) const = default;
};

struct ChordProPageBreak {
    bool operator==(const ChordProPageBreak &) const = default;
};

// One block of a parsed song; the alternative held tells its kind.
using ChordProBlock =
    std::variant<ChordProLyricLine, ChordProEmptyLine, ChordProComment, ChordProSectionStart, ChordProSectionEnd,
                 ChordProTabLine, ChordProGridLine, ChordProColumnBreak, ChordProPageBreak>;

class ChordProDocument {
public:
    ChordProDocument(ChordProMeta meta, std::vector<ChordProBlock> blocks)
        : meta_(std::move(meta)), blocks_(std::move(blocks))
    {
    }

    const ChordProMeta &meta() const { return meta_; }
    // In source order. Section starts and ends are passed on as written, balanced or not.
    const std::vector<ChordProBlock> &blocks() const { return blocks_; }

    bool operator==(const ChordProDocument &) const = default;

private:
    ChordProMeta meta_;
    std::vector<ChordProBlock> blocks_;
};

class ChordProParser {
public:
    // Tolerant: never fails; unknown directives are dropped, bracket contents that are not chords
    // stay in the lyric with their brackets.
    static ChordProDocument parse(const QString &text);
    // True when some line is a directive line, or the text holds at least two bracketed chords.
    static bool isChordPro(const QString &text);
};

// Trimmed, lower-cased, every "-" and space turned into "_": "Start-Of-Chorus" and
// "start of chorus" both give "start_of_chorus".
QString normalizeDirectiveName(const QString &name);

// The section a normalised directive name starts or ends ("soc", "start_of_chorus", "eot", ...),
// or none for any other name.
std::optional<ChordProSectionType> sectionStartDirectiveType(const QString &key);
std::optional<ChordProSectionType> sectionEndDirectiveType(const QString &key);
// The comment style of a normalised comment directive name ("c", "comment_italic", "cb", ...).
std::optional<ChordProCommentStyle> commentDirectiveStyle(const QString &key);

// A whole line that is one directive: group 1 the name, group 2 the value after ":" or "=".
const QRegularExpression &chordProDirectiveLineRegex();
// "[...]": group 1 the content.
const QRegularExpression &chordProBracketGroupRegex();
// The narrow chord grammar of ChordPro lyric lines (Asus4, F#m7, Bb/D; not Cm7b5 or C#).
const QRegularExpression &chordProStrictChordRegex();
bool isStrictChordProChord(const QString &text);

} // namespace stagora

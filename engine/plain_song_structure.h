#pragma once

#include "chord_pro_parser.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace stagora {

// Consecutive source lines, unchanged, blank lines included.
class PlainTextBlock {
public:
    explicit PlainTextBlock(QStringList lines) : lines_(std::move(lines)) {}

    const QStringList &lines() const { return lines_; }

    bool operator==(const PlainTextBlock &) const = default;

private:
    QStringList lines_;
};

// A "# text", "#i text" or "#box text" line.
class PlainCommentBlock {
public:
    PlainCommentBlock(QString text, ChordProCommentStyle style) : text_(std::move(text)), style_(style) {}

    // Without the marker, trimmed.
    const QString &text() const { return text_; }
    ChordProCommentStyle style() const { return style_; }

    bool operator==(const PlainCommentBlock &) const = default;

private:
    QString text_;
    ChordProCommentStyle style_;
};

// Sections do not nest: their children are only text runs and comments.
using PlainSectionChild = std::variant<PlainTextBlock, PlainCommentBlock>;

class PlainSectionBlock {
public:
    PlainSectionBlock(ChordProSectionType type, QString name, std::vector<PlainSectionChild> children)
        : type_(type), name_(std::move(name)), children_(std::move(children))
    {
    }

    ChordProSectionType type() const { return type_; }
    // The header text, trimmed.
    const QString &name() const { return name_; }
    const std::vector<PlainSectionChild> &children() const { return children_; }

    bool operator==(const PlainSectionBlock &) const = default;

private:
    ChordProSectionType type_;
    QString name_;
    std::vector<PlainSectionChild> children_;
};

// One top-level block of a plain song; the alternative held tells its kind.
using PlainSongBlock = std::variant<PlainTextBlock, PlainCommentBlock, PlainSectionBlock>;

// A bracketed header line such as "[Chorus]" or "[Verse 2]".
class PlainSectionHeader {
public:
    PlainSectionHeader(ChordProSectionType type, QString name) : type_(type), name_(std::move(name)) {}

    ChordProSectionType type() const { return type_; }
    const QString &name() const { return name_; }

    // None unless the line is a header; "[Am]", "[C/E]" and repeat marks such as "[x2]" are not.
    static std::optional<PlainSectionHeader> parse(const QString &line);

    bool operator==(const PlainSectionHeader &) const = default;

private:
    ChordProSectionType type_;
    QString name_;
};

// A plain chord sheet read into text runs, comment lines and bracketed sections.
class PlainSongStructure {
public:
    explicit PlainSongStructure(std::vector<PlainSongBlock> blocks) : blocks_(std::move(blocks)) {}

    // Never fails: stray end lines are dropped, unknown section names give part.
    static PlainSongStructure parse(const QString &text);

    const std::vector<PlainSongBlock> &blocks() const { return blocks_; }
    // True when some block is a section or a comment, so the song view draws structure.
    bool hasStructure() const;

    bool operator==(const PlainSongStructure &) const = default;

private:
    std::vector<PlainSongBlock> blocks_;
};

// "[/Chorus]" and the like; the name is not compared with the open section.
bool isSectionEndLine(const QString &line);
std::optional<PlainCommentBlock> parseCommentLine(const QString &line);
// The section kind named by the first word of a header, in many languages; part when unknown.
ChordProSectionType sectionTypeForName(const QString &name);
// "# text", "#i text" or "#box text": the inverse of parseCommentLine for a trimmed, non-empty text.
QString commentLine(const QString &text, ChordProCommentStyle style);

} // namespace stagora

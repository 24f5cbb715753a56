#pragma once

#include "source_edit.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace stagora {

// The editor's style tools: bold, italic, underline, a text colour ("red"), a background
// ("bg-yellow") and a text size ("size-20"), written as inline markup (engine/style_markup.h)
// into lyric lines. Chord lines, directives, section lines, comment lines and blank lines are never
// styled.

// Puts the tag on the selected characters, or on the caret's whole line; a tag of the same kind
// (another colour, background or size) is replaced. When every selected character of a line
// already has the tag, it comes off that line instead. None when no line changes.
std::optional<SourceEdit> styleSource(const QString &text, const TextSelection &selection, const QString &tag);

// Takes every style off the selected characters, or off the caret's whole line. None when no line
// changes.
std::optional<SourceEdit> clearStyle(const QString &text, const TextSelection &selection);

// The tags of one character, in the order they were added. Compares by content, order aside.
class StyleTags {
public:
    StyleTags() = default;
    explicit StyleTags(const QStringList &tags);

    const QStringList &list() const { return tags_; }
    bool isEmpty() const { return tags_.isEmpty(); }
    bool contains(const QString &tag) const { return tags_.contains(tag); }
    // Added at the end unless already there.
    StyleTags with(const QString &tag) const;
    StyleTags withoutKind(const QString &kind) const;
    // Bold, italic, underline, colour, background, size; tags of one rank keep their order.
    QStringList sortedByRank() const;

    bool operator==(const StyleTags &other) const;

private:
    QStringList tags_;
};

// One line of lyric text read into its characters and their tags, and written back with canonical
// markup: full tag names in rank order, one run per stretch of equal tags, blanks at the edges of
// a run outside its markup.
class StyledLine {
public:
    struct Character {
        QChar character;
        qsizetype raw = 0; // offset in the line as written, markup included
        StyleTags tags;

        bool operator==(const Character &) const = default;
    };

    explicit StyledLine(std::vector<Character> characters) : characters_(std::move(characters)) {}

    static StyledLine parse(const QString &line);
    QString serialize() const;

    // The characters of the text; the markup itself has none.
    const std::vector<Character> &characters() const { return characters_; }

    bool operator==(const StyledLine &) const = default;

private:
    std::vector<Character> characters_;
};

} // namespace stagora

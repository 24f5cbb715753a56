#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace stagora {

// The editor's selection in a song's source, in UTF-16 offsets as QString counts them. The base is
// where the selection was started, the extent where it ends (the caret); either may be the smaller.
// The UI maps its own cursor (anchor and position) to this value and back.
class TextSelection {
public:
    // No selection.
    TextSelection() = default;
    TextSelection(qsizetype base, qsizetype extent) : base_(base), extent_(extent) {}
    static TextSelection collapsed(qsizetype offset) { return {offset, offset}; }

    qsizetype base() const { return base_; }
    qsizetype extent() const { return extent_; }
    qsizetype start() const { return std::min(base_, extent_); }
    qsizetype end() const { return std::max(base_, extent_); }
    // A caret: nothing selected.
    bool isCollapsed() const { return base_ == extent_; }
    // False when the editor has no selection at all (a negative offset).
    bool isValid() const { return start() >= 0; }

    bool operator==(const TextSelection &) const = default;

private:
    qsizetype base_ = -1;
    qsizetype extent_ = -1;
};

// The outcome of an editor source operation: the whole new source text and the selection the
// editor shows afterwards. Operations return none instead when there is nothing to change.
class SourceEdit {
public:
    SourceEdit(QString text, TextSelection selection) : text_(std::move(text)), selection_(selection) {}

    const QString &text() const { return text_; }
    const TextSelection &selection() const { return selection_; }

    SourceEdit copyWith(std::optional<QString> text = std::nullopt,
                        std::optional<TextSelection> selection = std::nullopt) const
    {
        return SourceEdit(text ? *text : text_, selection ? *selection : selection_);
    }

    bool operator==(const SourceEdit &) const = default;

private:
    QString text_;
    TextSelection selection_;
};

// ChordPro when the whole source reads as ChordPro; each operation decides this once.
bool isChordProSource(const QString &text);

// Steps shared by the editor's source operations.
namespace source_edit {

// Whole lines of a text: start is the first character of the first line, end the line break
// after the last line (or the end of the text). The text between holds no final line break.
struct LineRange {
    qsizetype start = 0;
    qsizetype end = 0;

    bool operator==(const LineRange &) const = default;
};

// The lines a selection touches. A selection that ends just after a line break does not take in
// the line that follows; offsets outside the text are clamped to it.
LineRange lines(const QString &text, const TextSelection &selection);
// The lines of a range, split at "\n".
QStringList rangeLines(const QString &text, const LineRange &range);
// The range replaced by the new lines, which end up selected.
SourceEdit replace(const QString &text, const LineRange &range, const QStringList &newLines);
// A plain header or end line ("[Chorus]", "[/Chorus]") or a section start or end directive.
bool isSectionLine(const QString &line);
// Whether the offset lies after a "[" opened earlier on its own line and not closed since.
bool insideBrackets(const QString &text, qsizetype offset);
// White space only, or empty.
bool isBlankLine(QStringView line);

// Inline chords are chordProBracketGroupRegex and directive lines chordProDirectiveLineRegex
// (engine/chord_pro_parser.h), the same patterns the ChordPro reader uses.

// "\S+".
const QRegularExpression &tokenRegex();

} // namespace source_edit

} // namespace stagora

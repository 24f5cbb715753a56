#pragma once

// One notation for a source text with the editor's selection in it, so that a test row shows the
// text and its offsets at once:
//   "ab‸c"      a caret at offset 2
//   "a⟦bc⟧d"    base 1, extent 3 (⟦ marks the base, ⟧ the extent)
//   "a⟧bc⟦d"    the same characters selected backwards: base 3, extent 1
//   "abc"       no markers: no selection (an invalid one)
// A result of none is written "nothing".

#include "engine/source_edit.h"

#include <QString>

#include <optional>

namespace stagora::testing {

inline constexpr char16_t caretMark = u'\u2038';
inline constexpr char16_t baseMark = u'\u27E6';
inline constexpr char16_t extentMark = u'\u27E7';

struct MarkedText {
    QString text;
    TextSelection selection;
};

inline MarkedText unmark(const QString &marked)
{
    MarkedText result;
    qsizetype base = -1;
    qsizetype extent = -1;
    for (const QChar c : marked) {
        if (c == caretMark) {
            base = extent = result.text.size();
        } else if (c == baseMark) {
            base = result.text.size();
        } else if (c == extentMark) {
            extent = result.text.size();
        } else {
            result.text += c;
        }
    }
    if (base >= 0 && extent >= 0)
        result.selection = TextSelection(base, extent);
    else if (base >= 0 || extent >= 0)
        qFatal("unbalanced selection markers in %s", qPrintable(marked));
    return result;
}

inline QString mark(const QString &text, const TextSelection &selection)
{
    if (!selection.isValid())
        return text;
    if (selection.end() > text.size())
        return text +
               QStringLiteral("<selection %1..%2 beyond the text>").arg(selection.base()).arg(selection.extent());
    QString marked = text;
    if (selection.isCollapsed()) {
        marked.insert(selection.base(), QChar(caretMark));
        return marked;
    }
    // Insert the later marker first so that the earlier offset stays right.
    const bool forward = selection.base() < selection.extent();
    marked.insert(selection.end(), QChar(forward ? extentMark : baseMark));
    marked.insert(selection.start(), QChar(forward ? baseMark : extentMark));
    return marked;
}

inline QString mark(const SourceEdit &edit)
{
    return mark(edit.text(), edit.selection());
}

inline QString mark(const std::optional<SourceEdit> &edit)
{
    return edit ? mark(*edit) : QStringLiteral("nothing");
}

} // namespace stagora::testing

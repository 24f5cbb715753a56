#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace stagora {

// Inline style markup inside one line of lyric text: "*b+red:Amazing*". A star, a tag list of
// letters, digits, "+" and "-", a colon, the styled text, and a closing star. There is no escape,
// and markup never spans a line break, so callers hand over one line at a time.
//
// The styled text ends at the first later star that does not itself open markup (a star followed
// by "tag:" starts the next run instead of closing this one). Without such a star before the next
// opening or the end of the line, the text runs up to there and has no closing star.
//
// Every reader of markup (removing it, restyling it in the editor, drawing it) goes through
// findStyleMarkup, so they agree on where each run ends.

// One run of markup; offsets are UTF-16 positions in the line.
struct StyleMarkupRun {
    qsizetype start = 0;     // the opening star
    qsizetype textStart = 0; // just past the colon
    qsizetype textEnd = 0;   // the closing star, or where the text runs out
    qsizetype end = 0;       // just past the closing star, or textEnd when there is none
    QString tagList;         // as written between the star and the colon ("b+red")

    bool closed() const { return end > textEnd; }
    bool operator==(const StyleMarkupRun &) const = default;
};

// "\*([A-Za-z0-9+\-]+):", group 1 the tag list.
const QRegularExpression &styleMarkupOpeningRegex();

// Every run in the line, left to right, without overlaps; empty when the line holds no markup.
std::vector<StyleMarkupRun> findStyleMarkup(const QString &line);

// The tag names of a tag list: cut at "+", each piece trimmed and lower-cased, "b", "i" and "u"
// spelled out as "bold", "italic" and "underline". Empty pieces ("b++i") are dropped.
QStringList styleTagNames(QStringView tagList);

// The kind of a tag: "bold", "italic", "underline", "bg" (a "bg-" background colour), "size"
// (a "size-" text size), or "color" for any other tag (a text colour).
QString styleTagKind(const QString &tag);

} // namespace stagora

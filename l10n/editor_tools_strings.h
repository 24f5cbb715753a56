#pragma once

#include "engine/editor_sections.h"
#include "l10n/locale.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

namespace stagora {

// The texts of the source editor's tools menu in the 18 languages. The editor carries this small
// table with it instead of using the message catalogue, and picks the language from the locale of
// the screen it is shown on. Only SongSection is taken from the engine, so nothing here links it.
class EditorToolsStrings {
public:
    // Key to text.
    using Texts = QHash<QString, QString>;
    // Key and text pairs in table order.
    using TableEntries = QList<std::pair<QString, QString>>;

    // A text is looked up in texts, then in fallback, and is the key itself when neither has it.
    EditorToolsStrings(Texts texts, Texts fallback) : texts_(std::move(texts)), fallback_(std::move(fallback)) {}

    // The texts for the language of a screen's locale. The C locale counts as no locale and gives
    // English. Codes are compared in their current form, and Norwegian, which the platform reports
    // as "nb", finds the "no" table.
    static EditorToolsStrings of(const QLocale &locale);
    // The same for the application's locale, by its language code.
    static EditorToolsStrings of(const Locale &locale);
    // The table of the language code, or the English table when the code has none; English is the
    // fallback either way.
    static EditorToolsStrings forLanguage(QStringView code);

    // The language codes with a table, in alphabetical order.
    static const QStringList &languageCodes();
    // Every text key, in table order.
    static const QStringList &keys();
    // The table of a language code as it is written, empty for a code without one.
    static TableEntries table(QStringView code);

    QString tools() const { return t(QStringLiteral("tools")); }
    QString transpose() const { return t(QStringLiteral("transpose")); }
    QString selectedLines() const { return t(QStringLiteral("selectedLines")); }
    QString wholeSong() const { return t(QStringLiteral("wholeSong")); }
    QString toKeyNone() const { return t(QStringLiteral("toKeyNone")); }
    QString format() const { return t(QStringLiteral("format")); }
    QString nowChordPro() const { return t(QStringLiteral("nowChordPro")); }
    QString nowPlain() const { return t(QStringLiteral("nowPlain")); }
    QString toPlain() const { return t(QStringLiteral("toPlain")); }
    QString toChordPro() const { return t(QStringLiteral("toChordPro")); }
    QString convertedToPlain() const { return t(QStringLiteral("convertedToPlain")); }
    QString convertedToChordPro() const { return t(QStringLiteral("convertedToChordPro")); }
    QString section() const { return t(QStringLiteral("section")); }
    QString cursorParagraph() const { return t(QStringLiteral("cursorParagraph")); }
    QString removeSection() const { return t(QStringLiteral("removeSection")); }
    QString style() const { return t(QStringLiteral("style")); }
    QString noInlineStyle() const { return t(QStringLiteral("noInlineStyle")); }
    QString selectedText() const { return t(QStringLiteral("selectedText")); }
    QString cursorLine() const { return t(QStringLiteral("cursorLine")); }
    QString bold() const { return t(QStringLiteral("bold")); }
    QString italic() const { return t(QStringLiteral("italic")); }
    QString underline() const { return t(QStringLiteral("underline")); }
    QString textColor() const { return t(QStringLiteral("textColor")); }
    QString highlight() const { return t(QStringLiteral("highlight")); }
    QString size() const { return t(QStringLiteral("size")); }
    QString clearStyle() const { return t(QStringLiteral("clearStyle")); }
    QString comment() const { return t(QStringLiteral("comment")); }
    QString italicComment() const { return t(QStringLiteral("italicComment")); }
    QString boxComment() const { return t(QStringLiteral("boxComment")); }

    // The section's label, which is also the header name the editor writes into the song; every
    // language's names are words the plain song reader takes for the same kind of section.
    QString sectionName(SongSection section) const;
    // "size-13", "size-20" and "size-24" by name; any other tag as it is.
    QString sizeName(const QString &tag) const;
    // The text and highlight colour names ("red" ... "yellow"); any other name as it is.
    QString colorName(const QString &name) const;

private:
    QString t(const QString &key) const;

    Texts texts_;
    Texts fallback_;
};

} // namespace stagora

/*
 * Checks EditorToolsStrings, the per-language texts of the editor's tools menu. Every language
 * table must hold exactly the expected keys in order, with non-blank, untrimmed-free texts. Each
 * getter must read its own key. A locale must pick the right language, with English for unknown
 * ones, and lookups go from the chosen table to a fallback table to the key itself. Size and
 * colour tags must get their names. Section names written by the editor must read back as the same
 * section type through PlainSongStructure and chordProToPlain.
 */
#include "engine/chord_pro_conversion.h"
#include "engine/editor_sections.h"
#include "engine/plain_song_structure.h"
#include "l10n/editor_tools_strings.h"

#include <QLocale>
#include <QTest>

#include <functional>
#include <optional>
#include <variant>

using namespace stagora;

// Registers SongSection so sectionNamesReadBack_data can use it as a column type.
Q_DECLARE_METATYPE(stagora::SongSection)

namespace {

using Getter = QString (EditorToolsStrings::*)() const;

// The menu's own getters by the key each must read.
const QList<std::pair<QString, Getter>> &getters()
{
    // Only the 29 keys with a getter of their own appear here. The other 17 keys in kKeys are
    // reached through sectionName, sizeName, colorName or a table lookup.
    static const QList<std::pair<QString, Getter>> list = {
        {QStringLiteral("tools"), &EditorToolsStrings::tools},
        {QStringLiteral("transpose"), &EditorToolsStrings::transpose},
        {QStringLiteral("selectedLines"), &EditorToolsStrings::selectedLines},
        {QStringLiteral("wholeSong"), &EditorToolsStrings::wholeSong},
        {QStringLiteral("toKeyNone"), &EditorToolsStrings::toKeyNone},
        {QStringLiteral("format"), &EditorToolsStrings::format},
        {QStringLiteral("nowChordPro"), &EditorToolsStrings::nowChordPro},
        {QStringLiteral("nowPlain"), &EditorToolsStrings::nowPlain},
        {QStringLiteral("toPlain"), &EditorToolsStrings::toPlain},
        {QStringLiteral("toChordPro"), &EditorToolsStrings::toChordPro},
        {QStringLiteral("convertedToPlain"), &EditorToolsStrings::convertedToPlain},
        {QStringLiteral("convertedToChordPro"), &EditorToolsStrings::convertedToChordPro},
        {QStringLiteral("section"), &EditorToolsStrings::section},
        {QStringLiteral("cursorParagraph"), &EditorToolsStrings::cursorParagraph},
        {QStringLiteral("removeSection"), &EditorToolsStrings::removeSection},
        {QStringLiteral("style"), &EditorToolsStrings::style},
        {QStringLiteral("noInlineStyle"), &EditorToolsStrings::noInlineStyle},
        {QStringLiteral("selectedText"), &EditorToolsStrings::selectedText},
        {QStringLiteral("cursorLine"), &EditorToolsStrings::cursorLine},
        {QStringLiteral("bold"), &EditorToolsStrings::bold},
        {QStringLiteral("italic"), &EditorToolsStrings::italic},
        {QStringLiteral("underline"), &EditorToolsStrings::underline},
        {QStringLiteral("textColor"), &EditorToolsStrings::textColor},
        {QStringLiteral("highlight"), &EditorToolsStrings::highlight},
        {QStringLiteral("size"), &EditorToolsStrings::size},
        {QStringLiteral("clearStyle"), &EditorToolsStrings::clearStyle},
        {QStringLiteral("comment"), &EditorToolsStrings::comment},
        {QStringLiteral("italicComment"), &EditorToolsStrings::italicComment},
        {QStringLiteral("boxComment"), &EditorToolsStrings::boxComment},
    };
    return list;
}

// The exact codes and order languageCodes must return. Norwegian is "no" and Portuguese has no
// region.
const QStringList kLanguages = {"az", "cs", "da", "de", "en", "es", "fi", "fr", "id",
                                "it", "ja", "ko", "nl", "no", "pt", "ru", "sv", "tr"};

// The exact order of the 46 keys, which every language table must match entry by entry.
const QStringList kKeys = {
    "tools",         "transpose",       "selectedLines",    "wholeSong",
    "toKeyNone",     "format",          "nowChordPro",      "nowPlain",
    "toPlain",       "toChordPro",      "convertedToPlain", "convertedToChordPro",
    "section",       "cursorParagraph", "removeSection",    "style",
    "noInlineStyle", "selectedText",    "cursorLine",       "bold",
    "italic",        "underline",       "textColor",        "highlight",
    "size",          "clearStyle",      "comment",          "italicComment",
    "boxComment",    "nothingToChange", "sectionVerse",     "sectionChorus",
    "sectionBridge", "sectionTab",      "colorRed",         "colorBlue",
    "colorGreen",    "colorOrange",     "colorPurple",      "colorPink",
    "colorCyan",     "colorGray",       "colorYellow",      "size13",
    "size20",        "size24",
};

QString textOf(QStringView code, const QString &key)
{
    // A linear scan of the table. A missing key yields an empty QString, which would then fail the
    // comparison with a getter that returned text.
    for (const auto &[entryKey, text] : EditorToolsStrings::table(code)) {
        if (entryKey == key)
            return text;
    }
    return {};
}

// Everything a menu shows, so two values can be compared as a whole.
QStringList shownTexts(const EditorToolsStrings &strings)
{
    // Getters, then section names, then the three sizes and nine colours, always in the same
    // order. Equal lists mean two instances show the same menu.
    QStringList texts;
    for (const auto &[key, getter] : getters())
        texts.append((strings.*getter)());
    for (SongSection section : songSections)
        texts.append(strings.sectionName(section));
    for (const char *tag : {"size-13", "size-20", "size-24"})
        texts.append(strings.sizeName(QString::fromLatin1(tag)));
    for (const char *name : {"red", "blue", "green", "orange", "purple", "pink", "cyan", "gray", "yellow"})
        texts.append(strings.colorName(QString::fromLatin1(name)));
    return texts;
}

// The first section of a plain song.
std::optional<PlainSectionBlock> firstSection(const QString &plainText)
{
    // Blocks that are not sections are skipped; nullopt means the text parsed to no section at
    // all.
    const PlainSongStructure structure = PlainSongStructure::parse(plainText);
    for (const PlainSongBlock &block : structure.blocks()) {
        if (const auto *section = std::get_if<PlainSectionBlock>(&block))
            return *section;
    }
    return std::nullopt;
}

SectionHeaderNames headerNames(const EditorToolsStrings &strings)
{
    // Maps each section's ChordPro type to the language's name, which chordProToPlain uses for
    // header names.
    SectionHeaderNames names;
    for (SongSection section : songSections)
        names[songSectionType(section)] = strings.sectionName(section);
    return names;
}

} // namespace

class TestEditorStrings : public QObject {
    Q_OBJECT
private slots:
    void everyLanguageHasEveryKey();
    void englishAndGivenTexts();
    void gettersReadTheirKeys();
    void ofLocale_data();
    void ofLocale();
    void unknownLanguageIsEnglish();
    void fallbacks();
    void sizeAndColorNames_data();
    void sizeAndColorNames();
    void sectionNamesReadBack_data();
    void sectionNamesReadBack();
};

void TestEditorStrings::everyLanguageHasEveryKey()
{
    // The language list and key list must be exactly the expected ones, order included.
    QCOMPARE(EditorToolsStrings::languageCodes(), kLanguages);
    QCOMPARE(EditorToolsStrings::keys(), kKeys);
    for (const QString &code : kLanguages) {
        const auto table = EditorToolsStrings::table(code);
        QStringList keys;
        for (const auto &[key, text] : table) {
            keys.append(key);
            // Each text must have something besides whitespace and no spaces at either end; a
            // failure message names the language and key.
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(code + u':' + key));
            QVERIFY2(text == text.trimmed(), qPrintable(code + u':' + key));
        }
        QVERIFY2(keys == kKeys, qPrintable(code));
    }
}

void TestEditorStrings::englishAndGivenTexts()
{
    const EditorToolsStrings english = EditorToolsStrings::forLanguage(u"en");
    QCOMPARE(english.tools(), QStringLiteral("Editing tools"));
    QCOMPARE(english.toKeyNone(), QStringLiteral("Change key to (no key)"));
    QCOMPARE(english.convertedToChordPro(), QStringLiteral("The song was converted to ChordPro."));
    QCOMPARE(english.sectionName(SongSection::tab), QStringLiteral("Tab"));
    QCOMPARE(english.sizeName(QStringLiteral("size-24")), QStringLiteral("Extra large"));
    // nothingToChange has no getter, so it is read straight from the table.
    QCOMPARE(textOf(u"en", QStringLiteral("nothingToChange")), QStringLiteral("Nothing to change here."));

    QCOMPARE(EditorToolsStrings::forLanguage(u"de").tools(), QStringLiteral("Bearbeitungswerkzeuge"));
    QCOMPARE(EditorToolsStrings::forLanguage(u"it").tools(), QStringLiteral("Strumenti di modifica"));
}

void TestEditorStrings::gettersReadTheirKeys()
{
    // Catches a getter wired to the wrong key in any language.
    for (const QString &code : kLanguages) {
        const EditorToolsStrings strings = EditorToolsStrings::forLanguage(code);
        for (const auto &[key, getter] : getters())
            QVERIFY2((strings.*getter)() == textOf(code, key), qPrintable(code + u':' + key));
    }
}

void TestEditorStrings::ofLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    // A region never matters: de_AT gives "de" and pt_BR gives "pt". pl has no table and the C
    // locale gives English.
    QTest::newRow("fr") << QLocale(QStringLiteral("fr")) << "fr";
    QTest::newRow("de_AT") << QLocale(QStringLiteral("de_AT")) << "de";
    QTest::newRow("pt_BR") << QLocale(QStringLiteral("pt_BR")) << "pt";
    QTest::newRow("ja_JP") << QLocale(QStringLiteral("ja_JP")) << "ja";
    QTest::newRow("pl has no table") << QLocale(QStringLiteral("pl")) << "en";
    QTest::newRow("C locale") << QLocale::c() << "en";
    QTest::newRow("Indonesian") << QLocale(QLocale::Indonesian) << "id";
    // The platform names Norwegian "nb"; the table is "no".
    QTest::newRow("Norwegian Bokmal") << QLocale(QLocale::NorwegianBokmal) << "no";
    QTest::newRow("nb_NO") << QLocale(QStringLiteral("nb_NO")) << "no";
}

void TestEditorStrings::ofLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    // Compares everything shown, not just one text, against the expected language's strings.
    QCOMPARE(shownTexts(EditorToolsStrings::of(locale)), shownTexts(EditorToolsStrings::forLanguage(expected)));

    // of also takes the separate Locale type: "in" gives Indonesian, and language "pt" with
    // country "BR" gives "pt". These checks do not depend on the row and run for each one.
    QCOMPARE(shownTexts(EditorToolsStrings::of(Locale(QStringLiteral("in")))),
             shownTexts(EditorToolsStrings::forLanguage(u"id")));
    QCOMPARE(shownTexts(EditorToolsStrings::of(Locale(QStringLiteral("pt"), QStringLiteral("BR")))),
             shownTexts(EditorToolsStrings::forLanguage(u"pt")));
    QCOMPARE(shownTexts(EditorToolsStrings::of(Locale(QStringLiteral("nb")))),
             shownTexts(EditorToolsStrings::forLanguage(u"no")));
}

void TestEditorStrings::unknownLanguageIsEnglish()
{
    const QStringList english = shownTexts(EditorToolsStrings::forLanguage(u"en"));
    QCOMPARE(shownTexts(EditorToolsStrings::forLanguage(u"pl")), english);
    // An empty code falls back to English as well.
    QCOMPARE(shownTexts(EditorToolsStrings::forLanguage(u"")), english);
    QCOMPARE(shownTexts(EditorToolsStrings::of(Locale(QStringLiteral("pl")))), english);
    // French differs, so the equal comparisons above cannot pass just because every language gives
    // the same texts.
    QVERIFY(shownTexts(EditorToolsStrings::forLanguage(u"fr")) != english);
}

void TestEditorStrings::fallbacks()
{
    const EditorToolsStrings::Texts chosen = {{"tools", "Werkzeuge"}, {"colorRed", "Rot"}};
    const EditorToolsStrings::Texts fallback = {
        {"tools", "Editing tools"}, {"bold", "Bold"}, {"sectionChorus", "Chorus"}, {"size20", "Large"}};
    // Lookup order is chosen table, then fallback table, then the key itself.
    const EditorToolsStrings strings(chosen, fallback);

    QCOMPARE(strings.tools(), QStringLiteral("Werkzeuge"));
    QCOMPARE(strings.colorName(QStringLiteral("red")), QStringLiteral("Rot"));
    // Missing from the chosen language: the fallback's text.
    QCOMPARE(strings.bold(), QStringLiteral("Bold"));
    QCOMPARE(strings.sectionName(SongSection::chorus), QStringLiteral("Chorus"));
    QCOMPARE(strings.sizeName(QStringLiteral("size-20")), QStringLiteral("Large"));
    // Missing from both: the key.
    QCOMPARE(strings.italic(), QStringLiteral("italic"));
    // Section, colour and size lookups fall back to the key in the table, not the name passed in:
    // "sectionTab", "colorGray", "size13".
    QCOMPARE(strings.sectionName(SongSection::tab), QStringLiteral("sectionTab"));
    QCOMPARE(strings.colorName(QStringLiteral("gray")), QStringLiteral("colorGray"));
    QCOMPARE(strings.sizeName(QStringLiteral("size-13")), QStringLiteral("size13"));
}

void TestEditorStrings::sizeAndColorNames_data()
{
    // A size tag such as "size-20" maps to key "size20", and a lower-case colour name to key
    // "colorRed" and the like; anything else comes back unchanged.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("french");
    QTest::newRow("size-13") << "size-13"
                             << "Small"
                             << "Petit";
    QTest::newRow("size-20") << "size-20"
                             << "Large"
                             << "Grand";
    QTest::newRow("size-24") << "size-24"
                             << "Extra large"
                             << "Très grand";
    QTest::newRow("red") << "red"
                         << "Red"
                         << "Rouge";
    QTest::newRow("gray") << "gray"
                          << "Gray"
                          << "Gris";
    QTest::newRow("yellow") << "yellow"
                            << "Yellow"
                            << "Jaune";
    // Anything else is shown as it is.
    QTest::newRow("other size") << "size-16"
                                << "size-16"
                                << "size-16";
    QTest::newRow("highlight tag") << "bg-yellow"
                                   << "bg-yellow"
                                   << "bg-yellow";
    // Only the lower-case name is known, so "Red" comes back unchanged.
    QTest::newRow("upper case") << "Red"
                                << "Red"
                                << "Red";
    // Only "gray" is known; "grey" comes back unchanged.
    QTest::newRow("grey") << "grey"
                          << "grey"
                          << "grey";
    // Passing a table key as the tag gives the key back, not its text.
    QTest::newRow("a key") << "colorRed"
                           << "colorRed"
                           << "colorRed";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestEditorStrings::sizeAndColorNames()
{
    QFETCH(QString, name);
    QFETCH(QString, english);
    QFETCH(QString, french);
    const EditorToolsStrings en = EditorToolsStrings::forLanguage(u"en");
    const EditorToolsStrings fr = EditorToolsStrings::forLanguage(u"fr");
    // Rows starting with "size" go to sizeName, so "size-16" checks that an unknown size tag is
    // returned unchanged.
    const bool isSize = name.startsWith(u"size");
    QCOMPARE(isSize ? en.sizeName(name) : en.colorName(name), english);
    QCOMPARE(isSize ? fr.sizeName(name) : fr.colorName(name), french);
    // A size tag is no colour and a colour no size tag.
    QCOMPARE(isSize ? en.colorName(name) : en.sizeName(name), name);
}

void TestEditorStrings::sectionNamesReadBack_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<SongSection>("section");
    for (const QString &code : kLanguages) {
        // One row for each language and section, named "<code> <word>".
        for (SongSection section : songSections) {
            QTest::addRow("%s %s", qPrintable(code), qPrintable(songSectionWord(section))) << code << section;
        }
    }
}

// The editor writes a section's name into the song as its header; the song must read back as that
// kind of section, or it would show as a generic part.
void TestEditorStrings::sectionNamesReadBack()
{
    QFETCH(QString, language);
    QFETCH(SongSection, section);
    const EditorToolsStrings strings = EditorToolsStrings::forLanguage(language);
    const QString name = strings.sectionName(section);
    const ChordProSectionType type = songSectionType(section);

    // Plain source: the header the editor writes.
    const QString plain = QStringLiteral("Amazing grace, how sweet the sound\nThat saved a wretch like me");
    // Offset 3 puts a collapsed cursor in the first line; the result must exist and start with the
    // bracketed name on its own line.
    const auto wrapped = wrapSection(plain, TextSelection::collapsed(3), section, name);
    QVERIFY(wrapped);
    QVERIFY(wrapped->text().startsWith(u'[' + name + QStringLiteral("]\n")));
    const auto read = firstSection(wrapped->text());
    QVERIFY(read);
    QCOMPARE(read->type(), type);
    QCOMPARE(read->name(), name);
    // The two lyric lines must end up as one child of the section.
    QCOMPARE(read->children().size(), std::size_t(1));

    // ChordPro source wrapped with the name as label, then converted to plain text with the
    // language's names, as the menu does.
    const QString chordPro = QStringLiteral("{title: Amazing Grace}\n\n[G]Amazing [C]grace\nHow [D]sweet the sound");
    // Offset 30 is the "z" of "[G]Amazing", past the title line and blank line (characters 0–23),
    // so the lyric paragraph is wrapped with the name as its label.
    const auto wrappedChordPro = wrapSection(chordPro, TextSelection::collapsed(30), section, name);
    QVERIFY(wrappedChordPro);
    // The converted plain text's first section must carry the section's type and the language's
    // name.
    const auto converted = firstSection(chordProToPlain(wrappedChordPro->text(), headerNames(strings)));
    QVERIFY(converted);
    QCOMPARE(converted->type(), type);
    QCOMPARE(converted->name(), name);

    // A ChordPro section without a label takes the language's name when converted.
    const QString word = songSectionWord(section);
    // A ChordPro section with no label, so its name can only come from headerNames.
    const QString unlabelled = QStringLiteral("{start_of_%1}\n[G]Amazing grace\n{end_of_%1}").arg(word);
    const auto named = firstSection(chordProToPlain(unlabelled, headerNames(strings)));
    QVERIFY(named);
    QCOMPARE(named->type(), type);
    QCOMPARE(named->name(), name);
}

QTEST_GUILESS_MAIN(TestEditorStrings)
#include "tst_editor_strings.moc"

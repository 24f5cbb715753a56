/*
 * Qt Test suite for the localization layer. It covers locale name canonicalizing and parsing, the
 * supported-locale list, loading message tables through S::load, plural category and form choice
 * checked against ICU's own rules, message template parsing and formatting, and LocaleService's
 * change signal. Qt Test runs the slots in declaration order, and the tests share process-wide
 * state: the instance S::current returns, the default message locale, and tables swapped in by
 * replaceMessageTableForTesting, which stay swapped for every later test. initTestCase therefore
 * needs nothing loaded yet, and localeService ends by loading English again.
 */
#include "common/errors.h"
#include "l10n/link_texts.h"
#include "l10n/locale_service.h"
#include "l10n/message_lookup.h"
#include "l10n/plural.h"
#include "l10n/s.h"

#include <QSignalSpy>
#include <QTest>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <memory>

using namespace stagora;

using OptString = std::optional<QString>;
// Registering these types lets QTest::addColumn and QFETCH carry them in data rows; without it
// those calls fail to compile.
Q_DECLARE_METATYPE(stagora::Locale)
Q_DECLARE_METATYPE(stagora::PluralCategory)
Q_DECLARE_METATYPE(stagora::PluralForm)
Q_DECLARE_METATYPE(OptString)

namespace {

// Form flags handed to choosePluralForm: kAllForms says a message has every optional form,
// kEnglishForms only the first, which pluralSamples treats as "one" with everything else falling
// to other.
const PluralForms kAllForms{true, true, true};
const PluralForms kEnglishForms{true, false, false};

// A table in the phone's own plural style, for languages whose file is not written yet.
const QHash<QString, QString> kRussian = {
    {QStringLiteral("add"), QStringLiteral("Добавить")},
    {QStringLiteral("countSongs"),
     QStringLiteral(
         "{count, plural, one {{count} песня} few {{count} песни} many {{count} песен} other {{count} песни}}")},
    {QStringLiteral("libraryStats"),
     QStringLiteral(
         "{songs, plural, one {{songs} песня} few {{songs} песни} other {{songs} песен}} / {sets} / {folders}")},
};

} // namespace

// Each foo_data slot supplies the rows that the slot foo runs once per row.
class TestLookup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void canonicalNames_data();
    void canonicalNames();
    void localeNames_data();
    void localeNames();
    void parseTags_data();
    void parseTags();
    void supported_data();
    void supported();
    void supportedList();
    void load_data();
    void load();
    void initializeUnknown();
    void unknownLocaleShowsEnglish();
    void pluralCategories_data();
    void pluralCategories();
    void pluralSamples_data();
    void pluralSamples();
    void wholeRealCounts();
    void englishFormsUnderAnotherLanguage_data();
    void englishFormsUnderAnotherLanguage();
    void tableMessages();
    void olderInstanceFollowsLoad();
    void localeService();
    void templates_data();
    void templates();
    void badTemplates_data();
    void badTemplates();
    void genericMessage();
};

// Runs before every other slot, so S::current must throw StateError while no S::load has happened
// anywhere in the process.
void TestLookup::initTestCase()
{
    QVERIFY(!S::isLoaded());
    QVERIFY_THROWS_EXCEPTION(StateError, S::current());
}

// The rows fix canonicalLocaleName by example: a two-letter or numeric region after the first
// separator becomes "_" plus upper case, and anything else is returned unchanged.
void TestLookup::canonicalNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("pt-br") << "pt-br"
                           << "pt_BR";
    QTest::newRow("pt_BR") << "pt_BR"
                           << "pt_BR";
    QTest::newRow("language") << "de"
                              << "de";
    // A one-letter rest is no region, so "en-g" is left exactly as given.
    QTest::newRow("four characters") << "en-g"
                                     << "en-g";
    QTest::newRow("three-letter language") << "fil-ph"
                                           << "fil_PH";
    QTest::newRow("numeric region") << "es-419"
                                    << "es_419";
    // Only the first separator is replaced; a rest longer than a region keeps its own case and
    // hyphen.
    QTest::newRow("long rest kept") << "zh-Hant-TW"
                                    << "zh_Hant-TW";
    QTest::newRow("no separator") << "english"
                                  << "english";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLookup::canonicalNames()
{
    QFETCH(QString, name);
    QFETCH(QString, canonical);
    QCOMPARE(canonicalLocaleName(name), canonical);
}

// Locale::name joins language, script and country with underscores and swaps old codes for current
// ones (in→id, iw→he, DD→DE).
void TestLookup::localeNames_data()
{
    QTest::addColumn<Locale>("locale");
    QTest::addColumn<QString>("name");
    QTest::newRow("language") << Locale("de") << "de";
    QTest::newRow("country") << Locale("pt", QStringLiteral("BR")) << "pt_BR";
    QTest::newRow("empty country") << Locale("pt", QString()) << "pt";
    QTest::newRow("script and country") << Locale::fromSubtags("zh", QStringLiteral("Hant"), QStringLiteral("TW"))
                                        << "zh_Hant_TW";
    // A script without a country is dropped, giving the bare language.
    QTest::newRow("script, empty country") << Locale::fromSubtags("zh", QStringLiteral("Hant"), QString()) << "zh";
    QTest::newRow("old Indonesian") << Locale("in") << "id";
    QTest::newRow("old Hebrew with country") << Locale("iw", QStringLiteral("IL")) << "he_IL";
    QTest::newRow("old region") << Locale("de", QStringLiteral("DD")) << "de_DE";
    // nb is not folded into no here, although load maps it to the no table.
    QTest::newRow("Bokmal stays") << Locale("nb") << "nb";
}

void TestLookup::localeNames()
{
    QFETCH(Locale, locale);
    QFETCH(QString, name);
    QCOMPARE(locale.name(), name);
}

// Locale::parse accepts both BCP 47 and POSIX forms; it drops the encoding, the @modifier and any
// variant, and fixes case. "C", an empty tag and a numeric language give no locale.
void TestLookup::parseTags_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<OptString>("name");
    QTest::newRow("bcp47") << "pt-BR" << OptString("pt_BR");
    QTest::newRow("posix") << "de_DE.UTF-8@euro" << OptString("de_DE");
    QTest::newRow("script") << "zh-hant-tw" << OptString("zh_Hant_TW");
    QTest::newRow("numeric region") << "es-419" << OptString("es_419");
    QTest::newRow("variant ignored") << "ca-ES-valencia" << OptString("ca_ES");
    QTest::newRow("upper-case language") << "FR" << OptString("fr");
    QTest::newRow("old code") << "in-ID" << OptString("id_ID");
    QTest::newRow("C") << "C" << OptString();
    QTest::newRow("empty") << "" << OptString();
    QTest::newRow("digits") << "12-AB" << OptString();
}

void TestLookup::parseTags()
{
    QFETCH(QString, tag);
    QFETCH(OptString, name);
    const auto locale = Locale::parse(tag);
    // Folding the result into OptString lets a failed parse compare equal to an empty expected
    // value without dereferencing it.
    QCOMPARE(locale ? OptString(locale->name()) : OptString(), name);
}

// isSupported matches by language: pt_BR via pt, in via its alias id, nb is not in the list while
// no is, and upper-case "DE" does not match de.
void TestLookup::supported_data()
{
    QTest::addColumn<Locale>("locale");
    QTest::addColumn<bool>("supported");
    QTest::newRow("pt_BR") << Locale("pt", QStringLiteral("BR")) << true;
    QTest::newRow("in") << Locale("in") << true;
    QTest::newRow("id") << Locale("id") << true;
    QTest::newRow("nb") << Locale("nb") << false;
    QTest::newRow("no") << Locale("no") << true;
    QTest::newRow("xx") << Locale("xx") << false;
    QTest::newRow("en_US") << Locale("en", QStringLiteral("US")) << true;
    // sr is rejected whatever script is given.
    QTest::newRow("script ignored") << Locale::fromSubtags("sr", QStringLiteral("Latn")) << false;
    QTest::newRow("iw is Hebrew") << Locale("iw") << false;
    QTest::newRow("case matters") << Locale("DE") << false;
}

void TestLookup::supported()
{
    QFETCH(Locale, locale);
    QFETCH(bool, supported);
    QCOMPARE(LocaleService::isSupported(locale), supported);
}

// English comes first and the rest are in code order; QCOMPARE on the list also checks that order.
void TestLookup::supportedList()
{
    QStringList names;
    for (const Locale &locale : LocaleService::supportedLocales())
        names.append(locale.name());
    QCOMPARE(names, QStringList({"en", "az", "cs", "da", "de", "es", "fi", "fr", "id", "it", "ja", "ko", "nl", "no",
                                 "pt", "ru", "sv", "tr"}));
}

// Every supported locale must load its own table. Other locales fall back: region and script are
// dropped, in becomes id, and nb becomes no. An unsupported language loads no table, yet
// defaultMessageLocale still reports the requested name.
void TestLookup::load_data()
{
    QTest::addColumn<Locale>("locale");
    QTest::addColumn<QString>("defaultLocale");
    QTest::addColumn<OptString>("table");
    for (const Locale &locale : LocaleService::supportedLocales())
        QTest::newRow(qPrintable(locale.name())) << locale << locale.name() << OptString(locale.name());
    QTest::newRow("pt_BR by its language") << Locale("pt", QStringLiteral("BR")) << "pt_BR" << OptString("pt");
    QTest::newRow("in is Indonesian") << Locale("in") << "id" << OptString("id");
    QTest::newRow("nb finds no") << Locale("nb") << "nb" << OptString("no");
    QTest::newRow("nb_NO finds no") << Locale("nb", QStringLiteral("NO")) << "nb_NO" << OptString("no");
    QTest::newRow("en_GB") << Locale("en", QStringLiteral("GB")) << "en_GB" << OptString("en");
    QTest::newRow("empty country") << Locale("de", QString()) << "de" << OptString("de");
    QTest::newRow("script") << Locale::fromSubtags("ja", QStringLiteral("Jpan"), QStringLiteral("JP")) << "ja_Jpan_JP"
                            << OptString("ja");
    QTest::newRow("no table") << Locale("xx") << "xx" << OptString();
    QTest::newRow("no table with country") << Locale("pl", QStringLiteral("PL")) << "pl_PL" << OptString();
}

void TestLookup::load()
{
    QFETCH(Locale, locale);
    QFETCH(QString, defaultLocale);
    QFETCH(OptString, table);
    // S::current throws while nothing is loaded, which is the case for the first row, so it is
    // only called once isLoaded says so.
    const auto before = S::isLoaded() ? S::current() : nullptr;
    const auto loaded = S::load(locale);
    QVERIFY(loaded);
    // Each load returns a new instance, even when the locale is unchanged.
    QVERIFY(loaded != before);
    QCOMPARE(S::current(), loaded);
    QCOMPARE(defaultMessageLocale(), defaultLocale);
    QCOMPARE(currentMessageTableName(), table);
}

// initializeMessages returns false for an unsupported or empty name and leaves the loaded German
// state untouched.
void TestLookup::initializeUnknown()
{
    S::load(Locale("de"));
    QVERIFY(!initializeMessages(QStringLiteral("xx_YY")));
    QVERIFY(!initializeMessages(QString()));
    QCOMPARE(defaultMessageLocale(), QStringLiteral("de"));
    QCOMPARE(currentMessageTableName(), OptString("de"));
    // fr-ca is accepted, and repeating the same name still reports success.
    QVERIFY(initializeMessages(QStringLiteral("fr-ca")));
    QVERIFY(initializeMessages(QStringLiteral("fr-ca"))); // again: keeps what it has
}

// With no table for "xx", every message, link status text included, is English.
void TestLookup::unknownLocaleShowsEnglish()
{
    const auto s = S::load(Locale("xx"));
    QCOMPARE(s->countSongs(1), QStringLiteral("1 song"));
    QCOMPARE(s->countSongs(3), QStringLiteral("3 songs"));
    QCOMPARE(s->cancel(), QStringLiteral("Cancel"));
    QCOMPARE(linkStatusText(LinkStatus::connected), QStringLiteral("Cantavo connected"));
}

// category is the CLDR category for the count; form is what choosePluralForm picks when the
// message has every form. For example, Russian 21 is one, 22 few, 11 many; French 0 is one; pt 0
// is one but pt_PT 0 is other, so the region counts.
void TestLookup::pluralCategories_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<PluralCategory>("category");
    QTest::addColumn<PluralForm>("form");
    // The cast to long long keeps the argument matching %lld whatever type qint64 is.
    auto row = [](const char *locale, qint64 count, PluralCategory category, PluralForm form) {
        QTest::addRow("%s %lld", locale, static_cast<long long>(count))
            << QString::fromLatin1(locale) << count << category << form;
    };
    row("en", 0, PluralCategory::other, PluralForm::other);
    row("en", 1, PluralCategory::one, PluralForm::one);
    row("ru", 1, PluralCategory::one, PluralForm::one);
    row("ru", 21, PluralCategory::one, PluralForm::one);
    row("ru", 22, PluralCategory::few, PluralForm::few);
    row("ru", 11, PluralCategory::many, PluralForm::many);
    row("ru", 25, PluralCategory::many, PluralForm::many);
    row("cs", 3, PluralCategory::few, PluralForm::few);
    row("cs", 5, PluralCategory::other, PluralForm::other);
    row("fr", 0, PluralCategory::one, PluralForm::one);
    row("fr", 2, PluralCategory::other, PluralForm::other);
    row("fr", 1000000, PluralCategory::many, PluralForm::many);
    row("pt", 0, PluralCategory::one, PluralForm::one);
    row("pt_PT", 0, PluralCategory::other, PluralForm::other);
    // Japanese has only "other", yet exactly 1 still takes the "one" form when the message has
    // one.
    row("ja", 1, PluralCategory::other, PluralForm::one); // exactly 1 takes the "one" form a message has
    row("ja", 2, PluralCategory::other, PluralForm::other);
    row("id", 1, PluralCategory::other, PluralForm::one);
    row("xx", 1, PluralCategory::other, PluralForm::one); // no rules: everything is other
    row("xx", 0, PluralCategory::other, PluralForm::other);
    // Five billion exceeds 32 bits, so counts must stay 64-bit all the way to the rule lookup.
    row("en", 5000000000, PluralCategory::other, PluralForm::other);
}

void TestLookup::pluralCategories()
{
    QFETCH(QString, locale);
    QFETCH(qint64, count);
    QFETCH(PluralCategory, category);
    QFETCH(PluralForm, form);
    QCOMPARE(pluralCategory(locale, count), category);
    QCOMPARE(choosePluralForm(locale, count, kAllForms), form);
}

// Every supported language, over the integer samples CLDR gives for each of its categories: the form
// chosen is the one the category maps to, and a message with only English forms falls back to other.
void TestLookup::pluralSamples_data()
{
    QTest::addColumn<QString>("locale");
    for (const QString &name : messageTableNames())
        QTest::newRow(qPrintable(name)) << name;
}

// Reads the language's plural keywords from ICU and maps them to forms, with "two" and "few" both
// going to few. It then checks every whole sample through both the integer and the double
// overload, and once more with English-only forms.
void TestLookup::pluralSamples()
{
    QFETCH(QString, locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(locale.toUtf8().constData()), status));
    QVERIFY(U_SUCCESS(status));
    std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
    QVERIFY(U_SUCCESS(status));
    int checked = 0;
    while (const icu::UnicodeString *keyword = keywords->snext(status)) {
        const QString name = QString::fromUtf16(keyword->getBuffer(), keyword->length());
        const PluralForm mapped = name == u"one"                     ? PluralForm::one
                                  : name == u"two" || name == u"few" ? PluralForm::few
                                  : name == u"many"                  ? PluralForm::many
                                                                     : PluralForm::other;
        // getSamples fills at most 32 entries and returns how many it wrote.
        double samples[32];
        const int count = rules->getSamples(*keyword, samples, 32, status);
        QVERIFY(U_SUCCESS(status));
        for (int i = 0; i < count; ++i) {
            if (samples[i] != std::trunc(samples[i]))
                continue; // counts are whole
            const auto n = static_cast<qint64>(samples[i]);
            // A count of exactly 1 always expects the "one" form, even where CLDR puts 1 in
            // another category.
            const PluralForm expected = n == 1 ? PluralForm::one : mapped;
            const QByteArray where = (locale + QLatin1Char(' ') + QString::number(n)).toUtf8();
            QVERIFY2(choosePluralForm(locale, n, kAllForms) == expected, where.constData());
            QVERIFY2(choosePluralForm(locale, samples[i], kAllForms) == expected, where.constData());
            // With only English forms, anything that is not "one" must fall back to other.
            const PluralForm english = expected == PluralForm::one ? PluralForm::one : PluralForm::other;
            QVERIFY2(choosePluralForm(locale, n, kEnglishForms) == english, where.constData());
            ++checked;
        }
    }
    // Makes sure at least one whole sample was checked, so the loop cannot pass by checking
    // nothing.
    QVERIFY(checked > 0);
    QCOMPARE(choosePluralForm(locale, 1.0, kAllForms), PluralForm::one);
    QCOMPARE(choosePluralForm(locale, 1.0, kEnglishForms), PluralForm::one);
}

// A real count with no fraction follows the integer rules: Russian 21.0 is one and 2.0 is few.
void TestLookup::wholeRealCounts()
{
    QCOMPARE(pluralCategory(QStringLiteral("en"), 1.0), PluralCategory::one);
    QCOMPARE(pluralCategory(QStringLiteral("ru"), 21.0), PluralCategory::one);
    QCOMPARE(pluralCategory(QStringLiteral("ru"), 2.0), PluralCategory::few);
    QCOMPARE(choosePluralForm(QStringLiteral("en"), 2.0, kEnglishForms), PluralForm::other);
    // A fraction is no whole count: English 1.5 is other.
    QCOMPARE(pluralCategory(QStringLiteral("en"), 1.5), PluralCategory::other);
}

// Each row's count is one its language would not treat as English does, such as French 0, which is
// "one" in French.
void TestLookup::englishFormsUnderAnotherLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fr 0") << "fr" << qint64(0) << "0 songs";
    QTest::newRow("pt 0") << "pt" << qint64(0) << "0 songs";
    QTest::newRow("ru 21") << "ru" << qint64(21) << "21 songs";
    QTest::newRow("ru 1") << "ru" << qint64(1) << "1 song";
    QTest::newRow("cs 3") << "cs" << qint64(3) << "3 songs";
}

// A key the language's table lacks shows its English forms, chosen as English chooses them.
void TestLookup::englishFormsUnderAnotherLanguage()
{
    QFETCH(QString, language);
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    // An empty table still counts as the language's table, so every key falls back to English text
    // and English plural choice.
    replaceMessageTableForTesting(language, {});
    const auto s = S::load(Locale(language));
    QCOMPARE(currentMessageTableName(), OptString(language));
    QCOMPARE(s->countSongs(count), expected);
}

// kRussian is installed and found from ru_RU by its language. 104 is few because it ends in 4
// outside 12–14, giving "песни"; 11 is many.
void TestLookup::tableMessages()
{
    replaceMessageTableForTesting(QStringLiteral("ru"), kRussian);
    const auto s = S::load(Locale("ru", QStringLiteral("RU")));
    QCOMPARE(s->add(), QStringLiteral("Добавить"));
    QCOMPARE(s->countSongs(1), QStringLiteral("1 песня"));
    QCOMPARE(s->countSongs(2), QStringLiteral("2 песни"));
    QCOMPARE(s->countSongs(5), QStringLiteral("5 песен"));
    QCOMPARE(s->countSongs(11), QStringLiteral("11 песен"));
    QCOMPARE(s->countSongs(21), QStringLiteral("21 песня"));
    QCOMPARE(s->countSongs(104), QStringLiteral("104 песни"));
    // The table's whole message makes its own choices; a missing "many" form gives "other".
    QCOMPARE(s->libraryStats(25, 0, 2), QStringLiteral("25 песен / 0 / 2"));
    QCOMPARE(s->libraryStats(22, 1, 1), QStringLiteral("22 песни / 1 / 1"));
    // Keys the table lacks are English.
    QCOMPARE(s->back(), QStringLiteral("Back"));
    // A missing key keeps English choice too: Russian 21 would be one, but English gives "21
    // sets".
    QCOMPARE(s->countSets(21), QStringLiteral("21 sets"));
    // message() looks up by key name, uses the same table and plural choice as the named accessor,
    // and gives 3, which is few, "песни".
    QCOMPARE(s->message(u"countSongs", {MessageArg(qint64(3))}), QStringLiteral("3 песни"));
}

// Instances returned earlier read whichever table was loaded last, not the one current when they
// were made. The German table swapped in here stays in place for later tests.
void TestLookup::olderInstanceFollowsLoad()
{
    replaceMessageTableForTesting(QStringLiteral("de"),
                                  {{QStringLiteral("add"), QStringLiteral("Hinzufügen")},
                                   {QStringLiteral("linkStatusIdle"), QStringLiteral("Kein Mobilgerät verbunden")}});
    const auto older = S::load(Locale("en"));
    QCOMPARE(older->add(), QStringLiteral("Add"));
    QCOMPARE(linkStatusText(LinkStatus::idle), QStringLiteral("No mobile device connected"));

    const auto german = S::load(Locale("de"));
    QVERIFY(german != older);
    QCOMPARE(older->add(), QStringLiteral("Hinzufügen"));
    QCOMPARE(linkStatusText(LinkStatus::idle), QStringLiteral("Kein Mobilgerät verbunden"));

    // A second load of the same locale still gives a new instance, with the same text.
    const auto again = S::load(Locale("de"));
    QVERIFY(again != german);
    QCOMPARE(again->add(), german->add());

    // Loading English again turns the German instance back to English, and the free link text
    // functions follow as well.
    S::load(Locale("en"));
    QCOMPARE(german->add(), QStringLiteral("Add"));
    QCOMPARE(linkIssueText(LinkIssue(LinkIssueCode::connectionLost)), QStringLiteral("The connection was lost."));
}

// Constructing the service loads its locale, so its messages match S::current.
void TestLookup::localeService()
{
    LocaleService service(Locale("en"));
    QCOMPARE(service.messages(), S::current());
    QSignalSpy changed(&service, &LocaleService::changed);

    // Locale("en", QString()) equals Locale("en"), so setLocale emits nothing.
    service.setLocale(Locale("en", QString())); // an empty country is no country: the same locale
    QCOMPARE(changed.count(), 0);

    const auto before = service.messages();
    service.setLocale(Locale("de"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(service.locale(), Locale("de"));
    QVERIFY(service.messages() != before);
    QCOMPARE(service.messages(), S::current());
    QCOMPARE(defaultMessageLocale(), QStringLiteral("de"));

    // A new country emits changed even though the table stays de.
    service.setLocale(Locale("de", QStringLiteral("AT")));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(currentMessageTableName(), OptString("de"));
    // Puts English back so the following tests do not start under the German table swapped in
    // earlier.
    S::load(Locale("en"));
}

// The argument list declares count as an integer and name as text, and format takes values in that
// same order. Spaces around an argument name are trimmed, while text inside a plural form is kept
// with its spaces.
void TestLookup::templates_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "It's “fine”…" << qint64(0) << "It's “fine”…";
    QTest::newRow("argument") << "{name}: {count}" << qint64(7) << "Gig: 7";
    QTest::newRow("spaces inside") << "{ count }x" << qint64(7) << "7x";
    QTest::newRow("plural one") << "{count, plural, one {one song} other {{count} songs}}" << qint64(1) << "one song";
    QTest::newRow("plural other") << "{count, plural, one {one song} other {{count} songs}}" << qint64(2) << "2 songs";
    QTest::newRow("form text kept whole") << "{count,plural,other{ {count} }}!" << qint64(3) << " 3 !";
    // A plural can nest inside a form: with 1 the outer "one" form holds an inner plural that has
    // only "other".
    QTest::newRow("nested") << "{count, plural, one {1 {count, plural, other {x}}} other {y}}" << qint64(1) << "1 x";
    QTest::newRow("empty form") << "a{count, plural, one {} other {s}}" << qint64(1) << "a";
    QTest::newRow("empty") << "" << qint64(0) << "";
}

void TestLookup::templates()
{
    QFETCH(QString, source);
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    const std::vector<MessageArgSpec> args{{QStringLiteral("count"), MessageArgKind::integer},
                                           {QStringLiteral("name"), MessageArgKind::text}};
    const Message message = Message::parse(source, args);
    QCOMPARE(message.format({MessageArg(count), MessageArg(QStringLiteral("Gig"))}, QStringLiteral("en")), expected);
}

// Each row must throw FormatError: broken braces, an unknown or empty argument, select, plural on
// a text argument, no other form, the two keyword, exact =N matches, a form given twice, and an
// unclosed form.
void TestLookup::badTemplates_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("unclosed") << "{count";
    QTest::newRow("unmatched close") << "a } b";
    QTest::newRow("unknown argument") << "{songs}";
    QTest::newRow("empty placeholder") << "{}";
    QTest::newRow("select") << "{name, select, a {x} other {y}}";
    QTest::newRow("plural on text") << "{name, plural, other {x}}";
    QTest::newRow("no other form") << "{count, plural, one {x}}";
    QTest::newRow("two form") << "{count, plural, two {x} other {y}}";
    QTest::newRow("exact match") << "{count, plural, =1 {x} other {y}}";
    QTest::newRow("form twice") << "{count, plural, one {x} one {y} other {z}}";
    QTest::newRow("unclosed form") << "{count, plural, other {x}";
}

void TestLookup::badTemplates()
{
    QFETCH(QString, source);
    const std::vector<MessageArgSpec> args{{QStringLiteral("count"), MessageArgKind::integer},
                                           {QStringLiteral("name"), MessageArgKind::text}};
    QVERIFY_THROWS_EXCEPTION(FormatError, Message::parse(source, args));
}

// message() throws ArgumentError for an unknown key, a missing argument, a text value where an
// integer is needed, or an extra argument. Integers appear without digit grouping, as in
// "1.2.2025".
void TestLookup::genericMessage()
{
    const auto s = S::load(Locale("en"));
    QCOMPARE(s->message(u"cancel"), QStringLiteral("Cancel"));
    QCOMPARE(s->message(u"pairedOnDate", {MessageArg(qint64(1)), MessageArg(qint64(2)), MessageArg(qint64(2025))}),
             QStringLiteral("Paired: 1.2.2025"));
    QVERIFY_THROWS_EXCEPTION(ArgumentError, s->message(u"noSuchKey"));
    QVERIFY_THROWS_EXCEPTION(ArgumentError, s->message(u"countSongs"));
    QVERIFY_THROWS_EXCEPTION(ArgumentError, s->message(u"countSongs", {MessageArg(QStringLiteral("3"))}));
    QVERIFY_THROWS_EXCEPTION(ArgumentError, s->message(u"cancel", {MessageArg(qint64(1))}));
    // replaceMessageTableForTesting rejects an unsupported language or an unknown key with
    // ArgumentError, and a template naming an argument the key lacks with FormatError.
    QVERIFY_THROWS_EXCEPTION(ArgumentError, replaceMessageTableForTesting(QStringLiteral("xx"), {}));
    QVERIFY_THROWS_EXCEPTION(
        ArgumentError, replaceMessageTableForTesting(QStringLiteral("de"), {{QStringLiteral("nope"), QString()}}));
    QVERIFY_THROWS_EXCEPTION(
        FormatError, replaceMessageTableForTesting(QStringLiteral("de"), {{QStringLiteral("countSongs"), "{title}"}}));
}

// Runs the suite without a GUI; the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestLookup)
#include "tst_lookup.moc"

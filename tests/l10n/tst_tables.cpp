#include "l10n/message_data.h"
#include "l10n/message_lookup.h"
#include "l10n/plural.h"

#include <QMap>
#include <QSet>
#include <QTest>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <cmath>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

using namespace stagora;

namespace {

// What a structural comparison needs of one message template: the arguments it writes anywhere, and
// each plural choice with its forms.
struct PluralChoice {
    struct Form {
        QString text;
        QSet<QString> args; // arguments written inside the form, nested choices included
    };
    QString arg;
    QMap<QString, Form> forms;
};

struct TemplateFacts {
    QSet<QString> args;
    std::vector<PluralChoice> choices;
};

// Reads the message syntax of l10n/README.md on its own, so that a table is checked against the
// syntax rather than against the code that formats it.
class TemplateScanner {
public:
    explicit TemplateScanner(QStringView text) : text_(text) {}

    // The facts, or the reason the template cannot be read.
    std::variant<TemplateFacts, QString> scan()
    {
        try {
            pieces(false, facts_.args);
        } catch (const Failure &failure) {
            return QStringLiteral("%1 at offset %2").arg(failure.what).arg(pos_);
        }
        return facts_;
    }

private:
    struct Failure {
        QString what;
    };

    QChar peek() const { return pos_ < text_.size() ? text_[pos_] : QChar(); }

    void skipWhiteSpace()
    {
        while (pos_ < text_.size() && QStringView(u" \t\r\n").contains(text_[pos_]))
            ++pos_;
    }

    void expect(char16_t c)
    {
        if (peek() != c)
            throw Failure{QStringLiteral("expected \"%1\"").arg(QChar(c))};
        ++pos_;
    }

    QString name()
    {
        const qsizetype start = pos_;
        auto isNameChar = [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; };
        while (pos_ < text_.size() && (isNameChar(text_[pos_]) || text_[pos_] == u'_'))
            ++pos_;
        if (pos_ == start)
            throw Failure{QStringLiteral("expected a name")};
        return text_.sliced(start, pos_ - start).toString();
    }

    void pieces(bool nested, QSet<QString> &args)
    {
        while (pos_ < text_.size()) {
            if (text_[pos_] == u'}') {
                if (!nested)
                    throw Failure{QStringLiteral("unmatched \"}\"")};
                return;
            }
            if (text_[pos_] == u'{')
                placeholder(args);
            else
                ++pos_;
        }
        if (nested)
            throw Failure{QStringLiteral("unclosed \"{\"")};
    }

    void placeholder(QSet<QString> &args)
    {
        expect(u'{');
        skipWhiteSpace();
        PluralChoice choice{name(), {}};
        args.insert(choice.arg);
        skipWhiteSpace();
        if (peek() == u'}') {
            ++pos_;
            return;
        }
        expect(u',');
        skipWhiteSpace();
        if (name() != u"plural")
            throw Failure{QStringLiteral("only plural choices are allowed")};
        skipWhiteSpace();
        expect(u',');
        for (;;) {
            skipWhiteSpace();
            if (peek() == u'}') {
                ++pos_;
                break;
            }
            const QString form = name();
            skipWhiteSpace();
            expect(u'{');
            const qsizetype start = pos_;
            PluralChoice::Form body;
            pieces(true, body.args);
            body.text = text_.sliced(start, pos_ - start).toString();
            expect(u'}');
            if (choice.forms.contains(form))
                throw Failure{QStringLiteral("form \"%1\" given twice").arg(form)};
            args.unite(body.args);
            choice.forms.insert(form, body);
        }
        facts_.choices.push_back(std::move(choice));
    }

    QStringView text_;
    qsizetype pos_ = 0;
    TemplateFacts facts_;
};

QString formOf(PluralCategory category)
{
    switch (category) {
    case PluralCategory::one:
        return QStringLiteral("one");
    case PluralCategory::two:
    case PluralCategory::few:
        return QStringLiteral("few");
    case PluralCategory::many:
        return QStringLiteral("many");
    case PluralCategory::zero:
    case PluralCategory::other:
        break;
    }
    return QStringLiteral("other");
}

std::optional<PluralCategory> categoryNamed(const QString &keyword)
{
    static const QMap<QString, PluralCategory> categories = {
        {QStringLiteral("zero"), PluralCategory::zero}, {QStringLiteral("one"), PluralCategory::one},
        {QStringLiteral("two"), PluralCategory::two},   {QStringLiteral("few"), PluralCategory::few},
        {QStringLiteral("many"), PluralCategory::many}, {QStringLiteral("other"), PluralCategory::other}};
    const auto it = categories.constFind(keyword);
    return it == categories.cend() ? std::nullopt : std::optional<PluralCategory>(*it);
}

// The plural forms a language's messages need: those that some whole count reaches by the CLDR rules
// (the integer samples ICU gives for each category), and the whole counts besides 1 that its "one"
// category covers.
struct LanguagePlurals {
    QSet<QString> forms;
    QList<qint64> otherOneCounts;
};

LanguagePlurals languagePlurals(const QString &locale)
{
    LanguagePlurals result;
    result.forms.insert(QStringLiteral("other")); // the syntax requires it in every choice
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(locale.toUtf8().constData()), status));
    if (U_FAILURE(status))
        return result;
    std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
    while (U_SUCCESS(status) && keywords) {
        const icu::UnicodeString *keyword = keywords->snext(status);
        if (!keyword)
            break;
        const auto category = categoryNamed(QString::fromUtf16(keyword->getBuffer(), keyword->length()));
        double samples[64];
        const int count = rules->getSamples(*keyword, samples, 64, status);
        for (int i = 0; category && i < count; ++i) {
            // Decimal samples such as 1.0 (Czech "many") are no whole count: the integer's own
            // category must be this one.
            if (samples[i] != std::trunc(samples[i]) || std::fabs(samples[i]) > 9.0e15)
                continue;
            const auto n = static_cast<qint64>(samples[i]);
            if (pluralCategory(locale, n) != *category)
                continue;
            result.forms.insert(formOf(*category));
            if (*category == PluralCategory::one && n != 1 && !result.otherOneCounts.contains(n))
                result.otherOneCounts.append(n);
        }
    }
    return result;
}

const message_data::TableData *tableData(const QString &locale)
{
    for (const message_data::TableData &table : message_data::tables()) {
        if (locale == QStringView(table.localeName))
            return &table;
    }
    return nullptr;
}

// The templates of a table as the build generated them, by key index. A template for no key, or a key
// given twice, is left to the key check to report.
QMap<int, QString> templatesOf(const QString &locale)
{
    QMap<int, QString> templates;
    if (const message_data::TableData *table = tableData(locale)) {
        for (const message_data::TemplateData &entry : table->templates) {
            if (entry.key >= 0 && entry.key < int(messageKeys().size()) && !templates.contains(entry.key))
                templates.insert(entry.key, QString::fromUtf16(entry.text));
        }
    }
    return templates;
}

QString keyName(int index)
{
    const auto &keys = messageKeys();
    return index >= 0 && index < int(keys.size()) ? keys[index].name : QStringLiteral("#%1").arg(index);
}

QString sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return QLatin1Char('{') + list.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Fails with every problem of the table at once, so that a language is mended in one pass.
void reportProblems(const QString &locale, const QStringList &problems)
{
    if (problems.isEmpty())
        return;
    const QString text = QStringLiteral("%1: %2 problem(s):\n  %3")
                             .arg(locale)
                             .arg(problems.size())
                             .arg(problems.join(QStringLiteral("\n  ")));
    QFAIL(qPrintable(text));
}

// Names and codes that stay as they are in every language, wherever the English text has them.
const char16_t *const kKeptNames[] = {u"Cantavo", u"Tunestra", u"ChordPro", u"QR",       u"PDF",  u"TXT",
                                      u"ZIP",     u"HTML",     u"IPv4",     u".cantavo", u".docx"};

} // namespace

class TestTables : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keySet_data() { tables(); }
    void keySet();
    void arguments_data() { tables(); }
    void arguments();
    void pluralForms_data() { tables(); }
    void pluralForms();
    void texts_data() { tables(); }
    void texts();
    void keptNames_data() { tables(); }
    void keptNames();

private:
    static void tables();

    QMap<int, TemplateFacts> english_;
};

void TestTables::tables()
{
    QTest::addColumn<QString>("locale");
    for (const QString &name : messageTableNames())
        QTest::newRow(qPrintable(name)) << name;
}

// The English table is the reference of every other: each of its templates must be readable.
void TestTables::initTestCase()
{
    QVERIFY(messageTableNames().contains(QStringLiteral("en")));
    const auto templates = templatesOf(QStringLiteral("en"));
    for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
        auto facts = TemplateScanner(*it).scan();
        if (const QString *error = std::get_if<QString>(&facts))
            QFAIL(qPrintable(QStringLiteral("en: %1: %2").arg(keyName(it.key()), *error)));
        english_.insert(it.key(), std::get<TemplateFacts>(std::move(facts)));
    }
}

// Every key of the catalogue, once, and nothing else; each one readable when the table is built.
void TestTables::keySet()
{
    QFETCH(QString, locale);
    const message_data::TableData *data = tableData(locale);
    QVERIFY(data);
    const auto &keys = messageKeys();
    std::vector<int> given(keys.size(), 0);
    QStringList problems;
    for (const message_data::TemplateData &entry : data->templates) {
        if (entry.key < 0 || entry.key >= int(keys.size()))
            problems << QStringLiteral("a template for no key (#%1)").arg(entry.key);
        else if (++given[entry.key] == 2)
            problems << QStringLiteral("%1: given twice").arg(keyName(entry.key));
    }
    QStringList missing;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (given[i] == 0)
            missing << keys[i].name;
    }
    if (!missing.isEmpty())
        problems << QStringLiteral("missing %1 key(s): %2").arg(missing.size()).arg(missing.join(QStringLiteral(", ")));

    const auto table = findExactMessageTable(locale);
    QVERIFY(table);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (given[i] > 0 && !table->find(int(i)))
            problems << QStringLiteral("%1: not readable at run time").arg(keys[i].name);
    }
    reportProblems(locale, problems);
}

// A translation writes exactly the arguments the key declares (the English file declares them), so no
// title, count or code goes missing and none is invented.
void TestTables::arguments()
{
    QFETCH(QString, locale);
    const auto &keys = messageKeys();
    const auto templates = templatesOf(locale);
    QStringList problems;
    for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
        const auto facts = TemplateScanner(*it).scan();
        if (const QString *error = std::get_if<QString>(&facts)) {
            problems << QStringLiteral("%1: unreadable template: %2").arg(keyName(it.key()), *error);
            continue;
        }
        QSet<QString> declared;
        for (const MessageArgSpec &arg : keys[it.key()].args)
            declared.insert(arg.name);
        const QSet<QString> &written = std::get<TemplateFacts>(facts).args;
        if (written != declared)
            problems << QStringLiteral("%1: writes %2, the key has %3")
                            .arg(keyName(it.key()), sorted(written), sorted(declared));
    }
    reportProblems(locale, problems);
}

// Every plural choice gives exactly the forms whole counts reach in the language; a count English
// chooses forms by is chosen by in every language; and where "one" covers more counts than 1
// (Russian 21, French 0) the "one" form writes the count rather than a fixed "1".
void TestTables::pluralForms()
{
    QFETCH(QString, locale);
    const LanguagePlurals plurals = languagePlurals(locale);
    const auto templates = templatesOf(locale);
    QStringList problems;
    for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
        const QString key = keyName(it.key());
        const auto scanned = TemplateScanner(*it).scan();
        if (!std::holds_alternative<TemplateFacts>(scanned))
            continue; // reported by the argument check
        const TemplateFacts &facts = std::get<TemplateFacts>(scanned);

        QSet<QString> chosen;
        for (const PluralChoice &choice : facts.choices) {
            chosen.insert(choice.arg);
            const QList<QString> formList = choice.forms.keys();
            const QSet<QString> given(formList.cbegin(), formList.cend());
            if (given != plurals.forms) {
                problems << QStringLiteral("%1: the choice on %2 gives %3, the language needs %4")
                                .arg(key, choice.arg, sorted(given), sorted(plurals.forms));
            }
            const auto one = choice.forms.constFind(QStringLiteral("one"));
            if (one != choice.forms.cend() && !plurals.otherOneCounts.isEmpty() && !one->args.contains(choice.arg)) {
                problems << QStringLiteral("%1: the \"one\" form of %2 serves %3 too but does not write {%2}")
                                .arg(key, choice.arg, QString::number(plurals.otherOneCounts.first()));
            }
        }
        if (const auto english = english_.constFind(it.key()); english != english_.cend()) {
            for (const PluralChoice &choice : english->choices) {
                if (!chosen.contains(choice.arg))
                    problems
                        << QStringLiteral("%1: English chooses forms by %2, this table does not").arg(key, choice.arg);
            }
        }
    }
    reportProblems(locale, problems);
}

// No message and no plural form is blank.
void TestTables::texts()
{
    QFETCH(QString, locale);
    const auto templates = templatesOf(locale);
    QStringList problems;
    for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
        const QString key = keyName(it.key());
        if (it->trimmed().isEmpty()) {
            problems << QStringLiteral("%1: empty text").arg(key);
            continue;
        }
        const auto scanned = TemplateScanner(*it).scan();
        if (!std::holds_alternative<TemplateFacts>(scanned))
            continue;
        for (const PluralChoice &choice : std::get<TemplateFacts>(scanned).choices) {
            for (auto form = choice.forms.cbegin(); form != choice.forms.cend(); ++form) {
                if (form->text.trimmed().isEmpty())
                    problems << QStringLiteral("%1: empty \"%2\" form of %3").arg(key, form.key(), choice.arg);
            }
        }
    }
    reportProblems(locale, problems);
}

// Product names, formats and file extensions stay as the English writes them, and the placeholder of a
// media song stays a comment line ("# ") of the song's text.
void TestTables::keptNames()
{
    QFETCH(QString, locale);
    const auto english = templatesOf(QStringLiteral("en"));
    const auto templates = templatesOf(locale);
    QStringList problems;
    for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
        const QString englishText = english.value(it.key());
        for (const char16_t *name : kKeptNames) {
            const QStringView kept(name);
            if (englishText.contains(kept) && !it->contains(kept))
                problems << QStringLiteral("%1: lost \"%2\"").arg(keyName(it.key()), kept.toString());
        }
    }
    const auto placeholder = messageKeyIndex(u"mediaSongPlaceholder");
    QVERIFY(placeholder);
    if (templates.contains(*placeholder) && !templates.value(*placeholder).startsWith(QStringLiteral("# ")))
        problems << QStringLiteral("mediaSongPlaceholder: does not begin with \"# \"");
    reportProblems(locale, problems);
}

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"

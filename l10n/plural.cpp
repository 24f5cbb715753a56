/*
 * Maps a count to a CLDR plural category through ICU's PluralRules for a locale, and from that
 * category to one of the forms a message gives. Rules are created once per locale name and cached.
 * A failed creation is cached as null, so every later call for that name gives other without
 * asking ICU again. Counts within 32 bits go to ICU's integer select; larger counts and fractions
 * go to its double select, and a whole double is first turned into an integer. choosePluralForm
 * checks for an exact count of 1 before applying the locale's rules.
 */
#include "plural.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <memory>

namespace stagora {
namespace {

// Rules are built once per locale name; ICU's select is const and safe to share.
const icu::PluralRules *rulesFor(const QString &localeName)
{
    static QMutex mutex;
    // The returned raw pointers stay valid because entries are never removed and the rules live on
    // the heap, not inside the hash.
    static QHash<QString, std::shared_ptr<const icu::PluralRules>> cache;
    QMutexLocker lock(&mutex);
    if (auto it = cache.constFind(localeName); it != cache.cend())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toUtf8().constData());
    std::shared_ptr<const icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
    if (U_FAILURE(status))
        rules.reset();
    cache.insert(localeName, rules);
    return rules.get();
}

// Any keyword outside these five, "other" included, maps to other.
PluralCategory categoryOf(const icu::UnicodeString &keyword)
{
    if (keyword == u"zero")
        return PluralCategory::zero;
    if (keyword == u"one")
        return PluralCategory::one;
    if (keyword == u"two")
        return PluralCategory::two;
    if (keyword == u"few")
        return PluralCategory::few;
    if (keyword == u"many")
        return PluralCategory::many;
    return PluralCategory::other;
}

// Folds the six categories onto four forms. For example, a count in category two uses the few form
// when the message has one, and other when it does not; zero always gives other.
PluralForm formFor(PluralCategory category, PluralForms available)
{
    switch (category) {
    case PluralCategory::one:
        return available.one ? PluralForm::one : PluralForm::other;
    case PluralCategory::two:
    case PluralCategory::few:
        return available.few ? PluralForm::few : PluralForm::other;
    case PluralCategory::many:
        return available.many ? PluralForm::many : PluralForm::other;
    case PluralCategory::zero:
    case PluralCategory::other:
        break;
    }
    return PluralForm::other;
}

bool isWhole(double count)
{
    // A fractional count such as 2.5 fails this test and goes to ICU's double select, whose rules
    // can look at decimals.
    return std::isfinite(count) && std::trunc(count) == count && std::fabs(count) < 9.0e15;
}

} // namespace

PluralCategory pluralCategory(const QString &localeName, qint64 count)
{
    const icu::PluralRules *rules = rulesFor(localeName);
    if (!rules)
        return PluralCategory::other;
    if (count >= INT32_MIN && count <= INT32_MAX)
        return categoryOf(rules->select(static_cast<int32_t>(count)));
    // Larger counts go through a double, which holds every integer up to 2^53 exactly.
    return categoryOf(rules->select(static_cast<double>(count)));
}

PluralCategory pluralCategory(const QString &localeName, double count)
{
    if (isWhole(count))
        return pluralCategory(localeName, static_cast<qint64>(count));
    const icu::PluralRules *rules = rulesFor(localeName);
    return rules ? categoryOf(rules->select(count)) : PluralCategory::other;
}

PluralForm choosePluralForm(const QString &localeName, double count, PluralForms available)
{
    // Checked before the rules, so 1 picks the one form even where the locale gives 1 another
    // category or has no rules.
    if (count == 1.0 && available.one)
        return PluralForm::one;
    return formFor(pluralCategory(localeName, count), available);
}

PluralForm choosePluralForm(const QString &localeName, qint64 count, PluralForms available)
{
    if (count == 1 && available.one)
        return PluralForm::one;
    return formFor(pluralCategory(localeName, count), available);
}

} // namespace stagora

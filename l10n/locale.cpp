/*
 * Builds and compares application locales from language, script and country subtags, and resolves
 * a requested locale name to one that a caller's existence test accepts. The constructor maps
 * deprecated language and region codes to their current ones, so parsed, constructed and compared
 * locales all use current codes. fromSubtags adds the script afterwards, and parse splits BCP 47
 * or POSIX tags into those subtags. canonicalLocaleName and resolveLocaleName work on plain
 * strings and form a fallback chain.
 */
#include "locale.h"

#include <QHash>
#include <QStringList>

namespace stagora {
namespace {

// Language subtags that the IANA registry deprecates in favour of another, as the platform's locale
// type replaces them.
const QHash<QString, QString> &deprecatedLanguageSubtags()
{
    // Lookups use the exact code, so an upper-case code finds no entry and passes through
    // unchanged; parse lower-cases the code before it gets here.
    static const QHash<QString, QString> map = {
        {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"}, {"adp", "dz"},
        {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"},
        {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"},
        {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"}, {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"},
        {"kgc", "tdf"}, {"kgh", "kml"}, {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"},
        {"kxe", "tvd"}, {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
        {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"}, {"oun", "vaj"},
        {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"}, {"pry", "prt"}, {"puz", "pub"},
        {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"}, {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"},
        {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"}, {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"},
        {"xia", "acn"}, {"xkh", "waw"}, {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"},
        {"yuu", "yug"},
    };
    return map;
}

std::optional<QString> replaceDeprecatedRegion(std::optional<QString> code)
{
    // Keys are upper case, matching what parse produces; an absent country stays absent and an
    // unknown one is kept.
    static const QHash<QString, QString> map = {
        {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"},
    };
    if (code)
        code = map.value(*code, *code);
    return code;
}

bool isAsciiLetters(QStringView s)
{
    for (QChar c : s) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    // An empty view contains no bad character, so emptiness is rejected separately, here and in
    // isAsciiDigits.
    return !s.isEmpty();
}

bool isAsciiDigits(QStringView s)
{
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !s.isEmpty();
}

// The codes that replaced an old one, and the old ones of current codes, that tables may be
// registered under either way.
std::optional<QString> otherCodeOfPair(const QString &code)
{
    static const QHash<QString, QString> pairs = {
        {"in", "id"}, {"id", "in"}, {"iw", "he"},  {"he", "iw"},
        {"no", "nb"}, {"nb", "no"}, {"tl", "fil"}, {"fil", "tl"},
    };
    const auto it = pairs.constFind(code);
    return it == pairs.cend() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace

Locale::Locale(const QString &languageCode, std::optional<QString> countryCode)
    : languageCode_(replaceDeprecatedLanguageSubtag(languageCode)),
      countryCode_(replaceDeprecatedRegion(std::move(countryCode)))
{
}

Locale Locale::fromSubtags(const QString &languageCode, std::optional<QString> scriptCode,
                           std::optional<QString> countryCode)
{
    Locale locale(languageCode, std::move(countryCode));
    locale.scriptCode_ = std::move(scriptCode);
    return locale;
}

std::optional<Locale> Locale::parse(QStringView tag)
{
    // POSIX names carry a code set and a modifier after the country: "de_DE.UTF-8@euro".
    if (const qsizetype cut = tag.indexOf(QLatin1Char('.')); cut >= 0)
        tag = tag.first(cut);
    if (const qsizetype cut = tag.indexOf(QLatin1Char('@')); cut >= 0)
        tag = tag.first(cut);
    QList<QStringView> parts;
    qsizetype start = 0;
    // Splits at both "-" and "_", keeping an empty piece for each doubled or trailing separator:
    // "zh_Hant_TW" gives "zh", "Hant" and "TW". An empty tag gives one empty piece, which then
    // fails the language check below.
    for (qsizetype i = 0; i <= tag.size(); ++i) {
        if (i == tag.size() || tag[i] == u'-' || tag[i] == u'_') {
            parts.append(tag.sliced(start, i - start));
            start = i + 1;
        }
    }
    const QStringView language = parts.value(0);
    if (language.size() < 2 || language.size() > 8 || !isAsciiLetters(language))
        return std::nullopt;
    std::optional<QString> script;
    std::optional<QString> country;
    qsizetype next = 1;
    // A four-letter part is taken as a script and title-cased ("hant" becomes "Hant"); only after
    // it may a country follow.
    if (next < parts.size() && parts[next].size() == 4 && isAsciiLetters(parts[next])) {
        script = parts[next].left(1).toString().toUpper() + parts[next].sliced(1).toString().toLower();
        ++next;
    }
    // A country is two letters or three digits (such as "419"); anything else in its place, or
    // anything after it, is ignored.
    if (next < parts.size() && ((parts[next].size() == 2 && isAsciiLetters(parts[next])) ||
                                (parts[next].size() == 3 && isAsciiDigits(parts[next])))) {
        country = parts[next].toString().toUpper();
    }
    return fromSubtags(language.toString().toLower(), std::move(script), std::move(country));
}

QString Locale::name() const
{
    // An empty country asks for the language-only table, even when a script is set.
    if (countryCode_ && countryCode_->isEmpty())
        return languageCode_;
    QStringList parts{languageCode_};
    if (scriptCode_ && !scriptCode_->isEmpty())
        parts.append(*scriptCode_);
    if (countryCode_)
        parts.append(*countryCode_);
    return parts.join(QLatin1Char('_'));
}

bool Locale::operator==(const Locale &other) const
{
    // An absent country and an empty one both become an empty string here, so they compare equal;
    // the script is compared as given.
    auto country = [](const std::optional<QString> &code) { return code.value_or(QString()); };
    return languageCode_ == other.languageCode_ && scriptCode_ == other.scriptCode_ &&
           country(countryCode_) == country(other.countryCode_);
}

QString replaceDeprecatedLanguageSubtag(const QString &code)
{
    return deprecatedLanguageSubtags().value(code, code);
}

QString canonicalLocaleName(const QString &name)
{
    // Names of up to four characters, such as "pt" or "fil", are returned unchanged; the length
    // check also guarantees that name[2] and name[3] exist.
    if (name.size() <= 4)
        return name;
    qsizetype separator = -1;
    if (name[2] == u'-' || name[2] == u'_')
        separator = 2;
    else if (name[3] == u'-' || name[3] == u'_')
        separator = 3;
    if (separator < 0)
        return name;
    QString rest = name.sliced(separator + 1);
    // Example: "pt-br" becomes "pt_BR", while "zh-hant" keeps its case and becomes "zh_hant".
    if (rest.size() <= 3)
        rest = rest.toUpper();
    return name.first(separator) + QLatin1Char('_') + rest;
}

std::optional<QString> resolveLocaleName(const QString &name, const std::function<bool(const QString &)> &exists)
{
    if (exists(name))
        return name;
    const QString canonical = canonicalLocaleName(name);
    if (exists(canonical))
        return canonical;
    qsizetype end = 0;
    while (end < name.size() && name[end] != u'_' && name[end] != u'-')
        ++end;
    const QString language = name.first(end).toLower();
    if (exists(language))
        return language;
    // The last step tries the other code of an old/current pair, so "nb" finds a table filed as
    // "no".
    if (const auto other = otherCodeOfPair(language); other && exists(*other))
        return other;
    return std::nullopt;
}

} // namespace stagora

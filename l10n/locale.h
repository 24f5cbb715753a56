#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace stagora {

// A locale as the application asks for it: a language code with optional script and country codes.
// Deprecated language and region subtags are replaced by their current ones ("in" becomes "id",
// "iw" becomes "he", "DD" becomes "DE"), so equal languages compare equal.
class Locale {
public:
    explicit Locale(const QString &languageCode, std::optional<QString> countryCode = std::nullopt);
    static Locale fromSubtags(const QString &languageCode, std::optional<QString> scriptCode = std::nullopt,
                              std::optional<QString> countryCode = std::nullopt);
    // A BCP 47 or POSIX tag: "pt-BR", "zh_Hant_TW", "de_DE.UTF-8"; none without a language subtag
    // ("C", "POSIX", "").
    static std::optional<Locale> parse(QStringView tag);

    const QString &languageCode() const { return languageCode_; }
    const std::optional<QString> &scriptCode() const { return scriptCode_; }
    const std::optional<QString> &countryCode() const { return countryCode_; }

    // The name the catalogue loads: the language code alone when a country code is given but empty,
    // else the language, script and country codes that are present, joined by "_" ("pt_BR").
    QString name() const;

    // An empty country code equals none.
    bool operator==(const Locale &other) const;

private:
    QString languageCode_;
    std::optional<QString> scriptCode_;
    std::optional<QString> countryCode_;
};

// The current code of a deprecated language subtag (the IANA registry's preferred values), or the
// code itself.
QString replaceDeprecatedLanguageSubtag(const QString &code);

// Canonical form of a locale name: up to four characters unchanged; otherwise, when the third or
// fourth character is "-" or "_", the part before it, "_", and the rest, upper-cased when the rest
// has at most three characters ("pt-br" -> "pt_BR").
QString canonicalLocaleName(const QString &name);

// The first of these that passes the test: the name, its canonical form, its language alone in lower
// case, and the other code of an old/current pair of that language ("in"/"id", "iw"/"he", "no"/"nb",
// "tl"/"fil"); none when none passes.
std::optional<QString> resolveLocaleName(const QString &name, const std::function<bool(const QString &)> &exists);

} // namespace stagora

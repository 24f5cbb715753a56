/*
 * Keeps the current locale together with its loaded catalogue, and lists the languages that have
 * message tables.
 */
#include "locale_service.h"

#include "message_lookup.h"

namespace stagora {

LocaleService::LocaleService(const Locale &locale, QObject *parent)
    : QObject(parent), locale_(locale), messages_(S::load(locale))
{
}

void LocaleService::setLocale(const Locale &locale)
{
    // Equality treats an empty country and an absent one as the same, so such a change neither
    // reloads nor emits changed().
    if (locale == locale_)
        return;
    locale_ = locale;
    messages_ = S::load(locale);
    emit changed();
}

const QList<Locale> &LocaleService::supportedLocales()
{
    static const QList<Locale> locales = [] {
        const QString english = QStringLiteral("en");
        QList<Locale> list{Locale(english)};
        for (const QString &name : messageTableNames()) {
            // English is put first and skipped here so it is not listed twice; a table name that
            // parse cannot read is kept as a bare language code.
            if (name != english)
                list.append(Locale::parse(name).value_or(Locale(name)));
        }
        return list;
    }();
    return locales;
}

bool LocaleService::isSupported(const Locale &locale)
{
    for (const Locale &supported : supportedLocales()) {
        if (supported.languageCode() == locale.languageCode())
            return true;
    }
    return false;
}

} // namespace stagora

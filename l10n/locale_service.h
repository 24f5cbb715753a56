#pragma once

#include "l10n/locale.h"
#include "l10n/s.h"

#include <QList>
#include <QObject>

#include <memory>

namespace stagora {

// Holds the catalogue for the application's locale. Screens take their texts from the current
// catalogue and rebuild on changed(), which follows every load of a different locale.
class LocaleService : public QObject {
    Q_OBJECT
public:
    // Loads the catalogue for the locale.
    explicit LocaleService(const Locale &locale, QObject *parent = nullptr);

    const Locale &locale() const { return locale_; }
    std::shared_ptr<const S> messages() const { return messages_; }

    // Loads the catalogue for another locale and emits changed(); the same locale again does nothing.
    void setLocale(const Locale &locale);

    // The 18 locales with a table, by language code alone: English first, the others in
    // alphabetical order.
    static const QList<Locale> &supportedLocales();
    // Whether the locale's language is one of them; script and country are not compared, and
    // deprecated language codes count as their current ones ("in" is Indonesian).
    static bool isSupported(const Locale &locale);

signals:
    void changed();

private:
    Locale locale_;
    std::shared_ptr<const S> messages_;
};

} // namespace stagora

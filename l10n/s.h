#pragma once

#include "l10n/locale.h"
#include "l10n/message_format.h"

#include <QString>
#include <QStringView>

#include <memory>

namespace stagora {

// The message catalogue: one member for each message key, named as the key (a key that is a C++
// keyword gets a trailing underscore: delete_). A key without arguments is a getter, a key with
// arguments takes them in order (integers as qint64, texts as QString), a plural key takes the count.
// Every member answers in the language of the last load, also through an instance made earlier: the
// catalogue holds no state of its own.
class S {
public:
    // Loads the catalogue for a locale: registers the table that serves it, makes the locale the
    // default one and a new instance the current one. Completes at once; a locale without a table
    // still loads, and every text is then English.
    static std::shared_ptr<const S> load(const Locale &locale);
    // The instance of the last load. Throws StateError "MESSAGES_NOT_LOADED" before the first load.
    static std::shared_ptr<const S> current();
    static bool isLoaded();

    // Any message by its key with its arguments in order, for callers that hold keys as data.
    // Throws ArgumentError for an unknown key or arguments that do not fit the key.
    QString message(QStringView key, const MessageArgs &args = {}) const;

#include "l10n/s_members.inc"

private:
    S() = default;
};

} // namespace stagora

#pragma once

#include <QString>

namespace stagora {

// The CLDR plural categories.
enum class PluralCategory { zero, one, two, few, many, other };

// The forms a plural message may give; "other" is always there.
enum class PluralForm { one, few, many, other };

struct PluralForms {
    bool one = false;
    bool few = false;
    bool many = false;
};

// Category of a count by the CLDR rules of the locale's language (ICU); a language without rules
// gives other for every count. A real count that is whole is treated as that integer.
PluralCategory pluralCategory(const QString &localeName, qint64 count);
PluralCategory pluralCategory(const QString &localeName, double count);

// The form of a message that serves the count: a count of exactly 1 takes the "one" form when the
// message has one; otherwise the category decides (one -> one, two and few -> few, many -> many,
// zero and other -> other), and a form the message lacks gives "other".
PluralForm choosePluralForm(const QString &localeName, double count, PluralForms available);
PluralForm choosePluralForm(const QString &localeName, qint64 count, PluralForms available);

} // namespace stagora

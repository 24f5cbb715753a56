#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace stagora {

// Arguments of a message, in the key's order: counts and the parts of a date are integers, all else
// is text.
using MessageArg = std::variant<qint64, QString>;
using MessageArgs = std::vector<MessageArg>;

enum class MessageArgKind { integer, text };

struct MessageArgSpec {
    QString name;
    MessageArgKind kind;
};

// One message of a language table, parsed from its template (the syntax is in l10n/README.md):
// literal text, arguments by name as {name}, and plural choices as
// {name, plural, one {...} few {...} many {...} other {...}}.
class Message {
public:
    // Throws FormatError when the template is malformed or names an argument the key does not have.
    static Message parse(QStringView source, std::span<const MessageArgSpec> args);

    // The text for these arguments; plural choices follow the rules of pluralLocale. Integers are
    // written as plain decimal digits.
    QString format(const MessageArgs &args, const QString &pluralLocale) const;

private:
    struct Plural;
    struct Piece {
        QString text;                         // literal text when arg < 0
        int arg = -1;                         // the argument's index
        std::shared_ptr<const Plural> plural; // set for a plural choice on arg
    };
    using Pieces = std::vector<Piece>;
    struct Plural {
        std::array<std::optional<Pieces>, 4> forms; // indexed by PluralForm
    };
    class Parser;

    static void append(QString &out, const Pieces &pieces, const MessageArgs &args, const QString &pluralLocale);

    Pieces pieces_;
};

} // namespace stagora

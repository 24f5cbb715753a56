/*
 * Parses a message template into a list of pieces and fills those pieces with arguments.
 * Message::Parser walks the text once with a single position. It produces literal pieces,
 * placeholders bound to an argument's index, and plural choices whose forms are piece lists parsed
 * recursively; any error throws FormatError with the offset. format then walks the pieces, writing
 * literals, numbers or text. For a plural choice it asks choosePluralForm which of the given forms
 * the count selects, then appends that form's pieces.
 */
#include "message_format.h"

#include "common/errors.h"
#include "plural.h"

namespace stagora {

class Message::Parser {
public:
    Parser(QStringView source, std::span<const MessageArgSpec> args) : source_(source), args_(args) {}

    Pieces parseAll()
    {
        Pieces pieces = parsePieces(false);
        return pieces;
    }

private:
    [[noreturn]] void fail(const char *what) const
    {
        throw FormatError(QStringLiteral("Invalid message template: %1 at offset %2 in \"%3\"")
                              .arg(QLatin1String(what))
                              .arg(pos_)
                              .arg(source_.toString()));
    }

    bool atEnd() const { return pos_ >= source_.size(); }
    QChar peek() const { return atEnd() ? QChar() : source_[pos_]; }

    void skipWhiteSpace()
    {
        while (!atEnd() && (peek() == u' ' || peek() == u'\t' || peek() == u'\n' || peek() == u'\r'))
            ++pos_;
    }

    void expect(char16_t c)
    {
        if (peek() != c)
            fail("unexpected character");
        ++pos_;
    }

    QStringView name()
    {
        const qsizetype start = pos_;
        auto isStart = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
        if (atEnd() || !isStart(peek()))
            fail("expected a name");
        while (!atEnd() && (isStart(peek()) || (peek() >= u'0' && peek() <= u'9')))
            ++pos_;
        return source_.sliced(start, pos_ - start);
    }

    // At top level a "}" is an error; inside a plural form it ends the form but is left
    // unconsumed, for parsePlaceholder to take with expect. Literal characters gather until the
    // next brace, so "{" and "}" can never appear as text.
    Pieces parsePieces(bool nested)
    {
        Pieces pieces;
        QString literal;
        auto flush = [&] {
            if (!literal.isEmpty())
                pieces.push_back(Piece{literal, -1, nullptr});
            literal.clear();
        };
        while (!atEnd()) {
            const QChar c = peek();
            if (c == u'}') {
                if (!nested)
                    fail("unmatched \"}\"");
                flush();
                return pieces;
            }
            if (c == u'{') {
                flush();
                pieces.push_back(parsePlaceholder());
            } else {
                literal.append(c);
                ++pos_;
            }
        }
        if (nested)
            fail("unclosed \"{\"");
        flush();
        return pieces;
    }

    Piece parsePlaceholder()
    {
        expect(u'{');
        skipWhiteSpace();
        const QStringView argName = name();
        int arg = -1;
        // The name is matched against the argument specs, and the piece stores the matching index,
        // which format uses to read the argument list; when several specs share a name, the last
        // one wins.
        for (size_t i = 0; i < args_.size(); ++i) {
            if (args_[i].name == argName)
                arg = static_cast<int>(i);
        }
        if (arg < 0)
            fail("unknown argument");
        skipWhiteSpace();
        // "{count}" is a plain placeholder; otherwise the syntax must be "{count, plural, one
        // {...} other {...}}", with the forms in any order.
        if (peek() == u'}') {
            ++pos_;
            return Piece{{}, arg, nullptr};
        }
        expect(u',');
        skipWhiteSpace();
        if (name() != u"plural")
            fail("only plural choices are supported");
        if (args_[arg].kind != MessageArgKind::integer)
            fail("plural choice on a text argument");
        skipWhiteSpace();
        expect(u',');
        auto plural = std::make_shared<Plural>();
        for (;;) {
            skipWhiteSpace();
            if (peek() == u'}') {
                ++pos_;
                break;
            }
            const QStringView form = name();
            int index = -1;
            if (form == u"one")
                index = int(PluralForm::one);
            else if (form == u"few")
                index = int(PluralForm::few);
            else if (form == u"many")
                index = int(PluralForm::many);
            else if (form == u"other")
                index = int(PluralForm::other);
            else
                fail("unknown plural form");
            // Each form may appear only once, and "other" is required below, so format has a form
            // to fall back on.
            if (plural->forms[index])
                fail("plural form given twice");
            skipWhiteSpace();
            expect(u'{');
            plural->forms[index] = parsePieces(true);
            expect(u'}');
        }
        if (!plural->forms[int(PluralForm::other)])
            fail("plural choice without an other form");
        return Piece{{}, arg, std::move(plural)};
    }

    QStringView source_;
    std::span<const MessageArgSpec> args_;
    qsizetype pos_ = 0;
};

Message Message::parse(QStringView source, std::span<const MessageArgSpec> args)
{
    Message message;
    message.pieces_ = Parser(source, args).parseAll();
    return message;
}

QString Message::format(const MessageArgs &args, const QString &pluralLocale) const
{
    QString out;
    append(out, pieces_, args, pluralLocale);
    return out;
}

void Message::append(QString &out, const Pieces &pieces, const MessageArgs &args, const QString &pluralLocale)
{
    for (const Piece &piece : pieces) {
        if (piece.arg < 0) {
            out += piece.text;
            continue;
        }
        // A missing argument reads as empty text or zero; callers that take keys from outside check
        // the arguments first (S::message).
        const MessageArg *value = piece.arg < int(args.size()) ? &args[piece.arg] : nullptr;
        if (!piece.plural) {
            // An integer argument is written in plain decimal, without locale grouping.
            if (value && std::holds_alternative<qint64>(*value))
                out += QString::number(std::get<qint64>(*value));
            else if (value)
                out += std::get<QString>(*value);
            continue;
        }
        // A plural count that is missing or given as text counts as zero.
        const qint64 count = value && std::holds_alternative<qint64>(*value) ? std::get<qint64>(*value) : 0;
        const auto &forms = piece.plural->forms;
        // Only the optional forms are reported, since the check at parse time guarantees "other".
        // The chosen form's pieces are appended recursively with the same arguments, which lets a
        // form contain further placeholders.
        const PluralForms available{forms[int(PluralForm::one)].has_value(), forms[int(PluralForm::few)].has_value(),
                                    forms[int(PluralForm::many)].has_value()};
        append(out, *forms[int(choosePluralForm(pluralLocale, count, available))], args, pluralLocale);
    }
}

} // namespace stagora

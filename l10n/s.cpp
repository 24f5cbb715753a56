/*
 * Keeps the current catalogue instance in a mutex-guarded slot and routes keyed lookups to the
 * message lookup. load registers and selects the locale's table first, then publishes a new
 * instance. S holds no data, so every instance reads the same global lookup state.
 */
#include "s.h"

#include "common/errors.h"
#include "message_lookup.h"

#include <QMutex>
#include <QMutexLocker>

namespace stagora {
namespace {

struct Current {
    QMutex mutex;
    std::shared_ptr<const S> instance;
};

Current &currentSlot()
{
    static Current c;
    return c;
}

// Renders the arguments for error text; for example {3, "Intro"} gives "3, Intro".
QString describe(const MessageArgs &args)
{
    QStringList parts;
    for (const MessageArg &arg : args)
        parts.append(std::holds_alternative<qint64>(arg) ? QString::number(std::get<qint64>(arg))
                                                         : std::get<QString>(arg));
    return parts.join(QStringLiteral(", "));
}

} // namespace

std::shared_ptr<const S> S::load(const Locale &locale)
{
    const QString name = canonicalLocaleName(locale.name());
    // The result is ignored: a locale without a table still becomes the default, and its lookups
    // fall back to English.
    initializeMessages(name);
    setDefaultMessageLocale(name);
    std::shared_ptr<const S> instance(new S());
    Current &c = currentSlot();
    QMutexLocker lock(&c.mutex);
    c.instance = instance;
    return instance;
}

std::shared_ptr<const S> S::current()
{
    Current &c = currentSlot();
    QMutexLocker lock(&c.mutex);
    if (!c.instance)
        throw StateError(QStringLiteral("MESSAGES_NOT_LOADED"));
    return c.instance;
}

bool S::isLoaded()
{
    Current &c = currentSlot();
    QMutexLocker lock(&c.mutex);
    return c.instance != nullptr;
}

QString S::message(QStringView key, const MessageArgs &args) const
{
    const auto index = messageKeyIndex(key);
    if (!index)
        throw ArgumentError(QStringLiteral("key"), QStringLiteral("Unknown message key"), key.toString());
    const MessageKeySpec &spec = messageKeys()[*index];
    // The count must match, then the type at each position: a qint64 is needed exactly where the
    // spec says integer. For a key with arguments (count, title), {3, "x"} fits but {"3", "x"}
    // does not.
    bool fits = args.size() == spec.args.size();
    for (size_t i = 0; fits && i < args.size(); ++i)
        fits = std::holds_alternative<qint64>(args[i]) == (spec.args[i].kind == MessageArgKind::integer);
    if (!fits)
        throw ArgumentError(QStringLiteral("args"), QStringLiteral("Arguments do not fit the message ") + spec.name,
                            describe(args));
    return lookupMessage(*index, args);
}

} // namespace stagora

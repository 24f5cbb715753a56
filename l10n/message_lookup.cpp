/*
 * Builds the catalogue of message keys and each language's message table from compiled-in data,
 * and answers lookups for the default locale. A table is parsed the first time findExactLocked
 * asks for it, stored in LookupState::built, and kept for the run. initializeMessages registers a
 * locale name and its canonical form in available, and setDefaultMessageLocale sets the locale
 * that lookups follow. Either change clears resolved, so the next lookup runs resolveDefaultLocked
 * again against the registered names. lookupMessage takes the resolved table, and the English
 * table when it needs it, under the mutex, then formats outside it.
 */
#include "message_lookup.h"

#include "common/errors.h"
#include "locale.h"
#include "message_data.h"

#include <QDebug>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace stagora {
namespace {

QString fromData(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A key's arguments are argCount consecutive entries of the shared argument array starting at
// firstArg, so a key with firstArg 4 and argCount 2 takes entries 4 and 5. The order of keys in
// the data becomes the key index used everywhere else.
std::vector<MessageKeySpec> buildKeys()
{
    const auto args = message_data::args();
    std::vector<MessageKeySpec> keys;
    for (const message_data::KeyData &key : message_data::keys()) {
        MessageKeySpec spec{fromData(key.name), {}};
        for (int i = 0; i < key.argCount; ++i) {
            const message_data::ArgData &arg = args[key.firstArg + i];
            spec.args.push_back(MessageArgSpec{fromData(arg.name), arg.kind});
        }
        keys.push_back(std::move(spec));
    }
    return keys;
}

// Built once on first use. If two keys shared a name, the later index would overwrite the earlier
// one, because QHash::insert replaces the value.
const QHash<QString, int> &keyIndexes()
{
    static const QHash<QString, int> indexes = [] {
        QHash<QString, int> map;
        const auto &keys = messageKeys();
        for (size_t i = 0; i < keys.size(); ++i)
            map.insert(keys[i].name, static_cast<int>(i));
        return map;
    }();
    return indexes;
}

std::shared_ptr<const MessageTable> buildTable(const message_data::TableData &data)
{
    const auto &keys = messageKeys();
    // Every key gets a slot, empty by default, and entry.key is used directly as the index. A key
    // with no template, or whose template fails to parse, stays empty, and find gives nullptr for
    // it.
    std::vector<std::optional<Message>> messages(keys.size());
    for (const message_data::TemplateData &entry : data.templates) {
        // The generator has checked every template; one that still fails falls back to English
        // rather than taking the language down with it.
        try {
            messages[entry.key] = Message::parse(QStringView(entry.text), keys[entry.key].args);
        } catch (const FormatError &error) {
            qWarning().noquote() << "messages" << fromData(data.localeName) << keys[entry.key].name << error.message();
        }
    }
    return std::make_shared<const MessageTable>(fromData(data.localeName), std::move(messages));
}

// The message lookup: which tables are registered under which names, the default locale, and the
// table it resolved to (kept until the default locale changes).
struct LookupState {
    QMutex mutex;
    QHash<QString, std::shared_ptr<const MessageTable>> built; // by registry name
    QHash<QString, QString> available;                         // registered name -> registry name
    QString defaultLocale;
    // False means resolvedName and resolvedTable are stale. Every change to defaultLocale,
    // available or built clears it.
    bool resolved = false;
    // nullopt after resolution means the default locale matched no registered name. This is
    // distinct from resolved being false.
    std::optional<QString> resolvedName;
    std::shared_ptr<const MessageTable> resolvedTable;
};

LookupState &state()
{
    static LookupState s;
    return s;
}

const message_data::TableData *tableData(const QString &localeName)
{
    // Linear search over the compiled-in tables; the pointer returned points into that data.
    for (const message_data::TableData &data : message_data::tables()) {
        if (localeName == QStringView(data.localeName))
            return &data;
    }
    return nullptr;
}

// Caller holds the mutex.
std::shared_ptr<const MessageTable> findExactLocked(LookupState &s, const QString &localeName)
{
    // A table is parsed at most once and then served from the cache, unless
    // replaceMessageTableForTesting swaps it. An unknown name is not cached, so it is searched
    // again on every call.
    if (auto it = s.built.constFind(localeName); it != s.built.cend())
        return *it;
    const message_data::TableData *data = tableData(localeName);
    if (!data)
        return nullptr;
    auto table = buildTable(*data);
    s.built.insert(localeName, table);
    return table;
}

// Caller holds the mutex.
void resolveDefaultLocked(LookupState &s)
{
    if (s.resolved)
        return;
    // Only names registered through initializeMessages are candidates, not every table in the
    // data.
    s.resolvedName =
        resolveLocaleName(s.defaultLocale, [&s](const QString &name) { return s.available.contains(name); });
    // available maps a registered name to the table's own locale name, which is the key into
    // built.
    s.resolvedTable = s.resolvedName ? findExactLocked(s, s.available.value(*s.resolvedName)) : nullptr;
    s.resolved = true;
}

const QString &englishName()
{
    static const QString name = QStringLiteral("en");
    return name;
}

} // namespace

MessageTable::MessageTable(QString localeName, std::vector<std::optional<Message>> messages)
    : localeName_(std::move(localeName)), messages_(std::move(messages))
{
}

const Message *MessageTable::find(int keyIndex) const
{
    // A valid index whose slot is empty also gives nullptr, and lookupMessage then falls back to
    // English.
    if (keyIndex < 0 || keyIndex >= int(messages_.size()) || !messages_[keyIndex])
        return nullptr;
    return &*messages_[keyIndex];
}

const std::vector<MessageKeySpec> &messageKeys()
{
    static const std::vector<MessageKeySpec> keys = buildKeys();
    return keys;
}

std::optional<int> messageKeyIndex(QStringView name)
{
    const auto &indexes = keyIndexes();
    const auto it = indexes.constFind(name.toString());
    return it == indexes.cend() ? std::nullopt : std::optional<int>(*it);
}

const QStringList &messageTableNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const message_data::TableData &data : message_data::tables())
            list.append(fromData(data.localeName));
        list.sort();
        return list;
    }();
    return names;
}

std::shared_ptr<const MessageTable> findExactMessageTable(const QString &localeName)
{
    LookupState &s = state();
    QMutexLocker lock(&s.mutex);
    return findExactLocked(s, localeName);
}

bool messagesExistFor(const QString &localeName)
{
    return findExactMessageTable(localeName) != nullptr;
}

std::shared_ptr<const MessageTable> findGeneratedMessagesFor(const QString &localeName)
{
    // The predicate builds each candidate's table to test it, so every name probed during
    // resolution is parsed and cached.
    const auto name = resolveLocaleName(localeName, messagesExistFor);
    return name ? findExactMessageTable(*name) : nullptr;
}

bool initializeMessages(const QString &localeName)
{
    // Resolves first against all compiled-in table names, then again, through
    // findGeneratedMessagesFor, on the canonical form of that result.
    const auto resolved =
        resolveLocaleName(localeName, [](const QString &name) { return messageTableNames().contains(name); });
    if (!resolved)
        return false;
    // Loading a table is building it from the program's own data; nothing is read or fetched.
    const auto table = findGeneratedMessagesFor(canonicalLocaleName(*resolved));
    LookupState &s = state();
    QMutexLocker lock(&s.mutex);
    if (!table || s.available.contains(*resolved))
        return true; // a name registered before keeps its table
    // Both the resolved name and its canonical form map to the table's name, so
    // resolveDefaultLocked finds either spelling. Clearing resolved makes the next lookup see the
    // new registration.
    s.available.insert(*resolved, table->localeName());
    s.available.insert(canonicalLocaleName(*resolved), table->localeName());
    s.resolved = false;
    return true;
}

QString defaultMessageLocale()
{
    LookupState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.defaultLocale;
}

void setDefaultMessageLocale(const QString &localeName)
{
    LookupState &s = state();
    QMutexLocker lock(&s.mutex);
    // Setting the same locale again keeps the cached resolution.
    if (s.defaultLocale == localeName)
        return;
    s.defaultLocale = localeName;
    s.resolved = false;
}

std::optional<QString> currentMessageTableName()
{
    LookupState &s = state();
    QMutexLocker lock(&s.mutex);
    resolveDefaultLocked(s);
    return s.resolvedTable ? std::optional<QString>(s.resolvedTable->localeName()) : std::nullopt;
}

QString lookupMessage(int keyIndex, const MessageArgs &args)
{
    LookupState &s = state();
    // Shared pointers are copied under the lock so that formatting runs without holding the mutex.
    // A table replaced in the meantime stays alive until these copies go.
    std::shared_ptr<const MessageTable> table;
    std::shared_ptr<const MessageTable> english;
    QString pluralLocale;
    {
        QMutexLocker lock(&s.mutex);
        resolveDefaultLocked(s);
        table = s.resolvedTable;
        // Plural rules follow the default locale's name, not the name of the table it resolved to.
        pluralLocale = s.defaultLocale;
        // The English table is only fetched when it is needed. This happens under the lock because
        // findExactLocked may build it and insert it.
        if (!table || !table->find(keyIndex))
            english = findExactLocked(s, englishName());
    }
    if (table) {
        if (const Message *message = table->find(keyIndex))
            return message->format(args, pluralLocale);
    }
    // The English forms are chosen by English rules: under another language's rules a count such as
    // 21 (Russian) or 0 (French) would pick the form written for exactly one.
    const Message *message = english ? english->find(keyIndex) : nullptr;
    // Gives an empty string when neither table has the key.
    return message ? message->format(args, englishName()) : QString();
}

void replaceMessageTableForTesting(const QString &localeName, const QHash<QString, QString> &templates)
{
    if (!messageTableNames().contains(localeName))
        throw ArgumentError(QStringLiteral("localeName"), QStringLiteral("No table has this name"), localeName);
    const auto &keys = messageKeys();
    std::vector<std::optional<Message>> messages(keys.size());
    // Every template is parsed before the state is touched, so a FormatError or ArgumentError
    // leaves the tables unchanged. Keys absent from templates stay empty and fall back to English.
    for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
        const auto index = messageKeyIndex(it.key());
        if (!index)
            throw ArgumentError(QStringLiteral("templates"), QStringLiteral("Unknown message key"), it.key());
        messages[*index] = Message::parse(*it, keys[*index].args);
    }
    LookupState &s = state();
    QMutexLocker lock(&s.mutex);
    // Overwrites any table already built under this name. Registrations in available refer to it
    // by name, so they pick up the new table. Clearing resolved drops a cached resolvedTable that
    // still points at the old one.
    s.built.insert(localeName, std::make_shared<const MessageTable>(localeName, std::move(messages)));
    s.resolved = false;
}

} // namespace stagora

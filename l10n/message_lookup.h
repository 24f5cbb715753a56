#pragma once

#include "l10n/message_format.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace stagora {

// One message key of the catalogue with its arguments in order.
struct MessageKeySpec {
    QString name;
    std::vector<MessageArgSpec> args;
};

// Every key, in catalogue order; a key's index is its position here.
const std::vector<MessageKeySpec> &messageKeys();
std::optional<int> messageKeyIndex(QStringView name);

// The messages of one language by key index. A table may lack keys; those fall back to English.
class MessageTable {
public:
    MessageTable(QString localeName, std::vector<std::optional<Message>> messages);

    const QString &localeName() const { return localeName_; }
    const Message *find(int keyIndex) const;

private:
    QString localeName_;
    std::vector<std::optional<Message>> messages_;
};

// Locale names of the registered tables, one for each language file, sorted ("az" ... "tr").
const QStringList &messageTableNames();

// The registered table with exactly this name, or nullptr. Built the first time it is asked for and
// kept for the rest of the run.
std::shared_ptr<const MessageTable> findExactMessageTable(const QString &localeName);
bool messagesExistFor(const QString &localeName);
// The table that serves a locale name after resolution against the registered names, or nullptr.
std::shared_ptr<const MessageTable> findGeneratedMessagesFor(const QString &localeName);

// Registers the table that serves a locale name with the message lookup. False, and nothing changes,
// when no table serves it.
bool initializeMessages(const QString &localeName);

// The locale that lookups, plural rules and formatting follow; set by S::load. Empty before.
QString defaultMessageLocale();
void setDefaultMessageLocale(const QString &localeName);

// Locale name of the table the default locale resolves to among the registered ones, or none when
// every message shows its English text.
std::optional<QString> currentMessageTableName();

// The message of a key with its arguments in the table of the default locale; its English text when
// that table lacks the key or no table serves the default locale.
QString lookupMessage(int keyIndex, const MessageArgs &args);

// Replaces the messages of a registered table by these templates (key to template). For tests that
// need texts of a language whose file is still incomplete. Throws ArgumentError for an unknown key
// or locale name and FormatError for a malformed template.
void replaceMessageTableForTesting(const QString &localeName, const QHash<QString, QString> &templates);

} // namespace stagora

#pragma once

#include "l10n/message_format.h"

#include <span>

// The catalogue's data as the generator writes it from the language files (generate_messages.py).
namespace stagora::message_data {

struct ArgData {
    const char16_t *name;
    MessageArgKind kind;
};

struct KeyData {
    const char16_t *name;
    int firstArg; // into args()
    int argCount;
};

struct TemplateData {
    int key; // index into keys()
    const char16_t *text;
};

struct TableData {
    const char16_t *localeName;
    std::span<const TemplateData> templates;
};

std::span<const ArgData> args();
std::span<const KeyData> keys();
// Every language file, sorted by locale name, each with the templates it gives.
std::span<const TableData> tables();

} // namespace stagora::message_data

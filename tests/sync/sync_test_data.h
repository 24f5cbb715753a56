#pragma once

#include "common/json.h"
#include "sync/link_ids.h"

#include <QByteArray>
#include <QString>
#include <QTest>

namespace stagora::testing {

inline Json parseJson(const QByteArray &text)
{
    return json::parse(text);
}

// Stored rows from {"songs": [...], ..., "display_defaults": [...]}; absent tables are empty.
inline StoredRows storedRowsFrom(const Json &object)
{
    StoredRows rows;
    for (const LinkTableInfo &info : linkTables) {
        if (const Json *list = json::memberAt(object, std::string(info.name).c_str())) {
            for (const Json &row : *list)
                rows[info.table].push_back(row);
        }
    }
    if (const Json *defaults = json::memberAt(object, "display_defaults")) {
        for (const Json &map : *defaults)
            rows.displayDefaults.push_back(map);
    }
    return rows;
}

inline QString text(const Json &value)
{
    return json::writeCompact(value);
}

// Runs f and hands back the message of the error it throws, prefixed by its kind, or "" when it
// throws nothing: "FormatError: Invalid change list".
template <typename F> QString errorOf(F f)
{
    try {
        f();
    } catch (const FormatError &e) {
        return QStringLiteral("FormatError: ") + e.message();
    } catch (const TypeError &e) {
        return QStringLiteral("TypeError: ") + e.message();
    } catch (const StateError &e) {
        return QStringLiteral("StateError: ") + e.message();
    } catch (const Error &e) {
        return QStringLiteral("Error: ") + e.message();
    }
    return QString();
}

} // namespace stagora::testing

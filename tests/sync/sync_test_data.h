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

// Stored rows at the base: songs A, B, C; set P (A at 0, B at 5), set Q (A, B, C), set L, which
// holds A twice and so is locked; folder F holding P. Songs inherit an 18 pt default font size.
inline const char *const kMergeBaseRows = R"({
 "songs":[
  {"songs_id":1,"songs_item_id":"A","songs_title":"a","songs_summary_title":"","songs_key":"","songs_song":"","songs_order_index":0,"songs_updated_at":"t0","songs_deleted_at":null,"songs_version":1},
  {"songs_id":2,"songs_item_id":"B","songs_title":"b","songs_summary_title":"","songs_key":"","songs_song":"","songs_order_index":1,"songs_updated_at":"t0","songs_deleted_at":null,"songs_version":1},
  {"songs_id":3,"songs_item_id":"C","songs_title":"c","songs_summary_title":"","songs_key":"","songs_song":"","songs_order_index":2,"songs_updated_at":"t0","songs_deleted_at":null,"songs_version":1}],
 "sets":[
  {"sets_id":1,"sets_item_id":"P","sets_name":"p","sets_description":"","sets_date":"","sets_order_index":0,"sets_deleted_at":null,"sets_version":1},
  {"sets_id":2,"sets_item_id":"Q","sets_name":"q","sets_description":"","sets_date":"","sets_order_index":1,"sets_deleted_at":null,"sets_version":1},
  {"sets_id":3,"sets_item_id":"L","sets_name":"l","sets_description":"","sets_date":"","sets_order_index":2,"sets_deleted_at":null,"sets_version":1}],
 "set_songs":[
  {"set_songs_id":1,"set_songs_item_id":"e1","set_songs_sets_item_id":"P","set_songs_songs_item_id":"A","set_songs_type":"song","set_songs_order_index":0},
  {"set_songs_id":2,"set_songs_item_id":"e2","set_songs_sets_item_id":"P","set_songs_songs_item_id":"B","set_songs_type":"song","set_songs_order_index":5},
  {"set_songs_id":3,"set_songs_item_id":"e3","set_songs_sets_item_id":"Q","set_songs_songs_item_id":"A","set_songs_type":"song","set_songs_order_index":0},
  {"set_songs_id":4,"set_songs_item_id":"e4","set_songs_sets_item_id":"Q","set_songs_songs_item_id":"B","set_songs_type":"song","set_songs_order_index":1},
  {"set_songs_id":5,"set_songs_item_id":"e5","set_songs_sets_item_id":"Q","set_songs_songs_item_id":"C","set_songs_type":"song","set_songs_order_index":2},
  {"set_songs_id":6,"set_songs_item_id":"e6","set_songs_sets_item_id":"L","set_songs_songs_item_id":"A","set_songs_type":"song","set_songs_order_index":0},
  {"set_songs_id":7,"set_songs_item_id":"e7","set_songs_sets_item_id":"L","set_songs_songs_item_id":"A","set_songs_type":"song","set_songs_order_index":1}],
 "set_groups":[{"set_groups_id":1,"set_groups_item_id":"F","set_groups_name":"f","set_groups_deleted_at":null}],
 "set_group_sets":[{"sgs_id":1,"sgs_item_id":"m1","sgs_group_item_id":"F","sgs_sets_item_id":"P","sgs_deleted_at":null}],
 "display_defaults":[{"songs_font_size":18.0}]})";

} // namespace stagora::testing

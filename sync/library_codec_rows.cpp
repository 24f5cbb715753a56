/*
 * Builds library documents from two kinds of table data. fromRecords wraps each record table's
 * rows in RowRef views and hands them to recordwalk::libraryFrom, which copies values over
 * unchecked, ordered by order index. fromRows reads stored rows: it keeps only live rows (active),
 * fills gaps from the display defaults and drops whatever names a missing song or set. Both share
 * the small readers below, which fall back to null, empty text or 0 rather than fail. Songs are
 * built first because set entries look up song ids and song display values, and groups come after
 * sets because they list only sets that were built.
 */
#include "library_codec.h"

#include "canonical_json.h"
#include "record_walk.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

// LibraryCodec::fromRecords and LibraryCodec::fromRows: library documents from tables.

namespace stagora {

namespace {

// Written as "schemaVersion" by both libraryFrom and fromRows.
constexpr int schemaVersion = 3;

// Reserving the exact key count lets the appendColumn calls that follow fill the object without
// growing it again.
Json objectWithRoom(std::size_t keys)
{
    Json object = Json::object();
    object.get_ref<Json::object_t &>().reserve(keys);
    return object;
}

// Same idea for arrays; callers pass the row count, which is the most elements the array can get.
Json arrayWithRoom(std::size_t elements)
{
    Json array = Json::array();
    array.get_ref<Json::array_t &>().reserve(elements);
    return array;
}

// The column's value, null when the row lacks it.
Json valueOf(const LinkRow &row, std::string_view column)
{
    // A missing column is read as JSON null, not as an error, so every reader here works on rows
    // that lack columns.
    const Json *value = linkValue(row, column);
    return value ? *value : Json();
}

// The column's text, or the empty text for null and anything that is not a text.
Json textOf(const LinkRow &row, std::string_view column)
{
    // The result is always a text, so later code can take get_ref<const std::string &> of it
    // without a type check.
    const Json *value = linkValue(row, column);
    return value && value->is_string() ? *value : Json(std::string());
}

// Points into the row, so the pointer is only valid while the row lives. Null means absent, null
// or not a text, and callers use it to skip such rows.
const std::string *stringOf(const LinkRow &row, std::string_view column)
{
    const Json *value = linkValue(row, column);
    return value && value->is_string() ? &value->get_ref<const std::string &>() : nullptr;
}

// Order indices and row ids: numbers as they are, anything else (absent, null) as 0.
double numberOf(const LinkRow &row, std::string_view column)
{
    // Tables without an order index column pass an empty name. All their rows then key 0 here and
    // sort by row id alone.
    if (column.empty())
        return 0;
    const Json *value = linkValue(row, column);
    return value && value->is_number() ? value->get<double>() : 0.0;
}

// Transparent hashing plus std::equal_to<> lets the maps below be searched with a string_view or a
// borrowed string, without building a std::string key for each lookup.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename T> using StringMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

// ---- fromRecords ----

using recordwalk::RowRef;

// Overloads of the readers above for RowRef views, which are used by libraryFrom.
Json valueOf(const RowRef &row, std::string_view column)
{
    const Json *value = row.value(column);
    return value ? *value : Json();
}

// Borrowed from the RowRef's row. A non-text set or group id makes the row drop out of the
// grouping maps.
const std::string *stringOf(const RowRef &row, std::string_view column)
{
    const Json *value = row.value(column);
    return value && value->is_string() ? &value->get_ref<const std::string &>() : nullptr;
}

// The rows sorted by order index (absent, null or not a number as 0); equal indices keep table order.
std::vector<const RowRef *> byOrderIndex(const std::vector<const RowRef *> &rows, std::string_view column)
{
    // The index is read once per row, so the sort compares plain doubles. For example, indices 2,
    // null and 1 give the order null (as 0), 1, 2.
    std::vector<std::pair<double, const RowRef *>> keyed;
    keyed.reserve(rows.size());
    for (const RowRef *row : rows) {
        const Json *index = row->value(column);
        keyed.emplace_back(index && index->is_number() ? index->get<double>() : 0.0, row);
    }
    // stable_sort is what keeps rows with equal indices in table order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<const RowRef *> sorted;
    sorted.reserve(keyed.size());
    for (const auto &k : keyed)
        sorted.push_back(k.second);
    return sorted;
}

// Pointers into the table's own vector, so they stay valid only while that vector is not resized.
std::vector<const RowRef *> allRows(const std::vector<RowRef> &table)
{
    std::vector<const RowRef *> rows;
    rows.reserve(table.size());
    for (const RowRef &row : table)
        rows.push_back(&row);
    return rows;
}

// The ten display keys with the row's values in the columns of songs or of set_songs.
Json recordDisplay(const RowRef &row, bool entry)
{
    // Songs name their display columns by the display key itself. Entries use each key's
    // entryColumn. Keys appear in linkDisplayKeys order.
    Json display = objectWithRoom(linkDisplayKeys.size());
    for (const LinkDisplayKey &key : linkDisplayKeys)
        appendColumn(display, key.key, valueOf(row, entry ? key.entryColumn : key.key));
    return display;
}

} // namespace

Json recordwalk::libraryFrom(const TableRefs &tables)
{
    const auto &songRows = tables[std::size_t(LinkTable::songs)];
    Json songs = arrayWithRoom(songRows.size());
    for (const RowRef *row : byOrderIndex(allRows(songRows), "songs_order_index")) {
        // Eleven slots: ten fixed keys plus an optional "media".
        Json song = objectWithRoom(11);
        // The song's id is the row's key, not a songs_item_id column.
        appendColumn(song, "id", std::string(row->key));
        appendColumn(song, "title", valueOf(*row, "songs_title"));
        appendColumn(song, "artist", valueOf(*row, "songs_summary_title"));
        appendColumn(song, "key", valueOf(*row, "songs_key"));
        appendColumn(song, "bpm", 0);
        appendColumn(song, "durationSeconds", 0);
        appendColumn(song, "category", std::string());
        appendColumn(song, "content", valueOf(*row, "songs_song"));
        appendColumn(song, "favorite", false);
        // "media" is left out when the column is absent or null, and otherwise copied unchecked.
        if (const Json *media = row->value("songs_media"); media && !media->is_null())
            appendColumn(song, "media", *media);
        appendColumn(song, "display", recordDisplay(*row, false));
        songs.push_back(std::move(song));
    }

    // Entries by the set they name, in table order.
    StringMap<std::vector<const RowRef *>> entriesBySet;
    // Entries whose set id is not a text are dropped. Entries naming a set that has no row are
    // grouped here but never written.
    for (const RowRef &row : tables[std::size_t(LinkTable::setSongs)]) {
        if (const std::string *setId = stringOf(row, "set_songs_sets_item_id"))
            entriesBySet[*setId].push_back(&row);
    }

    const auto &setRows = tables[std::size_t(LinkTable::sets)];
    Json sets = arrayWithRoom(setRows.size());
    for (const RowRef *setRow : byOrderIndex(allRows(setRows), "sets_order_index")) {
        std::vector<const RowRef *> rows;
        // A set with no entries gets empty "entries" and "songIds" arrays and an empty
        // "songSettings" object.
        if (const auto it = entriesBySet.find(setRow->key); it != entriesBySet.end())
            rows = byOrderIndex(it->second, "set_songs_order_index");
        Json entries = arrayWithRoom(rows.size());
        Json songIds = arrayWithRoom(rows.size());
        Json songSettings = Json::object();
        for (const RowRef *entry : rows) {
            const Json type = valueOf(*entry, "set_songs_type");
            Json item = objectWithRoom(3);
            // Only the text "song" counts as a song entry. Null, "note", "divider" and any other
            // value all take the note path below.
            if (type.is_string() && type.get_ref<const std::string &>() == "song") {
                const Json songId = valueOf(*entry, "set_songs_songs_item_id");
                // A song entry's "id" is the song id, not set_songs_item_id.
                appendColumn(item, "id", songId);
                appendColumn(item, "type", type);
                appendColumn(item, "songId", songId);
                songIds.push_back(songId);
                // What the row holds, unchecked: a repeated song or a song id that is no text is
                // left for the caller's check of the result to refuse.
                if (songId.is_string())
                    songSettings[songId.get_ref<const std::string &>()] = recordDisplay(*entry, true);
            } else {
                // These items keep whatever type the row holds, so an unknown type passes through
                // here for records to reject later.
                appendColumn(item, "id", valueOf(*entry, "set_songs_item_id"));
                appendColumn(item, "type", type);
                const Json *note = entry->value("set_songs_note");
                // An absent or null note becomes the empty text.
                appendColumn(item, "note", note && !note->is_null() ? *note : Json(std::string()));
            }
            entries.push_back(std::move(item));
        }
        // Seven slots match the seven keys appended below.
        Json set = objectWithRoom(7);
        appendColumn(set, "id", std::string(setRow->key));
        appendColumn(set, "name", valueOf(*setRow, "sets_name"));
        appendColumn(set, "description", valueOf(*setRow, "sets_description"));
        appendColumn(set, "date", valueOf(*setRow, "sets_date"));
        appendColumn(set, "entries", std::move(entries));
        appendColumn(set, "songIds", std::move(songIds));
        appendColumn(set, "songSettings", std::move(songSettings));
        sets.push_back(std::move(set));
    }

    StringMap<Json> setIdsByGroup;
    for (const RowRef &row : tables[std::size_t(LinkTable::setGroupSets)]) {
        if (const std::string *groupId = stringOf(row, "sgs_group_item_id")) {
            // operator[] inserts a null Json for a new group, which is why the is_null check turns
            // it into an array on first use.
            Json &list = setIdsByGroup[*groupId];
            if (list.is_null())
                list = Json::array();
            // Set ids are copied unchecked, even when no such set exists.
            list.push_back(valueOf(row, "sgs_sets_item_id"));
        }
    }

    const auto &groupRows = tables[std::size_t(LinkTable::setGroups)];
    Json groups = arrayWithRoom(groupRows.size());
    // Groups keep table order; they have no order index to sort by.
    for (const RowRef &row : groupRows) {
        Json group = objectWithRoom(3);
        appendColumn(group, "id", std::string(row.key));
        appendColumn(group, "name", valueOf(row, "set_groups_name"));
        const auto it = setIdsByGroup.find(row.key);
        // A group with no memberships gets an empty "setIds" array.
        appendColumn(group, "setIds", it != setIdsByGroup.end() ? std::move(it->second) : Json::array());
        groups.push_back(std::move(group));
    }

    Json document = objectWithRoom(4);
    appendColumn(document, "schemaVersion", schemaVersion);
    appendColumn(document, "songs", std::move(songs));
    appendColumn(document, "sets", std::move(sets));
    appendColumn(document, "groups", std::move(groups));
    return document;
}

Json LibraryCodec::fromRecords(const RecordTables &tables)
{
    // Each RowRef holds the entry's key and a pointer to its row inside tables. The refs are used
    // only within this call, while tables is still alive.
    recordwalk::TableRefs refs;
    for (const LinkTableInfo &info : linkTables) {
        auto &rows = refs[std::size_t(info.table)];
        rows.reserve(tables[info.table].size());
        for (const RecordTable::Entry &entry : tables[info.table])
            rows.push_back(RowRef{entry.key, &entry.row, {}});
    }
    // Because the result is not checked, a caller that needs a valid library must pass it through
    // records.
    return recordwalk::libraryFrom(refs);
}

// ---- fromRows ----

namespace {

// The live rows of a table (deleted_at null), by order index and then by row id.
std::vector<const LinkRow *> active(const StoredRows &rows, LinkTable table)
{
    // Column names are built from the table's prefix, for example songs_deleted_at and songs_id.
    const LinkTableInfo &info = linkTableInfo(table);
    const std::string deletedColumn = linkColumn(table, "deleted_at");
    const std::string idColumn = linkColumn(table, "id");
    struct Keyed {
        double index;
        double id;
        const LinkRow *row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows[table].size());
    for (const LinkRow &row : rows[table]) {
        // Non-object rows and rows whose deleted_at is present (soft-deleted) never reach the
        // result.
        if (row.is_object() && !linkPresent(row, deletedColumn))
            keyed.push_back({numberOf(row, info.orderIndexColumn), numberOf(row, idColumn), &row});
    }
    // Ties in order index fall back to the numeric row id. For example, (index 1, id 7), (1, 3),
    // (0, 9) sort to (0, 9), (1, 3), (1, 7).
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return a.index != b.index ? a.index < b.index : a.id < b.id;
    });
    std::vector<const LinkRow *> live;
    live.reserve(keyed.size());
    for (const Keyed &k : keyed)
        live.push_back(k.row);
    return live;
}

// For each of the ten keys, the first non-null of the row's own value and the fallback's.
Json resolvedDisplay(const LinkRow &row, bool entry, const Json &fallback)
{
    // The fallback's members are walked in step with linkDisplayKeys, not looked up by key. The
    // fallback must therefore be an object holding exactly the ten keys in linkDisplayKeys order.
    // displayDefaults and the display objects made here both meet this.
    auto fallbackValue = fallback.get_ref<const Json::object_t &>().begin();
    Json display = objectWithRoom(linkDisplayKeys.size());
    for (const LinkDisplayKey &key : linkDisplayKeys) {
        // Only a present value of the row wins, so a null or missing column takes the fallback's
        // value.
        const Json *own = linkPresent(row, entry ? key.entryColumn : key.key);
        appendColumn(display, key.key, own ? *own : fallbackValue->second);
        ++fallbackValue;
    }
    return display;
}

} // namespace

Json LibraryCodec::fromRows(const StoredRows &rows)
{
    // The defaults: the first display_defaults map over the built-in values.
    const Json *defaultsMap = !rows.displayDefaults.empty() && rows.displayDefaults.front().is_object()
                                  ? &rows.displayDefaults.front()
                                  : nullptr;
    // Always has all ten keys in linkDisplayKeys order, which resolvedDisplay needs.
    Json displayDefaults = objectWithRoom(linkDisplayKeys.size());
    for (const LinkDisplayKey &key : linkDisplayKeys) {
        const Json *value = defaultsMap ? linkPresent(*defaultsMap, key.key) : nullptr;
        // A key that is absent or null in the stored map takes the built-in default.
        appendColumn(displayDefaults, key.key, value ? *value : linkDisplayDefault(key));
    }

    const std::vector<const LinkRow *> liveSongs = active(rows, LinkTable::songs);
    Json songs = arrayWithRoom(liveSongs.size());
    for (const LinkRow *row : liveSongs) {
        // Twelve slots: libraryFrom's eleven plus "modifiedAt".
        Json song = objectWithRoom(12);
        appendColumn(song, "id", textOf(*row, "songs_item_id"));
        appendColumn(song, "title", textOf(*row, "songs_title"));
        appendColumn(song, "artist", textOf(*row, "songs_summary_title"));
        appendColumn(song, "key", textOf(*row, "songs_key"));
        appendColumn(song, "bpm", 0);
        appendColumn(song, "durationSeconds", 0);
        appendColumn(song, "category", std::string());
        appendColumn(song, "content", textOf(*row, "songs_song"));
        appendColumn(song, "favorite", false);
        const Json *media = linkValue(*row, "songs_media");
        // A media value that isLinkMediaId rejects is dropped silently here, whereas records would
        // fail on it.
        if (media && isLinkMediaId(*media))
            appendColumn(song, "media", *media);
        // The song's display resolves against the defaults. Set entries later resolve against this
        // result, giving the chain entry, then song, then defaults, then built-in value.
        appendColumn(song, "display", resolvedDisplay(*row, false, displayDefaults));
        appendColumn(song, "modifiedAt", valueOf(*row, "songs_updated_at"));
        songs.push_back(std::move(song));
    }
    // The songs array is complete, so its display objects can be pointed at. A later row with the
    // same id wins, as it would in any map.
    StringMap<const Json *> songDisplays;
    songDisplays.reserve(songs.size());
    for (const Json &song : songs)
        songDisplays.insert_or_assign(linkValue(song, "id")->get<std::string>(), linkValue(song, "display"));

    StringMap<std::vector<const LinkRow *>> entriesBySet;
    // Only live entries are grouped. Entries are grouped in live order, that is by order index and
    // then row id.
    for (const LinkRow *row : active(rows, LinkTable::setSongs)) {
        if (const std::string *setId = stringOf(*row, "set_songs_sets_item_id"))
            entriesBySet[*setId].push_back(row);
    }

    std::vector<std::string> lockedSetIds;
    std::unordered_set<std::string, StringHash, std::equal_to<>> builtSetIds;
    const std::vector<const LinkRow *> liveSets = active(rows, LinkTable::sets);
    Json sets = arrayWithRoom(liveSets.size());
    // Views into songDisplays keys, which stay stable while the map is not changed. The set is
    // cleared for each set.
    std::unordered_set<std::string_view> songsOfSet;
    for (const LinkRow *setRow : liveSets) {
        Json setId = textOf(*setRow, "sets_item_id");
        const std::string &setKey = setId.get_ref<const std::string &>();
        Json entries = Json::array();
        Json songIds = Json::array();
        Json songSettings = Json::object();
        bool locked = false;
        songsOfSet.clear();
        if (const auto it = entriesBySet.find(setKey); it != entriesBySet.end()) {
            for (const LinkRow *row : it->second) {
                const Json *type = linkPresent(*row, "set_songs_type");
                const std::string *typeName =
                    type && type->is_string() ? &type->get_ref<const std::string &>() : nullptr;
                // An absent or null type counts as a song entry.
                if (!type || (typeName && *typeName == "song")) {
                    const std::string *songId = stringOf(*row, "set_songs_songs_item_id");
                    const auto song = songId ? songDisplays.find(*songId) : songDisplays.end();
                    // Entries whose song id is not a text, or names no live song, are dropped
                    // without error.
                    if (song == songDisplays.end())
                        continue;
                    // A second entry for the same song in one set is skipped and marks the set
                    // locked. Only the first entry's settings are kept.
                    if (!songsOfSet.insert(song->first).second) {
                        locked = true;
                        continue;
                    }
                    Json item = objectWithRoom(3);
                    appendColumn(item, "id", *songId);
                    appendColumn(item, "type", "song");
                    appendColumn(item, "songId", *songId);
                    entries.push_back(std::move(item));
                    songIds.push_back(*songId);
                    // The entry's own display values win. Otherwise the values come from the
                    // song's already resolved display.
                    appendColumn(songSettings, *songId, resolvedDisplay(*row, true, *song->second));
                } else if (typeName && (*typeName == "note" || *typeName == "divider")) {
                    Json item = objectWithRoom(3);
                    appendColumn(item, "id", textOf(*row, "set_songs_item_id"));
                    appendColumn(item, "type", *type);
                    appendColumn(item, "note", textOf(*row, "set_songs_note"));
                    entries.push_back(std::move(item));
                } else {
                    // This is reached only for entries of live sets, because entriesBySet is
                    // looked up by live set ids.
                    throw FormatError(QStringLiteral("Unsupported set entry"));
                }
            }
        }
        if (locked)
            lockedSetIds.push_back(setKey);
        // Memberships below may only name sets that were actually built.
        builtSetIds.insert(setKey);
        Json set = objectWithRoom(7);
        appendColumn(set, "id", std::move(setId));
        appendColumn(set, "name", textOf(*setRow, "sets_name"));
        appendColumn(set, "description", textOf(*setRow, "sets_description"));
        appendColumn(set, "date", textOf(*setRow, "sets_date"));
        appendColumn(set, "entries", std::move(entries));
        appendColumn(set, "songIds", std::move(songIds));
        appendColumn(set, "songSettings", std::move(songSettings));
        sets.push_back(std::move(set));
    }

    // Two live set rows with the same id can push it twice. Sorting by utf16Less and then unique
    // leaves each id once.
    std::sort(lockedSetIds.begin(), lockedSetIds.end(), [](const auto &a, const auto &b) { return utf16Less(a, b); });
    lockedSetIds.erase(std::unique(lockedSetIds.begin(), lockedSetIds.end()), lockedSetIds.end());

    StringMap<std::vector<const LinkRow *>> membersByGroup;
    for (const LinkRow *row : active(rows, LinkTable::setGroupSets)) {
        if (const std::string *groupId = stringOf(*row, "sgs_group_item_id"))
            membersByGroup[*groupId].push_back(row);
    }
    const std::vector<const LinkRow *> liveGroups = active(rows, LinkTable::setGroups);
    Json groups = arrayWithRoom(liveGroups.size());
    for (const LinkRow *groupRow : liveGroups) {
        Json groupId = textOf(*groupRow, "set_groups_item_id");
        Json setIds = Json::array();
        // The group id is always a text, because textOf produced it.
        if (const auto it = membersByGroup.find(groupId.get_ref<const std::string &>()); it != membersByGroup.end()) {
            std::unordered_set<std::string_view> listed;
            for (const LinkRow *row : it->second) {
                const std::string *setId = stringOf(*row, "sgs_sets_item_id");
                // A membership is kept only if its set id is a text, names a built set, and was
                // not listed before for this group.
                if (setId && builtSetIds.contains(*setId) && listed.insert(*setId).second)
                    setIds.push_back(*setId);
            }
        }
        Json group = objectWithRoom(3);
        appendColumn(group, "id", std::move(groupId));
        appendColumn(group, "name", textOf(*groupRow, "set_groups_name"));
        appendColumn(group, "setIds", std::move(setIds));
        groups.push_back(std::move(group));
    }

    Json locked = arrayWithRoom(lockedSetIds.size());
    for (std::string &id : lockedSetIds)
        locked.push_back(std::move(id));

    // The document's keys come in this fixed order: schemaVersion, displayDefaults, lockedSetIds,
    // songs, sets, groups.
    Json document = objectWithRoom(6);
    appendColumn(document, "schemaVersion", schemaVersion);
    appendColumn(document, "displayDefaults", std::move(displayDefaults));
    appendColumn(document, "lockedSetIds", std::move(locked));
    appendColumn(document, "songs", std::move(songs));
    appendColumn(document, "sets", std::move(sets));
    appendColumn(document, "groups", std::move(groups));
    return document;
}

} // namespace stagora

#pragma once

#include "common/errors.h"
#include "common/json.h"

#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stagora {

// The five record tables in which the phone, the cloud's local copy and the backup hold a library,
// in the one order in which everything here walks them.
enum class LinkTable { songs, sets, setSongs, setGroups, setGroupSets };
inline constexpr std::size_t linkTableCount = 5;

struct LinkTableInfo {
    LinkTable table;
    std::string_view name;             // "set_songs"
    std::string_view prefix;           // of every column: prefix + "_" + suffix ("sgs" for set_group_sets)
    std::string_view orderIndexColumn; // empty for the folder tables, which keep no order
};

inline constexpr std::array<LinkTableInfo, linkTableCount> linkTables{{
    {LinkTable::songs, "songs", "songs", "songs_order_index"},
    {LinkTable::sets, "sets", "sets", "sets_order_index"},
    {LinkTable::setSongs, "set_songs", "set_songs", "set_songs_order_index"},
    {LinkTable::setGroups, "set_groups", "set_groups", ""},
    {LinkTable::setGroupSets, "set_group_sets", "sgs", ""},
}};

inline constexpr const LinkTableInfo &linkTableInfo(LinkTable table)
{
    return linkTables[std::size_t(table)];
}
std::optional<LinkTable> linkTableNamed(std::string_view name);
// prefix + "_" + suffix: linkColumn(LinkTable::setGroupSets, "id") is "sgs_id".
std::string linkColumn(LinkTable table, std::string_view suffix);

// One row of a record table: a JSON object from column name to value (text, integer, real or
// null), columns in a meaningful order. Stored rows, as the SQL row store and the backup read
// them, also carry the bookkeeping columns <prefix>_id (the database's integer row id),
// <prefix>_item_id, <prefix>_updated_at (UTC ISO 8601 text), <prefix>_deleted_at (null while the
// row is live, else the time it was marked deleted) and <prefix>_version (writes so far).
using LinkRow = Json;

// The column's value, or nullptr when the row has no such column (a null value is returned).
const Json *linkValue(const LinkRow &row, std::string_view column);
// The column's value when it is present and not null.
const Json *linkPresent(const LinkRow &row, std::string_view column);
// Adds a column after the last one, without looking for an existing one of that name: for rows
// being built, whose columns are known to be new.
void appendColumn(LinkRow &row, std::string_view column, Json value);

// The rows of the five tables as a database holds them: live rows and rows marked as deleted, in
// reading order, plus the default display values of songs ("display_defaults": a list of maps of
// the ten display keys, of which only the first counts; the list may be empty).
struct StoredRows {
    std::array<std::vector<LinkRow>, linkTableCount> tables{};
    std::vector<Json> displayDefaults{};

    std::vector<LinkRow> &operator[](LinkTable table) { return tables[std::size_t(table)]; }
    const std::vector<LinkRow> &operator[](LinkTable table) const { return tables[std::size_t(table)]; }
    bool operator==(const StoredRows &) const = default;
};

// A new record identifier: a random version-4 UUID in lower-case hexadecimal, 8-4-4-4-12, from
// the system's cryptographic random source. Throws StateError "RANDOM_UNAVAILABLE" when that fails.
QString newLinkId();

// The key by which a row is matched between libraries and stored rows: the item id for songs,
// sets and folders; set id + "/" + entry id for notes and dividers; set id + "/song/" + song id for
// song entries (set_songs_type anything else, absent included); folder id + "/" + set id for
// memberships. A missing part of a composite key is written "null". Throws TypeError when a songs,
// sets or set_groups row has no text item id.
std::string rowKey(LinkTable table, const LinkRow &row);

// The revision of stored rows: 64 lower-case hexadecimal digits, the SHA-256 of the canonical JSON
// of {table name: the sorted canonical texts of its rows, ..., "display_defaults": the list}. Any
// change of a stored value, of the set of rows (deleted ones included) or of the defaults gives a
// new revision; the order in which rows were read does not matter.
QString rowsRevision(const StoredRows &rows);

// The canonical texts of stored rows, table by table in the order of the rows; an entry may be
// null where the text is not known yet. Shared so that copies of a cache stay cheap.
using LinkRowTexts = std::array<std::vector<std::shared_ptr<const std::string>>, linkTableCount>;

// rowsRevision(rows), taking the texts it is given as those of the rows at the same places (the
// caller vouches for them) and filling in the missing ones; `texts` ends up parallel to the rows.
QString rowsRevision(const StoredRows &rows, LinkRowTexts &texts);

// A media id: 64 lower-case hexadecimal digits, ".", 1 to 5 of a-z and 0-9. Any other value is not.
bool isLinkMediaId(const Json &value);

// Refusal of a planned write: the row (table and key) changed since the edit's base, or, with
// neither, the edit's base revision is not known. Text form "LinkConflict(songs, <key>)", with an
// absent part written null.
class LinkConflict : public Error {
public:
    explicit LinkConflict(std::optional<QString> table = std::nullopt, std::optional<QString> key = std::nullopt);
    const std::optional<QString> &table() const noexcept { return table_; }
    const std::optional<QString> &key() const noexcept { return key_; }

private:
    std::optional<QString> table_;
    std::optional<QString> key_;
};

// Refusal of a planned write that would change the entries of a locked set (one that holds a song
// more than once; only the phone may change it). Text form "LinkLockedSet(<set id>)".
class LinkLockedSet : public Error {
public:
    explicit LinkLockedSet(QString setId);
    const QString &setId() const noexcept { return setId_; }

private:
    QString setId_;
};

} // namespace stagora

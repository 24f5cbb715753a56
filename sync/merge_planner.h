#pragma once

#include "link_ids.h"

#include <optional>
#include <string_view>
#include <vector>

namespace stagora {

// One planned row write: set `values` on the stored `row` (a row marked as deleted is revived), or
// insert them as a new row when there is no row; without values, mark the row as deleted.
struct LinkWrite {
    LinkTable table;
    std::optional<LinkRow> row; // the stored row as read; none for a new row
    std::optional<Json> values; // column -> value in planning order; none for a delete

    std::string_view tableName() const { return linkTableInfo(table).name; }
    bool isDelete() const { return !values; }
    bool operator==(const LinkWrite &) const = default;
};

// The row writes that carry the edit from library document `base` to `desired` onto the stored
// rows as they are now, without undoing anything that changed since the base: columns are compared
// three ways (a column changed on both sides to different values is a conflict), records that
// depend on a deleted one are deleted with it, new and moved rows get order indices renumbering as
// few rows as possible, and display values that only repeat what they inherit are written as null.
// Writes come table by table (songs, sets, set_songs, set_groups, set_group_sets), deletes first.
// Throws LinkConflict(table, key), LinkLockedSet(set id), StateError "AMBIGUOUS_RELATION" (an update
// matching several live rows) and the errors of LibraryCodec::records and LibraryCodec::fromRows
// for a desired, base or stored library that is not valid. A failure plans nothing.
std::vector<LinkWrite> planLinkWrites(const StoredRows &current, const Json &base, const Json &desired);

// The same with the library of the stored rows already at hand: `currentLibrary` must be exactly
// LibraryCodec::fromRows(current), which is then not made again.
std::vector<LinkWrite> planLinkWrites(const StoredRows &current, const Json &currentLibrary, const Json &base,
                                      const Json &desired);

} // namespace stagora

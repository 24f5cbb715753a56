#pragma once

#include "link_ids.h"

#include <optional>
#include <string>
#include <vector>

namespace stagora {

// One row change of a record table: set the given columns of the row under the key (all columns of
// a new row, the changed ones of an existing row), or, without values, delete the row.
// On the wire: {"t": table name, "k": row key, "v": values object or null}.
class LinkChange {
public:
    LinkChange(LinkTable table, std::string key, std::optional<Json> values = std::nullopt)
        : table_(table), key_(std::move(key)), values_(std::move(values))
    {
    }

    LinkTable table() const { return table_; }
    std::string_view tableName() const { return linkTableInfo(table_).name; }
    const std::string &key() const { return key_; }
    // A JSON object of column -> value in the new row's column order; none for a delete.
    const std::optional<Json> &values() const { return values_; }
    bool isDelete() const { return !values_; }

    // The wire object.
    Json toJson() const;

    bool operator==(const LinkChange &) const = default;

private:
    LinkTable table_;
    std::string key_;
    std::optional<Json> values_;
};

// Largest change list accepted from a peer.
inline constexpr std::size_t maxLinkChanges = 100000;

// The changes that turn library document `before` into `after`, compared on their record tables:
// table by table in linkTables order, first the deletes of rows that `after` lacks (in `before`'s
// order), then, in `after`'s order, whole new rows and, for rows both have, the columns of the new
// row whose value differs (16 equals 16.0; a column only the old row has is not sent). Both
// documents pass LibraryCodec::records, whose errors pass through.
std::vector<LinkChange> libraryChanges(const Json &before, const Json &after);

// The wire change list: one object per change, in order.
Json encodeLinkChanges(const std::vector<LinkChange> &changes);

// The library document that results from applying a wire change list to `library`: the base's
// record tables with each change applied in order (a delete of a missing row is fine; values are
// set over the existing row in its place, or make a new row at the end), rebuilt with
// LibraryCodec::fromRecords and checked with LibraryCodec::records, and each song that the base
// had keeps the base's "modifiedAt". Throws FormatError "Invalid change list" (not an array, or
// more than maxLinkChanges), "Invalid change", "Invalid change target", "Invalid change values",
// "Entry of an unknown set", "Membership of an unknown folder", and the errors of records for an
// invalid base or result. `library` itself is never changed.
Json desiredFromLinkChanges(const Json &library, const Json &changes);

} // namespace stagora

#pragma once

#include "link_ids.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Inside the sync folder only: the one conversion of a library document into record rows, with
// every check of LibraryCodec::records, handing each row to a sink instead of building it. Rows
// are handed out as references, so a comparison of two libraries copies nothing it does not send.

namespace stagora::recordwalk {

// One column of a row being handed out. The value lives in the walked document or in constants
// of the walker, so it stays valid as long as the document does.
struct Column {
    std::string_view name;
    const Json *value;
};

// The row key, as up to three parts to join: "P" "/song/" "A". A whole key text is one part.
struct Key {
    std::string_view first;
    std::string_view separator{};
    std::string_view second{};

    std::size_t size() const { return first.size() + separator.size() + second.size(); }
    std::string text() const
    {
        std::string key;
        key.reserve(size());
        key.append(first).append(separator).append(second);
        return key;
    }
    // Same text, however it is split.
    bool operator==(const Key &other) const;
};

// Hashes the key's text, however it is split.
struct KeyHash {
    std::size_t operator()(const Key &key) const;
};

class Sink {
public:
    virtual ~Sink() = default;
    // One row, in the order of linkTables and of the document; keys within a table are unique.
    virtual void row(LinkTable table, const Key &key, std::span<const Column> columns) = 0;
};

// One row as a library is built from it: a built row, or the columns of a walked one.
struct RowRef {
    std::string_view key; // read for songs, sets and set_groups, whose keys are one part
    const LinkRow *row = nullptr;
    std::span<const Column> columns{};

    // The column's value; nullptr when the row has none.
    const Json *value(std::string_view column) const;
};
using TableRefs = std::array<std::vector<RowRef>, linkTableCount>;

// The library document of LibraryCodec::fromRecords, from rows in table order.
Json libraryFrom(const TableRefs &tables);

// Walks the document as LibraryCodec::records describes, failing in the same way; rows reach the
// sink only as they pass their checks, so a failed walk may have handed out some rows.
void walk(const Json &library, Sink &sink);

} // namespace stagora::recordwalk

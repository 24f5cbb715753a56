#include "link_changes.h"

#include "library_codec.h"
#include "record_tables.h"
#include "record_walk.h"

#include <array>
#include <deque>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_map>

namespace stagora {

namespace {

[[noreturn]] void fail(const char *sentence)
{
    throw FormatError(QString::fromLatin1(sentence));
}

using recordwalk::Column;
// Row key -> position, whatever parts a key is made of.
using KeyIndex = std::unordered_map<recordwalk::Key, std::size_t, recordwalk::KeyHash>;

// The record tables of a document as references into it: the comparison of two libraries copies
// only the values it sends, and a change list applied to a library builds only the rows it changes.
class RowViews : public recordwalk::Sink {
public:
    struct Row {
        recordwalk::Key key;
        std::size_t first; // in columns_
        std::size_t count;
    };
    struct Table {
        std::vector<Row> rows;
    };

    // The document must outlive the views.
    explicit RowViews(const Json &library)
    {
        if (const Json *songs = json::memberAt(library, "songs"); songs && songs->is_array())
            columns_.reserve(songs->size() * (linkDisplayKeys.size() + 7) * 3);
        recordwalk::walk(library, *this);
    }

    void row(LinkTable table, const recordwalk::Key &key, std::span<const Column> columns) override
    {
        tables_[std::size_t(table)].rows.push_back(Row{key, columns_.size(), columns.size()});
        columns_.insert(columns_.end(), columns.begin(), columns.end());
    }

    const Table &operator[](LinkTable table) const { return tables_[std::size_t(table)]; }
    std::span<const Column> columns(const Row &row) const { return {columns_.data() + row.first, row.count}; }

private:
    std::array<Table, linkTableCount> tables_;
    std::vector<Column> columns_;
};

Json rowOf(std::span<const Column> columns)
{
    Json row = Json::object();
    row.get_ref<Json::object_t &>().reserve(columns.size());
    for (const Column &column : columns)
        appendColumn(row, column.name, *column.value);
    return row;
}

// The old row's value under the column of the new row at `position`. Rows of one table mostly
// share their column order, so the same position is tried first.
const Json *oldValue(std::span<const Column> oldColumns, std::size_t position, std::string_view column)
{
    if (position < oldColumns.size() && oldColumns[position].name == column)
        return oldColumns[position].value;
    for (const Column &old : oldColumns) {
        if (old.name == column)
            return old.value;
    }
    return nullptr;
}

// The columns of the new row whose values differ from the old row's; null when none do.
Json changedColumns(std::span<const Column> oldColumns, std::span<const Column> newColumns)
{
    Json changed;
    for (std::size_t i = 0; i < newColumns.size(); ++i) {
        const Column &column = newColumns[i];
        const Json *old = oldValue(oldColumns, i, column.name);
        const bool same = old ? (old == column.value || linkValuesEqual(*old, *column.value)) : column.value->is_null();
        if (same)
            continue;
        if (changed.is_null())
            changed = Json::object();
        appendColumn(changed, column.name, *column.value);
    }
    return changed;
}

} // namespace

Json LinkChange::toJson() const
{
    Json object = Json::object();
    auto &members = object.get_ref<Json::object_t &>();
    members.reserve(3);
    members.emplace_back("t", std::string(tableName()));
    members.emplace_back("k", key_);
    members.emplace_back("v", values_ ? *values_ : Json());
    return object;
}

namespace {

// Compares the rows of the new document, as the walk hands them out, with the views of the old
// one; only what differs is copied.
class RowComparison : public recordwalk::Sink {
public:
    explicit RowComparison(const RowViews &old) : old_(old)
    {
        for (const LinkTableInfo &info : linkTables)
            kept_[std::size_t(info.table)].assign(old[info.table].rows.size(), false);
    }

    void row(LinkTable table, const recordwalk::Key &key, std::span<const Column> columns) override
    {
        const std::size_t t = std::size_t(table);
        const std::vector<RowViews::Row> &oldRows = old_[table].rows;
        // After a small edit most rows keep their place, so a row is first looked for at its own
        // position; the index of the old rows is built only when that fails.
        const std::size_t position = seen_[t]++;
        std::size_t match = oldRows.size();
        if (position < oldRows.size() && oldRows[position].key == key) {
            match = position;
        } else {
            auto &index = index_[t];
            if (index.empty() && !oldRows.empty()) {
                index.reserve(oldRows.size());
                for (std::size_t j = 0; j < oldRows.size(); ++j)
                    index.emplace(oldRows[j].key, j);
            }
            if (const auto it = index.find(key); it != index.end())
                match = it->second;
        }
        if (match == oldRows.size()) {
            upserts_[t].emplace_back(table, key.text(), rowOf(columns));
            return;
        }
        kept_[t][match] = true;
        Json changed = changedColumns(old_.columns(oldRows[match]), columns);
        if (!changed.is_null())
            upserts_[t].emplace_back(table, key.text(), std::move(changed));
    }

    // Table by table: the deletes of old rows that the new document lacks, then the upserts.
    std::vector<LinkChange> changes()
    {
        std::vector<LinkChange> list;
        for (const LinkTableInfo &info : linkTables) {
            const std::size_t t = std::size_t(info.table);
            const std::vector<RowViews::Row> &oldRows = old_[info.table].rows;
            for (std::size_t j = 0; j < oldRows.size(); ++j) {
                if (!kept_[t][j])
                    list.emplace_back(info.table, oldRows[j].key.text());
            }
            std::move(upserts_[t].begin(), upserts_[t].end(), std::back_inserter(list));
        }
        return list;
    }

private:
    const RowViews &old_;
    std::array<std::size_t, linkTableCount> seen_{};
    std::array<std::vector<bool>, linkTableCount> kept_;
    std::array<KeyIndex, linkTableCount> index_;
    std::array<std::vector<LinkChange>, linkTableCount> upserts_;
};

} // namespace

std::vector<LinkChange> libraryChanges(const Json &before, const Json &after)
{
    const RowViews oldTables(before);
    RowComparison comparison(oldTables);
    recordwalk::walk(after, comparison);
    return comparison.changes();
}

Json encodeLinkChanges(const std::vector<LinkChange> &changes)
{
    Json list = Json::array();
    list.get_ref<Json::array_t &>().reserve(changes.size());
    for (const LinkChange &change : changes)
        list.push_back(change.toJson());
    return list;
}

namespace {

// The base's tables with a change list applied: rows the list does not touch stay references into
// the base; changed and new rows are built.
class AppliedTables {
public:
    explicit AppliedTables(const RowViews &base) : base_(base)
    {
        for (const LinkTableInfo &info : linkTables) {
            const std::size_t t = std::size_t(info.table);
            const std::vector<RowViews::Row> &rows = base[info.table].rows;
            states_[t].reserve(rows.size());
            index_[t].reserve(rows.size());
            for (const RowViews::Row &row : rows) {
                index_[t].emplace(row.key, states_[t].size());
                states_[t].push_back(State{row.key, &row, Json(), true});
            }
        }
    }

    // Removes the row under the key, if there is one.
    void remove(LinkTable table, std::string_view key)
    {
        const std::size_t t = std::size_t(table);
        const auto it = index_[t].find(recordwalk::Key{key});
        if (it == index_[t].end())
            return;
        State &state = states_[t][it->second];
        state.live = false;
        state.row = Json();
        index_[t].erase(it);
    }

    // Sets the values over the row under the key in its place, or adds a row after the last one.
    void upsert(LinkTable table, std::string_view key, const Json &values)
    {
        const std::size_t t = std::size_t(table);
        const auto it = index_[t].find(recordwalk::Key{key});
        if (it == index_[t].end()) {
            // Keys of added rows need a home that stays put.
            const std::string &owned = ownedKeys_.emplace_back(key);
            index_[t].emplace(recordwalk::Key{owned}, states_[t].size());
            states_[t].push_back(State{recordwalk::Key{owned}, nullptr, values, true});
            return;
        }
        State &state = states_[t][it->second];
        if (state.row.is_null())
            state.row = rowOf(base_.columns(*state.base));
        // Columns the row has keep their place; new ones go after the others.
        for (const auto &[column, value] : values.get_ref<const Json::object_t &>())
            state.row[column] = value;
    }

    bool contains(LinkTable table, const Json *key) const
    {
        return key && key->is_string() &&
               index_[std::size_t(table)].contains(recordwalk::Key{key->get_ref<const std::string &>()});
    }

    // The live rows, in table order.
    recordwalk::TableRefs refs() const
    {
        recordwalk::TableRefs refs;
        for (std::size_t t = 0; t < linkTableCount; ++t) {
            refs[t].reserve(states_[t].size());
            for (const State &state : states_[t]) {
                if (!state.live)
                    continue;
                if (!state.row.is_null())
                    refs[t].push_back({state.key.first, &state.row, {}});
                else
                    refs[t].push_back({state.key.first, nullptr, base_.columns(*state.base)});
            }
        }
        return refs;
    }

private:
    struct State {
        recordwalk::Key key;
        const RowViews::Row *base; // none for an added row
        Json row;                  // built when changed (or added), else null
        bool live;
    };

    const RowViews &base_;
    std::array<std::vector<State>, linkTableCount> states_;
    std::array<KeyIndex, linkTableCount> index_;
    std::deque<std::string> ownedKeys_;
};

} // namespace

Json desiredFromLinkChanges(const Json &library, const Json &changes)
{
    if (!changes.is_array() || changes.size() > maxLinkChanges)
        fail("Invalid change list");
    const RowViews base(library); // checks the base as LibraryCodec::records does
    AppliedTables tables(base);

    for (const Json &change : changes) {
        if (!change.is_object())
            fail("Invalid change");
        const Json *tableName = linkValue(change, "t");
        const Json *key = linkValue(change, "k");
        const Json *values = linkValue(change, "v");
        std::optional<LinkTable> table;
        if (tableName && tableName->is_string())
            table = linkTableNamed(tableName->get_ref<const std::string &>());
        if (!table || !key || !key->is_string())
            fail("Invalid change target");
        const std::string &rowKey = key->get_ref<const std::string &>();
        if (!values || values->is_null()) {
            tables.remove(*table, rowKey);
            continue;
        }
        if (!values->is_object())
            fail("Invalid change values");
        tables.upsert(*table, rowKey, *values);
    }

    const recordwalk::TableRefs refs = tables.refs();
    for (const recordwalk::RowRef &row : refs[std::size_t(LinkTable::setSongs)]) {
        if (!tables.contains(LinkTable::sets, row.value("set_songs_sets_item_id")))
            fail("Entry of an unknown set");
    }
    for (const recordwalk::RowRef &row : refs[std::size_t(LinkTable::setGroupSets)]) {
        if (!tables.contains(LinkTable::setGroups, row.value("sgs_group_item_id")))
            fail("Membership of an unknown folder");
    }

    Json result = recordwalk::libraryFrom(refs);
    LibraryCodec::validate(result); // only to refuse an invalid result

    // Songs the base had keep their modification time; the base's songs are known to be objects
    // with text ids.
    std::unordered_map<std::string_view, const Json *> modified;
    for (const Json &song : library.at("songs")) {
        if (const Json *modifiedAt = linkPresent(song, "modifiedAt"))
            modified[linkValue(song, "id")->get_ref<const std::string &>()] = modifiedAt;
    }
    if (!modified.empty()) {
        for (Json &song : result["songs"]) {
            const auto it = modified.find(linkValue(song, "id")->get_ref<const std::string &>());
            if (it != modified.end())
                appendColumn(song, "modifiedAt", *it->second);
        }
    }
    return result;
}

} // namespace stagora

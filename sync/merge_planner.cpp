/*
 * Plans the row writes that carry an edit, made from a base library to a desired one, onto the
 * stored rows as they are now: a three-way merge of base, current and desired. Planner::run goes
 * through fixed stages. setUp builds key-indexed views of the three libraries and groups the
 * stored rows by key. edits turns each base-to-desired change into planned columns, inserts or
 * deletions, and raises LinkConflict when the current row differs from the base where the change
 * touches it. cascades extends deletions to dependent set entries and memberships. references
 * rejects plans whose set, song or folder is gone. order renumbers order indexes. inheritedAsNull
 * nulls values that equal what would be inherited. output maps everything onto stored rows. The
 * stages share planned_, inserted_ and deleted_, and each depends on those before it.
 */
#include "merge_planner.h"

#include "library_codec.h"
#include "link_changes.h"
#include "record_tables.h"
#include "record_walk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace stagora {

namespace {

// A transparent hash which, with std::equal_to<>, lets the string-keyed maps and sets be searched
// with a string_view without building a std::string.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename T> using StringMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;
using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;
using ViewSet = std::unordered_set<std::string_view>;

constexpr std::string_view songPartMarker = "/song/";

// The set part of a set_songs key: the text before its first "/".
std::string_view setOf(std::string_view key)
{
    // For "s1/song/x" this gives "s1"; a key without "/" is returned whole.
    return key.substr(0, key.find('/'));
}

// The song part of a song entry's key; empty for notes, dividers and memberships.
std::string_view songOf(std::string_view key)
{
    // For "s1/song/x" this gives "x"; a key without the marker gives an empty view.
    const std::size_t at = key.find(songPartMarker);
    return at == std::string_view::npos ? std::string_view() : key.substr(at + songPartMarker.size());
}

// The text after the first "/" of a membership key: its set.
std::string_view afterSlash(std::string_view key)
{
    // For a membership "f/s" this gives "s"; a key without "/" gives an empty view.
    const std::size_t at = key.find('/');
    return at == std::string_view::npos ? std::string_view() : key.substr(at + 1);
}

const Json &nullJson()
{
    // A static null, so the valueIn overloads can return a reference even when the column is
    // absent.
    static const Json null;
    return null;
}

// A column's value, null for an absent column.
const Json &valueIn(const LinkRow &row, std::string_view column)
{
    const Json *value = linkValue(row, column);
    return value ? *value : nullJson();
}

bool isLive(const LinkRow &row, LinkTable table)
{
    // A row is live when its deleted_at column is absent or null.
    const Json *deleted = linkValue(row, linkColumn(table, "deleted_at"));
    return !deleted || deleted->is_null();
}

// A library's record rows as views into the document (no values copied): the walk that
// LibraryCodec::records makes, with the same checks and errors. The document must outlive them.
struct ViewRow {
    // The key is owned; the columns span points into the owning ViewTables' shared column list and
    // is set only after the walk.
    std::string key;
    std::span<const recordwalk::Column> columns;
};

// Rows are kept in walk order. If a key appears twice, index_.emplace keeps the first, so find and
// contains see the first row while iteration sees both.
class ViewTable {
public:
    const ViewRow *find(std::string_view key) const
    {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &rows_[it->second];
    }
    bool contains(std::string_view key) const { return index_.find(key) != index_.end(); }
    std::vector<ViewRow>::const_iterator begin() const { return rows_.begin(); }
    std::vector<ViewRow>::const_iterator end() const { return rows_.end(); }
    std::size_t size() const { return rows_.size(); }

private:
    friend class ViewTables;
    std::vector<ViewRow> rows_;
    // Offsets into ViewTables::columns_, because spans cannot be made while that vector may still
    // reallocate.
    std::vector<std::pair<std::size_t, std::size_t>> ranges_; // first and count in the column list
    StringMap<std::size_t> index_;
};

class ViewTables : public recordwalk::Sink {
public:
    // The spans are filled after the walk, because a reallocation of columns_ during it would
    // leave earlier spans dangling. Copying is deleted because the spans point into this object's
    // own columns_.
    explicit ViewTables(const Json &library)
    {
        recordwalk::walk(library, *this);
        // Columns are only pointed at once the list stops growing.
        for (ViewTable &table : tables_) {
            for (std::size_t i = 0; i < table.rows_.size(); ++i)
                table.rows_[i].columns = {columns_.data() + table.ranges_[i].first, table.ranges_[i].second};
        }
    }
    ViewTables(const ViewTables &) = delete;
    ViewTables &operator=(const ViewTables &) = delete;

    void row(LinkTable table, const recordwalk::Key &key, std::span<const recordwalk::Column> columns) override
    {
        ViewTable &into = tables_[std::size_t(table)];
        into.index_.emplace(key.text(), into.rows_.size());
        into.rows_.push_back(ViewRow{key.text(), {}});
        into.ranges_.emplace_back(columns_.size(), columns.size());
        // Each Column is copied, and its value is used through a pointer into the walked document,
        // so the document must outlive these views.
        columns_.insert(columns_.end(), columns.begin(), columns.end());
    }

    const ViewTable &operator[](LinkTable table) const { return tables_[std::size_t(table)]; }

private:
    std::array<ViewTable, linkTableCount> tables_;
    std::vector<recordwalk::Column> columns_;
};

const Json *viewValue(const ViewRow &row, std::string_view column)
{
    // Linear search of the row's columns; the first column with that name wins.
    for (const recordwalk::Column &entry : row.columns) {
        if (entry.name == column)
            return entry.value;
    }
    return nullptr;
}

const Json &valueIn(const ViewRow &row, std::string_view column)
{
    const Json *value = viewValue(row, column);
    return value ? *value : nullJson();
}

// Equal in every column of either row but the order index.
bool sameRow(const ViewRow &a, const ViewRow &b, std::string_view orderColumn)
{
    for (const recordwalk::Column &column : a.columns) {
        if (column.name != orderColumn && !linkValuesEqual(*column.value, valueIn(b, column.name)))
            return false;
    }
    for (const recordwalk::Column &column : b.columns) {
        if (column.name != orderColumn && !viewValue(a, column.name) && !column.value->is_null())
            return false;
    }
    return true;
}

// Builds an object with the row's columns in walk order, copying their values.
Json rowJson(const ViewRow &row)
{
    Json json = Json::object();
    json.get_ref<Json::object_t &>().reserve(row.columns.size());
    for (const recordwalk::Column &column : row.columns)
        appendColumn(json, column.name, *column.value);
    return json;
}

// Keys in order of addition, each once.
class OrderedKeys {
public:
    // Returns false for a key already present and keeps the position of its first addition.
    bool add(std::string_view key)
    {
        if (members_.contains(key))
            return false;
        members_.emplace(key);
        order_.emplace_back(key);
        return true;
    }
    bool contains(std::string_view key) const { return members_.find(key) != members_.end(); }
    const std::vector<std::string> &keys() const { return order_; }

private:
    std::vector<std::string> order_;
    StringSet members_;
};

// Row key -> columns to write, in order of creation.
class PlannedRows {
public:
    // at creates an empty column object the first time a key is used, keeping creation order; find
    // never creates one. An empty object means there is nothing to write for that key.
    Json &at(std::string_view key)
    {
        const auto it = index_.find(key);
        if (it != index_.end())
            return entries_[it->second].second;
        index_.emplace(std::string(key), entries_.size());
        entries_.emplace_back(std::string(key), Json::object());
        return entries_.back().second;
    }
    Json *find(std::string_view key)
    {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    std::vector<std::pair<std::string, Json>> &entries() { return entries_; }

private:
    std::vector<std::pair<std::string, Json>> entries_;
    StringMap<std::size_t> index_;
};

struct OrderedRow {
    std::string key;
    // Points into a stored row, so it is valid only while current_ is.
    const Json *index; // the stored order index; nullptr when absent or null
};

class Planner {
public:
    // Holds references only: the current rows and all three libraries must outlive run().
    Planner(const StoredRows &current, const Json *currentLibrary, const Json &base, const Json &desired)
        : current_(current), given_(currentLibrary), base_(base), desired_(desired)
    {
    }

    // The order matters: cascades and references need the deletions and inserts from edits, order
    // needs inserted_ and deleted_, and inheritedAsNull must see the final planned values,
    // including order indexes.
    std::vector<LinkWrite> run()
    {
        setUp();
        edits();
        cascades();
        references();
        order();
        inheritedAsNull();
        return output();
    }

private:
    const StoredRows &current_;
    const Json *given_; // the library of current_ when the caller has it
    const Json &base_;
    const Json &desired_;

    Json currentLibrary_;
    std::optional<ViewTables> b_, ownC_, d_;
    const ViewTables *c_ = nullptr; // ownC_, or b_ when the base is the current library itself
    StringSet locked_;
    // Every stored row for each key, deleted ones included, because several rows can share a key
    // and output must choose among them.
    std::array<StringMap<std::vector<const LinkRow *>>, linkTableCount> stored_;
    std::array<PlannedRows, linkTableCount> planned_;
    // Keys absent from both base and current that edits plans as whole new rows.
    std::array<StringSet, linkTableCount> inserted_;
    std::array<OrderedKeys, linkTableCount> deleted_;
    const Json *defaults_ = nullptr;

    static std::size_t at(LinkTable table) { return std::size_t(table); }

    // A given current library saves rebuilding it from the rows. When that library is the base
    // object itself, the base view also serves as the current view. lockedSetIds entries are read
    // as strings, and get<std::string> throws for any other type.
    void setUp()
    {
        b_.emplace(base_);
        if (!given_)
            currentLibrary_ = LibraryCodec::fromRows(current_);
        const Json &currentLibrary = given_ ? *given_ : currentLibrary_;
        if (given_ == &base_) {
            c_ = &*b_;
        } else {
            ownC_.emplace(currentLibrary);
            c_ = &*ownC_;
        }
        d_.emplace(desired_);
        if (const Json *ids = json::memberAt(currentLibrary, "lockedSetIds")) {
            for (const Json &id : *ids)
                locked_.insert(id.get<std::string>());
        }
        for (const LinkTableInfo &info : linkTables) {
            auto &index = stored_[at(info.table)];
            for (const LinkRow &row : current_[info.table])
                index[rowKey(info.table, row)].push_back(&row);
        }
        // Defaults are used only when the first entry is an object; otherwise defaults_ stays null
        // and both default steps in inheritedAsNull are skipped.
        if (!current_.displayDefaults.empty() && current_.displayDefaults.front().is_object())
            defaults_ = &current_.displayDefaults.front();
    }

    void lockedCheck(LinkTable table, std::string_view key) const
    {
        // Only set entries are locked, through the set part of their key.
        if (table != LinkTable::setSongs)
            return;
        const std::string_view set = setOf(key);
        if (locked_.contains(set))
            throw LinkLockedSet(QString::fromUtf8(set.data(), qsizetype(set.size())));
    }

    [[noreturn]] static void conflict(LinkTable table, std::string_view key)
    {
        throw LinkConflict(
            QString::fromUtf8(linkTableInfo(table).name.data(), qsizetype(linkTableInfo(table).name.size())),
            QString::fromUtf8(key.data(), qsizetype(key.size())));
    }

    // For a delete: a row already absent from current needs nothing; a row equal to its base row,
    // apart from the order index, is deleted; anything else (changed since base, or absent from
    // base) is a conflict. For an edit, each column is planned only if the current value still
    // equals the base value. For example, base "A", current "A", desired "C" plans "C", while base
    // "A", current "B", desired "C" is a conflict.
    void edits()
    {
        for (const LinkChange &change : libraryChanges(base_, desired_)) {
            const LinkTable table = change.table();
            const std::string &key = change.key();
            const std::string_view orderColumn = linkTableInfo(table).orderIndexColumn;
            const ViewRow *b = (*b_)[table].find(key);
            const ViewRow *c = (*c_)[table].find(key);
            if (change.isDelete()) {
                if (!c)
                    continue;
                if (b && sameRow(*b, *c, orderColumn)) {
                    lockedCheck(table, key);
                    deleted_[at(table)].add(key);
                    continue;
                }
                conflict(table, key);
            }

            Json values = *change.values();
            // The order index is left to order(), so a change that only moves a row plans nothing
            // here.
            if (!orderColumn.empty())
                values.erase(std::string(orderColumn));
            if (values.empty())
                continue;
            lockedCheck(table, key);
            if (c) {
                for (const auto &[column, value] : values.items()) {
                    const Json &now = valueIn(*c, column);
                    if (linkValuesEqual(now, value))
                        continue;
                    if (b && !linkValuesEqual(now, valueIn(*b, column)))
                        conflict(table, key);
                    planned_[at(table)].at(key)[column] = value;
                }
            } else if (!b) {
                Json row = rowJson(*(*d_)[table].find(key));
                if (!orderColumn.empty())
                    row.erase(std::string(orderColumn));
                planned_[at(table)].at(key) = std::move(row);
                inserted_[at(table)].insert(key);
            } else {
                conflict(table, key);
            }
        }
    }

    // Indexes the current set entries by song and by set, and the memberships by set and by
    // folder. Deleting a song deletes the entries of that song; deleting a set deletes its entries
    // and memberships; deleting a folder deletes its memberships.
    void cascades()
    {
        StringMap<std::vector<std::string_view>> entriesBySong, entriesBySet, membershipsBySet, membershipsByFolder;
        for (const ViewRow &entry : (*c_)[LinkTable::setSongs]) {
            if (const std::string_view song = songOf(entry.key); !song.empty())
                entriesBySong[std::string(song)].push_back(entry.key);
            entriesBySet[std::string(setOf(entry.key))].push_back(entry.key);
        }
        for (const ViewRow &entry : (*c_)[LinkTable::setGroupSets]) {
            membershipsBySet[std::string(afterSlash(entry.key))].push_back(entry.key);
            membershipsByFolder[std::string(setOf(entry.key))].push_back(entry.key);
        }
        const auto cascade = [](const StringMap<std::vector<std::string_view>> &index, std::string_view id,
                                OrderedKeys &into) {
            if (const auto it = index.find(id); it != index.end()) {
                for (const std::string_view key : it->second)
                    into.add(key);
            }
        };
        for (const std::string &song : deleted_[at(LinkTable::songs)].keys())
            cascade(entriesBySong, song, deleted_[at(LinkTable::setSongs)]);
        for (const std::string &set : deleted_[at(LinkTable::sets)].keys()) {
            cascade(entriesBySet, set, deleted_[at(LinkTable::setSongs)]);
            cascade(membershipsBySet, set, deleted_[at(LinkTable::setGroupSets)]);
        }
        for (const std::string &folder : deleted_[at(LinkTable::setGroups)].keys())
            cascade(membershipsByFolder, folder, deleted_[at(LinkTable::setGroupSets)]);

        // A deleted key keeps no planned columns and no insert mark, so output writes only its
        // delete, and references and order treat it as gone.
        for (std::size_t t = 0; t < linkTableCount; ++t) {
            for (const std::string &key : deleted_[t].keys()) {
                if (Json *columns = planned_[t].find(key))
                    *columns = Json::object();
                inserted_[t].erase(key);
            }
        }
    }

    bool alive(LinkTable table, std::string_view key) const
    {
        // A key is alive when it is not deleted and exists in current or is being inserted.
        return !deleted_[at(table)].contains(key) &&
               ((*c_)[table].contains(key) || inserted_[at(table)].find(key) != inserted_[at(table)].end());
    }

    // Planned entries that are not empty must still point at living rows: song entries need their
    // set and song, other entries (without the song marker) only their set, and memberships need
    // their folder and their set. Otherwise it is a conflict.
    void references()
    {
        for (const auto &[key, columns] : planned_[at(LinkTable::setSongs)].entries()) {
            if (columns.empty())
                continue;
            const std::string_view song = songOf(key);
            if (!alive(LinkTable::sets, setOf(key)) ||
                (key.find(songPartMarker) != std::string::npos && !alive(LinkTable::songs, song)))
                conflict(LinkTable::setSongs, key);
        }
        for (const auto &[key, columns] : planned_[at(LinkTable::setGroupSets)].entries()) {
            if (columns.empty())
                continue;
            if (!alive(LinkTable::setGroups, setOf(key)) || !alive(LinkTable::sets, afterSlash(key)))
                conflict(LinkTable::setGroupSets, key);
        }
    }

    // The live stored rows among `rows` whose keys are not deleted, by order index and then by row
    // id (null as 0), each key once.
    std::vector<OrderedRow> currentOrder(LinkTable table, const std::vector<const LinkRow *> &rows) const
    {
        const LinkTableInfo &info = linkTableInfo(table);
        const std::string idColumn = linkColumn(table, "id");
        struct Sorted {
            double index, id;
            OrderedRow row;
        };
        std::vector<Sorted> sorted;
        sorted.reserve(rows.size());
        for (const LinkRow *row : rows) {
            if (!isLive(*row, table))
                continue;
            std::string key = rowKey(table, *row);
            if (deleted_[at(table)].contains(key))
                continue;
            const Json *index = linkPresent(*row, info.orderIndexColumn);
            const Json *id = linkPresent(*row, idColumn);
            sorted.push_back({index && index->is_number() ? index->get<double>() : 0.0,
                              id && id->is_number() ? id->get<double>() : 0.0, OrderedRow{std::move(key), index}});
        }
        std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted &a, const Sorted &b) {
            return a.index != b.index ? a.index < b.index : a.id < b.id;
        });
        std::vector<OrderedRow> order;
        order.reserve(sorted.size());
        StringSet seen;
        for (Sorted &entry : sorted) {
            if (seen.insert(entry.row.key).second)
                order.push_back(std::move(entry.row));
        }
        return order;
    }

    // Compares the relative order of the keys that desired and base share; for example, base
    // [a,b,c] and desired [b,a,c] reorder. With no reorder and no new keys nothing is planned. A
    // locked set throws only when its order would change, and current() is built only past that
    // point.
    void planOrder(LinkTable table, const std::vector<std::string_view> &desired,
                   const std::vector<std::string_view> &base, const std::function<std::vector<OrderedRow>()> &current,
                   std::optional<std::string_view> lockedSet = std::nullopt)
    {
        const StringSet &inserted = inserted_[at(table)];
        const ViewSet desiredKeys(desired.begin(), desired.end());
        const ViewSet baseKeys(base.begin(), base.end());
        std::vector<std::string_view> sharedDesired, sharedBase, newKeys;
        for (const std::string_view key : desired) {
            if (baseKeys.contains(key))
                sharedDesired.push_back(key);
            if (inserted.find(key) != inserted.end())
                newKeys.push_back(key);
        }
        for (const std::string_view key : base) {
            if (desiredKeys.contains(key))
                sharedBase.push_back(key);
        }
        const bool reorders = sharedDesired != sharedBase;
        if (!reorders && newKeys.empty())
            return;
        if (lockedSet)
            throw LinkLockedSet(QString::fromUtf8(lockedSet->data(), qsizetype(lockedSet->size())));

        const std::vector<OrderedRow> rows = current();
        std::unordered_map<std::string_view, const Json *> currentIndex;
        for (const OrderedRow &row : rows)
            currentIndex.emplace(row.key, row.index);
        const auto isInserted = [&](std::string_view key) { return inserted.find(key) != inserted.end(); };

        std::vector<std::string_view> list;
        // A reorder takes the desired order of the keys that exist now or are inserted, then
        // appends the current keys that neither desired nor base know, which were added by another
        // writer.
        if (reorders) {
            for (const std::string_view key : desired) {
                if (currentIndex.contains(key) || isInserted(key))
                    list.push_back(key);
            }
            for (const OrderedRow &row : rows) {
                if (!desiredKeys.contains(row.key) && !baseKeys.contains(row.key))
                    list.push_back(row.key);
            }
        } else {
            // Without a reorder, the current order is kept and each new key goes right after the
            // nearest earlier desired key already in the list, or first if there is none. For
            // example, list [a,c] with desired [a,n,c] gives [a,n,c].
            for (const OrderedRow &row : rows)
                list.push_back(row.key);
            ViewSet inList(list.begin(), list.end());
            std::unordered_map<std::string_view, std::size_t> desiredPosition;
            for (std::size_t i = 0; i < desired.size(); ++i)
                desiredPosition.emplace(desired[i], i);
            for (const std::string_view key : newKeys) {
                if (inList.contains(key))
                    continue;
                std::size_t place = 0;
                for (std::size_t j = desiredPosition.at(key); j-- > 0;) {
                    if (inList.contains(desired[j])) {
                        place = std::size_t(std::find(list.begin(), list.end(), desired[j]) - list.begin()) + 1;
                        break;
                    }
                }
                list.insert(list.begin() + std::ptrdiff_t(place), key);
                inList.insert(key);
            }
        }

        const auto indexOf = [&](std::string_view key) -> const Json * {
            const auto it = currentIndex.find(key);
            return it == currentIndex.end() ? nullptr : it->second;
        };
        std::vector<std::pair<std::string_view, std::int64_t>> numbers;
        // If the existing indexes cannot be kept, the list is numbered 0, 1, 2 and so on, and only
        // inserted keys and changed indexes are written. Current indexes 0, 5, 2 for [a,b,c] write
        // b=1 and c=2.
        if (!minimalNumbering(list, isInserted, indexOf, numbers)) {
            numbers.clear();
            for (std::size_t i = 0; i < list.size(); ++i) {
                const Json *index = indexOf(list[i]);
                if (isInserted(list[i]) || !index || !linkValuesEqual(*index, Json(std::int64_t(i))))
                    numbers.emplace_back(list[i], std::int64_t(i));
            }
        }
        const std::string column(linkTableInfo(table).orderIndexColumn);
        for (const auto &[key, number] : numbers)
            planned_[at(table)].at(key)[column] = number;
    }

    // Succeeds only when every existing key has a numeric index that rises strictly along the
    // list; existing keys then keep their numbers. Each run of inserted keys takes consecutive
    // integers after the floored index before it, or, at the front, ending just below the next
    // one. For example, a=3, new, b=10 gives new=4. The attempt fails when the start would be
    // below 0 (two new keys before b=1) or would reach the next index (a=3, two new keys, b=5).
    template <typename IsInserted, typename IndexOf>
    static bool minimalNumbering(const std::vector<std::string_view> &list, const IsInserted &isInserted,
                                 const IndexOf &indexOf,
                                 std::vector<std::pair<std::string_view, std::int64_t>> &numbers)
    {
        std::optional<double> last;
        for (const std::string_view key : list) {
            if (isInserted(key))
                continue;
            const Json *index = indexOf(key);
            if (!index || !index->is_number())
                return false;
            const double value = index->get<double>();
            if (last && !(value > *last))
                return false;
            last = value;
        }
        const auto integer = [&](std::string_view key) {
            const Json *index = indexOf(key);
            return std::int64_t(std::floor(index->get<double>()));
        };
        for (std::size_t i = 0; i < list.size();) {
            if (!isInserted(list[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < list.size() && isInserted(list[end]))
                ++end;
            const std::int64_t n = std::int64_t(end - i);
            const bool hasPrevious = i > 0, hasNext = end < list.size();
            std::int64_t start = 0;
            if (hasPrevious)
                start = integer(list[i - 1]) + 1;
            else if (hasNext)
                start = integer(list[end]) - n;
            if (start < 0 || (hasNext && start + n > integer(list[end])))
                return false;
            for (std::size_t k = i; k < end; ++k)
                numbers.emplace_back(list[k], start + std::int64_t(k - i));
            i = end;
        }
        return true;
    }

    // Keys in walk order, the order the library document lists them.
    static std::vector<std::string_view> keysOf(const ViewTable &table)
    {
        std::vector<std::string_view> keys;
        keys.reserve(table.size());
        for (const ViewRow &entry : table)
            keys.push_back(entry.key);
        return keys;
    }

    // Songs and sets each form one ordered list. Set entries are ordered per desired set that is
    // not deleted, and the stored entries are grouped by set lazily, at most once, only when a set
    // actually needs its current order.
    void order()
    {
        for (const LinkTable table : {LinkTable::songs, LinkTable::sets}) {
            planOrder(table, keysOf((*d_)[table]), keysOf((*b_)[table]), [&] {
                std::vector<const LinkRow *> rows;
                rows.reserve(current_[table].size());
                for (const LinkRow &row : current_[table])
                    rows.push_back(&row);
                return currentOrder(table, rows);
            });
        }

        std::unordered_map<std::string_view, std::vector<std::string_view>> desiredEntries, baseEntries;
        for (const ViewRow &entry : (*d_)[LinkTable::setSongs])
            desiredEntries[setOf(entry.key)].push_back(entry.key);
        for (const ViewRow &entry : (*b_)[LinkTable::setSongs])
            baseEntries[setOf(entry.key)].push_back(entry.key);
        std::unordered_map<std::string, std::vector<const LinkRow *>> storedEntries;
        bool storedGrouped = false;
        const std::vector<std::string_view> none;
        for (const ViewRow &set : (*d_)[LinkTable::sets]) {
            if (deleted_[at(LinkTable::sets)].contains(set.key))
                continue;
            const auto desiredIt = desiredEntries.find(set.key);
            const auto baseIt = baseEntries.find(set.key);
            const auto current = [&] {
                if (!storedGrouped) {
                    for (const LinkRow &row : current_[LinkTable::setSongs])
                        storedEntries[std::string(setOf(rowKey(LinkTable::setSongs, row)))].push_back(&row);
                    storedGrouped = true;
                }
                const auto it = storedEntries.find(set.key);
                return currentOrder(LinkTable::setSongs,
                                    it == storedEntries.end() ? std::vector<const LinkRow *>() : it->second);
            };
            std::optional<std::string_view> lockedSet;
            if (locked_.contains(set.key))
                lockedSet = set.key;
            planOrder(LinkTable::setSongs, desiredIt == desiredEntries.end() ? none : desiredIt->second,
                      baseIt == baseEntries.end() ? none : baseIt->second, current, lockedSet);
        }
    }

    // Linear search of linkDisplayKeys for the song column named.
    static const LinkDisplayKey *displayKey(std::string_view songColumn)
    {
        for (const LinkDisplayKey &key : linkDisplayKeys) {
            if (key.key == songColumn)
                return &key;
        }
        return nullptr;
    }

    // A planned song value equal to the default display value becomes null, so the row keeps
    // inheriting the default. A song entry's "set_songs_X" display column maps to "songs_X". Its
    // inherited value is the song's planned value, else the current song row's value, else the
    // desired song row's value; a null then falls back to the defaults and then to the built-in
    // display default. A planned value equal to the inherited one becomes null.
    void inheritedAsNull()
    {
        if (defaults_) {
            for (auto &[key, columns] : planned_[at(LinkTable::songs)].entries()) {
                for (auto &[column, value] : columns.items()) {
                    const Json *fallback = linkValue(*defaults_, column);
                    if (fallback && linkValuesEqual(value, *fallback))
                        value = nullptr;
                }
            }
        }
        constexpr std::string_view entryPrefix = "set_songs_";
        for (auto &[key, columns] : planned_[at(LinkTable::setSongs)].entries()) {
            if (key.find(songPartMarker) == std::string::npos)
                continue;
            const std::string_view song = songOf(key);
            const Json *songPlanned = planned_[at(LinkTable::songs)].find(song);
            const ViewRow *songRow = (*c_)[LinkTable::songs].find(song);
            if (!songRow)
                songRow = (*d_)[LinkTable::songs].find(song);
            for (auto &[column, value] : columns.items()) {
                if (!column.starts_with(entryPrefix))
                    continue;
                const std::string songColumn = "songs_" + column.substr(entryPrefix.size());
                const LinkDisplayKey *display = displayKey(songColumn);
                if (!display)
                    continue;
                Json inherited;
                if (const Json *plannedValue = songPlanned ? linkValue(*songPlanned, songColumn) : nullptr)
                    inherited = *plannedValue;
                else if (songRow)
                    inherited = valueIn(*songRow, songColumn);
                if (inherited.is_null() && defaults_)
                    inherited = valueIn(*defaults_, songColumn);
                if (inherited.is_null())
                    inherited = linkDisplayDefault(*display);
                if (linkValuesEqual(value, inherited))
                    value = nullptr;
            }
        }
    }

    // Per table, in linkTables order: first one delete for each live stored row of each deleted
    // key (rows already deleted are skipped), then one write per non-empty plan. A plan targets
    // its single live stored row, throws AMBIGUOUS_RELATION when more than one row is live, reuses
    // the first deleted stored row when none is live (the store then makes it live again), and is
    // an insert when no row is stored.
    std::vector<LinkWrite> output()
    {
        std::vector<LinkWrite> writes;
        for (const LinkTableInfo &info : linkTables) {
            const auto &stored = stored_[at(info.table)];
            for (const std::string &key : deleted_[at(info.table)].keys()) {
                const auto it = stored.find(key);
                if (it == stored.end())
                    continue;
                for (const LinkRow *row : it->second) {
                    if (isLive(*row, info.table))
                        writes.push_back(LinkWrite{info.table, *row, std::nullopt});
                }
            }
            for (auto &[key, columns] : planned_[at(info.table)].entries()) {
                if (columns.empty())
                    continue;
                const LinkRow *target = nullptr;
                if (const auto it = stored.find(key); it != stored.end()) {
                    for (const LinkRow *row : it->second) {
                        if (!isLive(*row, info.table))
                            continue;
                        if (target)
                            throw StateError(QStringLiteral("AMBIGUOUS_RELATION"));
                        target = row;
                    }
                    if (!target && !it->second.empty())
                        target = it->second.front();
                }
                writes.push_back(
                    LinkWrite{info.table, target ? std::optional<LinkRow>(*target) : std::nullopt, std::move(columns)});
            }
        }
        return writes;
    }
};

} // namespace

// Builds the current library from the rows during setUp.
std::vector<LinkWrite> planLinkWrites(const StoredRows &current, const Json &base, const Json &desired)
{
    return Planner(current, nullptr, base, desired).run();
}

// Uses the caller's library of the current rows instead of rebuilding it; it must describe exactly
// those rows.
std::vector<LinkWrite> planLinkWrites(const StoredRows &current, const Json &currentLibrary, const Json &base,
                                      const Json &desired)
{
    return Planner(current, &currentLibrary, base, desired).run();
}

} // namespace stagora

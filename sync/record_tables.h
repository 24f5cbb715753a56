#pragma once

#include "link_ids.h"

#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace stagora {

// One of the ten display values that songs and song entries carry: the column in songs, the
// column in set_songs, the built-in default and the allowed values. The order of
// linkDisplayKeys is the order of the columns in every row.
struct LinkDisplayKey {
    enum class Kind {
        text, // a text of at most `max` UTF-16 code units
        real, // any number from min to max
        whole // a number from min to max equal to its integer part (2.0 passes and stays a real)
    };
    std::string_view key;         // "songs_font_size"; also the key in display objects
    std::string_view entryColumn; // "set_songs_font_size"
    Kind kind;
    double min;
    double max;
    double defaultNumber; // the default of numbers; a text defaults to the empty text
};

inline constexpr std::array<LinkDisplayKey, 10> linkDisplayKeys{{
    {"songs_transpose_key", "set_songs_transpose_key", LinkDisplayKey::Kind::text, 0, 32, 0},
    {"songs_font_size", "set_songs_font_size", LinkDisplayKey::Kind::real, 8, 40, 16.0},
    {"songs_line_height", "set_songs_line_height", LinkDisplayKey::Kind::real, 0.8, 1.5, 1.0},
    {"songs_font_family", "set_songs_font_family", LinkDisplayKey::Kind::whole, 0, 4, 0},
    {"songs_key_color", "set_songs_key_color", LinkDisplayKey::Kind::whole, 0, 5, 0},
    {"songs_key_bg_color", "set_songs_key_bg_color", LinkDisplayKey::Kind::whole, 0, 7, 0},
    {"songs_key_bold", "set_songs_key_bold", LinkDisplayKey::Kind::whole, 0, 1, 0},
    {"songs_key_italic", "set_songs_key_italic", LinkDisplayKey::Kind::whole, 0, 1, 0},
    {"songs_nashville_enabled", "set_songs_nashville_enabled", LinkDisplayKey::Kind::whole, 0, 1, 0},
    {"songs_nashville_notation", "set_songs_nashville_notation", LinkDisplayKey::Kind::whole, 0, 3, 0},
}};

// The built-in default as a JSON value: "" for the text, 16.0 and 1.0 as reals, 0 as integers.
Json linkDisplayDefault(const LinkDisplayKey &key);

// Values compare by value: texts by content, numbers by numeric value (16 equals 16.0), null only
// with null. (A column one row lacks counts as null; callers decide that.)
bool linkValuesEqual(const Json &a, const Json &b);

// One record table: rows in order, each under its row key (rowKey). Lookups by key take constant
// time; removing a row keeps the order of the others.
class RecordTable {
public:
    struct Entry {
        std::string key;
        LinkRow row;
        bool operator==(const Entry &) const = default;
    };

private:
    struct Slot {
        Entry entry;
        bool live = true;
    };

public:
    // Walks the rows in order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry *;
        using reference = const Entry &;

        const_iterator() = default;
        reference operator*() const { return slot_->entry; }
        pointer operator->() const { return &slot_->entry; }
        const_iterator &operator++()
        {
            ++slot_;
            skipRemoved();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator &other) const { return slot_ == other.slot_; }

    private:
        friend class RecordTable;
        const_iterator(const Slot *slot, const Slot *end) : slot_(slot), end_(end) { skipRemoved(); }
        void skipRemoved()
        {
            while (slot_ != end_ && !slot_->live)
                ++slot_;
        }
        const Slot *slot_ = nullptr;
        const Slot *end_ = nullptr;
    };

    const_iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
    const_iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }
    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }
    void reserve(std::size_t rows);

    const LinkRow *find(std::string_view key) const;
    LinkRow *find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Adds the row after the last one; false, changing nothing, when the key is taken.
    bool insert(std::string key, LinkRow row);
    // Replaces the row under the key in its place, or adds it after the last one.
    void put(std::string key, LinkRow row);
    // Removes the row under the key; false when there was none.
    bool erase(std::string_view key);

    // Same keys with equal rows (JSON equality), in the same order.
    bool operator==(const RecordTable &other) const;
    // {row key: row, ...} in order.
    Json toJson() const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::vector<Slot> slots_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

// The five record tables of a library, each in the order of linkTables.
class RecordTables {
public:
    RecordTable &operator[](LinkTable table) { return tables_[std::size_t(table)]; }
    const RecordTable &operator[](LinkTable table) const { return tables_[std::size_t(table)]; }

    bool operator==(const RecordTables &) const = default;
    // {table name: {row key: row, ...}, ...}, all five tables.
    Json toJson() const;

private:
    std::array<RecordTable, linkTableCount> tables_{};
};

} // namespace stagora

/*
 * Provides the built-in display defaults, a by-value comparison of column values, and an ordered
 * keyed table of rows. RecordTable keeps rows in a vector of slots plus a hash index from key to
 * slot position. Lookups go through the index. Iteration walks the slots and skips dead ones.
 * Erase marks a slot dead and compacts the vector, rewriting every index entry, once removed slots
 * outnumber both 64 and the live rows. RecordTables serialises each table under its name, in
 * linkTables order.
 */
#include "record_tables.h"

#include <cstdint>

namespace stagora {

// The kind picks the JSON type: text gives an empty string, real keeps defaultNumber as a double
// (16.0 stays 16.0), and whole casts it to a 64-bit integer, so 0.0 becomes the integer 0.
Json linkDisplayDefault(const LinkDisplayKey &key)
{
    switch (key.kind) {
    case LinkDisplayKey::Kind::text:
        return Json(std::string());
    case LinkDisplayKey::Kind::real:
        return Json(key.defaultNumber);
    case LinkDisplayKey::Kind::whole:
        // Whole breaks out to the integer return below the switch.
        break;
    }
    return Json(std::int64_t(key.defaultNumber));
}

bool linkValuesEqual(const Json &a, const Json &b)
{
    // Numbers compare by value, not by storage: if either side is a float, both are read as
    // double, so 16 and 16.0 are equal.
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() || b.is_number_float())
            return a.get<double>() == b.get<double>();
        // Two integers, exactly, also beyond 2^53.
        if (a.is_number_unsigned() != b.is_number_unsigned()) {
            // A signed value equals an unsigned one only when it is non-negative and the same
            // number; for example, -1 never equals 18446744073709551615.
            const Json &s = a.is_number_unsigned() ? b : a;
            const Json &u = a.is_number_unsigned() ? a : b;
            return s.get<std::int64_t>() >= 0 && std::uint64_t(s.get<std::int64_t>()) == u.get<std::uint64_t>();
        }
        return a.is_number_unsigned() ? a.get<std::uint64_t>() == b.get<std::uint64_t>()
                                      : a.get<std::int64_t>() == b.get<std::int64_t>();
    }
    if (a.is_string() && b.is_string())
        return a.get_ref<const std::string &>() == b.get_ref<const std::string &>();
    // Past numbers and strings, values of different JSON types never match; nulls, bools, arrays
    // and objects of one type fall back to JSON equality.
    if (a.type() != b.type())
        return false;
    return a == b;
}

void RecordTable::reserve(std::size_t rows)
{
    slots_.reserve(rows);
    index_.reserve(rows);
}

const LinkRow *RecordTable::find(std::string_view key) const
{
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &slots_[it->second].entry.row;
}

LinkRow *RecordTable::find(std::string_view key)
{
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &slots_[it->second].entry.row;
}

bool RecordTable::insert(std::string key, LinkRow row)
{
    // The index takes its own copy of the key before the key is moved into the slot; a taken key
    // leaves both index and slots untouched.
    const auto [it, added] = index_.try_emplace(key, slots_.size());
    if (!added)
        return false;
    slots_.push_back(Slot{Entry{std::move(key), std::move(row)}, true});
    return true;
}

void RecordTable::put(std::string key, LinkRow row)
{
    // An existing key is overwritten in its slot, so the row keeps its position; only a new key is
    // appended through insert.
    const auto it = index_.find(std::string_view(key));
    if (it != index_.end()) {
        slots_[it->second].entry.row = std::move(row);
        return;
    }
    insert(std::move(key), std::move(row));
}

bool RecordTable::erase(std::string_view key)
{
    const auto it = index_.find(key);
    if (it == index_.end())
        return false;
    Slot &slot = slots_[it->second];
    slot.live = false;
    // The dead slot's row is set to null so its content is released while the slot itself stays in
    // place.
    slot.entry.row = Json();
    index_.erase(it);
    // Removed slots are kept so that positions stay valid; drop them once they are the majority.
    const std::size_t removed = slots_.size() - index_.size();
    // With 100 live rows and 65 removed, nothing happens; with 60 live and 65 removed, both limits
    // are passed and the vector is rebuilt.
    if (removed > 64 && removed > index_.size()) {
        std::vector<Slot> kept;
        kept.reserve(index_.size());
        for (Slot &s : slots_) {
            if (!s.live)
                continue;
            // Each live key gets its new, lower position, because compaction shifts the later
            // slots down.
            index_[s.entry.key] = kept.size();
            kept.push_back(std::move(s));
        }
        slots_ = std::move(kept);
    }
    return true;
}

bool RecordTable::operator==(const RecordTable &other) const
{
    // The iterators skip dead slots, so two tables with different tombstone layouts still compare
    // equal when their live rows match in order.
    if (size() != other.size())
        return false;
    auto b = other.begin();
    for (const Entry &entry : *this) {
        if (!(entry == *b))
            return false;
        ++b;
    }
    return true;
}

Json RecordTable::toJson() const
{
    // Members are appended straight into object_t, which is a sequence here, so the output keeps
    // row order rather than sorting keys.
    Json object = Json::object();
    auto &members = object.get_ref<Json::object_t &>();
    members.reserve(size());
    for (const Entry &entry : *this)
        members.emplace_back(entry.key, entry.row);
    return object;
}

Json RecordTables::toJson() const
{
    Json object = Json::object();
    // Each table is written under its linkTables name, in that order.
    for (const LinkTableInfo &info : linkTables)
        object[std::string(info.name)] = (*this)[info.table].toJson();
    return object;
}

} // namespace stagora

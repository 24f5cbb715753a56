/*
 * Validates a library document's songs, its sets with their entries, and its groups with their set
 * lists, handing each row to a Sink as name/value columns. The column values point into the
 * document or into static constants. walk reads the three collections in a fixed order. Songs
 * build an index from id to default display values and last set. Sets use that index to resolve
 * song entries and pick their displays. Groups check their set ids against the ids gathered from
 * sets. The first failed check throws, after earlier rows have already been sent. One columns
 * array is reused for every row, so a sink must not hold the span beyond its call.
 */
#include "record_walk.h"

#include "canonical_json.h"
#include "library/json_read.h"
#include "record_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace stagora::recordwalk {

namespace {

// Caps on collection sizes and on text lengths, the lengths counted in UTF-16 code units by
// withinLength.
constexpr std::size_t maxElements = 20000;
constexpr std::size_t maxIdLength = 128;
constexpr std::size_t maxNameLength = 1000;
constexpr std::size_t maxKeyLength = 32;
constexpr std::size_t maxContentLength = 1000000;
constexpr std::size_t maxDescriptionLength = 10000;
constexpr std::size_t maxDateLength = 64;
constexpr std::size_t maxNoteLength = 100000;

constexpr std::size_t displayCount = linkDisplayKeys.size();
using DisplayValues = std::array<const Json *, displayCount>;

// Every check throws through here, so the first invalid value ends the whole walk.
[[noreturn]] void fail(const char *sentence)
{
    throw FormatError(QString::fromLatin1(sentence));
}

[[noreturn]] void failText()
{
    fail("Invalid text or identity");
}

// Absent members and non-note entries point at this shared static null, whose address outlives any
// walk.
const Json &nullValue()
{
    static const Json value;
    return value;
}

// Used as set_songs_songs_item_id for non-song entries and as the note of note entries without
// text.
const Json &emptyText()
{
    static const Json value = std::string();
    return value;
}

// Positions are below maxElements, so every order index is one of these shared values.
const Json &indexValue(std::size_t position)
{
    // Built once, on first use. position stays below maxElements because songs and each entry list
    // are capped at that many elements.
    static const std::vector<Json> values = [] {
        std::vector<Json> v;
        v.reserve(maxElements);
        for (std::size_t i = 0; i < maxElements; ++i)
            v.emplace_back(std::int64_t(i));
        return v;
    }();
    return values[position];
}

const DisplayValues &builtInDisplay()
{
    // Default values and pointers to them are kept as two statics, so copying a DisplayValues
    // costs ten pointers and never copies JSON.
    static const std::array<Json, displayCount> values = [] {
        std::array<Json, displayCount> v;
        for (std::size_t k = 0; k < displayCount; ++k)
            v[k] = linkDisplayDefault(linkDisplayKeys[k]);
        return v;
    }();
    static const DisplayValues pointers = [] {
        DisplayValues p;
        for (std::size_t k = 0; k < displayCount; ++k)
            p[k] = &values[k];
        return p;
    }();
    return pointers;
}

// A UTF-16 length never exceeds the UTF-8 length, so most texts need no counting.
bool withinLength(const std::string &text, std::size_t max)
{
    // A 40-byte text within a limit of 64 passes without counting; a 100-byte text is counted and
    // passes only if its UTF-16 length is at most 64.
    return text.size() <= max || utf16Length(text) <= max;
}

void requireText(const Json &value, std::size_t max)
{
    // Absent members arrive as null and fail here, so every text checked this way is required.
    if (!value.is_string() || !withinLength(value.get_ref<const std::string &>(), max))
        failText();
}

std::string_view requireId(const Json &value)
{
    if (!value.is_string())
        failText();
    const auto &text = value.get_ref<const std::string &>();
    // Ids must be non-empty and free of '/', the character that joins the parts of composite row
    // keys such as set/song/id.
    if (text.empty() || text.find('/') != std::string::npos || !withinLength(text, maxIdLength))
        failText();
    return text;
}

const Json &collection(const Json &owner, const char *key)
{
    // An absent, non-array or oversized collection fails the same way.
    const Json *value = json::memberAt(owner, key);
    if (!value || !value->is_array() || value->size() > maxElements)
        fail("Invalid collection size");
    return *value;
}

void checkDisplayValue(const LinkDisplayKey &key, const Json &value)
{
    if (key.kind == LinkDisplayKey::Kind::text) {
        requireText(value, std::size_t(key.max));
        return;
    }
    // Numbers are read as double; NaN and infinities are rejected before the range test.
    if (!value.is_number())
        fail("Invalid display value");
    const double number = value.get<double>();
    if (!std::isfinite(number))
        fail("Invalid display value");
    if (number < key.min || number > key.max)
        fail("Display value out of range");
    // For songs_font_family (0 to 4), 2.0 passes and stays a real, 2.5 fails as not whole, and 5
    // fails the range.
    if (key.kind == LinkDisplayKey::Kind::whole && number != std::trunc(number))
        fail("Display value out of range");
}

// The ten values of a display object (anything else counts as an empty one); absent or null ones
// take the default. Values are kept as given: 2.0 stays a real. Display objects are mostly written
// in key order, so each member is first tried against the key at its own position.
DisplayValues displayValues(const Json &display)
{
    DisplayValues values = builtInDisplay();
    if (display.is_object()) {
        std::array<bool, displayCount> seen{};
        std::size_t position = 0;
        for (const auto &[name, value] : display.get_ref<const Json::object_t &>()) {
            // A member at position p is tested against key p first, and only a miss scans all ten
            // keys. Unknown names still advance position, and any repeat of a key after its first
            // occurrence is ignored.
            std::size_t k = position < displayCount && linkDisplayKeys[position].key == name ? position : displayCount;
            for (std::size_t j = 0; k == displayCount && j < displayCount; ++j) {
                if (linkDisplayKeys[j].key == name)
                    k = j;
            }
            ++position;
            if (k == displayCount || seen[k])
                continue;
            seen[k] = true;
            // A null member keeps the default.
            if (!value.is_null())
                values[k] = &value;
        }
    }
    // All ten values are checked after merging, including the defaults; a display that is not an
    // object yields just the defaults.
    for (std::size_t k = 0; k < displayCount; ++k)
        checkDisplayValue(linkDisplayKeys[k], *values[k]);
    return values;
}

// The members of an object that the walk reads, found in one pass; absent ones are null.
template <std::size_t N>
std::array<const Json *, N> membersOf(const Json &object, const std::array<std::string_view, N> &names)
{
    std::array<const Json *, N> found{};
    for (const auto &[name, value] : object.get_ref<const Json::object_t &>()) {
        for (std::size_t i = 0; i < N; ++i) {
            // The found[i] test keeps the first member of each name; the cost is members times N
            // comparisons.
            if (!found[i] && names[i] == name) {
                found[i] = &value;
                break;
            }
        }
    }
    // Absent names point at the shared null, so callers can dereference every result without
    // testing it.
    for (const Json *&value : found) {
        if (!value)
            value = &nullValue();
    }
    return found;
}

// Texts already seen in one set or folder. Most hold a handful, which a scan finds fastest; a
// large one gets a hash set, so that no list can make the walk quadratic.
class SeenTexts {
public:
    // False when the text was seen before.
    bool insert(std::string_view text)
    {
        // Up to 32 texts live in the vector. The 33rd distinct text moves all of them into the
        // hash set, which is used from then on.
        if (hashed_.empty()) {
            if (std::find(small_.begin(), small_.end(), text) != small_.end())
                return false;
            if (small_.size() < 32) {
                small_.push_back(text);
                return true;
            }
            hashed_.insert(small_.begin(), small_.end());
        }
        return hashed_.insert(text).second;
    }

private:
    // These are views into document strings, so the document must outlive this object.
    std::vector<std::string_view> small_;
    std::unordered_set<std::string_view> hashed_;
};

// A set's "songSettings" by song id; a set with many overrides gets an index (see SeenTexts).
class Overrides {
public:
    explicit Overrides(const Json *settings) : settings_(settings)
    {
        // With 16 members or fewer, each lookup is a linear linkValue search; above that, an index
        // is built once. For a repeated name, emplace keeps the first.
        if (!settings_ || settings_->size() <= 16)
            return;
        const auto &members = settings_->get_ref<const Json::object_t &>();
        index_.reserve(members.size());
        for (const auto &m : members)
            index_.emplace(m.first, &m.second);
    }

    // The override of the song when it is present and not null.
    const Json *find(std::string_view songId) const
    {
        if (!settings_)
            return nullptr;
        const Json *value = nullptr;
        if (index_.empty()) {
            value = linkValue(*settings_, songId);
        } else {
            const auto it = index_.find(songId);
            value = it == index_.end() ? nullptr : it->second;
        }
        // A null override counts as absent, so the song keeps its own display.
        return value && !value->is_null() ? value : nullptr;
    }

private:
    const Json *settings_;
    std::unordered_map<std::string_view, const Json *> index_;
};

struct SongRef {
    DisplayValues display;
    // Starts at the largest size_t value, which no set position equals, so a song's first
    // reference always passes.
    std::size_t lastSet; // position of the last set that named the song
};

} // namespace

bool Key::operator==(const Key &other) const
{
    if (size() != other.size())
        return false;
    // Both keys are walked as three-part lists with offsets, comparing the longest common chunk
    // each step. For {"P/song/A"} against {"P","/song/","A"}, both sizes are 8; "P", then
    // "/song/", then "A" are compared. Equal sizes make both sides end together.
    const std::array<std::string_view, 3> a{first, separator, second}, b{other.first, other.separator, other.second};
    std::size_t i = 0, j = 0, at = 0, bt = 0;
    while (i < 3 && j < 3) {
        if (at == a[i].size()) {
            ++i;
            at = 0;
        } else if (bt == b[j].size()) {
            ++j;
            bt = 0;
        } else {
            const std::size_t n = std::min(a[i].size() - at, b[j].size() - bt);
            if (a[i].substr(at, n) != b[j].substr(bt, n))
                return false;
            at += n;
            bt += n;
        }
    }
    return true;
}

std::size_t KeyHash::operator()(const Key &key) const
{
    // FNV-1a over the text, part by part.
    std::uint64_t hash = 14695981039346656037ULL;
    // Only the concatenated bytes feed the hash, so splits that operator== treats as equal hash
    // alike.
    for (const std::string_view part : {key.first, key.separator, key.second}) {
        for (const char c : part) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        }
    }
    return std::size_t(hash);
}

const Json *RowRef::value(std::string_view column) const
{
    // A built row is looked up by name; a walked row scans its columns, and the first match wins.
    if (row)
        return linkValue(*row, column);
    for (const Column &c : columns) {
        if (c.name == column)
            return c.value;
    }
    return nullptr;
}

void walk(const Json &library, Sink &sink)
{
    const Json &songs = collection(library, "songs");
    const Json &sets = collection(library, "sets");
    const Json &groups = collection(library, "groups");

    // Sized for the widest row: six fixed song columns, an optional media column and the ten
    // display columns.
    std::array<Column, 6 + 1 + displayCount> columns;

    std::unordered_map<std::string_view, SongRef> songIndex;
    songIndex.reserve(songs.size());
    std::size_t position = 0;
    for (const Json &song : songs) {
        jsonread::expectObject(song, "A song");
        static constexpr std::array<std::string_view, 7> songMembers{"id",      "title", "artist", "key",
                                                                     "content", "media", "display"};
        const auto [idValue, title, artist, key, content, mediaValue, display] = membersOf(song, songMembers);
        const Json &id = *idValue;
        const std::string_view songId = requireId(id);
        requireText(*title, maxNameLength);
        requireText(*artist, maxNameLength);
        requireText(*key, maxKeyLength);
        requireText(*content, maxContentLength);
        // A null or absent media adds no songs_media column to the row.
        const Json *media = mediaValue->is_null() ? nullptr : mediaValue;
        if (media && !isLinkMediaId(*media))
            fail("Invalid media id");
        SongRef ref{displayValues(*display), std::numeric_limits<std::size_t>::max()};
        // A duplicate song id fails after its own checks but before its row is sent.
        if (!songIndex.emplace(songId, ref).second)
            fail("Duplicate identity");
        std::size_t n = 0;
        columns[n++] = {"songs_item_id", &id};
        columns[n++] = {"songs_title", title};
        columns[n++] = {"songs_summary_title", artist};
        columns[n++] = {"songs_key", key};
        columns[n++] = {"songs_song", content};
        // The order index is the song's position in the array.
        columns[n++] = {"songs_order_index", &indexValue(position++)};
        if (media)
            columns[n++] = {"songs_media", media};
        for (std::size_t k = 0; k < displayCount; ++k)
            columns[n++] = {linkDisplayKeys[k].key, ref.display[k]};
        sink.row(LinkTable::songs, {songId}, std::span(columns.data(), n));
    }

    std::unordered_set<std::string_view> setIds;
    setIds.reserve(sets.size());
    std::size_t setPosition = 0;
    for (const Json &set : sets) {
        jsonread::expectObject(set, "A set");
        static constexpr std::array<std::string_view, 6> setMembers{"id",   "name",    "description",
                                                                    "date", "entries", "songSettings"};
        const auto [idValue, name, description, date, entriesValue, settingsValue] = membersOf(set, setMembers);
        const Json &id = *idValue;
        const std::string_view setId = requireId(id);
        requireText(*name, maxNameLength);
        requireText(*description, maxDescriptionLength);
        requireText(*date, maxDateLength);
        if (!setIds.insert(setId).second)
            fail("Duplicate identity");
        columns[0] = {"sets_item_id", &id};
        columns[1] = {"sets_name", name};
        columns[2] = {"sets_description", description};
        columns[3] = {"sets_date", date};
        columns[4] = {"sets_order_index", &indexValue(setPosition)};
        sink.row(LinkTable::sets, {setId}, std::span(columns.data(), 5));

        // Entries are required: an absent list arrives as null and fails.
        if (!entriesValue->is_array() || entriesValue->size() > maxElements)
            fail("Invalid collection size");
        const Json &entries = *entriesValue;
        const Json *settings = settingsValue->is_null() ? nullptr : settingsValue;
        // A songSettings value that is neither null nor an object throws TypeError rather than
        // FormatError.
        if (settings && !settings->is_object())
            throw TypeError(QStringLiteral("\"songSettings\" must be an object"));
        const Overrides overrides(settings);
        SeenTexts entryIds;

        std::size_t entryPosition = 0;
        for (const Json &entry : entries) {
            jsonread::expectObject(entry, "A set entry");
            static constexpr std::array<std::string_view, 4> entryMembers{"type", "songId", "id", "note"};
            const auto [typeValue, songIdPointer, entryIdPointer, noteValue] = membersOf(entry, entryMembers);
            const Json &type = *typeValue;
            const std::string *typeName = type.is_string() ? &type.get_ref<const std::string &>() : nullptr;
            const bool isSong = typeName && *typeName == "song";
            const bool isNote = typeName && *typeName == "note";
            if (!isSong && !isNote && !(typeName && *typeName == "divider"))
                fail("Invalid entry type");
            const Json &songIdValue = *songIdPointer;
            const std::string_view songId = isSong ? requireId(songIdValue) : std::string_view();
            const Json &entryIdValue = *entryIdPointer;
            const std::string_view entryId = requireId(entryIdValue);
            SongRef *song = nullptr;
            if (isSong) {
                const auto it = songIndex.find(songId);
                // Unknown song ids fail. lastSet equal to this set's position means the set
                // already named the song, so each song appears at most once per set.
                if (it == songIndex.end() || it->second.lastSet == setPosition)
                    fail("Invalid song reference");
                song = &it->second;
                song->lastSet = setPosition;
            }
            const Json *note = isNote && !noteValue->is_null() ? noteValue : nullptr;
            if (note)
                requireText(*note, maxNoteLength);
            DisplayValues display{};
            if (isSong) {
                const Json *override = overrides.find(songId);
                // An override replaces the whole display: its absent keys take the built-in
                // defaults, not the song's own values.
                display = override ? displayValues(*override) : song->display;
            } else if (!entryIds.insert(entryId)) {
                fail("Duplicate identity");
            }

            std::size_t n = 0;
            // Only non-song entries carry their own item id column.
            if (!isSong)
                columns[n++] = {"set_songs_item_id", &entryIdValue};
            columns[n++] = {"set_songs_sets_item_id", &id};
            columns[n++] = {"set_songs_songs_item_id", isSong ? &songIdValue : &emptyText()};
            columns[n++] = {"set_songs_type", &type};
            // Note entries get their text or an empty text; other types get null.
            columns[n++] = {"set_songs_note", isNote ? (note ? note : &emptyText()) : &nullValue()};
            columns[n++] = {"set_songs_order_index", &indexValue(entryPosition++)};
            if (isSong) {
                for (std::size_t k = 0; k < displayCount; ++k)
                    columns[n++] = {linkDisplayKeys[k].entryColumn, display[k]};
            }
            // Song entries are keyed "P/song/A"; other entries are keyed "P/e" by their own id.
            const Key key = isSong ? Key{setId, "/song/", songId} : Key{setId, "/", entryId};
            sink.row(LinkTable::setSongs, key, std::span(columns.data(), n));
        }
        // Incremented only after the entries, so lastSet compares against this set's position
        // throughout its entries.
        ++setPosition;
    }

    std::unordered_set<std::string_view> groupIds;
    groupIds.reserve(groups.size());
    for (const Json &group : groups) {
        jsonread::expectObject(group, "A folder");
        static constexpr std::array<std::string_view, 3> groupMembers{"id", "name", "setIds"};
        const auto [idValue, name, setIdsValue] = membersOf(group, groupMembers);
        const Json &id = *idValue;
        const std::string_view groupId = requireId(id);
        requireText(*name, maxNameLength);
        if (!groupIds.insert(groupId).second)
            fail("Duplicate identity");
        columns[0] = {"set_groups_item_id", &id};
        columns[1] = {"set_groups_name", name};
        sink.row(LinkTable::setGroups, {groupId}, std::span(columns.data(), 2));

        SeenTexts listed;
        if (!setIdsValue->is_array() || setIdsValue->size() > maxElements)
            fail("Invalid collection size");
        for (const Json &setIdValue : *setIdsValue) {
            const std::string_view setId = requireId(setIdValue);
            // A group may list only sets that appear in "sets", and each set at most once.
            if (!setIds.contains(setId))
                fail("Invalid set reference");
            if (!listed.insert(setId))
                fail("Duplicate identity");
            columns[0] = {"sgs_group_item_id", &id};
            columns[1] = {"sgs_sets_item_id", &setIdValue};
            // Membership rows are keyed as group id, "/", set id.
            sink.row(LinkTable::setGroupSets, {groupId, "/", setId}, std::span(columns.data(), 2));
        }
    }
}

} // namespace stagora::recordwalk

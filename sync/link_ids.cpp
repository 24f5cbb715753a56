/*
 * Builds the record-table helpers: table lookup by name, column names, row access, match keys, new
 * ids, the revision hash of stored rows and the two refusal errors. Rows are JSON objects whose
 * members keep their order, so linkValue searches them in sequence and appendColumn adds at the
 * end without looking. rowKey gives each table's match key. rowsRevision writes one canonical JSON
 * map from table names to the sorted canonical texts of their rows and feeds it to SHA-256 in
 * pieces of about 1 MiB. It fills and reuses the cached row texts in LinkRowTexts, and RowTexts
 * sorts the column names only when a row's layout differs from the previous row's.
 */
#include "link_ids.h"

#include "canonical_json.h"
#include "common/sha256.h"
#include "library/media_store.h"

#include <openssl/rand.h>

#include <algorithm>

namespace stagora {

std::optional<LinkTable> linkTableNamed(std::string_view name)
{
    // A linear scan of the five entries with exact comparison; an unknown name gives nullopt.
    for (const LinkTableInfo &info : linkTables) {
        if (info.name == name)
            return info.table;
    }
    return std::nullopt;
}

std::string linkColumn(LinkTable table, std::string_view suffix)
{
    const std::string_view prefix = linkTableInfo(table).prefix;
    std::string column;
    // The exact length is reserved: "sgs" + "_" + "id" is 6 characters.
    column.reserve(prefix.size() + 1 + suffix.size());
    column.append(prefix).append(1, '_').append(suffix);
    return column;
}

const Json *linkValue(const LinkRow &row, std::string_view column)
{
    if (!row.is_object())
        return nullptr;
    // The first member with that name wins, and a non-object row has no columns.
    for (const auto &member : row.get_ref<const Json::object_t &>()) {
        if (member.first == column)
            return &member.second;
    }
    return nullptr;
}

const Json *linkPresent(const LinkRow &row, std::string_view column)
{
    const Json *value = linkValue(row, column);
    return value && !value->is_null() ? value : nullptr;
}

void appendColumn(LinkRow &row, std::string_view column, Json value)
{
    // No check for an existing name: a second column of the same name would be added after it, and
    // linkValue would still find the first one.
    row.get_ref<Json::object_t &>().emplace_back(std::string(column), std::move(value));
}

QString newLinkId()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, int(sizeof bytes)) != 1)
        throw StateError(QStringLiteral("RANDOM_UNAVAILABLE"));
    // These set the version-4 nibble and the 10xx variant bits of a random UUID.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    static constexpr char hex[] = "0123456789abcdef";
    char text[36];
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, giving 8-4-4-4-12; 32 hex digits plus 4 dashes
        // fill all 36 characters, so no terminator is needed.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = hex[bytes[i] >> 4];
        text[at++] = hex[bytes[i] & 0x0F];
    }
    return QString::fromLatin1(text, 36);
}

namespace {

// One part of a composite key: a text as it is, anything else as its JSON text ("null" when absent).
void appendKeyPart(std::string &key, const LinkRow &row, std::string_view column)
{
    const Json *value = linkValue(row, column);
    // An absent column and a JSON null both end up as "null", so they key alike.
    if (!value)
        key += "null";
    else if (value->is_string())
        key += value->get_ref<const std::string &>();
    else
        key += json::writeCompactUtf8(*value).toStdString();
}

} // namespace

std::string rowKey(LinkTable table, const LinkRow &row)
{
    std::string key;
    switch (table) {
    case LinkTable::songs:
    case LinkTable::sets:
    case LinkTable::setGroups: {
        const std::string column = linkColumn(table, "item_id");
        const Json *id = linkValue(row, column);
        if (!id || !id->is_string())
            throw TypeError(QStringLiteral("A %1 row has no text in %2")
                                .arg(QLatin1String(linkTableInfo(table).name), QString::fromStdString(column)));
        return id->get_ref<const std::string &>();
    }
    case LinkTable::setSongs: {
        const Json *type = linkValue(row, "set_songs_type");
        // Only "note" and "divider" are keyed by entry id. Set "S1" with song "A" gives
        // "S1/song/A", and a note "N" in that set gives "S1/N".
        const bool entry =
            type && type->is_string() &&
            (type->get_ref<const std::string &>() == "note" || type->get_ref<const std::string &>() == "divider");
        appendKeyPart(key, row, "set_songs_sets_item_id");
        if (entry) {
            key += '/';
            appendKeyPart(key, row, "set_songs_item_id");
        } else {
            key += "/song/";
            appendKeyPart(key, row, "set_songs_songs_item_id");
        }
        return key;
    }
    case LinkTable::setGroupSets:
        appendKeyPart(key, row, "sgs_group_item_id");
        key += '/';
        appendKeyPart(key, row, "sgs_sets_item_id");
        return key;
    }
    // Reached only for a value outside the enum; the key is then empty.
    return key;
}

namespace {

// Canonical texts of the rows of one table. Rows of a table nearly always have the same columns
// in the same order, so the sorted order of the previous row's columns is tried first.
class RowTexts {
public:
    std::string canonical(const LinkRow &row)
    {
        std::string text;
        if (!row.is_object()) {
            appendCanonicalJson(text, row);
            return text;
        }
        const auto &columns = row.get_ref<const Json::object_t &>();
        // When the layout differs, the names are rebuilt and order_ becomes a permutation sorted
        // by UTF-16 order. Columns b, a give order_ {1, 0}.
        if (!sameColumns(columns)) {
            names_.clear();
            order_.clear();
            for (const auto &column : columns) {
                names_.push_back(column.first);
                order_.push_back(order_.size());
            }
            std::sort(order_.begin(), order_.end(),
                      [&](std::size_t a, std::size_t b) { return utf16Less(names_[a], names_[b]); });
        }
        text += '{';
        for (std::size_t i = 0; i < order_.size(); ++i) {
            // order_ indexes the current row's own members, so only the names need to match the
            // previous row's, not the values.
            const auto &column = columns.begin()[std::ptrdiff_t(order_[i])];
            if (i > 0)
                text += ',';
            appendJsonString(text, column.first);
            text += ':';
            appendCanonicalJson(text, column.second);
        }
        text += '}';
        return text;
    }

private:
    bool sameColumns(const Json::object_t &columns) const
    {
        // Empty names_ means no previous row, which forces a build. An empty object therefore
        // rebuilds each time and writes "{}".
        if (columns.size() != names_.size() || names_.empty())
            return false;
        std::size_t i = 0;
        for (const auto &column : columns) {
            if (column.first != names_[i++])
                return false;
        }
        return true;
    }

    std::vector<std::string_view> names_; // columns of the last row written (rows outlive the writer)
    std::vector<std::size_t> order_;      // their positions in canonical order
};

} // namespace

QString rowsRevision(const StoredRows &rows)
{
    LinkRowTexts texts;
    return rowsRevision(rows, texts);
}

QString rowsRevision(const StoredRows &rows, LinkRowTexts &texts)
{
    // The six entries of the hashed map, in canonical key order.
    constexpr std::size_t defaultsSlot = linkTableCount;
    // Five table slots plus display_defaults at index 5. Sorting by name gives the canonical key
    // order, so the defaults land wherever their name sorts.
    std::array<std::pair<std::string_view, std::size_t>, linkTableCount + 1> names;
    for (std::size_t i = 0; i < linkTableCount; ++i)
        names[i] = {linkTables[i].name, i};
    names[defaultsSlot] = {"display_defaults", defaultsSlot};
    std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return utf16Less(a.first, b.first); });

    // The text can be tens of megabytes; it goes to the hash in pieces.
    constexpr std::size_t piece = 1 << 20;
    Sha256 hash;
    std::string out;
    out.reserve(piece + (piece >> 2));
    const auto flush = [&](bool always) {
        if (always || out.size() >= piece) {
            hash.add(out.data(), qsizetype(out.size()));
            out.clear();
        }
    };

    out += '{';
    for (std::size_t n = 0; n < names.size(); ++n) {
        if (n > 0)
            out += ',';
        appendJsonString(out, names[n].first);
        out += ':';
        const std::size_t slot = names[n].second;
        if (slot == defaultsSlot) {
            Json list = Json::array();
            for (const Json &map : rows.displayDefaults)
                list.push_back(map);
            appendCanonicalJson(out, list);
            continue;
        }
        const std::vector<LinkRow> &tableRows = rows.tables[slot];
        std::vector<std::shared_ptr<const std::string>> &known = texts[slot];
        // Resizing keeps the cached texts at their places; new places start null and are filled
        // below.
        known.resize(tableRows.size());
        std::vector<const std::string *> sorted;
        sorted.reserve(tableRows.size());
        RowTexts writer;
        for (std::size_t i = 0; i < tableRows.size(); ++i) {
            // A cached text is used as given; a text that does not match its row would change the
            // revision.
            if (!known[i])
                known[i] = std::make_shared<const std::string>(writer.canonical(tableRows[i]));
            sorted.push_back(known[i].get());
        }
        // Sorting the texts is what makes the order in which rows were read irrelevant.
        std::sort(sorted.begin(), sorted.end(),
                  [](const std::string *a, const std::string *b) { return utf16Less(*a, *b); });
        out += '[';
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (i > 0)
                out += ',';
            // Each row's canonical text is written again as a JSON string, escaped. Flushing after
            // each row keeps the buffer near one piece.
            appendJsonString(out, *sorted[i]);
            flush(false);
        }
        out += ']';
    }
    out += '}';
    flush(true);
    // A 32-byte digest gives 64 hexadecimal digits.
    return QString::fromLatin1(hash.digest().toHex());
}

bool isLinkMediaId(const Json &value)
{
    return value.is_string() && isMediaId(json::toQString(value));
}

namespace {

QString nullable(const std::optional<QString> &text)
{
    // An absent part is shown as the word null in the error text.
    return text ? *text : QStringLiteral("null");
}

} // namespace

LinkConflict::LinkConflict(std::optional<QString> table, std::optional<QString> key)
    : Error(QStringLiteral("LinkConflict(%1, %2)").arg(nullable(table), nullable(key))), table_(std::move(table)),
      key_(std::move(key))
{
}

LinkLockedSet::LinkLockedSet(QString setId)
    : Error(QStringLiteral("LinkLockedSet(%1)").arg(setId)), setId_(std::move(setId))
{
}

} // namespace stagora

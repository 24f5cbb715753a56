/*
 * Creates the cloud sync tables in one transaction: songs, sets, set songs, set groups, set group
 * memberships, settings, sync metadata and a dirty list. It also lists each link table's columns.
 * createCloudSchema creates songs first, adds songs_media to an older songs table that lacks it,
 * runs the remaining statements in order and stamps user_version 1. Every create uses IF NOT
 * EXISTS, so a second run keeps existing tables and rows and only adds what is missing.
 */
#include "cloud_schema.h"

#include <array>

namespace stagora {

namespace {

// The names follow createSongs' declaration order. A songs table upgraded by the ALTER below
// stores songs_media as its last column, so this order matches the names but not necessarily the
// stored column positions.
constexpr std::array<std::string_view, 22> songColumns{"songs_id",
                                                       "songs_item_id",
                                                       "songs_summary_title",
                                                       "songs_title",
                                                       "songs_song",
                                                       "songs_key",
                                                       "songs_transpose_key",
                                                       "songs_key_color",
                                                       "songs_key_bg_color",
                                                       "songs_font_family",
                                                       "songs_font_size",
                                                       "songs_line_height",
                                                       "songs_auto_scroll_speed",
                                                       "songs_key_bold",
                                                       "songs_key_italic",
                                                       "songs_nashville_enabled",
                                                       "songs_nashville_notation",
                                                       "songs_media",
                                                       "songs_order_index",
                                                       "songs_updated_at",
                                                       "songs_deleted_at",
                                                       "songs_version"};

// Same order as the sets columns in the first of laterStatements.
constexpr std::array<std::string_view, 9> setColumns{"sets_id",          "sets_item_id",    "sets_name",
                                                     "sets_description", "sets_date",       "sets_order_index",
                                                     "sets_updated_at",  "sets_deleted_at", "sets_version"};

// Same order as the set_songs statement: the row's own item id, then the item ids of its set and
// its song, then per-entry overrides, type and note.
constexpr std::array<std::string_view, 21> setSongColumns{"set_songs_id",
                                                          "set_songs_item_id",
                                                          "set_songs_sets_item_id",
                                                          "set_songs_songs_item_id",
                                                          "set_songs_transpose_key",
                                                          "set_songs_key_color",
                                                          "set_songs_key_bg_color",
                                                          "set_songs_font_family",
                                                          "set_songs_font_size",
                                                          "set_songs_line_height",
                                                          "set_songs_auto_scroll_speed",
                                                          "set_songs_key_bold",
                                                          "set_songs_key_italic",
                                                          "set_songs_nashville_enabled",
                                                          "set_songs_nashville_notation",
                                                          "set_songs_type",
                                                          "set_songs_note",
                                                          "set_songs_order_index",
                                                          "set_songs_updated_at",
                                                          "set_songs_deleted_at",
                                                          "set_songs_version"};

// Same order as the set_groups statement.
constexpr std::array<std::string_view, 6> setGroupColumns{"set_groups_id",         "set_groups_item_id",
                                                          "set_groups_name",       "set_groups_updated_at",
                                                          "set_groups_deleted_at", "set_groups_version"};

// Same order as the set_group_sets statement; the sgs prefix is kept as the column names stand.
constexpr std::array<std::string_view, 7> setGroupSetColumns{"sgs_id",           "sgs_item_id",    "sgs_group_item_id",
                                                             "sgs_sets_item_id", "sgs_updated_at", "sgs_deleted_at",
                                                             "sgs_version"};

// Kept apart from laterStatements so songsHaveMedia can inspect the songs table before anything
// else runs. A fresh database gets songs_media here, but IF NOT EXISTS leaves an older table
// unchanged, so the column check must follow.
constexpr const char *createSongs = "CREATE TABLE IF NOT EXISTS songs ("
                                    "songs_id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "songs_item_id TEXT UNIQUE NOT NULL, "
                                    "songs_summary_title TEXT, "
                                    "songs_title TEXT, "
                                    "songs_song TEXT, "
                                    "songs_key TEXT, "
                                    "songs_transpose_key TEXT, "
                                    "songs_key_color INTEGER DEFAULT NULL, "
                                    "songs_key_bg_color INTEGER DEFAULT NULL, "
                                    "songs_font_family INTEGER DEFAULT NULL, "
                                    "songs_font_size REAL, "
                                    "songs_line_height REAL, "
                                    "songs_auto_scroll_speed REAL, "
                                    "songs_key_bold INTEGER DEFAULT NULL, "
                                    "songs_key_italic INTEGER DEFAULT NULL, "
                                    "songs_nashville_enabled INTEGER DEFAULT NULL, "
                                    "songs_nashville_notation INTEGER DEFAULT NULL, "
                                    "songs_media TEXT, "
                                    "songs_order_index INTEGER, "
                                    "songs_updated_at TEXT NOT NULL, "
                                    "songs_deleted_at TEXT, "
                                    "songs_version INTEGER)";

// Runs in array order, and each index comes after the table it indexes. set_group_sets is unique
// on group, set and item id together, and cloud_dirty keeps at most one row per entity and item
// id.
constexpr std::array<const char *, 11> laterStatements{
    "CREATE TABLE IF NOT EXISTS sets ("
    "sets_id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "sets_item_id TEXT, "
    "sets_name TEXT, "
    "sets_description TEXT, "
    "sets_date TEXT NOT NULL, "
    "sets_order_index INTEGER, "
    "sets_updated_at TEXT, "
    "sets_deleted_at TEXT, "
    "sets_version INTEGER, "
    "UNIQUE(sets_item_id))",

    "CREATE TABLE IF NOT EXISTS set_songs ("
    "set_songs_id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "set_songs_item_id TEXT, "
    "set_songs_sets_item_id TEXT, "
    "set_songs_songs_item_id TEXT, "
    "set_songs_transpose_key TEXT, "
    "set_songs_key_color INTEGER DEFAULT NULL, "
    "set_songs_key_bg_color INTEGER DEFAULT NULL, "
    "set_songs_font_family INTEGER DEFAULT NULL, "
    "set_songs_font_size REAL, "
    "set_songs_line_height REAL, "
    "set_songs_auto_scroll_speed REAL, "
    "set_songs_key_bold INTEGER DEFAULT NULL, "
    "set_songs_key_italic INTEGER DEFAULT NULL, "
    "set_songs_nashville_enabled INTEGER DEFAULT NULL, "
    "set_songs_nashville_notation INTEGER DEFAULT NULL, "
    "set_songs_type TEXT NOT NULL DEFAULT 'song', "
    "set_songs_note TEXT, "
    "set_songs_order_index INTEGER, "
    "set_songs_updated_at TEXT, "
    "set_songs_deleted_at TEXT, "
    "set_songs_version INTEGER, "
    "UNIQUE(set_songs_item_id))",

    "CREATE TABLE IF NOT EXISTS set_groups ("
    "set_groups_id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "set_groups_item_id TEXT NOT NULL, "
    "set_groups_name TEXT NOT NULL, "
    "set_groups_updated_at TEXT NOT NULL, "
    "set_groups_deleted_at TEXT, "
    "set_groups_version INTEGER, "
    "UNIQUE(set_groups_item_id))",

    "CREATE TABLE IF NOT EXISTS set_group_sets ("
    "sgs_id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "sgs_item_id TEXT NOT NULL, "
    "sgs_group_item_id TEXT NOT NULL, "
    "sgs_sets_item_id TEXT NOT NULL, "
    "sgs_updated_at TEXT NOT NULL, "
    "sgs_deleted_at TEXT, "
    "sgs_version INTEGER, "
    "UNIQUE(sgs_group_item_id, sgs_sets_item_id, sgs_item_id))",

    "CREATE TABLE IF NOT EXISTS app_settings ("
    "setting_key TEXT PRIMARY KEY, "
    "setting_value TEXT, "
    "setting_updated_at TEXT NOT NULL, "
    "setting_deleted_at TEXT, "
    "setting_version INTEGER NOT NULL DEFAULT 0)",

    "CREATE TABLE IF NOT EXISTS sync_meta (key TEXT PRIMARY KEY, value TEXT)",

    "CREATE TABLE IF NOT EXISTS cloud_dirty ("
    "entity TEXT NOT NULL, "
    "item_id TEXT NOT NULL, "
    "PRIMARY KEY (entity, item_id))",

    "CREATE INDEX IF NOT EXISTS idx_songs_upd ON songs(songs_updated_at)",
    "CREATE INDEX IF NOT EXISTS idx_sets_upd ON sets(sets_updated_at)",
    "CREATE INDEX IF NOT EXISTS idx_ss_set ON set_songs(set_songs_sets_item_id)",
    "CREATE INDEX IF NOT EXISTS idx_ss_upd ON set_songs(set_songs_updated_at)",
};

bool songsHaveMedia(SqlDatabase &database)
{
    SqlStatement info(database, "PRAGMA table_info(songs)");
    // Finds the result column called "name". If none is found it falls back to index 1, where
    // SQLite's table_info puts the name after cid.
    const int name = [&] {
        for (int i = 0; i < info.columnCount(); ++i) {
            if (info.columnName(i) == "name")
                return i;
        }
        return 1;
    }();
    // A row whose name value is not a string is skipped rather than treated as a match.
    while (info.step()) {
        const Json column = info.column(name);
        if (column.is_string() && column.get_ref<const std::string &>() == "songs_media")
            return true;
    }
    return false;
}

} // namespace

// Nothing is committed until every statement and the version stamp have run.
void createCloudSchema(SqlDatabase &database)
{
    SqlTransaction transaction(database);
    database.exec(createSongs);
    // Only an existing songs table that predates the media column takes this path; a new table
    // already has it from createSongs.
    if (!songsHaveMedia(database))
        database.exec("ALTER TABLE songs ADD COLUMN songs_media TEXT");
    for (const char *statement : laterStatements)
        database.exec(statement);
    // Writes 1 on every run, whatever value was stored before.
    database.exec("PRAGMA user_version = 1");
    transaction.commit();
}

// The returned span views static arrays, so it stays valid for the life of the program.
std::span<const std::string_view> cloudColumns(LinkTable table)
{
    switch (table) {
    case LinkTable::songs:
        return songColumns;
    case LinkTable::sets:
        return setColumns;
    case LinkTable::setSongs:
        return setSongColumns;
    case LinkTable::setGroups:
        return setGroupColumns;
    case LinkTable::setGroupSets:
        // setGroupSets breaks out to the final return, which also serves any value outside the
        // listed enumerators.
        break;
    }
    return setGroupSetColumns;
}

} // namespace stagora

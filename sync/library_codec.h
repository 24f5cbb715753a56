#pragma once

#include "link_ids.h"
#include "record_tables.h"

namespace stagora {

// Conversions between a library document (the library's JSON form, "schemaVersion" 3) and the
// record tables of the phone's database or its stored rows.
class LibraryCodec {
public:
    LibraryCodec() = delete;

    // The five record tables of a library document; only "songs", "sets" and "groups" are read.
    // Rows keep the order of the document's arrays; a row's columns come in this order:
    //   songs:          songs_item_id, songs_title, songs_summary_title (the artist), songs_key,
    //                   songs_song (the content), songs_order_index, [songs_media], ten display columns
    //   sets:           sets_item_id, sets_name, sets_description, sets_date, sets_order_index
    //   set_songs:      [set_songs_item_id (notes and dividers)], set_songs_sets_item_id,
    //                   set_songs_songs_item_id ("" for notes and dividers), set_songs_type,
    //                   set_songs_note (null but for notes), set_songs_order_index,
    //                   [ten display columns (song entries: the set's override, else the song's own)]
    //   set_groups:     set_groups_item_id, set_groups_name
    //   set_group_sets: sgs_group_item_id, sgs_sets_item_id
    // This is the strictest check of a library: the first value outside the limits ends it with a
    // FormatError ("Invalid collection size", "Invalid text or identity", "Invalid media id",
    // "Duplicate identity", "Invalid entry type", "Invalid song reference", "Invalid set
    // reference", "Invalid display value", "Display value out of range"), or a TypeError for an
    // element that is not an object or a "songSettings" that is neither an object nor null.
    static RecordTables records(const Json &library);

    // The checks of records alone, failing the same way, without building the tables: for a library
    // that only needs to be known valid, at a small part of the cost.
    static void validate(const Json &library);

    // The inverse of records, for tables as a change list leaves them: "schemaVersion" 3, "songs",
    // "sets", "groups", each ordered by its order index (absent or null as 0; equal indices keep
    // table order), folders and memberships in table order. Songs carry bpm 0, durationSeconds 0,
    // an empty category, favorite false and no modifiedAt; every song entry gets a "songSettings"
    // item. Values are taken over unchecked (a missing column gives null): callers that need a
    // valid library convert the result with records. Never fails.
    static Json fromRecords(const RecordTables &tables);

    // The library that stored rows hold: "schemaVersion" 3, "displayDefaults" (the first
    // display_defaults map over the built-in defaults), "lockedSetIds" (sorted ids of sets whose
    // live entries name a song twice: only the first entry of the song is kept), "songs" (with
    // "modifiedAt" = songs_updated_at), "sets", "groups". Only live rows count (<prefix>_deleted_at
    // null), ordered by order index and then by <prefix>_id; entries and memberships that name
    // missing songs or sets are dropped; null texts read as empty texts; a null display value
    // inherits the song's (for entries), then the defaults', then the built-in value.
    // Throws FormatError "Unsupported set entry" for a live entry of a live set whose type is not
    // null, "song", "note" or "divider".
    static Json fromRows(const StoredRows &rows);
};

} // namespace stagora

#pragma once

#include "common/sqlite.h"
#include "link_ids.h"

#include <span>
#include <string_view>

namespace stagora {

// The account store's layout: the phone app's five record tables (as the cloud keeps them) and what
// this program adds (app settings, sync state, push marks), with their indexes. Every statement
// leaves what exists in place, so this runs on every open; a songs table from before the media
// column gets it, keeping its rows. Ends with PRAGMA user_version = 1. Runs in one transaction
// (so the database must not be inside one); a failing statement throws SqliteError and leaves
// the file as it was.
void createCloudSchema(SqlDatabase &database);

// The columns of a record table in the account store, in table order: the one list from which SQL
// that names columns of these tables is built.
std::span<const std::string_view> cloudColumns(LinkTable table);

} // namespace stagora

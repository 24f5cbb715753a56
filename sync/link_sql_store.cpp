/*
 * Keeps an in-memory copy of every link table's rows from a SQLite database, turns them into
 * revisioned library documents, and writes planned edits back as inserts and updates. SQL triggers
 * log the row ids that any statement touches. refresh reads everything on the first call, or when
 * the triggers had to be created; after that it rereads only the logged rows, and raises
 * generation_ whenever the cached rows change. A projection is reused while the generation and the
 * display defaults are unchanged. Each revision it yields is remembered in bases_, which is where
 * apply finds its merge base. snapshot and apply each run in one transaction through
 * inTransaction, and a failure there resets the row and projection caches and restores bases_.
 */
#include "link_sql_store.h"

#include "cloud_schema.h"
#include "common/clock.h"
#include "library_codec.h"
#include "offload.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <unordered_set>

namespace stagora {

namespace {

// ensureTracking counts tracking as complete only when every link table has one trigger of each of
// these three kinds.
constexpr std::array<std::string_view, 3> triggerKinds{"ins", "upd", "del"};

// Builds the trigger name as prefix, table name and kind; for a table "t" and kind "upd" it gives
// "stagora_log_t_upd". The LIKE filter in ensureTracking depends on this prefix.
std::string triggerName(const LinkTableInfo &info, std::string_view kind)
{
    std::string name = "stagora_log_";
    name.append(info.name).append("_").append(kind);
    return name;
}

// Makes the single-quoted SQL literal that the trigger stores in the log's tbl column, so
// readLogged can group logged ids by table name.
std::string quoted(std::string_view name)
{
    std::string text = "'";
    text.append(name).append("'");
    return text;
}

// The trigger that logs the rows a statement of `kind` touches. Table names come from linkTables only.
std::string triggerStatement(const LinkTableInfo &info, std::string_view kind)
{
    // INSERT OR IGNORE, together with the (tbl, rid) primary key, keeps one log entry per row
    // however often the row is touched before the next refresh.
    const auto logRow = [&](std::string_view which) {
        std::string text = "INSERT OR IGNORE INTO stagora_row_log (tbl, rid) VALUES (";
        text.append(quoted(info.name)).append(", ").append(which).append(".rowid);");
        return text;
    };
    std::string sql = "CREATE TRIGGER IF NOT EXISTS ";
    sql.append(triggerName(info, kind));
    std::string body;
    // An update logs both OLD and NEW rowid, so a row whose rowid changed is seen as gone under
    // the old id and present under the new one.
    if (kind == "ins") {
        sql.append(" AFTER INSERT ON ");
        body = logRow("NEW");
    } else if (kind == "upd") {
        sql.append(" AFTER UPDATE ON ");
        body = logRow("OLD") + " " + logRow("NEW");
    } else {
        sql.append(" AFTER DELETE ON ");
        body = logRow("OLD");
    }
    sql.append(info.name).append(" BEGIN ").append(body).append(" END");
    return sql;
}

std::string selectAll(const LinkTableInfo &info)
{
    std::string sql = "SELECT * FROM ";
    sql.append(info.name);
    return sql;
}

// Absent and non-numeric values give 0, and floats are floored: 3.7 gives 3 and -1.5 gives -2.
std::int64_t integerOf(const Json *value)
{
    if (!value || !value->is_number())
        return 0;
    if (value->is_number_float())
        return std::int64_t(std::floor(value->get<double>()));
    return value->get<std::int64_t>();
}

// The column's name as the fixed column list of the table spells it; nothing else reaches SQL text.
std::string_view knownColumn(LinkTable table, std::string_view column)
{
    // Returns the view from cloudColumns rather than the caller's text, so the SQL is built only
    // from that fixed list; an unknown name throws ArgumentError.
    for (const std::string_view known : cloudColumns(table)) {
        if (known == column)
            return known;
    }
    throw ArgumentError(QStringLiteral("column"), QStringLiteral("Unknown column"),
                        QString::fromUtf8(column.data(), qsizetype(column.size())));
}

// An absent or null value gives an empty QString, a string is taken as it is, and any other JSON
// value is written compactly, so the number 42 gives "42".
QString itemIdText(const Json *value)
{
    if (!value || value->is_null())
        return QString();
    if (value->is_string())
        return json::toQString(*value);
    return json::writeCompact(*value);
}

[[noreturn]] void busy()
{
    throw StateError(QStringLiteral("LIBRARY_BUSY"));
}

} // namespace

// Linear search, oldest first. The list holds at most capacity_ entries, 8 by default.
std::shared_ptr<const Json> LinkBaseCache::lookup(const QString &revision) const
{
    for (const auto &[known, library] : entries_) {
        if (known == revision)
            return library;
    }
    return nullptr;
}

void LinkBaseCache::remember(const QString &revision, std::shared_ptr<const Json> library)
{
    // Erasing the revision before appending moves a remembered revision to the newest place. When
    // the list is full, for example 8 of 8, adding a new revision drops the first, oldest entry.
    std::erase_if(entries_, [&](const auto &entry) { return entry.first == revision; });
    entries_.emplace_back(revision, std::move(library));
    while (entries_.size() > capacity_)
        entries_.erase(entries_.begin());
}

Json LinkStoreState::toJson() const
{
    Json object = Json::object();
    object["revision"] = json::fromQString(revision);
    // A missing library is written as JSON null.
    object["library"] = library ? *library : Json();
    return object;
}

LinkSqlStore::LinkSqlStore(SqlDatabase &database, CanWrite canWrite, OnWritten onWritten,
                           DisplayDefaults displayDefaults)
    : database_(database), canWrite_(std::move(canWrite)), onWritten_(std::move(onWritten)),
      displayDefaults_(std::move(displayDefaults))
{
}

// Returns true only when every expected trigger already existed. Otherwise it creates the log
// table and the triggers (IF NOT EXISTS keeps the existing ones) and returns false, because
// changes made before the triggers existed were never logged and refresh must do a full read.
bool LinkSqlStore::ensureTracking()
{
    std::unordered_set<std::string> names;
    SqlStatement triggers(database_,
                          "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'stagora_log_%'");
    while (triggers.step()) {
        const Json name = triggers.column(0);
        if (name.is_string())
            names.insert(name.get<std::string>());
    }
    const bool complete = std::all_of(linkTables.begin(), linkTables.end(), [&](const LinkTableInfo &info) {
        return std::all_of(triggerKinds.begin(), triggerKinds.end(),
                           [&](std::string_view kind) { return names.contains(triggerName(info, kind)); });
    });
    if (complete)
        return true;
    database_.exec("CREATE TABLE IF NOT EXISTS stagora_row_log (tbl TEXT NOT NULL, rid INTEGER NOT NULL, "
                   "PRIMARY KEY (tbl, rid))");
    for (const LinkTableInfo &info : linkTables) {
        for (const std::string_view kind : triggerKinds)
            database_.exec(triggerStatement(info, kind));
    }
    return false;
}

// Builds a complete new cache from every link table. A second row with an id already seen replaces
// the earlier entry in its slot and clears that slot's text, so each id keeps one slot.
void LinkSqlStore::readAll()
{
    RowCache cache;
    for (const LinkTableInfo &info : linkTables) {
        TableCache &table = cache[std::size_t(info.table)];
        const std::string idColumn = linkColumn(info.table, "id");
        SqlStatement select(database_, selectAll(info));
        while (select.step()) {
            Json row = select.row();
            // A row without a numeric id is indexed under 0 by integerOf.
            const std::int64_t id = integerOf(linkValue(row, idColumn));
            if (const auto it = table.index.find(id); it != table.index.end()) {
                table.entries[it->second] = std::move(row);
                table.texts[it->second].reset();
                continue;
            }
            table.index.emplace(id, table.entries.size());
            table.entries.emplace_back(std::move(row));
            table.texts.emplace_back();
        }
    }
    // The log is cleared only after everything was read, so the next readLogged sees only changes
    // made after this full read.
    database_.exec("DELETE FROM stagora_row_log");
    // The new cache replaces the old one as a whole, and the generation rise makes every earlier
    // projection and every text generation stale.
    rows_ = std::move(cache);
    ++generation_;
}

// Applies the logged changes to the existing cache; rows_ must be set. Logged ids are grouped by
// table name in order of first appearance, and are matched against the table's id column.
void LinkSqlStore::readLogged()
{
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> logged;
    {
        SqlStatement log(database_, "SELECT tbl, rid FROM stagora_row_log");
        while (log.step()) {
            const Json table = log.column(0);
            const std::string name = table.is_string() ? table.get<std::string>() : std::string();
            auto it =
                std::find_if(logged.begin(), logged.end(), [&](const auto &entry) { return entry.first == name; });
            if (it == logged.end())
                it = logged.insert(logged.end(), {name, {}});
            const Json rid = log.column(1);
            it->second.push_back(integerOf(&rid));
        }
    }
    // With nothing logged the generation stays the same, so the last projection stays valid for
    // unchangedProjection.
    if (logged.empty())
        return;
    // Raised before any slot changes, because at least one table was touched.
    ++generation_;

    for (const auto &[name, ids] : logged) {
        // Names that linkTableNamed does not map to a table are skipped; their log entries are
        // still cleared at the end.
        const std::optional<LinkTable> table = linkTableNamed(name);
        if (!table)
            continue;
        const LinkTableInfo &info = linkTableInfo(*table);
        TableCache &cache = (*rows_)[std::size_t(*table)];
        const std::string idColumn = linkColumn(*table, "id");
        // Reads the ids in batches of readBatch to bound the number of bound parameters per query.
        // 1203 ids give batches of 500, 500 and 203.
        for (std::size_t first = 0; first < ids.size(); first += readBatch) {
            const std::size_t count = std::min(readBatch, ids.size() - first);
            std::string sql = selectAll(info);
            sql.append(" WHERE ").append(idColumn).append(" IN (");
            for (std::size_t i = 0; i < count; ++i)
                sql.append(i ? ",?" : "?");
            sql.append(")");
            SqlStatement select(database_, sql);
            for (std::size_t i = 0; i < count; ++i)
                select.bind(int(i + 1), Json(ids[first + i]));
            std::unordered_map<std::int64_t, Json> found;
            while (select.step()) {
                Json row = select.row();
                // Keyed by the id read back, so the loop below can tell which requested ids no
                // longer exist.
                found.insert_or_assign(integerOf(linkValue(row, idColumn)), std::move(row));
            }
            for (std::size_t i = 0; i < count; ++i) {
                const std::int64_t id = ids[first + i];
                const auto row = found.find(id);
                const auto cached = cache.index.find(id);
                // A found row replaces its cached slot and clears that slot's text, or is appended
                // when it is new. A row that was not found but is cached becomes a hole, is
                // removed from the index and adds one to holes. A row neither found nor cached is
                // ignored.
                if (row != found.end()) {
                    if (cached != cache.index.end()) {
                        cache.entries[cached->second] = std::move(row->second);
                        cache.texts[cached->second].reset();
                    } else {
                        cache.index.emplace(id, cache.entries.size());
                        cache.entries.emplace_back(std::move(row->second));
                        cache.texts.emplace_back();
                    }
                } else if (cached != cache.index.end()) {
                    cache.entries[cached->second].reset();
                    cache.texts[cached->second].reset();
                    cache.index.erase(cached);
                    ++cache.holes;
                }
            }
        }
        // Rows deleted outright leave holes; close them once they are many.
        if (cache.holes > 64 && cache.holes * 2 > cache.entries.size()) {
            // Compacts in place, keeping the order of the surviving entries and moving each text
            // along with its row. For example, 100 holes among 150 entries pass both tests (100 >
            // 64 and 200 > 150) and leave 50 entries.
            std::size_t kept = 0;
            for (std::size_t i = 0; i < cache.entries.size(); ++i) {
                if (!cache.entries[i])
                    continue;
                if (kept != i) {
                    cache.entries[kept] = std::move(cache.entries[i]);
                    cache.texts[kept] = std::move(cache.texts[i]);
                }
                ++kept;
            }
            cache.entries.resize(kept);
            cache.texts.resize(kept);
            cache.index.clear();
            for (std::size_t i = 0; i < cache.entries.size(); ++i)
                cache.index.emplace(integerOf(linkValue(*cache.entries[i], idColumn)), i);
            cache.holes = 0;
        }
    }
    // Cleared only after all logged tables were reread.
    database_.exec("DELETE FROM stagora_row_log");
}

// Reads in full when the triggers were just created, or when there is no cache yet (the first
// call, or after failed reset it); otherwise only the logged rows are reread.
void LinkSqlStore::refresh()
{
    const bool tracked = ensureTracking();
    if (!tracked || !rows_)
        readAll();
    else
        readLogged();
}

// Always returns a single element: the callback's value, or an empty object when no callback was
// given.
std::vector<Json> LinkSqlStore::currentDefaults() const
{
    return {displayDefaults_ ? displayDefaults_() : Json::object()};
}

// Refreshes first, so the rows returned match the database inside the current transaction.
StoredRows LinkSqlStore::read()
{
    refresh();
    return cachedRows(currentDefaults());
}

// Needs rows_ to be set, so refresh must come first. Holes are skipped, and rows come in slot
// order per table, the order of first reading.
StoredRows LinkSqlStore::cachedRows(std::vector<Json> defaults) const
{
    StoredRows rows;
    for (const LinkTableInfo &info : linkTables) {
        const TableCache &cache = (*rows_)[std::size_t(info.table)];
        std::vector<LinkRow> &list = rows[info.table];
        // The index holds exactly the live slots, so its size is the number of rows copied.
        list.reserve(cache.index.size());
        for (const std::optional<LinkRow> &slot : cache.entries) {
            if (slot)
                list.push_back(*slot);
        }
    }
    rows.displayDefaults = std::move(defaults);
    return rows;
}

// Skips the same holes in the same order as cachedRows, so the nth text belongs to the nth row
// given to the projection. A text that is not yet known stays null.
LinkRowTexts LinkSqlStore::cachedTexts() const
{
    LinkRowTexts texts;
    for (const LinkTableInfo &info : linkTables) {
        const TableCache &cache = (*rows_)[std::size_t(info.table)];
        auto &list = texts[std::size_t(info.table)];
        list.reserve(cache.index.size());
        for (std::size_t i = 0; i < cache.entries.size(); ++i) {
            if (cache.entries[i])
                list.push_back(cache.texts[i]);
        }
    }
    return texts;
}

// Ignored when the cache was reset or has changed since `generation` was captured. A table whose
// list length differs from its live row count is skipped; otherwise the nth text goes to the nth
// live slot, matching the order of cachedTexts.
void LinkSqlStore::rememberTexts(std::uint64_t generation, LinkRowTexts texts)
{
    if (!rows_ || generation != generation_)
        return;
    for (const LinkTableInfo &info : linkTables) {
        TableCache &cache = (*rows_)[std::size_t(info.table)];
        auto &list = texts[std::size_t(info.table)];
        if (list.size() != cache.index.size())
            continue;
        std::size_t next = 0;
        for (std::size_t i = 0; i < cache.entries.size(); ++i) {
            if (cache.entries[i])
                cache.texts[i] = std::move(list[next++]);
        }
    }
}

std::optional<LinkStoreState> LinkSqlStore::unchangedProjection(const std::vector<Json> &defaults)
{
    // The projection is reused only while both the row generation and the display defaults are
    // equal to those it was made from.
    if (!projected_ || projected_->generation != generation_ || projected_->defaults != defaults)
        return std::nullopt;
    // Remembering again moves this revision to the newest place in bases_, so a revision that
    // keeps being returned is not evicted.
    bases_.remember(projected_->state.revision, projected_->state.library);
    return projected_->state;
}

QCoro::Task<LinkStoreState> LinkSqlStore::project(StoredRows rows, std::optional<LinkRowTexts> texts)
{
    // Hashing and converting every row is the costly part of a read; the same rows give the same
    // projection, so it is made again only after they changed.
    if (std::optional<LinkStoreState> same = unchangedProjection(rows.displayDefaults))
        co_return *same;
    // Captured before the await, so rememberTexts and projected_ record the rows this projection
    // was actually made from.
    const std::uint64_t generation = generation_;
    std::vector<Json> defaults = rows.displayDefaults;
    const bool keepTexts = texts.has_value();
    // Without known texts, an empty set is passed and every row's text is made anew.
    auto task = offloadProjection(std::move(rows), texts ? std::move(*texts) : LinkRowTexts{});
    LinkProjection projection = co_await std::move(task);
    // Unchanged rows keep their texts, so the next revision only writes the changed ones anew.
    if (keepTexts)
        rememberTexts(generation, std::move(projection.texts));
    LinkStoreState state{projection.revision, std::make_shared<const Json>(std::move(projection.library))};
    bases_.remember(state.revision, state.library);
    // Tagged with the generation captured before the await; if the rows changed meanwhile, the
    // next unchangedProjection misses instead of returning stale data.
    projected_ = Projected{generation, std::move(defaults), state};
    co_return state;
}

void LinkSqlStore::failed(const LinkBaseCache &before)
{
    // The cache may hold rows the rollback took back, and the bases remembered in the transaction
    // may name rows that never were: the next read is a full one, and those bases are forgotten.
    rows_.reset();
    projected_.reset();
    bases_ = before;
}

// bases_ is copied before the transaction starts so failed can put it back. A failure in the body
// or in commit is stored and handled after the try block on a single path: rollback, then failed,
// then rethrow.
QCoro::Task<LinkStoreState> LinkSqlStore::inTransaction(TransactionBody body)
{
    const LinkBaseCache before = bases_;
    SqlTransaction transaction(database_);
    std::exception_ptr error;
    std::optional<LinkStoreState> state;
    try {
        auto task = body(transaction);
        state = co_await std::move(task);
        transaction.commit();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        transaction.rollback();
        failed(before);
        std::rethrow_exception(error);
    }
    // Reached only without an error, and then state was set by the body.
    LinkStoreState result = std::move(*state);
    co_return result;
}

// The refresh, which reads the log, rereads rows and clears the log, runs inside the transaction
// together with the projection.
QCoro::Task<LinkStoreState> LinkSqlStore::snapshot()
{
    TransactionBody body = [this](SqlTransaction &) -> QCoro::Task<LinkStoreState> {
        refresh();
        std::vector<Json> defaults = currentDefaults();
        if (std::optional<LinkStoreState> same = unchangedProjection(defaults)) {
            LinkStoreState result = std::move(*same);
            co_return result;
        }
        auto task = project(cachedRows(std::move(defaults)), cachedTexts());
        LinkStoreState result = co_await std::move(task);
        co_return result;
    };
    auto task = inTransaction(body);
    LinkStoreState result = co_await std::move(task);
    co_return result;
}

// Validation and the base lookup come before any database access. A revision that is no longer
// among the remembered bases is rejected as a LinkConflict.
QCoro::Task<LinkStoreState> LinkSqlStore::apply(QString revision, Json desired)
{
    LibraryCodec::validate(desired);
    std::shared_ptr<const Json> base = bases_.lookup(revision);
    if (!base)
        throw LinkConflict();
    // The first of three canWrite checks, made before the transaction starts.
    if (canWrite_) {
        auto allowed = canWrite_();
        if (!co_await std::move(allowed))
            busy();
    }

    // Held by shared pointers so the copyable TransactionBody can hold the base and the desired
    // library without copying the documents.
    auto wanted = std::make_shared<const Json>(std::move(desired));
    TransactionBody body = [this, base, wanted](SqlTransaction &transaction) {
        return applyInTransaction(transaction, base, wanted);
    };
    auto task = inTransaction(body);
    LinkStoreState result = co_await std::move(task);
    co_return result;
}

QCoro::Task<LinkStoreState> LinkSqlStore::applyInTransaction(SqlTransaction &transaction,
                                                             std::shared_ptr<const Json> base,
                                                             std::shared_ptr<const Json> desired)
{
    // Reads inside the transaction, so the plan is made against the rows as they are now.
    auto current = std::make_shared<const StoredRows>(read());
    const std::uint64_t readAt = generation_;
    // The last projection of these very rows already holds their library: planning need not make it.
    std::shared_ptr<const Json> currentLibrary;
    // When the last projection is of exactly these rows and defaults, its library is passed on so
    // the planner does not rebuild it from the rows.
    if (projected_ && projected_->generation == generation_ && projected_->defaults == current->displayDefaults)
        currentLibrary = projected_->state.library;
    auto planning = offloadPlan(current, std::move(currentLibrary), std::move(base), std::move(desired));
    const std::vector<LinkWrite> writes = co_await std::move(planning);
    // Second check, after the offloaded planning and before anything is written.
    if (canWrite_) {
        auto allowed = canWrite_();
        if (!co_await std::move(allowed))
            busy();
    }

    // One UTC ISO 8601 timestamp is used for every row written by this apply.
    const Json now = json::fromQString(Clock::instance().now().toUtc().toIso8601());
    std::vector<LinkWrittenRow> written;
    written.reserve(writes.size());
    for (const LinkWrite &write : writes) {
        const LinkTable table = write.table;
        const LinkTableInfo &info = linkTableInfo(table);
        const std::string idColumn = linkColumn(table, "id");
        const std::string itemColumn = linkColumn(table, "item_id");
        const std::string updatedColumn = linkColumn(table, "updated_at");
        const std::string deletedColumn = linkColumn(table, "deleted_at");
        const std::string versionColumn = linkColumn(table, "version");
        const QString tableName = QString::fromUtf8(info.name.data(), qsizetype(info.name.size()));
        // The stored version, used only for updates. Inserts start at version 1.
        const std::int64_t version = write.row ? integerOf(linkValue(*write.row, versionColumn)) : 0;

        std::vector<std::pair<std::string_view, Json>> columns;
        // The store sets the id and the time and version bookkeeping columns itself, and never
        // changes an existing row's item id. Every other column must be in the table's known list,
        // or knownColumn throws.
        if (write.values) {
            for (const auto &[column, value] : write.values->items()) {
                if (column == idColumn || column == updatedColumn || column == deletedColumn || column == versionColumn)
                    continue;
                if (write.row && column == itemColumn)
                    continue;
                columns.emplace_back(knownColumn(table, column), value);
            }
        }
        QString itemId;
        // An insert relies on the planner giving new rows their values. Without an item id, a new
        // one is generated and added as a column.
        if (!write.row) {
            const Json *item = linkValue(*write.values, itemColumn);
            if (!item) {
                const Json fresh = json::fromQString(newLinkId());
                columns.emplace_back(knownColumn(table, itemColumn), fresh);
                item = &columns.back().second;
            }
            // Read here, before more columns are appended, because appending can move the vector
            // that `item` may point into.
            itemId = itemIdText(item);
            columns.emplace_back(knownColumn(table, updatedColumn), now);
            columns.emplace_back(knownColumn(table, deletedColumn), nullptr);
            // Every new row starts live at version 1, stamped with this apply's time.
            columns.emplace_back(knownColumn(table, versionColumn), std::int64_t(1));

            std::string sql = "INSERT INTO ";
            sql.append(info.name).append(" (");
            std::string marks;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                sql.append(i ? ", " : "").append(columns[i].first);
                marks.append(i ? ", ?" : "?");
            }
            sql.append(") VALUES (").append(marks).append(")");
            SqlStatement insert(database_, sql);
            for (std::size_t i = 0; i < columns.size(); ++i)
                insert.bind(int(i + 1), columns[i].second);
            insert.run();
        } else {
            itemId = itemIdText(linkValue(*write.row, itemColumn));
            // With values, the row is updated and made live again (deleted_at set to null).
            // Without values, it is a delete: deleted_at and updated_at are both set to the time.
            // Either way the version rises by one, for example from 4 to 5.
            if (write.values) {
                columns.emplace_back(knownColumn(table, updatedColumn), now);
                columns.emplace_back(knownColumn(table, deletedColumn), nullptr);
            } else {
                columns.emplace_back(knownColumn(table, deletedColumn), now);
                columns.emplace_back(knownColumn(table, updatedColumn), now);
            }
            columns.emplace_back(knownColumn(table, versionColumn), version + 1);

            std::string sql = "UPDATE ";
            sql.append(info.name).append(" SET ");
            for (std::size_t i = 0; i < columns.size(); ++i)
                sql.append(i ? ", " : "").append(columns[i].first).append(" = ?");
            sql.append(" WHERE ").append(knownColumn(table, idColumn)).append(" = ?");
            SqlStatement update(database_, sql);
            for (std::size_t i = 0; i < columns.size(); ++i)
                update.bind(int(i + 1), columns[i].second);
            // The id is bound after the SET values: with 3 columns it is parameter 4.
            update.bind(int(columns.size() + 1), Json(integerOf(linkValue(*write.row, idColumn))));
            update.run();
        }
        written.push_back(LinkWrittenRow{itemId, tableName});
    }

    // With no writes the rows read before are reused as they are; otherwise read() refreshes the
    // cache from the rows the triggers just logged.
    StoredRows rows = writes.empty() ? StoredRows(*current) : read();
    std::optional<LinkRowTexts> texts;
    // Texts are passed, and the texts made are kept, only when the rows are the cached ones at the
    // current generation: after the write refresh, or when no change arrived since readAt.
    if (!writes.empty() || generation_ == readAt)
        texts = cachedTexts();
    auto projecting = project(std::move(rows), std::move(texts));
    LinkStoreState state = co_await std::move(projecting);
    // Third check, after projecting and before onWritten, while the transaction can still be
    // rolled back.
    if (canWrite_) {
        auto allowed = canWrite_();
        if (!co_await std::move(allowed))
            busy();
    }
    // Called only when rows were written, inside the transaction before commit, so its failure
    // rolls the apply back.
    if (!written.empty() && onWritten_) {
        auto hook = onWritten_(transaction, std::move(written));
        co_await std::move(hook);
    }
    co_return state;
}

} // namespace stagora

#pragma once

#include "common/sqlite.h"
#include "link_ids.h"

#include <QCoroTask>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace stagora {

// The libraries of the revisions produced last, kept as merge bases: remembering moves or adds an
// entry to the newest place and then drops the oldest beyond the capacity; a lookup changes nothing.
class LinkBaseCache {
public:
    explicit LinkBaseCache(std::size_t capacity = 8) : capacity_(capacity) {}

    std::shared_ptr<const Json> lookup(const QString &revision) const;
    void remember(const QString &revision, std::shared_ptr<const Json> library);
    std::size_t size() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
    std::size_t capacity_;
    std::vector<std::pair<QString, std::shared_ptr<const Json>>> entries_; // oldest first
};

// A revision of the stored rows and the library document they hold. The library is shared with the
// base cache and never changed.
struct LinkStoreState {
    QString revision;
    std::shared_ptr<const Json> library;

    // {"revision", "library"}.
    Json toJson() const;
};

// A row written by apply: its item id and its table's name.
struct LinkWrittenRow {
    QString itemId;
    QString table;
    bool operator==(const LinkWrittenRow &) const = default;
};

// A library kept in the account store's five record tables (laid out like the phone's database).
// Rows are never removed: a delete marks the row with its deletion time, and every write sets the
// row's update time and raises its version by one. Rows are kept in memory; after the first read
// only the rows that SQL triggers logged as changed (by this store or any other writer of the file)
// are read again. Used from one thread, one request at a time; every request runs in one
// transaction, so the database must not be inside one.
class LinkSqlStore {
public:
    using CanWrite = std::function<QCoro::Task<bool>()>;
    // Called inside apply's transaction with every written row, before it commits; a failure rolls
    // the whole apply back.
    using OnWritten = std::function<QCoro::Task<void>(SqlTransaction &, std::vector<LinkWrittenRow>)>;
    // The current default display values: a map of the ten display keys.
    using DisplayDefaults = std::function<Json()>;

    // Ids of a table read per query of logged rows.
    static constexpr std::size_t readBatch = 500;

    LinkSqlStore(SqlDatabase &database, CanWrite canWrite, OnWritten onWritten, DisplayDefaults displayDefaults);

    // The stored rows' revision and library; the revision is remembered as a merge base.
    QCoro::Task<LinkStoreState> snapshot();

    // Merges the edit from the library of `revision` (one this store returned, among the last 8) to
    // `desired` onto the rows as they are now, in one transaction, and returns the new state.
    // Throws the format errors of LibraryCodec::records for an invalid desired library (nothing
    // read), a LinkConflict without table and key for an unknown revision (nothing read),
    // StateError "LIBRARY_BUSY" when canWrite says no (asked before, after planning and before
    // onWritten), the planner's LinkConflict, LinkLockedSet, "AMBIGUOUS_RELATION" and format
    // errors, and SqliteError; every failure after the transaction began rolls it back.
    QCoro::Task<LinkStoreState> apply(QString revision, Json desired);

private:
    struct TableCache {
        std::vector<std::optional<LinkRow>> entries; // in order of first reading; removed rows leave a hole
        // The canonical text of each entry once a projection made it; null while not known.
        std::vector<std::shared_ptr<const std::string>> texts;
        std::unordered_map<std::int64_t, std::size_t> index;
        std::size_t holes = 0;
    };
    using RowCache = std::array<TableCache, linkTableCount>;

    // Brings the row cache up to date with the database.
    void refresh();
    // Copies of the cached rows with the given display defaults.
    StoredRows cachedRows(std::vector<Json> defaults) const;
    // The known canonical texts of the cached rows, parallel to cachedRows.
    LinkRowTexts cachedTexts() const;
    // Keeps the texts a projection of the rows of `generation` made, when the cache still holds them.
    void rememberTexts(std::uint64_t generation, LinkRowTexts texts);
    std::vector<Json> currentDefaults() const;
    StoredRows read();
    bool ensureTracking();
    void readAll();
    void readLogged();
    // The last projection, when the cached rows and the defaults are still those it was made of.
    std::optional<LinkStoreState> unchangedProjection(const std::vector<Json> &defaults);
    // `texts`: those known of the rows (cachedTexts at the same generation); none when the rows may
    // not be the cached ones, and then the texts made are not kept.
    QCoro::Task<LinkStoreState> project(StoredRows rows, std::optional<LinkRowTexts> texts);
    QCoro::Task<LinkStoreState> applyInTransaction(SqlTransaction &transaction, std::shared_ptr<const Json> base,
                                                   std::shared_ptr<const Json> desired);
    void failed(const LinkBaseCache &before);
    // Runs body in one transaction; a failure rolls it back, forgets what the transaction taught
    // the caches (failed) and reaches the caller unchanged.
    using TransactionBody = std::function<QCoro::Task<LinkStoreState>(SqlTransaction &)>;
    QCoro::Task<LinkStoreState> inTransaction(TransactionBody body);

    SqlDatabase &database_;
    CanWrite canWrite_;
    OnWritten onWritten_;
    DisplayDefaults displayDefaults_;
    std::optional<RowCache> rows_;
    std::uint64_t generation_ = 0; // raised whenever the cached rows change
    struct Projected {
        std::uint64_t generation;
        std::vector<Json> defaults;
        LinkStoreState state;
    };
    std::optional<Projected> projected_;
    LinkBaseCache bases_{8};
};

} // namespace stagora

#pragma once

#include "errors.h"
#include "json.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace stagora {

// A failed SQLite call: the database's own message and its result code (SQLITE_CONSTRAINT, ...).
class SqliteError : public Error {
public:
    SqliteError(QString message, int code);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// One open SQLite connection, closed with the object. Used from one thread at a time.
class SqlDatabase {
public:
    // Opens (and creates when missing) the database file. Throws SqliteError.
    explicit SqlDatabase(const QString &path);
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase &) = delete;
    SqlDatabase &operator=(const SqlDatabase &) = delete;

    sqlite3 *handle() const noexcept { return db_; }
    // Runs statements that take no values and return no rows (DDL, PRAGMA, BEGIN).
    void exec(std::string_view sql);
    // How long a statement waits for another connection's lock before failing with SQLITE_BUSY.
    void setBusyTimeout(int milliseconds);
    // True while no transaction is open.
    bool autocommit() const;

private:
    sqlite3 *db_ = nullptr;
};

// One prepared statement. Values are always bound, never spliced into the text: SQL text comes from
// fixed strings in the code. Column values keep their storage class: INTEGER reads as a JSON
// integer, REAL as a real, TEXT as a text, NULL as null (a BLOB reads as binary data).
class SqlStatement {
public:
    SqlStatement(SqlDatabase &db, std::string_view sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    // Binds the value to parameter `index` (from 1): null, a boolean (as 0 or 1), an integer, a
    // real or a text. Arrays, objects and binary data throw ArgumentError.
    SqlStatement &bind(int index, const Json &value);
    // Binds the values to parameters 1, 2, ...
    SqlStatement &bindAll(const std::vector<Json> &values);

    // Steps once: true when a row is ready, false when the statement is done. Throws SqliteError.
    bool step();
    // Steps to the end, ignoring rows.
    void run();
    // Ready for another run with new values.
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    Json column(int column) const;
    // The current row as {column name: value} in the statement's column order.
    Json row() const;

private:
    SqlDatabase &db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// BEGIN IMMEDIATE on construction; rolled back on destruction unless committed.
class SqlTransaction {
public:
    explicit SqlTransaction(SqlDatabase &db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    SqlDatabase &database() const noexcept { return db_; }
    bool isOpen() const noexcept { return open_; }
    // Throws SqliteError when COMMIT fails; the transaction is then rolled back.
    void commit();
    void rollback() noexcept;

private:
    SqlDatabase &db_;
    bool open_ = false;
};

} // namespace stagora

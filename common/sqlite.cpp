/*
 * Wraps the SQLite C API in owning classes that throw SqliteError with the connection's message.
 * SqlStatement prepares against an SqlDatabase and keeps a reference to it, so the database must
 * outlive its statements. Binding turns Json values into SQLite values, and reading turns columns
 * back into Json. SqlTransaction opens an immediate transaction, and its open flag makes commit,
 * rollback and the destructor end it at most once.
 */
#include "sqlite.h"

#include <sqlite3.h>

#include <limits>

namespace stagora {

namespace {

[[noreturn]] void fail(sqlite3 *db, int code)
{
    // With a connection, sqlite3_errmsg describes its latest failure, so fail must run before any
    // other call on it.
    const char *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw SqliteError(QString::fromUtf8(message), code);
}

} // namespace

SqliteError::SqliteError(QString message, int code) : Error(std::move(message)), code_(code) {}

SqlDatabase::SqlDatabase(const QString &path)
{
    const QByteArray name = path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        // sqlite3_open_v2 can return a handle even on failure, which must still be closed. The
        // message is read first because it lives in that handle.
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(message, rc);
    }
    // Extended codes make SqliteError::code report values such as SQLITE_CONSTRAINT_UNIQUE.
    sqlite3_extended_result_codes(db_, 1);
}

SqlDatabase::~SqlDatabase()
{
    sqlite3_close_v2(db_);
}

void SqlDatabase::exec(std::string_view sql)
{
    const std::string text(sql);
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(db_, rc);
}

void SqlDatabase::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(db_, milliseconds);
}

bool SqlDatabase::autocommit() const
{
    return sqlite3_get_autocommit(db_) != 0;
}

SqlStatement::SqlStatement(SqlDatabase &db, std::string_view sql) : db_(db)
{
    // sqlite3_prepare_v2 takes the length as an int, so longer text is refused before the cast.
    if (sql.size() > std::size_t(std::numeric_limits<int>::max()))
        throw ArgumentError(QStringLiteral("sql"), QStringLiteral("Statement too long"));
    const int rc = sqlite3_prepare_v2(db.handle(), sql.data(), int(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        fail(db.handle(), rc);
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(stmt_);
}

SqlStatement &SqlStatement::bind(int index, const Json &value)
{
    int rc = SQLITE_OK;
    switch (value.type()) {
    case Json::value_t::null:
        rc = sqlite3_bind_null(stmt_, index);
        break;
    case Json::value_t::boolean:
        rc = sqlite3_bind_int64(stmt_, index, value.get<bool>() ? 1 : 0);
        break;
    case Json::value_t::number_integer:
        rc = sqlite3_bind_int64(stmt_, index, value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // Unsigned values above the int64 maximum have no SQLite integer, so they are bound as
        // reals.
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            rc = sqlite3_bind_double(stmt_, index, double(number));
        else
            rc = sqlite3_bind_int64(stmt_, index, std::int64_t(number));
        break;
    }
    case Json::value_t::number_float:
        rc = sqlite3_bind_double(stmt_, index, value.get<double>());
        break;
    case Json::value_t::string: {
        const std::string &text = value.get_ref<const std::string &>();
        // SQLITE_TRANSIENT makes SQLite copy the text before the call returns.
        rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    default:
        throw ArgumentError(QStringLiteral("value"), QStringLiteral("No SQL value"), json::writeCompact(value));
    }
    if (rc != SQLITE_OK)
        fail(db_.handle(), rc);
    return *this;
}

SqlStatement &SqlStatement::bindAll(const std::vector<Json> &values)
{
    // SQL parameters are numbered from 1, so element i goes to parameter i + 1.
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(int(i + 1), values[i]);
    return *this;
}

bool SqlStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(db_.handle(), rc);
}

void SqlStatement::run()
{
    while (step()) {
    }
}

void SqlStatement::reset()
{
    // sqlite3_reset alone keeps the old bindings. Clearing them makes any parameter that is not
    // bound again read as NULL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

std::string SqlStatement::columnName(int column) const
{
    const char *name = sqlite3_column_name(stmt_, column);
    return name ? std::string(name) : std::string();
}

Json SqlStatement::column(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return Json(std::int64_t(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
        return Json(sqlite3_column_double(stmt_, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
        // The byte count is taken after sqlite3_column_text so that it measures the converted
        // text. Using the count also keeps text that contains NUL bytes.
        return Json(std::string(text, std::size_t(sqlite3_column_bytes(stmt_, column))));
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const std::uint8_t *>(sqlite3_column_blob(stmt_, column));
        const int size = sqlite3_column_bytes(stmt_, column);
        return Json::binary(std::vector<std::uint8_t>(bytes, bytes + size));
    }
    default:
        return Json();
    }
}

Json SqlStatement::row() const
{
    const int count = columnCount();
    Json row = Json::object();
    auto &members = row.get_ref<Json::object_t &>();
    // Appending to object_t directly keeps duplicate column names, each in column order.
    members.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        members.emplace_back(columnName(i), column(i));
    return row;
}

SqlTransaction::SqlTransaction(SqlDatabase &db) : db_(db)
{
    // IMMEDIATE takes the write lock at once, so a busy database fails here rather than at the
    // first write.
    db_.exec("BEGIN IMMEDIATE");
    open_ = true;
}

SqlTransaction::~SqlTransaction()
{
    rollback();
}

void SqlTransaction::commit()
{
    if (!open_)
        throw StateError(QStringLiteral("TRANSACTION_CLOSED"));
    try {
        db_.exec("COMMIT");
    } catch (...) {
        // A failed COMMIT may leave the transaction open, so it is rolled back before the error is
        // rethrown.
        rollback();
        throw;
    }
    open_ = false;
}

void SqlTransaction::rollback() noexcept
{
    if (!open_)
        return;
    // open_ is cleared first, so later calls and the destructor do nothing.
    open_ = false;
    // A failed statement may already have ended the transaction.
    if (!db_.autocommit())
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace stagora

/*
 * Qt tests of createCloudSchema against fresh SQLite files in a temporary directory. They cover
 * the column layout of each table, index names and user_version, and a second run. They also cover
 * adding songs_media to an older songs table, constraints, storage classes of bound values, and
 * what remains after a failed run. The helpers run SQL with bound parameters and render results as
 * compact JSON text, so whole results compare as strings.
 */
#include "common/json.h"
#include "common/sqlite.h"
#include "sync/cloud_schema.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace stagora;

namespace {

// Each result row arrives as one JSON object of column name to value, collected in step order.
Json query(SqlDatabase &db, std::string_view sql, const std::vector<Json> &values = {})
{
    SqlStatement statement(db, sql);
    statement.bindAll(values);
    Json rows = Json::array();
    while (statement.step())
        rows.push_back(statement.row());
    return rows;
}

void run(SqlDatabase &db, std::string_view sql, const std::vector<Json> &values = {})
{
    SqlStatement statement(db, sql);
    statement.bindAll(values);
    statement.run();
}

// A title that reads like SQL statements; bound as a parameter, it must come back unchanged.
const char *const kHostile = "x\x27); DROP TABLE songs; --";

QString text(const Json &value)
{
    return json::writeCompact(value);
}

QStringList columnsOf(SqlDatabase &db, const std::string &table)
{
    QStringList names;
    for (const Json &column : query(db, "SELECT name FROM pragma_table_info(?)", {table}))
        names << json::toQString(column.at("name"));
    return names;
}

// Everything the schema consists of, and the rows of its record tables.
QString dump(SqlDatabase &db)
{
    // Covers every schema object, user_version and the song rows, so a second schema run that
    // altered any of them would change the text.
    Json all = query(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    all.push_back(query(db, "PRAGMA user_version"));
    all.push_back(query(db, "SELECT * FROM songs ORDER BY songs_id"));
    return text(all);
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    int files_ = 0;

    // Each test opens a new numbered file, so no test sees another's tables; QTemporaryDir removes
    // them afterwards.
    std::unique_ptr<SqlDatabase> open()
    {
        return std::make_unique<SqlDatabase>(dir_.filePath(QStringLiteral("account-%1.sqlite").arg(++files_)));
    }

private slots:
    void layout()
    {
        auto db = open();
        createCloudSchema(*db);
        for (const LinkTableInfo &info : linkTables) {
            QStringList expected;
            for (const std::string_view column : cloudColumns(info.table))
                expected << QString::fromLatin1(column.data(), qsizetype(column.size()));
            // Column order is compared exactly, not just the set of names.
            QCOMPARE(columnsOf(*db, std::string(info.name)), expected);
        }
        QCOMPARE(columnsOf(*db, "app_settings"), QStringList({"setting_key", "setting_value", "setting_updated_at",
                                                              "setting_deleted_at", "setting_version"}));
        QCOMPARE(columnsOf(*db, "sync_meta"), QStringList({"key", "value"}));
        QCOMPARE(columnsOf(*db, "cloud_dirty"), QStringList({"entity", "item_id"}));
        // Only indexes named with the idx_ prefix are compared.
        QCOMPARE(text(query(*db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' "
                                 "ORDER BY name")),
                 QStringLiteral(R"([{"name":"idx_sets_upd"},{"name":"idx_songs_upd"},{"name":"idx_ss_set"},)"
                                R"({"name":"idx_ss_upd"}])"));
        QCOMPARE(text(query(*db, "PRAGMA user_version")), QStringLiteral(R"([{"user_version":1}])"));
    }

    void runningTwiceChangesNothing()
    {
        auto db = open();
        createCloudSchema(*db);
        // A row inserted before the second run shows that existing data survives it.
        run(*db, "INSERT INTO songs (songs_item_id, songs_updated_at) VALUES ('A', 't')");
        const QString before = dump(*db);
        createCloudSchema(*db);
        QCOMPARE(dump(*db), before);
    }

    void olderSongsTableGainsMedia()
    {
        auto db = open();
        // An older songs layout without songs_media, holding two rows.
        run(*db, "CREATE TABLE songs (songs_id INTEGER PRIMARY KEY AUTOINCREMENT, songs_item_id TEXT UNIQUE NOT NULL, "
                 "songs_title TEXT, songs_order_index INTEGER, songs_updated_at TEXT NOT NULL, songs_deleted_at TEXT, "
                 "songs_version INTEGER)");
        run(*db, "INSERT INTO songs (songs_item_id, songs_title, songs_updated_at) VALUES ('A', 'a', 't'), "
                 "('B', 'b', 't')");
        // The schema run appends songs_media as the last column, and rows that already existed
        // read it as null.
        createCloudSchema(*db);
        QCOMPARE(columnsOf(*db, "songs").last(), QStringLiteral("songs_media"));
        QCOMPARE(text(query(*db, "SELECT songs_item_id, songs_title, songs_media FROM songs ORDER BY songs_id")),
                 QStringLiteral(R"([{"songs_item_id":"A","songs_title":"a","songs_media":null},)"
                                R"({"songs_item_id":"B","songs_title":"b","songs_media":null}])"));
    }

    void rowsFollowTheConstraints()
    {
        auto db = open();
        createCloudSchema(*db);
        // An entry without a type is a song entry.
        run(*db, "INSERT INTO set_songs (set_songs_item_id, set_songs_sets_item_id) VALUES ('e', 'P')");
        QCOMPARE(text(query(*db, "SELECT set_songs_type FROM set_songs")),
                 QStringLiteral(R"([{"set_songs_type":"song"}])"));

        run(*db, "INSERT INTO songs (songs_item_id, songs_updated_at) VALUES ('A', 't')");
        // True only for a SqliteError with the expected extended code; a successful statement or
        // any other code gives false.
        const auto failsWith = [&](std::string_view sql, int code) {
            try {
                run(*db, sql);
            } catch (const SqliteError &e) {
                return e.code() == code;
            }
            return false;
        };
        QVERIFY(failsWith("INSERT INTO songs (songs_item_id, songs_updated_at) VALUES ('A', 't')",
                          SQLITE_CONSTRAINT_UNIQUE));
        // Leaving out songs_updated_at breaks its NOT NULL constraint.
        QVERIFY(failsWith("INSERT INTO songs (songs_item_id) VALUES ('B')", SQLITE_CONSTRAINT_NOTNULL));
        QVERIFY(failsWith("INSERT INTO sets (sets_item_id) VALUES ('P')", SQLITE_CONSTRAINT_NOTNULL));
        run(*db, "INSERT INTO set_group_sets (sgs_item_id, sgs_group_item_id, sgs_sets_item_id, sgs_updated_at) "
                 "VALUES ('m', 'F', 'P', 't')");
        // A second row with the same sgs_item_id breaks its UNIQUE constraint.
        QVERIFY(failsWith("INSERT INTO set_group_sets (sgs_item_id, sgs_group_item_id, sgs_sets_item_id, "
                          "sgs_updated_at) VALUES ('m', 'F', 'P', 't')",
                          SQLITE_CONSTRAINT_UNIQUE));
    }

    void valuesKeepTheirStorageClass()
    {
        auto db = open();
        createCloudSchema(*db);
        // Reals stay reals and integers integers as the columns' types make them; bound texts are
        // data, never SQL.
        run(*db,
            "INSERT INTO songs (songs_item_id, songs_title, songs_font_size, songs_line_height, songs_key_color, "
            "songs_updated_at) VALUES (?, ?, ?, ?, ?, ?)",
            {"A", kHostile, 16, 1.25, 2, "t"});
        // The integer 16 bound to songs_font_size reads back as 16.0, while songs_key_color keeps
        // 2 as an integer.
        QCOMPARE(text(query(*db, "SELECT songs_font_size, songs_line_height, songs_key_color, songs_media FROM songs")),
                 QStringLiteral(R"([{"songs_font_size":16.0,"songs_line_height":1.25,"songs_key_color":2,)"
                                R"("songs_media":null}])"));
        QCOMPARE(text(query(*db, "SELECT songs_title FROM songs").at(0).at("songs_title")), text(Json(kHostile)));
    }

    void failedSchemaLeavesTheFile()
    {
        auto db = open();
        // A view in the place of songs cannot gain a column; nothing of the run remains.
        run(*db, "CREATE VIEW songs AS SELECT 1 AS x");
        // A failed run leaves only the view in sqlite_master, and autocommit shows that no
        // transaction is left open.
        QVERIFY_THROWS_EXCEPTION(SqliteError, createCloudSchema(*db));
        QCOMPARE(text(query(*db, "SELECT name FROM sqlite_master ORDER BY name")),
                 QStringLiteral(R"([{"name":"songs"}])"));
        QVERIFY(db->autocommit());
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"

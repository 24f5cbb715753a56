/*
 * Tests DateTime, a microsecond timestamp that carries a UTC-or-local flag: ISO 8601 output,
 * parsing of many ISO 8601 forms, and round trips between the two. initTestCase fixes the time
 * zone first, so every local-time row depends on that zone's offsets. Each _data function supplies
 * the rows for the test of the same name.
 */
#include "common/date_time.h"

#include <QTest>

using namespace stagora;

class TestDateTime : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void write_data();
    void write();
    void parse_data();
    void parse();
    void localRoundTrip();
};

void TestDateTime::initTestCase()
{
    // A zone with an offset and DST, so local-time handling is exercised.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library reread TZ, so the new zone applies to local-time conversions in
    // this process.
    tzset();
}

void TestDateTime::write_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<bool>("utc");
    QTest::addColumn<QString>("expected");
    // UTC output ends in Z and local output has no suffix. The fraction has three digits when the
    // sub-millisecond part is zero and six otherwise: 123000 µs gives .123 and 7 µs gives .000007.
    QTest::newRow("utc millis") << qint64(1700000000123000) << true << "2023-11-14T22:13:20.123Z";
    QTest::newRow("utc micros") << qint64(1700000000123456) << true << "2023-11-14T22:13:20.123456Z";
    // This is the same instant as the first row, shown one hour later in winter local time.
    QTest::newRow("local winter") << qint64(1700000000000000) << false << "2023-11-14T23:13:20.000";
    // Summer local time is two hours ahead: 00:00:00.000007 UTC is shown as 02:00:00.000007.
    QTest::newRow("local summer") << qint64(1688169600000007) << false << "2023-07-01T02:00:00.000007";
    // Negative values count back from the epoch, so -1 µs is the last microsecond of 1969.
    QTest::newRow("before epoch") << qint64(-1) << true << "1969-12-31T23:59:59.999999Z";
}

void TestDateTime::write()
{
    QFETCH(qint64, micros);
    QFETCH(bool, utc);
    QFETCH(QString, expected);
    QCOMPARE(DateTime::fromMicrosecondsSinceEpoch(micros, utc).toIso8601(), expected);
}

void TestDateTime::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<bool>("utc");
    QTest::newRow("extended utc") << "2023-11-14T22:13:20.123Z" << true << qint64(1700000000123000) << true;
    QTest::newRow("six digits") << "2023-11-14T22:13:20.123456Z" << true << qint64(1700000000123456) << true;
    // Digits after the sixth are dropped, not rounded: .1234567 gives 123456, not 123457.
    QTest::newRow("more digits dropped") << "2023-11-14T22:13:20.1234567Z" << true << qint64(1700000000123456) << true;
    // A comma decimal, a space instead of T and a lowercase z are all accepted; ",5" is 500000 µs.
    QTest::newRow("comma fraction") << "2023-11-14 22:13:20,5z" << true << qint64(1700000000500000) << true;
    QTest::newRow("basic form") << "20231114T221320Z" << true << qint64(1700000000000000) << true;
    // An offset is folded into a UTC instant, so 00:13:20+02:00 becomes 22:13:20Z and isUtc is
    // true.
    QTest::newRow("offset") << "2023-11-15T00:13:20+02:00" << true << qint64(1700000000000000) << true;
    // Adding back the offset gives 20:43:20 + 1:30 = 22:13:20Z.
    QTest::newRow("offset basic") << "2023-11-14T20:43:20-0130" << true << qint64(1700000000000000) << true;
    QTest::newRow("offset hours") << "2023-11-14T23:13:20+01" << true << qint64(1700000000000000) << true;
    QTest::newRow("local") << "2023-11-14T23:13:20" << true << qint64(1700000000000000) << false;
    // A date alone means local midnight: 1699916400 s is 2023-11-13T23:00Z, which is one hour
    // before midnight in the test zone.
    QTest::newRow("date only local") << "2023-11-14" << true << qint64(1699916400000000) << false;
    // Seconds may be left out: 23:13Z is 23:13:00, which is 3580 s after 22:13:20.
    QTest::newRow("minutes only") << "2023-11-14T23:13Z" << true << qint64(1700003580000000) << true;
    // Out-of-range days are not rejected; February 30 carries over to 2 March 2023.
    QTest::newRow("day overflow carries") << "2023-02-30T00:00:00Z" << true << qint64(1677715200000000) << true;
    QTest::newRow("garbage") << "yesterday" << false << qint64(0) << false;
    // Any text after the zone makes the whole string invalid, and a two-digit year is rejected.
    QTest::newRow("trailing text") << "2023-11-14T23:13:20Zx" << false << qint64(0) << false;
    QTest::newRow("short year") << "23-11-14" << false << qint64(0) << false;
    QTest::newRow("empty") << "" << false << qint64(0) << false;
}

void TestDateTime::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, micros);
    QFETCH(bool, utc);
    const auto dt = DateTime::parse(text);
    QCOMPARE(dt.has_value(), valid);
    // For invalid rows only the absence of a value is checked.
    if (!valid)
        return;
    QCOMPARE(dt->microsecondsSinceEpoch(), micros);
    QCOMPARE(dt->isUtc(), utc);
}

void TestDateTime::localRoundTrip()
{
    // Each instant must survive formatting and reparsing both as local time and after toUtc.
    for (const qint64 micros : {qint64(0), qint64(1700000000123456), qint64(1679792400000000)}) {
        const auto local = DateTime::fromMicrosecondsSinceEpoch(micros, false);
        const auto back = DateTime::parse(local.toIso8601());
        QVERIFY(back.has_value());
        QVERIFY(back->isIdentical(local));
        const auto utc = local.toUtc();
        QVERIFY(DateTime::parse(utc.toIso8601())->isIdentical(utc));
    }
    // fromFields does not reject month 13; it carries the date into January of the next year, and
    // fields() then recomputes the weekday.
    const auto f = DateTime::fromFields(2024, 13, 1, 0, 0, 0, 0, 0, true).fields();
    QCOMPARE(f.year, 2025);
    QCOMPARE(f.month, 1);
    QCOMPARE(f.weekday, 3); // 2025-01-01 was a Wednesday
}

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_date_time.moc"

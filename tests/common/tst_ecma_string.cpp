/*
 * Tests string helpers that follow ECMAScript rules: trimming by the ECMAScript white-space set,
 * strict integer and double parsing that rejects any leftover text, and formatting of doubles.
 * Rows with valid false check only that parsing yields no value.
 */
#include "common/ecma_string.h"

#include <QTest>

#include <cmath>

using namespace stagora;

class TestEcmaString : public QObject {
    Q_OBJECT
private slots:
    void trim_data();
    void trim();
    void parseInt_data();
    void parseInt();
    void parseDouble_data();
    void parseDouble();
    void formatDouble_data();
    void formatDouble();
};

void TestEcmaString::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("both");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    // A BOM and a no-break space lead, and an ideographic space and a paragraph separator trail.
    // Trimming one side keeps the other side's characters.
    const QString odd = QString(QChar(0xFEFF)) + QChar(0x00A0) + QStringLiteral("a b") + QChar(0x3000) + QChar(0x2029);
    QTest::newRow("ecmascript spaces") << odd << "a b" << QString(QStringLiteral("a b") + QChar(0x3000) + QChar(0x2029))
                                       << QString(QString(QChar(0xFEFF)) + QChar(0x00A0) + QStringLiteral("a b"));
    // \v, \f and \r count as space just like \t and \n.
    QTest::newRow("tabs and newlines") << "\t\na\v\f\r" << "a" << "a\v\f\r" << "\t\na";
    // Text made only of space trims to empty from either side.
    QTest::newRow("all space") << " \u2003 " << "" << "" << "";
    // U+0085 is outside the set, so no trim removes it.
    QTest::newRow("next line stays") << QString(QChar(0x0085)) << QString(QChar(0x0085)) << QString(QChar(0x0085))
                                     << QString(QChar(0x0085));
}

void TestEcmaString::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, both);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QCOMPARE(ecmaTrim(text), both);
    QCOMPARE(ecmaTrimLeft(text), left);
    QCOMPARE(ecmaTrimRight(text), right);
}

void TestEcmaString::parseInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "120" << true << qint64(120);
    // A leading zero still means decimal, not octal, so 080 is 80.
    QTest::newRow("leading zero") << "080" << true << qint64(80);
    QTest::newRow("signs") << "-7" << true << qint64(-7);
    QTest::newRow("plus") << "+7" << true << qint64(7);
    // Surrounding white space is allowed, but inner space is not, as the "1 2" row shows.
    QTest::newRow("spaces") << " 42\n" << true << qint64(42);
    // A 0x prefix selects hex and may follow a sign, so -0xff is -255.
    QTest::newRow("hex") << "0x1F" << true << qint64(31);
    QTest::newRow("negative hex") << "-0xff" << true << qint64(-255);
    QTest::newRow("max") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    // The full qint64 range parses, including a minimum whose magnitude is one more than the
    // maximum. One past the maximum gives no value instead of wrapping.
    QTest::newRow("min") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    QTest::newRow("overflow") << "9223372036854775808" << false << qint64(0);
    // Trailing text, a decimal point, an empty string, a bare sign or a bare 0x each leave the
    // result empty.
    QTest::newRow("unit") << "120 bpm" << false << qint64(0);
    QTest::newRow("real") << "1.0" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("bare 0x") << "0x" << false << qint64(0);
    QTest::newRow("inner space") << "1 2" << false << qint64(0);
    // Only ASCII digits count.
    QTest::newRow("arabic digits") << QString(QChar(0x0661)) << false << qint64(0);
}

void TestEcmaString::parseInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, value);
    const auto result = parseIntStrict(text);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

void TestEcmaString::parseDouble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "120" << true << 120.0;
    QTest::newRow("fraction") << " 1.5 " << true << 1.5;
    QTest::newRow("leading dot") << ".5" << true << 0.5;
    QTest::newRow("trailing dot") << "12." << true << 12.0;
    QTest::newRow("exponent") << "-1e3" << true << -1000.0;
    // Out-of-range exponents give infinity or zero instead of a failure.
    QTest::newRow("huge") << "1e400" << true << std::numeric_limits<double>::infinity();
    QTest::newRow("tiny") << "1e-400" << true << 0.0;
    // A signed Infinity is accepted.
    QTest::newRow("infinity") << "-Infinity" << true << -std::numeric_limits<double>::infinity();
    // A comma is not a decimal separator, hex is rejected for doubles, and an exponent needs
    // digits.
    QTest::newRow("comma") << "1,5" << false << 0.0;
    QTest::newRow("unit") << "12 bpm" << false << 0.0;
    QTest::newRow("dot only") << "." << false << 0.0;
    QTest::newRow("bare exponent") << "1e" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
}

void TestEcmaString::parseDouble()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const auto result = parseDoubleStrict(text);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
    // NaN is checked with std::isnan rather than as a row value, so this check runs again for
    // every row.
    QVERIFY(parseDoubleStrict(u"NaN").has_value() && std::isnan(*parseDoubleStrict(u"NaN")));
}

void TestEcmaString::formatDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // Whole numbers keep a .0 so the output reads as a real: 16.0 and 0.0.
    QTest::newRow("whole") << 16.0 << "16.0";
    QTest::newRow("fraction") << 0.1 << "0.1";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("zero") << 0.0 << "0.0";
}

void TestEcmaString::formatDouble()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(stagora::formatDouble(value), expected);
}

QTEST_GUILESS_MAIN(TestEcmaString)
#include "tst_ecma_string.moc"

/*
 * Tests the json helpers around Json. The writers keep key insertion order and mark reals with a
 * decimal point, and parsing handles duplicate keys and takes a caller-chosen error message. The
 * typed readers return nullopt on a wrong type or a missing key, and text converts to and from
 * QString.
 */
#include "common/errors.h"
#include "common/json.h"

#include <QTest>

using namespace stagora;

class TestJson : public QObject {
    Q_OBJECT
private slots:
    void compactKeepsOrderAndReals();
    void indented();
    void parseRules();
    void parseErrors();
    void typedReaders();
    void textRoundTrip();
};

void TestJson::compactKeepsOrderAndReals()
{
    Json j;
    j["z"] = 1;
    // A real with no fraction is written 16.0, which keeps it apart from an integer.
    j["a"] = 16.0;
    // On output, quotes and the newline are escaped while non-ASCII letters are written as they
    // are.
    j["m"] = json::fromQString(QStringLiteral("Ölé \"q\"\n"));
    j["n"] = nullptr;
    j["list"] = Json::array({1, 2.5, true});
    // Keys come out in insertion order, not sorted.
    QCOMPARE(json::writeCompact(j),
             QStringLiteral("{\"z\":1,\"a\":16.0,\"m\":\"Ölé \\\"q\\\"\\n\",\"n\":null,\"list\":[1,2.5,true]}"));
}

void TestJson::indented()
{
    Json j;
    j["schemaVersion"] = 3;
    j["songs"] = Json::array();
    j["o"] = Json::object({{"k", 1.0}});
    // Nesting indents by two spaces, a space follows each colon, and an empty array is written [].
    QCOMPARE(json::writeIndentedUtf8(j),
             QByteArray("{\n  \"schemaVersion\": 3,\n  \"songs\": [],\n  \"o\": {\n    \"k\": 1.0\n  }\n}"));
}

void TestJson::parseRules()
{
    const Json j = json::parse(QByteArray(R"({"b":1,"a":2.0,"b":3})"));
    // A later duplicate wins; integers and reals stay apart.
    QCOMPARE(json::integerAt(j, "b"), std::optional<qint64>(3));
    QVERIFY(j.at("a").is_number_float());
    // The duplicate b keeps its first position but takes the later value.
    QCOMPARE(json::writeCompact(j), QStringLiteral("{\"b\":3,\"a\":2.0}"));
}

void TestJson::parseErrors()
{
    QVERIFY(!json::tryParse("{").has_value());
    QVERIFY(!json::tryParse("").has_value());
    try {
        // The second argument is the message that the thrown FormatError carries.
        json::parse(QByteArray("[1,"), QStringLiteral("Invalid frame"));
        QFAIL("no error");
    } catch (const FormatError &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid frame"));
    }
}

void TestJson::typedReaders()
{
    const Json j = json::parse(QByteArray(R"({"s":"x","i":5,"r":5.5,"b":true,"big":18446744073709551615})"));
    QCOMPARE(json::stringAt(j, "s"), std::optional<QString>(QStringLiteral("x")));
    // The readers do not convert: an integer is not a string and a real is not an integer, though
    // numberAt widens an integer to double.
    QCOMPARE(json::stringAt(j, "i"), std::nullopt);
    QCOMPARE(json::integerAt(j, "r"), std::nullopt);
    QCOMPARE(json::numberAt(j, "i"), std::optional<double>(5.0));
    QCOMPARE(json::boolAt(j, "b"), std::optional<bool>(true));
    // A number beyond the qint64 range gives no integer.
    QCOMPARE(json::integerAt(j, "big"), std::nullopt);
    QCOMPARE(json::stringAt(j, "missing"), std::nullopt);
    // Looking up a key on a non-object gives nullopt.
    QCOMPARE(json::stringAt(Json::array(), "s"), std::nullopt);
}

void TestJson::textRoundTrip()
{
    const QString text = QString::fromUtf16(u"Añ 한 \U0001F3B8");
    const Json j = json::fromQString(text);
    QCOMPARE(json::toQString(json::parse(json::writeCompactUtf8(j))), text);
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"

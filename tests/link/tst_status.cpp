/*
 * Tests the link status types: the name round trip of LinkStatus and LinkIssueCode, equality and
 * hashing of LinkIssue, its text form, the rule for when a new issue replaces the current one, and
 * copyWith. Q_DECLARE_METATYPE lets these types and an optional issue serve as QTest table
 * columns. Each _data function lists rows, and its partner fetches them. The checks cover both
 * directions of a name mapping, and both Qt and standard hashing.
 */
#include "link/link_status.h"

#include <QSet>
#include <QTest>

#include <unordered_set>

using namespace stagora;

using OptIssue = std::optional<LinkIssue>;
using OptString = std::optional<QString>;
// Registers the types so that QTest::addColumn and QFETCH accept them; OptIssue gives the optional
// type a single name for the macro.
Q_DECLARE_METATYPE(stagora::LinkStatus)
Q_DECLARE_METATYPE(stagora::LinkIssueCode)
Q_DECLARE_METATYPE(stagora::LinkIssue)
Q_DECLARE_METATYPE(OptIssue)

class TestStatus : public QObject {
    Q_OBJECT
private slots:
    void statusNames_data();
    void statusNames();
    void issueCodeNames_data();
    void issueCodeNames();
    void unknownNames();
    void equality_data();
    void equality();
    void textForm_data();
    void textForm();
    void replacement_data();
    void replacement();
    void copyWith();
};

void TestStatus::statusNames_data()
{
    QTest::addColumn<LinkStatus>("status");
    QTest::addColumn<QString>("name");
    // One row per enumerator, named after its expected text so a failing row is easy to identify.
    const std::pair<LinkStatus, const char *> rows[] = {
        {LinkStatus::idle, "idle"},
        {LinkStatus::waiting, "waiting"},
        {LinkStatus::connected, "connected"},
        {LinkStatus::phoneSaving, "phoneSaving"},
        {LinkStatus::phoneBusy, "phoneBusy"},
        {LinkStatus::away, "away"},
        {LinkStatus::awayWithEdits, "awayWithEdits"},
        {LinkStatus::dropped, "dropped"},
        {LinkStatus::sendingKept, "sendingKept"},
    };
    for (const auto &[status, name] : rows)
        QTest::newRow(name) << status << QString::fromLatin1(name);
}

void TestStatus::statusNames()
{
    QFETCH(LinkStatus, status);
    QFETCH(QString, name);
    // Three checks per status: the bare name, toString with the "LinkStatus." prefix, and the
    // reverse lookup from name to status.
    QCOMPARE(linkStatusName(status), name);
    QCOMPARE(toString(status), QStringLiteral("LinkStatus.") + name);
    QCOMPARE(linkStatusFromName(name), std::optional<LinkStatus>(status));
}

void TestStatus::issueCodeNames_data()
{
    QTest::addColumn<LinkIssueCode>("code");
    QTest::addColumn<QString>("name");
    const std::pair<LinkIssueCode, const char *> rows[] = {
        {LinkIssueCode::connectionLost, "connectionLost"},
        {LinkIssueCode::phoneDidNotReturn, "phoneDidNotReturn"},
        {LinkIssueCode::mergeFailed, "mergeFailed"},
        {LinkIssueCode::conflict, "conflict"},
        {LinkIssueCode::setLocked, "setLocked"},
        {LinkIssueCode::keptEditsNotApplicable, "keptEditsNotApplicable"},
        {LinkIssueCode::phoneFailed, "phoneFailed"},
        {LinkIssueCode::noAcknowledgement, "noAcknowledgement"},
        {LinkIssueCode::closedDraftKept, "closedDraftKept"},
        {LinkIssueCode::phoneDisconnected, "phoneDisconnected"},
        {LinkIssueCode::phoneForgotDesktop, "phoneForgotDesktop"},
    };
    for (const auto &[code, name] : rows)
        QTest::newRow(name) << code << QString::fromLatin1(name);
}

void TestStatus::issueCodeNames()
{
    QFETCH(LinkIssueCode, code);
    QFETCH(QString, name);
    QCOMPARE(linkIssueCodeName(code), name);
    QCOMPARE(toString(code), QStringLiteral("LinkIssueCode.") + name);
    QCOMPARE(linkIssueCodeFromName(name), std::optional<LinkIssueCode>(code));
}

void TestStatus::unknownNames()
{
    // Lookups are exact. Case must match, the prefixed toString form is rejected, and so are the
    // empty string and an issue's text form with a resource.
    QCOMPARE(linkStatusFromName(u"Idle"), std::nullopt);
    QCOMPARE(linkStatusFromName(u"LinkStatus.idle"), std::nullopt);
    QCOMPARE(linkIssueCodeFromName(u""), std::nullopt);
    QCOMPARE(linkIssueCodeFromName(u"phoneFailed(X)"), std::nullopt);
}

void TestStatus::equality_data()
{
    QTest::addColumn<LinkIssue>("a");
    QTest::addColumn<LinkIssue>("b");
    QTest::addColumn<bool>("equal");
    const auto failed = [](const char *resource) {
        return LinkIssue(LinkIssueCode::phoneFailed, QString::fromLatin1(resource));
    };
    QTest::newRow("different resources") << failed("A") << failed("B") << false;
    QTest::newRow("same resource") << failed("A") << failed("A") << true;
    // A resource that is present, even an empty one, makes an issue differ from one with no
    // resource at all.
    QTest::newRow("resource against none") << failed("A") << LinkIssue(LinkIssueCode::phoneFailed) << false;
    QTest::newRow("empty resource against none") << failed("") << LinkIssue(LinkIssueCode::phoneFailed) << false;
    QTest::newRow("same code, no resource")
        << LinkIssue(LinkIssueCode::conflict) << LinkIssue(LinkIssueCode::conflict) << true;
    QTest::newRow("different codes") << LinkIssue(LinkIssueCode::conflict) << LinkIssue(LinkIssueCode::mergeFailed)
                                     << false;
    QTest::newRow("different codes, same resource")
        << LinkIssue(LinkIssueCode::conflict, QStringLiteral("X"))
        << LinkIssue(LinkIssueCode::setLocked, QStringLiteral("X")) << false;
}

void TestStatus::equality()
{
    QFETCH(LinkIssue, a);
    QFETCH(LinkIssue, b);
    QFETCH(bool, equal);
    // == and != must always give opposite answers.
    QCOMPARE(a == b, equal);
    QCOMPARE(a != b, !equal);
    // Equal issues must hash alike under both qHash and std::hash. Unequal issues may collide, so
    // only the equal case is checked.
    if (equal) {
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(std::hash<LinkIssue>()(a), std::hash<LinkIssue>()(b));
    }
    // Hashed containers keep one of two equal issues and both of two different ones.
    const QSet<LinkIssue> qtSet{a, b};
    const std::unordered_set<LinkIssue> stdSet{a, b};
    // Two equal issues collapse to one entry in a hashed set, while two different issues keep two
    // entries.
    QCOMPARE(qtSet.size(), equal ? 1 : 2);
    QCOMPARE(stdSet.size(), size_t(equal ? 1 : 2));
}

void TestStatus::textForm_data()
{
    QTest::addColumn<LinkIssue>("issue");
    QTest::addColumn<QString>("text");
    QTest::newRow("with resource") << LinkIssue(LinkIssueCode::phoneFailed, QStringLiteral("LINK_ERROR"))
                                   << QStringLiteral("phoneFailed(LINK_ERROR)");
    QTest::newRow("bare") << LinkIssue(LinkIssueCode::conflict) << QStringLiteral("conflict");
    // An empty resource still prints its parentheses, which keeps it apart from an issue with no
    // resource.
    QTest::newRow("empty resource") << LinkIssue(LinkIssueCode::phoneFailed, QString())
                                    << QStringLiteral("phoneFailed()");
    QTest::newRow("other code with resource")
        << LinkIssue(LinkIssueCode::connectionLost, QStringLiteral("x y")) << QStringLiteral("connectionLost(x y)");
}

void TestStatus::textForm()
{
    QFETCH(LinkIssue, issue);
    QFETCH(QString, text);
    QCOMPARE(issue.toString(), text);
}

void TestStatus::replacement_data()
{
    QTest::addColumn<LinkIssueCode>("incoming");
    QTest::addColumn<OptIssue>("current");
    QTest::addColumn<bool>("replaces");
    const OptIssue none;
    const OptIssue conflict = LinkIssue(LinkIssueCode::conflict);
    const OptIssue lost = LinkIssue(LinkIssueCode::connectionLost);
    // The three that follow from an earlier problem only fill an empty place.
    for (LinkIssueCode code :
         {LinkIssueCode::connectionLost, LinkIssueCode::phoneDidNotReturn, LinkIssueCode::closedDraftKept}) {
        // The row name is built from the code name plus the current issue, for example "conflict
        // over none".
        const QByteArray name = linkIssueCodeName(code).toLatin1();
        // These three codes fill an empty place but never replace an existing issue, not even
        // connectionLost, which is one of the three.
        QTest::newRow((name + " over none").constData()) << code << none << true;
        QTest::newRow((name + " over conflict").constData()) << code << conflict << false;
        QTest::newRow((name + " over connectionLost").constData()) << code << lost << false;
    }
    for (LinkIssueCode code :
         {LinkIssueCode::mergeFailed, LinkIssueCode::conflict, LinkIssueCode::setLocked,
          LinkIssueCode::keptEditsNotApplicable, LinkIssueCode::phoneFailed, LinkIssueCode::noAcknowledgement,
          LinkIssueCode::phoneDisconnected, LinkIssueCode::phoneForgotDesktop}) {
        const QByteArray name = linkIssueCodeName(code).toLatin1();
        // The other eight codes replace anything, including conflict and connectionLost.
        QTest::newRow((name + " over none").constData()) << code << none << true;
        QTest::newRow((name + " over conflict").constData()) << code << conflict << true;
        QTest::newRow((name + " over connectionLost").constData()) << code << lost << true;
    }
}

void TestStatus::replacement()
{
    QFETCH(LinkIssueCode, incoming);
    QFETCH(OptIssue, current);
    QFETCH(bool, replaces);
    // replaces takes the current issue as an optional. The incoming issue is built from its code
    // alone, without a resource.
    QCOMPARE(LinkIssue(incoming).replaces(current), replaces);
}

void TestStatus::copyWith()
{
    const LinkIssue failed(LinkIssueCode::phoneFailed, QStringLiteral("E1"));
    // copyWith with no arguments gives an equal issue, while a code argument swaps only the code
    // and keeps the resource E1.
    QCOMPARE(failed.copyWith(), failed);
    QCOMPARE(failed.copyWith(LinkIssueCode::conflict), LinkIssue(LinkIssueCode::conflict, QStringLiteral("E1")));
    QCOMPARE(failed.copyWith(std::nullopt, OptString(QStringLiteral("E2"))),
             LinkIssue(LinkIssueCode::phoneFailed, QStringLiteral("E2")));
    // Passing an empty OptString as the second argument clears the resource, whereas leaving the
    // argument out keeps it, as the conflict line above shows.
    QCOMPARE(failed.copyWith(std::nullopt, OptString()), LinkIssue(LinkIssueCode::phoneFailed));
}

QTEST_GUILESS_MAIN(TestStatus)
#include "tst_status.moc"

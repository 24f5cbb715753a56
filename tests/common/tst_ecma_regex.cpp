#include "common/ecma_regex.h"

#include <QTest>

using namespace stagora;

class TestEcmaRegex : public QObject {
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void capture();
    void replaceTemplate_data();
    void replaceTemplate();
    void replaceFunction();
    void split_data();
    void split();
};

void TestEcmaRegex::matches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    // \s is the ECMAScript white-space and line-terminator set
    QTest::newRow("nbsp is space") << "^\\s$" << "" << QString(QChar(0x00A0)) << true;
    QTest::newRow("bom is space") << "^\\s$" << "" << QString(QChar(0xFEFF)) << true;
    QTest::newRow("ideographic space") << "^\\s$" << "" << QString(QChar(0x3000)) << true;
    QTest::newRow("line separator") << "^\\s$" << "" << QString(QChar(0x2028)) << true;
    QTest::newRow("vertical tab") << "^\\s$" << "" << QStringLiteral("\v") << true;
    // U+0085 is outside the ECMAScript white-space and line-terminator set, so \s must not match
    // it.
    QTest::newRow("next line is not space") << "^\\s$" << "" << QString(QChar(0x0085)) << false;
    QTest::newRow("\\S rejects nbsp") << "^\\S$" << "" << QString(QChar(0x00A0)) << false;
    // \s keeps its full meaning inside a class next to other members.
    QTest::newRow("\\s in class") << "^[a\\s]+$" << "" << QStringLiteral("a") + QChar(0xFEFF) + u'a' << true;
    QTest::newRow("\\S in class") << "^[\\S]+$" << "" << QStringLiteral("ab") << true;
    QTest::newRow("\\S in class rejects space") << "^[\\S]+$" << "" << QStringLiteral("a b") << false;
    // A negated class that holds \S matches exactly white space, so [^\S] acts like \s. Adding \t
    // to it removes tab from that set while other spaces stay in.
    QTest::newRow("[^\\S] is space") << "^[^\\S]$" << "" << QString(QChar(0x3000)) << true;
    QTest::newRow("[^\\Sx] excludes x") << "^[^\\S\\t]$" << "" << QStringLiteral("\t") << false;
    QTest::newRow("[^\\Sx] keeps other spaces") << "^[^\\S\\t]$" << "" << QStringLiteral(" ") << true;
    // Adding a literal space to [\S] makes the class accept every character, so "a b" matches all
    // the way through.
    QTest::newRow("[x\\S] takes x") << "^[ \\S]+$" << "" << QStringLiteral("a b") << true;
    // \d and \w are ASCII
    QTest::newRow("arabic-indic digit") << "^\\d$" << "" << QString(QChar(0x0663)) << false;
    QTest::newRow("ascii digit") << "^\\d$" << "" << QStringLiteral("7") << true;
    QTest::newRow("\\w is ascii") << "^\\w$" << "" << QStringLiteral("é") << false;
    // $ only at the very end unless multi-line
    QTest::newRow("$ not before final newline") << "a$" << "" << QStringLiteral("a\n") << false;
    QTest::newRow("$ multi-line before newline") << "a$" << "m" << QStringLiteral("a\nb") << true;
    // In multi-line mode CR and U+2028 also count as line ends for both $ and ^.
    QTest::newRow("$ multi-line before CR") << "a$" << "m" << QStringLiteral("a\rb") << true;
    QTest::newRow("^ multi-line after LS") << "^b" << "m" << QStringLiteral("a") + QChar(0x2028) + u'b' << true;
    QTest::newRow("^ not multi-line") << "^b" << "" << QStringLiteral("a\nb") << false;
    // . excludes line terminators
    QTest::newRow(". rejects CR") << "^a.b$" << "" << QStringLiteral("a\rb") << false;
    QTest::newRow(". rejects LS") << "^a.b$" << "" << QStringLiteral("a") + QChar(0x2028) + u'b' << false;
    QTest::newRow(". dotAll takes CR") << "^a.b$" << "s" << QStringLiteral("a\rb") << true;
    // With u, . takes a whole surrogate pair; if it took one code unit, the anchored ^.$ would
    // fail on an astral character.
    QTest::newRow(". takes astral char") << "^.$" << "u" << QString::fromUtf16(u"\U0001F3B8") << true;
    // escapes
    QTest::newRow("\\v is VT only") << "^\\v$" << "" << QStringLiteral("\n") << false;
    QTest::newRow("\\u escape") << "^\\u00e9$" << "" << QStringLiteral("é") << true;
    QTest::newRow("\\u{} escape") << "^\\u{1F3B8}$" << "u" << QString::fromUtf16(u"\U0001F3B8") << true;
    QTest::newRow("\\x escape") << "^\\x41$" << "" << QStringLiteral("A") << true;
    // Escaped punctuation stands for itself.
    QTest::newRow("identity escape") << "^\\/\\-$" << "" << QStringLiteral("/-") << true;
    // [^] matches any single unit including a newline, and [] matches nothing, so a[] can never
    // match.
    QTest::newRow("[^] is anything") << "^[^]$" << "" << QStringLiteral("\n") << true;
    QTest::newRow("[] is nothing") << "a[]" << "" << QStringLiteral("a") << false;
    QTest::newRow("hash literal") << "^C#$" << "" << QStringLiteral("C#") << true;
    QTest::newRow("dash literal in class") << "^[-+]$" << "" << QStringLiteral("-") << true;
    // flags and groups
    QTest::newRow("ignore case non-ascii") << "^ärger$" << "i" << QStringLiteral("ÄRGER") << true;
    QTest::newRow("property script") << "^\\p{Script=Hangul}+$" << "u" << QStringLiteral("한국") << true;
    QTest::newRow("property letter") << "^\\p{L}+$" << "u" << QStringLiteral("añb") << true;
    QTest::newRow("lookbehind") << "(?<=\\[)C" << "" << QStringLiteral("[C]") << true;
    // Both \k<x> and \1 refer back to the named group x.
    QTest::newRow("named group and backreference") << "^(?<x>a)\\k<x>\\1$" << "" << QStringLiteral("aaa") << true;
    // This is a chord-name pattern: a root letter, an optional accidental in ASCII or music-sign
    // form, then any number of parenthesised extensions.
    QTest::newRow("chord grammar") << "^[A-G](?:#|b|♯|♭)?(?:\\([^)]*\\))*$" << "" << QStringLiteral("C♯(b9)") << true;
}

void TestEcmaRegex::matches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, flags);
    QFETCH(QString, text);
    QFETCH(bool, expected);
    const auto re = ecmaRegex(pattern, flags);
    // If the pattern is invalid, the failure message shows the translated pattern that
    // QRegularExpression rejected.
    QVERIFY2(re.isValid(), qPrintable(re.errorString() + QStringLiteral(" in ") + translateEcmaPattern(pattern, flags)));
    QCOMPARE(re.match(text).hasMatch(), expected);
}

void TestEcmaRegex::capture()
{
    // Offsets count UTF-16 code units, as QString does.
    const auto re = ecmaRegex(u"\\[([^\\]]*)\\]");
    const QString text = QString::fromUtf16(u"\U0001F3B8 [Am]");
    const auto m = re.match(text);
    QVERIFY(m.hasMatch());
    // The astral character takes two UTF-16 units and the space one more, so the bracket starts at
    // index 3.
    QCOMPARE(m.capturedStart(), 3);
    QCOMPARE(m.captured(1), QStringLiteral("Am"));
}

void TestEcmaRegex::replaceTemplate_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("global");
    QTest::addColumn<QString>("expected");
    // $1 and $2 insert groups, and global true replaces every match.
    QTest::newRow("groups") << "(\\w)(\\d)" << "a1 b2" << "$2$1" << true << "1a 2b";
    QTest::newRow("first only") << "\\d" << "a1 b2" << "#" << false << "a# b2";
    // $& inserts the whole match and $$ a single dollar sign.
    QTest::newRow("whole and dollar") << "b" << "abc" << "[$&]$$" << true << "a[b]$c";
    QTest::newRow("named") << "(?<n>\\d+)" << "x12" << "<$<n>>" << true << "x<12>";
    // A reference to a group the pattern does not have stays as literal text.
    QTest::newRow("missing group stays literal") << "(a)" << "a" << "$2" << true << "$2";
    // x* matches empty at every position including the end, so each gap gets a dash, giving -a-b-.
    QTest::newRow("empty matches") << "x*" << "ab" << "-" << true << "-a-b-";
    // $` is the text before the match and $' the text after it: a + a + c + c = aacc.
    QTest::newRow("before and after") << "b" << "abc" << "$`$'" << true << "aacc";
}

void TestEcmaRegex::replaceTemplate()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(QString, replacement);
    QFETCH(bool, global);
    QFETCH(QString, expected);
    QCOMPARE(ecmaReplace(text, ecmaRegex(pattern), replacement, global), expected);
}

void TestEcmaRegex::replaceFunction()
{
    // The function form receives each match and returns its replacement text. Both bracketed names
    // are replaced here even though no global flag is passed.
    const auto re = ecmaRegex(u"\\[([^\\]]+)\\]");
    const QString out = ecmaReplace(QStringLiteral("[c]x[d]"), re,
                                    [](const QRegularExpressionMatch &m) { return m.captured(1).toUpper(); });
    QCOMPARE(out, QStringLiteral("CxD"));
}

void TestEcmaRegex::split_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("lines") << "\\r?\\n" << "a\r\nb\nc" << QStringList{"a", "b", "c"};
    // A trailing separator leaves an empty last piece.
    QTest::newRow("trailing separator") << "," << "a," << QStringList{"a", ""};
    // Captured groups are inserted between the pieces.
    QTest::newRow("captures kept") << "(-)" << "a-b" << QStringList{"a", "-", "b"};
    // An empty pattern splits the text into single UTF-16 units, with no empty pieces at either
    // end.
    QTest::newRow("empty pattern splits units") << "" << "ab" << QStringList{"a", "b"};
    // Empty input gives one empty string, not an empty list.
    QTest::newRow("empty text") << "," << "" << QStringList{""};
}

void TestEcmaRegex::split()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(ecmaSplit(text, ecmaRegex(pattern)), expected);
}

QTEST_GUILESS_MAIN(TestEcmaRegex)
#include "tst_ecma_regex.moc"

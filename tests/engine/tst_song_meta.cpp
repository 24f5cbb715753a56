/*
 * Checks two metadata parsers. parsePlainTextSongMeta takes capo, tempo, time and tuning lines out
 * of plain song text. parseSongSourceMetadata reads title, artist and key, and a flag decides
 * whether brace headers stay in the body. It also checks SongMetaInfo's emptiness tests. Each
 * X_data slot builds a table of rows that its paired slot fetches and compares. Unset optional
 * values are mapped to "-", so one string column covers both the set and unset cases.
 */
#include "engine/song_metadata.h"

#include <QTest>

using namespace stagora;

// Registering SongMetaInfo as a metatype lets isEmpty_data use it as a column type and lets
// isEmpty QFETCH it.
Q_DECLARE_METATYPE(stagora::SongMetaInfo)

namespace {

// An unset value becomes "-", which the rows use to mean "not set"; a set text is returned
// unchanged.
QString optText(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("-");
}

// An unset number becomes "-" and a set one its decimal form, so capo -1 reads "-1" and stays
// distinct from unset.
QString optNumber(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

} // namespace

class TestSongMeta : public QObject {
    Q_OBJECT
private slots:
    void plainMeta_data();
    void plainMeta();
    void isEmpty_data();
    void isEmpty();
    void sourceMeta_data();
    void sourceMeta();
};

// Each row gives the input text, the body expected after header lines are removed, and then capo,
// tempo, time and tuning ("-" when unset).
void TestSongMeta::plainMeta_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("capo");
    QTest::addColumn<QString>("tempo");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("tuning");

    // Keys match in any case and take spaces around key and value: " Tuning : DADGAD " yields
    // "DADGAD". The four header lines leave only "C\nla".
    QTest::newRow("all four") << "Capo: 2\nBPM: 96\ntime: 3/4\n Tuning : DADGAD \nC\nla"
                              << "C\nla"
                              << "2"
                              << "96"
                              << "3/4"
                              << "DADGAD";
    // The capo may be negative, and "tempo" is read as well as "BPM".
    QTest::newRow("negative capo, tempo word") << "CAPO:-1\ntempo:120\nla"
                                               << "la"
                                               << "-1"
                                               << "120"
                                               << "-"
                                               << "-";
    // A value with a unit does not parse, so the line is not a header and stays in the body word
    // for word.
    QTest::newRow("units stay in the body") << "capo: 2nd fret\ntempo: 120 bpm"
                                            << "capo: 2nd fret\ntempo: 120 bpm"
                                            << "-"
                                            << "-"
                                            << "-"
                                            << "-";
    // Only the first capo sets the value, but every capo line is removed from the body.
    QTest::newRow("first capo wins, both removed") << "capo: 2\nla\ncapo: 5"
                                                   << "la"
                                                   << "2"
                                                   << "-"
                                                   << "-"
                                                   << "-";
    // A value of only spaces removes the line without setting anything, so the next line's 6/8 is
    // taken.
    QTest::newRow("blank time removed, sets nothing") << "time:   \ntime: 6/8\nla"
                                                      << "la"
                                                      << "-"
                                                      << "-"
                                                      << "6/8"
                                                      << "-";
    // Unlike the row above, "time:" with nothing after the colon is not a header at all and stays.
    QTest::newRow("bare time stays") << "time:\nla"
                                     << "time:\nla"
                                     << "-"
                                     << "-"
                                     << "-"
                                     << "-";
    // Blank and whitespace-only lines are cut only at the start and end; the empty line between
    // the verses survives.
    QTest::newRow("blank lines trimmed around, kept inside") << "\n  \ncapo: 1\n\nverse one\n\nverse two\n \n"
                                                             << "verse one\n\nverse two"
                                                             << "1"
                                                             << "-"
                                                             << "-"
                                                             << "-";
    // With no header present, trailing spaces, a tab-only line and indentation all stay; trimming
    // touches only the outer blank lines.
    QTest::newRow("inner lines untouched") << "a  \n\t\n  b"
                                           << "a  \n\t\n  b"
                                           << "-"
                                           << "-"
                                           << "-"
                                           << "-";
    // CRLF ends a line, and the body comes back with "\n" breaks.
    QTest::newRow("CRLF") << "capo: 3\r\nla\r\nlo"
                          << "la\nlo"
                          << "3"
                          << "-"
                          << "-"
                          << "-";
    // A lone CR does not split lines, so "capo: 3\rla" is one line with no valid value and stays
    // whole.
    QTest::newRow("lone CR is no line break") << "capo: 3\rla"
                                              << "capo: 3\rla"
                                              << "-"
                                              << "-"
                                              << "-"
                                              << "-";
    // A capo too large for the number type removes its line but sets nothing, so the second line's
    // 4 is taken and the body ends up empty.
    QTest::newRow("overflowing capo reads none") << "capo: 99999999999999999999\ncapo: 4"
                                                 << ""
                                                 << "4"
                                                 << "-"
                                                 << "-"
                                                 << "-";
    // No-break spaces around the value are trimmed like ordinary spaces.
    QTest::newRow("NBSP around value") << "tempo:\u00a088\u00a0"
                                       << ""
                                       << "-"
                                       << "88"
                                       << "-"
                                       << "-";
    QTest::newRow("empty text") << ""
                                << ""
                                << "-"
                                << "-"
                                << "-"
                                << "-";
}

// Compares the body, then each field after mapping through optNumber or optText, so an unset field
// must match "-".
void TestSongMeta::plainMeta()
{
    QFETCH(QString, text);
    QFETCH(QString, body);
    QFETCH(QString, capo);
    QFETCH(QString, tempo);
    QFETCH(QString, time);
    QFETCH(QString, tuning);
    const PlainTextSongMetaResult result = parsePlainTextSongMeta(text);
    QCOMPARE(result.body(), body);
    QCOMPARE(optNumber(result.meta().capo()), capo);
    QCOMPARE(optNumber(result.meta().tempo()), tempo);
    QCOMPARE(optText(result.meta().time()), time);
    QCOMPARE(optText(result.meta().tuning()), tuning);
}

// The constructor arguments follow the order capo, tempo, time, tuning, as the row names show.
void TestSongMeta::isEmpty_data()
{
    QTest::addColumn<SongMetaInfo>("meta");
    QTest::addColumn<bool>("empty");
    QTest::newRow("nothing") << SongMetaInfo() << true;
    // A time of only spaces and an empty tuning both still count as empty.
    QTest::newRow("blank time") << SongMetaInfo(std::nullopt, std::nullopt, QStringLiteral("  "), QString()) << true;
    // A capo of 0 is a set value, so the info is not empty.
    QTest::newRow("capo 0") << SongMetaInfo(0, std::nullopt, std::nullopt, std::nullopt) << false;
    QTest::newRow("tempo") << SongMetaInfo(std::nullopt, 90, std::nullopt, std::nullopt) << false;
    QTest::newRow("tuning") << SongMetaInfo(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("DADGAD"))
                            << false;
}

// Each row also checks that isNotEmpty is the exact negation of isEmpty.
void TestSongMeta::isEmpty()
{
    QFETCH(SongMetaInfo, meta);
    QFETCH(bool, empty);
    QCOMPARE(meta.isEmpty(), empty);
    QCOMPARE(meta.isNotEmpty(), !empty);
}

// The preserve flag only governs brace-form headers; bracket and plain forms are removed either
// way. Unlike the plain parser, the last value wins here.
void TestSongMeta::sourceMeta_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("preserve");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("key");

    QTest::newRow("brace title preserved") << "{title: Song}\n[C]la" << true << "{title: Song}\n[C]la"
                                           << "Song"
                                           << "-"
                                           << "-";
    QTest::newRow("brace title removed") << "{title: Song}\n[C]la" << false << "[C]la"
                                         << "Song"
                                         << "-"
                                         << "-";
    // With preserve on, the bracket and plain artist lines are still removed; the later plain line
    // gives "Other".
    QTest::newRow("bracket and plain always removed") << "[artist: Someone]\nla\nartist: Other" << true << "la"
                                                      << "-"
                                                      << "Other"
                                                      << "-";
    // Inside braces, the short key "t", the "=" separator and padding spaces are accepted.
    QTest::newRow("brace t and =") << "{ t = Song }" << false << ""
                                   << "Song"
                                   << "-"
                                   << "-";
    // The plain form does not take the short "t", so the line stays in the body.
    QTest::newRow("plain t is no header") << "t: Song" << false << "t: Song"
                                          << "-"
                                          << "-"
                                          << "-";
    // "Do" does not parse as a chord, so no key is set, yet the line is still removed.
    QTest::newRow("key must be a chord") << "key: Do\nla" << true << "la"
                                         << "-"
                                         << "-"
                                         << "-";
    // The key name matches in any case, and the value keeps its flat sign as written.
    QTest::newRow("key kept as written") << "KEY: B♭" << true << ""
                                         << "-"
                                         << "-"
                                         << "B♭";
    QTest::newRow("last title wins") << "Title: A\nla\nTitle: B" << true << "la"
                                     << "B"
                                     << "-"
                                     << "-";
    // An empty later title is removed without clearing "A".
    QTest::newRow("empty value sets nothing") << "title: A\ntitle:   " << true << ""
                                              << "A"
                                              << "-"
                                              << "-";
    // Lines between start_of_tab and its short end "eot" are not read as headers; only the title
    // after the block is taken and removed.
    QTest::newRow("tab lines are not headers")
        << "{start_of_tab}\ntitle: x\n{eot}\ntitle: y" << true << "{start_of_tab}\ntitle: x\n{eot}"
        << "y"
        << "-"
        << "-";
    // The short "SOG" opener with padding and end_of_grid fence a grid, so the bracket line inside
    // stays.
    QTest::newRow("grid lines are not headers")
        << "{ SOG }\n[key: G]\n{end_of_grid}" << false << "{ SOG }\n[key: G]\n{end_of_grid}"
        << "-"
        << "-"
        << "-";
    // Here the body is not trimmed, and a lone CR does break lines: the CRLF becomes "\n", the
    // title line goes, and the CR before "la" becomes "\n".
    QTest::newRow("body not trimmed, CR breaks") << "\r\ntitle: A\rla\n"
                                                 << true << "\nla\n"
                                                 << "A"
                                                 << "-"
                                                 << "-";
    // A header must fill its whole line; trailing lyrics make it ordinary text.
    QTest::newRow("header with trailing text stays") << "{title: A} la" << false << "{title: A} la"
                                                     << "-"
                                                     << "-"
                                                     << "-";
    // "subtitle" is not read as a title, so no title is set and the line stays.
    QTest::newRow("subtitle is no title") << "{subtitle: S}" << false << "{subtitle: S}"
                                          << "-"
                                          << "-"
                                          << "-";
}

void TestSongMeta::sourceMeta()
{
    QFETCH(QString, text);
    QFETCH(bool, preserve);
    QFETCH(QString, body);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, key);
    // The flag is passed straight through, so the same input can give different bodies, as in the
    // first two rows.
    const SongSourceMetadata meta = parseSongSourceMetadata(text, preserve);
    QCOMPARE(meta.body(), body);
    QCOMPARE(optText(meta.title()), title);
    QCOMPARE(optText(meta.artist()), artist);
    QCOMPARE(optText(meta.key()), key);
}

// Runs the slots without a GUI application; the moc include is needed because the Q_OBJECT class
// lives in this .cpp.
QTEST_GUILESS_MAIN(TestSongMeta)
#include "tst_song_meta.moc"

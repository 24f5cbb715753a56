/*
 * Checks NashvilleNumberConverter, which rewrites a chord against a key as a scale-degree number
 * or a Roman numeral. convertChord takes a chord, a key and a mode. As the worked rows show, mode
 * 0 gives numbers and mode 1 Roman numerals, both counted from a minor key's relative major. Modes
 * 2 and 3 count from the key's own root instead. Input it cannot read comes back unchanged.
 * applyToChord wraps convertChord behind an on switch and an optional key.
 */
#include "engine/nashville_number_converter.h"

#include <QTest>

using namespace stagora;

class TestNashville : public QObject {
    Q_OBJECT
private slots:
    void convert_data();
    void convert();
    void apply();
};

void TestNashville::convert_data()
{
    QTest::addColumn<QString>("chord");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    // The worked example in its four modes.
    QTest::newRow("Dm7/F in Am mode 0") << "Dm7/F" << "Am" << 0 << "2m7/4";
    QTest::newRow("Dm7/F in Am mode 1") << "Dm7/F" << "Am" << 1 << "ii7/IV";
    QTest::newRow("Dm7/F in Am mode 2") << "Dm7/F" << "Am" << 2 << "4m7/♭6";
    QTest::newRow("Dm7/F in Am mode 3") << "Dm7/F" << "Am" << 3 << "iv7/♭VI";
    // Key of C: numbers and Roman.
    const struct {
        // Roman rows show minor as lower case in place of m, as in Am to vi, and write dim as °.
        // Accidentals on the root become ♯ or ♭ before the degree, while those in the suffix, like
        // b5, stay as typed.
        const char *chord, *number, *roman;
    } inC[] = {{"C", "1", "I"},           {"Am", "6m", "vi"},           {"Bb", "♭7", "♭VII"},
               {"F#m7b5", "♯4m7b5", "♯iv7b5"}, {"C/E", "1/3", "I/III"}, {"G/(B)", "5/7", "V/VII"},
               {"Cmaj7", "1maj7", "Imaj7"},  {"G7", "57", "V7"},         {"Dm7", "2m7", "ii7"},
               {"Cmin7", "1min7", "i7"},     {"C#m", "♭2m", "♭ii"},        {"Bdim", "7dim", "vii°"},
               {"Bdim7", "7dim7", "vii°7"},  {"Bø7", "7ø7", "viiø7"},     {"Caug", "1aug", "Iaug"},
               {"CM7", "1M7", "i7"},         {"c#m", "♭2m", "♭ii"},        {"B°", "7°", "vii°"}};
    for (const auto &row : inC) {
        // Each chord gives two rows, numbers in mode 0 and Roman numerals in mode 3; in C major
        // both modes count from C.
        QTest::newRow(qPrintable(QStringLiteral("%1 in C numbers").arg(row.chord))) << row.chord << "C" << 0 << row.number;
        QTest::newRow(qPrintable(QStringLiteral("%1 in C roman").arg(row.chord))) << row.chord << "C" << 3 << row.roman;
    }
    // Minor keys: relative major or own root.
    QTest::newRow("C in Am mode 0") << "C" << "Am" << 0 << "1";
    QTest::newRow("C in Am mode 1") << "C" << "Am" << 1 << "I";
    QTest::newRow("C in Am mode 2") << "C" << "Am" << 2 << "♭3";
    QTest::newRow("C in Am mode 3") << "C" << "Am" << 3 << "♭III";
    // The key is trimmed, and "am" reads as A minor. The next rows show AM also reading as minor,
    // while Amaj7 reads as major.
    QTest::newRow("lower-case key mode 0") << "Am" << "  am" << 0 << "6m";
    QTest::newRow("lower-case key mode 2") << "Am" << "  am" << 2 << "1m";
    QTest::newRow("AM key is minor") << "C" << "AM" << 0 << "1";
    QTest::newRow("Amaj7 key is major") << "A" << "Amaj7" << 0 << "1";
    // Modes outside 0..3 read as 0.
    QTest::newRow("mode 7") << "Dm7/F" << "Am" << 7 << "2m7/4";
    QTest::newRow("mode -1") << "Dm7/F" << "Am" << -1 << "2m7/4";
    // Unreadable input passes through.
    QTest::newRow("blank chord") << "   " << "C" << 0 << "   ";
    QTest::newRow("H key") << "C" << "H" << 0 << "C";
    QTest::newRow("digit key") << "G" << "1" << 0 << "G";
    QTest::newRow("lyric fragment") << "hello" << "C" << 0 << "hello";
    // Unicode flat signs are read in both chord and key: E♭ in the key of B♭ is 4.
    QTest::newRow("unicode flat key") << "E♭" << "B♭" << 0 << "4";
}

void TestNashville::convert()
{
    QFETCH(QString, chord);
    QFETCH(QString, key);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QCOMPARE(NashvilleNumberConverter::convertChord(chord, key, mode), expected);
}

void TestNashville::apply()
{
    // Blanks around the key are trimmed, so " C" still turns G into 5.
    QCOMPARE(NashvilleNumberConverter::applyToChord("G", true, 0, QStringLiteral(" C ")), QStringLiteral("5"));
    // With the switch off the chord is returned as it is.
    QCOMPARE(NashvilleNumberConverter::applyToChord("G", false, 0, QStringLiteral("C")), QStringLiteral("G"));
    // A blank key, or no key at all, also leaves the chord unchanged.
    QCOMPARE(NashvilleNumberConverter::applyToChord("G", true, 0, QStringLiteral("  ")), QStringLiteral("G"));
    QCOMPARE(NashvilleNumberConverter::applyToChord("G", true, 1, std::nullopt), QStringLiteral("G"));
}

QTEST_GUILESS_MAIN(TestNashville)
#include "tst_nashville.moc"

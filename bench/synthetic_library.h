/*
 * Builds a large, deterministic library for the benchmarks from the counts below; every value
 * comes from loop indices and fixed constants, so each call yields the same content. songText and
 * songId supply each song's text and id. syntheticLibrary builds the songs first, then the sets
 * that point at song ids, then the folders that point at set ids through the "set-" naming scheme.
 */
#pragma once

#include "common/date_time.h"
#include "library/records.h"

// A large library for the benchmarks: 10,000 songs of about 1.5 KB, 1,000 sets of 20 songs with a
// note and display overrides, 50 folders.
namespace stagora::bench {

constexpr int songCount = 10000;
constexpr int setCount = 1000;
// Song entries per set; with the leading note each set holds 21 entries.
constexpr int songsPerSet = 20;

inline QString songText(int i)
{
    // The artist cycles through 97 bands; song 200 gets Band 6.
    QString text = QStringLiteral("{title: Song %1}\n{artist: Band %2}\n{key: Am}\n\n").arg(i).arg(i % 97);
    // Four verses of six chord lines each, 24 lines, give the stated size.
    for (int verse = 0; verse < 4; ++verse) {
        text += QStringLiteral("{start_of_verse}\n");
        for (int line = 0; line < 6; ++line)
            text += QStringLiteral("[Am]Walking down the [F]road to[C] somewhere [G]new, line %1\n").arg(line);
        text += QStringLiteral("{end_of_verse}\n\n");
    }
    return text; // about 1.5 KB, a typical chord sheet
}

inline QString songId(int i)
{
    // Pads i with zeros to 12 decimal digits, so 42 ends in "000000000042" and all ids share one
    // length.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

inline Library syntheticLibrary()
{
    std::vector<Song> songs;
    songs.reserve(songCount);
    // Fixed base time; song i is stamped i times 1,000,123 microseconds later, so no two songs
    // share a modification time.
    const DateTime base = DateTime::fromMicrosecondsSinceEpoch(1700000000000000LL, true);
    const QString media = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08.pdf");
    for (int i = 0; i < songCount; ++i) {
        SongDisplay display = SongDisplay::defaults();
        // Every third song carries display overrides; the rest keep the defaults.
        if (i % 3 == 0)
            display = display.copyWith({.transposeKey = QStringLiteral("Bb"), .fontSize = 18.5, .bold = true});
        songs.emplace_back(Song::Fields{.id = songId(i),
                                        .title = QStringLiteral("Song %1").arg(i),
                                        .artist = QStringLiteral("Band %1").arg(i % 97),
                                        .key = QStringLiteral("Am"),
                                        .content = songText(i),
                                        .media = i % 50 == 0 ? std::optional<QString>(media) : std::nullopt,
                                        .bpm = 60 + i % 100,
                                        .durationSeconds = 180 + i % 120,
                                        .modifiedAt = base.addMicroseconds(qint64(i) * 1000123),
                                        .favorite = i % 7 == 0,
                                        .display = display});
    }
    std::vector<Setlist> sets;
    sets.reserve(setCount);
    for (int s = 0; s < setCount; ++s) {
        std::vector<SetEntry> entries;
        // Each set opens with a note entry before its songs.
        entries.emplace_back(QStringLiteral("note-%1").arg(s), SetEntryType::note, std::nullopt,
                             QStringLiteral("Tune to drop D"));
        SongSettings overrides;
        for (int k = 0; k < songsPerSet; ++k) {
            // For one set the picks differ by multiples of 101 below 2020, so its 20 songs are
            // distinct; set 1, k = 2 gives 37 + 202 = 239.
            const QString &id = songs[std::size_t((s * 37 + k * 101) % songCount)].id();
            entries.push_back(SetEntry::song(id));
            // k = 0, 5, 10 and 15, so each set holds four song overrides.
            if (k % 5 == 0)
                overrides.emplace_back(id, SongDisplay::defaults().copyWith({.chordColor = 2}));
        }
        sets.emplace_back(Setlist::Fields{.id = QStringLiteral("set-%1").arg(s),
                                          .name = QStringLiteral("Gig %1").arg(s),
                                          .date = QStringLiteral("2024-05-01T00:00:00.000"),
                                          .entries = std::move(entries),
                                          .songSettings = std::move(overrides)});
    }
    std::vector<SetGroup> groups;
    for (int g = 0; g < 50; ++g) {
        QStringList setIds;
        // Folder g holds sets g, g + 50, g + 100 and so on, 20 sets each, so every set lies in
        // exactly one folder.
        for (int s = g; s < setCount; s += 50)
            setIds << QStringLiteral("set-%1").arg(s);
        groups.emplace_back(QStringLiteral("group-%1").arg(g), QStringLiteral("Folder %1").arg(g),
                            defaultCollectionColor, setIds);
    }
    return Library(std::move(songs), std::move(sets), std::move(groups), 2, 1, QStringLiteral("de"));
}

} // namespace stagora::bench

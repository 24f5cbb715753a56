#pragma once

#include "common/clock.h"
#include "common/date_time.h"
#include "common/json.h"
#include "song_display.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace stagora {

// Colour of sets and folders that never chose one, as 32-bit ARGB.
inline constexpr qint64 defaultCollectionColor = 0xFF3A9BFF;

enum class SetEntryType { song, note, divider };
// Stored by value name: "song", "note", "divider".
QString setEntryTypeName(SetEntryType type);
std::optional<SetEntryType> setEntryTypeFromName(const QString &name);

// Order of the song list and of the open set's entries; never stored.
enum class SongSort { manual, titleAsc, titleDesc, artistAsc, artistDesc };
// The sidebar section shown; never stored.
enum class LibrarySection { songs, sets, groups };

// One song of the library.
class Song {
public:
    struct Fields {
        QString id{};
        QString title{};
        QString artist{};
        QString key{};
        QString category{};
        QString content{};
        std::optional<QString> media{};
        qint64 bpm = 0;
        qint64 durationSeconds = 0;
        DateTime modifiedAt = Clock::instance().now().toLocal(); // a song made here: now, local time
        bool favorite = false;
        SongDisplay display{};
    };
    explicit Song(Fields fields) : f_(std::move(fields)) {}

    struct Changes {
        std::optional<QString> title{};
        std::optional<QString> artist{};
        std::optional<QString> key{};
        std::optional<QString> content{};
        std::optional<SongDisplay> display{};
    };
    // Always renews modifiedAt to now (local time), also when nothing else changes.
    Song copyWith(const Changes &changes) const;
    Song copyWith() const { return copyWith(Changes{}); }

    Json toJson() const;
    // Throws TypeError on a shape fault.
    static Song fromJson(const Json &object);

    const QString &id() const { return f_.id; }
    const QString &title() const { return f_.title; }
    const QString &artist() const { return f_.artist; }
    const QString &key() const { return f_.key; }
    const QString &category() const { return f_.category; }
    const QString &content() const { return f_.content; }
    const std::optional<QString> &media() const { return f_.media; }
    qint64 bpm() const { return f_.bpm; }
    qint64 durationSeconds() const { return f_.durationSeconds; }
    const DateTime &modifiedAt() const { return f_.modifiedAt; }
    bool favorite() const { return f_.favorite; }
    const SongDisplay &display() const { return f_.display; }

    // modifiedAt compares by moment and zone.
    bool operator==(const Song &other) const;

private:
    Fields f_;
};

// One item of a set: a song, a note or a divider.
class SetEntry {
public:
    SetEntry(QString id, SetEntryType type, std::optional<QString> songId = std::nullopt, QString text = {})
        : id_(std::move(id)), type_(type), songId_(std::move(songId)), text_(std::move(text))
    {
    }
    // A song entry whose id is the song's id.
    static SetEntry song(const QString &songId) { return SetEntry(songId, SetEntryType::song, songId); }

    SetEntry copyWith(const QString &text) const { return SetEntry(id_, type_, songId_, text); }

    Json toJson() const;
    static SetEntry fromJson(const Json &object);

    const QString &id() const { return id_; }
    SetEntryType type() const { return type_; }
    bool isSong() const { return type_ == SetEntryType::song; }
    const std::optional<QString> &songId() const { return songId_; }
    const QString &text() const { return text_; }

    bool operator==(const SetEntry &) const = default;

private:
    QString id_;
    SetEntryType type_;
    std::optional<QString> songId_;
    QString text_;
};

// Per-song display overrides of a set, in insertion order.
using SongSettings = std::vector<std::pair<QString, SongDisplay>>;

// A set: an ordered list of songs, notes and dividers.
class Setlist {
public:
    struct Fields {
        QString id{};
        QString name{};
        QString description{};
        QString date{}; // ISO 8601 text, or empty
        qint64 color = defaultCollectionColor;
        // When given, the entries; else one song entry per id of songIds.
        std::optional<std::vector<SetEntry>> entries{};
        QStringList songIds{};
        // Only overrides of songs of the set are kept; a later pair for the same song wins.
        SongSettings songSettings{};
    };
    explicit Setlist(Fields fields);

    struct Changes {
        std::optional<QString> name{};
        std::optional<QString> description{};
        std::optional<QString> date{};
        std::optional<std::vector<SetEntry>> entries{};
        std::optional<QStringList> songIds{};
        std::optional<SongSettings> songSettings{};
    };
    // Keeps id and color. New songIds without entries keep notes and dividers among the songs
    // that stay; new songs go to the end. Overrides of songs that left the set are dropped.
    Setlist copyWith(const Changes &changes) const;

    Json toJson() const;
    static Setlist fromJson(const Json &object);

    const QString &id() const { return id_; }
    const QString &name() const { return name_; }
    const QString &description() const { return description_; }
    const QString &date() const { return date_; }
    qint64 color() const { return color_; }
    const std::vector<SetEntry> &entries() const { return *entries_; }
    const SongSettings &songSettings() const { return *songSettings_; }
    // The override for one song, if the set has one.
    std::optional<SongDisplay> songSetting(const QString &songId) const;
    // The songId of every song entry, in entry order.
    const QStringList &songIds() const { return songIds_; }
    // The name when it is not blank (untrimmed), else the day of the date, else the given
    // "untitled" text of the user's language.
    QString displayName(const QString &untitledText) const;

    bool operator==(const Setlist &other) const;

private:
    QString id_;
    QString name_;
    QString description_;
    QString date_;
    qint64 color_;
    std::shared_ptr<const std::vector<SetEntry>> entries_;
    std::shared_ptr<const SongSettings> songSettings_;
    QStringList songIds_;
};

// A folder of sets; a set may lie in several folders.
class SetGroup {
public:
    SetGroup(QString id, QString name, qint64 color = defaultCollectionColor, QStringList setIds = {})
        : id_(std::move(id)), name_(std::move(name)), color_(color), setIds_(std::move(setIds))
    {
    }

    SetGroup copyWith(QStringList setIds, std::optional<QString> name = std::nullopt) const
    {
        return SetGroup(id_, name ? std::move(*name) : name_, color_, std::move(setIds));
    }

    Json toJson() const;
    static SetGroup fromJson(const Json &object);

    const QString &id() const { return id_; }
    const QString &name() const { return name_; }
    qint64 color() const { return color_; }
    const QStringList &setIds() const { return setIds_; }

    bool operator==(const SetGroup &) const = default;

private:
    QString id_;
    QString name_;
    qint64 color_;
    QStringList setIds_;
};

// All songs, sets and folders, the default display settings of new songs, and the application's
// appearance and language settings. Its lists are shared, unchanged, between library versions.
class Library {
public:
    static constexpr int schemaVersion = 3;

    using SongList = std::shared_ptr<const std::vector<Song>>;
    using SetList = std::shared_ptr<const std::vector<Setlist>>;
    using GroupList = std::shared_ptr<const std::vector<SetGroup>>;

    // An empty library.
    Library();
    // The theme modes are taken as given; only fromJson clamps them.
    Library(std::vector<Song> songs, std::vector<Setlist> sets, std::vector<SetGroup> groups, int appThemeMode = 0,
            int songDisplayThemeMode = 0, QString language = {}, SongDisplay songDefaults = SongDisplay::defaults());

    struct Changes {
        std::optional<std::vector<Song>> songs{};
        std::optional<std::vector<Setlist>> sets{};
        std::optional<std::vector<SetGroup>> groups{};
        std::optional<int> appThemeMode{};
        std::optional<int> songDisplayThemeMode{};
        std::optional<QString> language{};
    };
    // A list that is not given is the very same list object in the copy, so an appearance or
    // language change alone can be told by identity. songDefaults always stays.
    Library copyWith(Changes changes) const;

    // Keys in a fixed order; never fails.
    Json toJson() const;
    // Throws FormatError "Unsupported library version" or "Invalid library relationships", or
    // TypeError on a shape fault; never returns a partial library.
    static Library fromJson(const Json &document);

    const std::vector<Song> &songs() const { return *songs_; }
    const std::vector<Setlist> &sets() const { return *sets_; }
    const std::vector<SetGroup> &groups() const { return *groups_; }
    const SongList &sharedSongs() const { return songs_; }
    const SetList &sharedSets() const { return sets_; }
    const GroupList &sharedGroups() const { return groups_; }
    int appThemeMode() const { return appThemeMode_; }
    int songDisplayThemeMode() const { return songDisplayThemeMode_; }
    const QString &language() const { return language_; }
    const SongDisplay &songDefaults() const { return songDefaults_; }

    // Same values; the lists compare by content.
    bool operator==(const Library &other) const;

private:
    Library(SongList songs, SetList sets, GroupList groups, int appThemeMode, int songDisplayThemeMode,
            QString language, SongDisplay songDefaults);

    SongList songs_;
    SetList sets_;
    GroupList groups_;
    int appThemeMode_;
    int songDisplayThemeMode_;
    QString language_;
    SongDisplay songDefaults_;
};

} // namespace stagora

/*
 * Brings outside material into the open library: plain song texts, PDF and image files, set
 * packages read from JSON, and backup libraries. Each path makes Song values with fresh ids,
 * appends them to a copy of library_.songs(), and hands one Library::Changes to commit, so the
 * library changes in a single step. Every entry point returns early while remoteReadOnly() holds.
 * The coroutines check it again after their awaits and stop once the QPointer to the controller
 * turns null. Media bytes go into the MediaStore before the songs that name them are committed,
 * and the media paths call sendMediaOf after the commit.
 */
#include "library_controller.h"

#include "common/ecma_string.h"
#include "common/errors.h"
#include "common/json.h"
#include "l10n/s.h"

#include <QPointer>
#include <QSet>

namespace stagora {
namespace {

// These caps bound the work one package can cause: more records or more entries than this refuse
// the whole package.
constexpr int maxPackageSongs = 5000;
constexpr int maxPackageEntries = 10000;
// Every song made from a set package gets this tempo and length; the package records are never
// read for them.
constexpr qint64 packageSongBpm = 90;
constexpr qint64 packageSongDurationSeconds = 210;

// Every refusal happens before importSetPackage reaches commit, so a refused package leaves the
// library untouched.
[[noreturn]] void refusePackage(const char *message)
{
    throw FormatError(QString::fromLatin1(message));
}

// A text member of a package record: absent or null reads as empty, another type ends the import.
QString packageText(const Json &object, const char *key)
{
    const Json *value = json::memberAt(object, key);
    if (!value || value->is_null())
        return QString();
    if (!value->is_string())
        throw TypeError(QStringLiteral("%1 is not a text").arg(QLatin1String(key)));
    return json::toQString(*value);
}

// An absent id has no kind and so answers false; audio and unknown kinds answer false too.
bool isPdfOrImage(const std::optional<QString> &id)
{
    const std::optional<MediaKind> kind = mediaKindOf(id);
    return kind == MediaKind::pdf || kind == MediaKind::image;
}

// The title of a media song: the file name without folder and extension; a name whose only dot
// leads it keeps it.
QString mediaSongTitle(const QString &path)
{
    // Cuts after the later of the last slash and the last backslash; lastIndexOf gives -1 when
    // neither is present, so +1 keeps the whole string. For "C:\docs/Lead.v2.pdf" this leaves
    // "Lead.v2.pdf", and the last dot then leaves "Lead.v2"; ".hidden" has its dot at 0 and stays
    // whole.
    QString name = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return ecmaTrim(name);
}

} // namespace

// Gives the song a fresh "song" id, the current local time and the library's default display
// settings; callers trim the texts first.
Song LibraryController::importedSong(const QString &title, const QString &artist, const QString &key,
                                     const QString &content, std::optional<QString> media)
{
    Song::Fields fields;
    fields.id = id(QStringLiteral("song"));
    fields.title = title;
    fields.artist = artist;
    fields.key = key;
    fields.content = content;
    fields.media = std::move(media);
    fields.modifiedAt = clock_->now().toLocal();
    fields.display = library_.songDefaults();
    return Song(std::move(fields));
}

// ---- song files

int LibraryController::importSongs(const std::vector<SongTexts> &records)
{
    // Leaving on an empty list also keeps songs[first] below in range.
    if (remoteReadOnly() || records.empty())
        return 0;
    std::vector<Song> songs = library_.songs();
    const size_t first = songs.size();
    for (const SongTexts &record : records) {
        QString title = ecmaTrim(record.title);
        if (title.isEmpty())
            title = S::current()->untitled();
        songs.push_back(importedSong(title, ecmaTrim(record.artist), ecmaTrim(record.key), record.content));
    }
    // The first imported song becomes both the selected song and the selected entry.
    selectedSongId_ = songs[first].id();
    selectedEntryId_ = songs[first].id();
    Library::Changes changes;
    changes.songs = std::move(songs);
    commit(library_.copyWith(std::move(changes)));
    // Every record yields a song, untitled ones included, so the record count is the import count.
    return int(records.size());
}

// ---- PDF and image files

QCoro::Task<int> LibraryController::importMediaSongs(QStringList paths)
{
    if (remoteReadOnly() || paths.isEmpty())
        co_return 0;
    // No file is copied when media cannot be added; the notice depends on whether the library is
    // in cloud mode.
    if (!canAddMedia()) {
        postNotice(cloudMode() ? S::current()->mediaNeedsFileSpace() : S::current()->mediaNeedsNewerPhoneApp());
        co_return 0;
    }
    // The controller may be destroyed during any co_await; self then reads null and the loop
    // leaves without touching members.
    QPointer<LibraryController> self(this);
    const MediaStore store = media();
    std::vector<Song> added;
    for (const QString &path : std::as_const(paths)) {
        std::optional<QString> mediaId;
        try {
            mediaId = co_await store.addFile(path);
        } catch (...) {
            // A file that cannot be copied is skipped; the others still come in.
        }
        if (!self)
            co_return 0;
        if (!mediaId)
            continue;
        // The song takes its title from the file name and a placeholder text as content, with no
        // artist or key.
        added.push_back(
            importedSong(mediaSongTitle(path), QString(), QString(), S::current()->mediaSongPlaceholder(), mediaId));
    }
    // The remote library may have closed while the files were copied.
    if (added.empty() || remoteReadOnly())
        co_return 0;

    // The songs are read only now, after all copying, so songs changed during the awaits are not
    // lost.
    std::vector<Song> songs = library_.songs();
    songs.insert(songs.end(), added.begin(), added.end());
    selectedSongId_ = added.front().id();
    selectedEntryId_ = added.front().id();
    Library::Changes changes;
    changes.songs = std::move(songs);
    commit(library_.copyWith(std::move(changes)));
    sendMediaOf(added);
    co_return int(added.size());
}

// ---- set packages

QCoro::Task<void> LibraryController::storePackageMedia(Json package)
{
    // A package without an object "media" member stores nothing; each member maps a media id to
    // base64 text.
    const Json *files = package.is_object() ? json::memberAt(package, "media") : nullptr;
    if (!files || !files->is_object())
        co_return;
    const MediaStore store = media();
    for (const auto &[key, value] : files->items()) {
        const QString id = json::toQString(key);
        // Audio stays with the phone; only what the song view shows is taken.
        if (!isPdfOrImage(id) || !value.is_string())
            continue;
        // With strict decoding, any invalid base64 makes decoded false, and that file is skipped
        // instead of stored in part.
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(value.get_ref<const std::string &>()), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            continue;
        // A failed store of one file is ignored; the rest are still tried.
        try {
            co_await store.addBytes(id, decoded.decoded);
        } catch (...) {
        }
    }
}

// Returns the new set's id. It returns an empty string when the library is read-only or the commit
// fails, and it throws when the package is malformed.
QString LibraryController::importSetPackage(const Json &package)
{
    // Nothing may look imported while the library cannot take it.
    if (remoteReadOnly())
        return QString();

    if (!package.is_object())
        refusePackage("Invalid Cantavo set package.");
    const Json *format = json::memberAt(package, "format");
    const Json *version = json::memberAt(package, "format_version");
    const Json *setRecord = json::memberAt(package, "set");
    const Json *records = json::memberAt(package, "songs");
    if (!format || *format != "cantavo_set" || !version || !version->is_number() || *version != 1 || !setRecord ||
        !setRecord->is_object() || !records || !records->is_array())
        refusePackage("Invalid Cantavo set package.");
    // The size check comes before the loop, so an oversized package builds no songs at all.
    if (records->size() > size_t(maxPackageSongs))
        refusePackage("Set package is too large.");

    std::vector<Song> newSongs;
    SongSettings overrides;
    // Maps each package song id to its fresh id; it also catches a package id used twice.
    QHash<QString, QString> newIdOf;
    for (const Json &record : *records) {
        const Json *songRecord = record.is_object() ? json::memberAt(record, "song") : nullptr;
        const Json *setSong = record.is_object() ? json::memberAt(record, "set_song") : nullptr;
        if (!songRecord || !songRecord->is_object() || (setSong && !setSong->is_null() && !setSong->is_object()))
            refusePackage("Invalid song record.");
        const std::optional<QString> oldId = json::stringAt(*songRecord, "songs_item_id");
        if (!oldId || oldId->isEmpty() || newIdOf.contains(*oldId))
            refusePackage("Invalid song identifier.");

        // A media id of any kind other than PDF or image is dropped, so the song stands without
        // media.
        std::optional<QString> media = packageText(*songRecord, "songs_media");
        if (!isPdfOrImage(media))
            media.reset();
        Song::Fields fields;
        fields.id = id(QStringLiteral("song"));
        fields.title = packageText(*songRecord, "songs_title");
        fields.artist = packageText(*songRecord, "songs_summary_title");
        fields.key = packageText(*songRecord, "songs_key");
        fields.content = packageText(*songRecord, "songs_song");
        fields.media = std::move(media);
        fields.bpm = packageSongBpm;
        fields.durationSeconds = packageSongDurationSeconds;
        fields.modifiedAt = clock_->now().toLocal();
        // The song's own display settings come from the same record that holds its texts.
        fields.display = SongDisplay::fromJson(*songRecord);
        const Song song(std::move(fields));
        newIdOf.insert(*oldId, song.id());

        // The set's view of the song: its own settings with what the set changed on top.
        Json display = song.display().toJson();
        if (setSong && setSong->is_object()) {
            for (const auto &[key, value] : setSong->items()) {
                // Dropping the first four characters turns "set_songs_key" into "songs_key", the
                // name in the song's own display JSON, so a set value overwrites the song's. Null
                // values leave the song's value in place.
                if (key.rfind("set_songs_", 0) == 0 && !value.is_null())
                    display[key.substr(4)] = value;
            }
        }
        overrides.emplace_back(song.id(), SongDisplay::fromJson(display));
        newSongs.push_back(song);
    }

    std::vector<SetEntry> entries;
    const Json *listed = json::memberAt(package, "stagora_entries");
    // Without a listed order, each new song enters the set once, in package order.
    if (!listed || listed->is_null()) {
        for (const Song &song : newSongs)
            entries.push_back(SetEntry::song(song.id()));
    } else {
        if (!listed->is_array() || listed->size() > size_t(maxPackageEntries))
            refusePackage("Invalid set entries.");
        QSet<QString> entryIds;
        size_t songEntries = 0;
        bool distinct = true;
        for (const Json &element : *listed) {
            const SetEntry entry = SetEntry::fromJson(element);
            if (entry.isSong()) {
                // A song entry resolves through newIdOf; a missing id or one that no package song
                // carries refuses the package.
                const QString newId = entry.songId() ? newIdOf.value(*entry.songId()) : QString();
                if (newId.isEmpty())
                    refusePackage("Unknown song reference.");
                entries.push_back(SetEntry::song(newId));
                ++songEntries;
            } else {
                // A non-song entry gets a fresh id named after its type and keeps its text.
                entries.emplace_back(id(setEntryTypeName(entry.type())), entry.type(), std::nullopt, entry.text());
            }
            // Any repeated entry id refuses the package below.
            if (entryIds.contains(entries.back().id()))
                distinct = false;
            entryIds.insert(entries.back().id());
        }
        // Every song of the package stands in the set exactly once.
        if (!distinct || songEntries != newSongs.size())
            refusePackage("Duplicate or missing set entries.");
    }

    Setlist::Fields setFields;
    setFields.id = id(QStringLiteral("set"));
    const Json *name = json::memberAt(*setRecord, "sets_name");
    // An absent or null name gets the default; any other non-text value throws through
    // packageText.
    setFields.name = !name || name->is_null() ? QStringLiteral("Cantavo Set") : packageText(*setRecord, "sets_name");
    setFields.description = packageText(*setRecord, "sets_description");
    setFields.date = packageText(*setRecord, "sets_date");
    setFields.entries = std::move(entries);
    setFields.songSettings = std::move(overrides);
    const Setlist set(std::move(setFields));

    std::vector<Song> songs = library_.songs();
    songs.insert(songs.end(), newSongs.begin(), newSongs.end());
    // changesAddingSet supplies the set part; the songs are added after it.
    Library::Changes changes = changesAddingSet(set);
    changes.songs = std::move(songs);
    // When the commit fails, no media are sent and no id is returned.
    if (!commit(library_.copyWith(std::move(changes))))
        return QString();
    sendMediaOf(newSongs);
    return set.id();
}

// ---- backups

QCoro::Task<std::optional<LibraryController::MergeCounts>>
LibraryController::mergeBackup(Library library, std::map<QString, QByteArray> files)
{
    if (remoteReadOnly())
        co_return std::nullopt;
    QPointer<LibraryController> self(this);
    // Media are stored before anything is merged, and a failure for one id is ignored.
    const MediaStore store = media();
    // Every kind, audio too: a backup is the whole library. Bytes that do not match their id are
    // not stored.
    for (const auto &[id, bytes] : files) {
        try {
            co_await store.addBytes(id, bytes);
        } catch (...) {
        }
        // The controller may be destroyed while bytes are stored; nothing is merged then.
        if (!self)
            co_return std::nullopt;
    }
    // The remote library may have closed while the media were stored.
    if (remoteReadOnly())
        co_return std::nullopt;

    // An item whose id the open library already has keeps its present version, and the backup's
    // copy is ignored.
    QSet<QString> songIds;
    for (const Song &song : library_.songs())
        songIds.insert(song.id());
    QSet<QString> setIds;
    for (const Setlist &set : library_.sets())
        setIds.insert(set.id());
    QSet<QString> groupIds;
    for (const SetGroup &group : library_.groups())
        groupIds.insert(group.id());

    std::vector<Song> newSongs;
    for (const Song &song : library.songs()) {
        if (!songIds.contains(song.id())) {
            newSongs.push_back(song);
            // Adding the id here also drops a second song with the same id inside the backup
            // itself.
            songIds.insert(song.id());
        }
    }
    std::vector<Setlist> newSets;
    for (const Setlist &set : library.sets()) {
        if (!setIds.contains(set.id())) {
            newSets.push_back(set);
            setIds.insert(set.id());
        }
    }
    // setIds now holds the open library's sets and the new ones: what a new folder may list.
    std::vector<SetGroup> newGroups;
    for (const SetGroup &group : library.groups()) {
        if (groupIds.contains(group.id()))
            continue;
        // A new folder keeps only set ids that the open library or this merge holds, in their
        // backup order.
        QStringList kept;
        for (const QString &setId : group.setIds()) {
            if (setIds.contains(setId))
                kept << setId;
        }
        newGroups.emplace_back(group.id(), group.name(), group.color(), kept);
    }

    MergeCounts counts;
    // With nothing new, zero counts come back and no commit happens.
    if (newSongs.empty() && newSets.empty() && newGroups.empty())
        co_return counts;
    // The counts cover songs and sets; new folders are not counted.
    counts.sets = int(newSets.size());
    counts.songs = int(newSongs.size());

    Library::Changes changes;
    std::vector<Song> songs = library_.songs();
    songs.insert(songs.end(), newSongs.begin(), newSongs.end());
    changes.songs = std::move(songs);
    std::vector<Setlist> sets = library_.sets();
    sets.insert(sets.end(), newSets.begin(), newSets.end());
    changes.sets = std::move(sets);
    std::vector<SetGroup> groups = library_.groups();
    groups.insert(groups.end(), newGroups.begin(), newGroups.end());
    changes.groups = std::move(groups);
    // A failed commit reports nullopt, as a read-only library does.
    if (!commit(library_.copyWith(std::move(changes))))
        co_return std::nullopt;
    sendMediaOf(newSongs);
    co_return counts;
}

} // namespace stagora

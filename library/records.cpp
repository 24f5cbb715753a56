/*
 * Converts the library records (songs, set entries, sets, folders and the whole library) to and
 * from JSON, and builds the derived state that sets keep. Library::fromJson reads the version and
 * settings, then each array through the record readers. For versions 1 and 2 it folds each set's
 * old "groupId" into the folder lists. It then builds the Library and runs validate, which throws
 * on the first repeated or dangling id. The copyWith methods return new records and never change
 * the source; Setlist and Library hold their lists behind shared pointers to const vectors, so a
 * copy can reuse an unchanged list object.
 */
#include "records.h"

#include "common/clock.h"
#include "common/ecma_string.h"
#include "json_read.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace stagora {

using namespace jsonread;

namespace {

// Room for every key up front: growing an object copies its members (their keys are const).
Json objectWithRoom(std::size_t keys)
{
    Json object = Json::object();
    object.get_ref<Json::object_t &>().reserve(keys);
    return object;
}

// Builds a JSON array of the strings in list order, with its storage reserved to the exact count.
Json stringArray(const QStringList &list)
{
    Json array = Json::array();
    array.get_ref<Json::array_t &>().reserve(std::size_t(list.size()));
    for (const QString &text : list)
        array.push_back(json::fromQString(text));
    return array;
}

// The text form of any JSON value, as a date reader sees it: a string as it is, anything else as
// its JSON text (so a number such as 20240131 still reads as a date).
QString textForm(const Json &value)
{
    return value.is_string() ? json::toQString(value) : json::writeCompact(value);
}

// Used as the modifiedAt of an edited song and as the fallback when a stored song has no readable
// modifiedAt.
DateTime localNow()
{
    return Clock::instance().now().toLocal();
}

[[noreturn]] void invalidRelationships()
{
    // Every relationship fault throws this same message, so a caller cannot tell which rule
    // failed.
    throw FormatError(QStringLiteral("Invalid library relationships"));
}

// Whether a list of ids names one twice. Sorting views is much cheaper than hashing for the short
// lists of one set or folder, which a large library has by the thousand.
class DuplicateCheck {
public:
    // Projects each item to a view, sorts the views and looks for two equal neighbours; for
    // example ["a","b","a"] sorts to ["a","a","b"] and gives true. An empty range gives false. The
    // views point into the range's strings, so they are only used before returning.
    template <typename Range, typename Project> bool anyRepeated(const Range &range, Project project)
    {
        views_.clear();
        for (const auto &item : range)
            views_.push_back(project(item));
        std::sort(views_.begin(), views_.end());
        return std::adjacent_find(views_.begin(), views_.end()) != views_.end();
    }

private:
    // Kept between calls so one validate pass reuses its capacity; cleared at the start of each
    // call.
    std::vector<QStringView> views_;
};

// Throws on the second occurrence of any id; otherwise returns the ids for membership lookups.
// count only sizes the set up front.
QSet<QString> uniqueIds(qsizetype count, const auto &items)
{
    QSet<QString> ids;
    ids.reserve(count);
    for (const auto &item : items) {
        if (ids.contains(item.id()))
            invalidRelationships();
        ids.insert(item.id());
    }
    return ids;
}

// The tests run in a fixed order; the first that fails ends the read.
void validate(const Library &library)
{
    const QSet<QString> songIds = uniqueIds(qsizetype(library.songs().size()), library.songs());
    const QSet<QString> setIds = uniqueIds(qsizetype(library.sets().size()), library.sets());
    uniqueIds(qsizetype(library.groups().size()), library.groups());

    DuplicateCheck check;
    const auto self = [](const QString &id) { return QStringView(id); };
    for (const SetGroup &group : library.groups()) {
        if (check.anyRepeated(group.setIds(), self))
            invalidRelationships();
        for (const QString &setId : group.setIds()) {
            if (!setIds.contains(setId))
                invalidRelationships();
        }
    }
    for (const Setlist &set : library.sets()) {
        // This compares entry ids, not song ids; repeated songs are caught by the last loop.
        if (check.anyRepeated(set.entries(), [](const SetEntry &entry) { return QStringView(entry.id()); }))
            invalidRelationships();
        for (const SetEntry &entry : set.entries()) {
            // A song entry with no songId fails here; notes and dividers are not checked for one.
            if (entry.isSong() && (!entry.songId() || !songIds.contains(*entry.songId())))
                invalidRelationships();
        }
    }
    // Two entries with different entry ids but the same song still fail here.
    for (const Setlist &set : library.sets()) {
        if (check.anyRepeated(set.songIds(), self))
            invalidRelationships();
    }
}

} // namespace

// Every enumerator returns inside the switch; the final return is reached only for a value outside
// the three.
QString setEntryTypeName(SetEntryType type)
{
    switch (type) {
    case SetEntryType::song:
        return QStringLiteral("song");
    case SetEntryType::note:
        return QStringLiteral("note");
    case SetEntryType::divider:
        return QStringLiteral("divider");
    }
    return QStringLiteral("song");
}

// Exact, case-sensitive match, so "Song" gives none and SetEntry::fromJson throws.
std::optional<SetEntryType> setEntryTypeFromName(const QString &name)
{
    if (name == u"song")
        return SetEntryType::song;
    if (name == u"note")
        return SetEntryType::note;
    if (name == u"divider")
        return SetEntryType::divider;
    return std::nullopt;
}

// ---- Song ----

Song Song::copyWith(const Changes &changes) const
{
    // Starts from a copy of every field; id, bpm, durationSeconds, category, media and favorite
    // cannot be changed through Changes.
    Fields f = f_;
    if (changes.title)
        f.title = *changes.title;
    if (changes.artist)
        f.artist = *changes.artist;
    if (changes.key)
        f.key = *changes.key;
    if (changes.content)
        f.content = *changes.content;
    if (changes.display)
        f.display = *changes.display;
    f.modifiedAt = localNow();
    return Song(std::move(f));
}

Json Song::toJson() const
{
    // Room for twelve keys; "media" is left out rather than written as null when the song has
    // none.
    Json object = objectWithRoom(12);
    object["id"] = json::fromQString(f_.id);
    object["title"] = json::fromQString(f_.title);
    object["artist"] = json::fromQString(f_.artist);
    object["key"] = json::fromQString(f_.key);
    object["bpm"] = f_.bpm;
    object["durationSeconds"] = f_.durationSeconds;
    object["category"] = json::fromQString(f_.category);
    object["content"] = json::fromQString(f_.content);
    object["favorite"] = f_.favorite;
    object["display"] = f_.display.toJson();
    if (f_.media)
        object["media"] = json::fromQString(*f_.media);
    // Written as ISO 8601 text, which fromJson reads back through DateTime::parse.
    object["modifiedAt"] = json::fromQString(f_.modifiedAt.toIso8601());
    return object;
}

// The eight required members throw when missing or of the wrong type. A missing favorite reads as
// false, and a missing display keeps the Fields default. A missing or unparseable modifiedAt
// becomes the current local time.
Song Song::fromJson(const Json &object)
{
    expectObject(object, "A song");
    Fields f;
    f.id = requiredString(object, "id");
    f.title = requiredString(object, "title");
    f.artist = requiredString(object, "artist");
    f.key = requiredString(object, "key");
    f.bpm = requiredInteger(object, "bpm");
    f.durationSeconds = requiredInteger(object, "durationSeconds");
    f.category = requiredString(object, "category");
    f.content = requiredString(object, "content");
    f.favorite = optionalBool(object, "favorite").value_or(false);
    if (const Json *display = present(object, "display"))
        f.display = SongDisplay::fromJson(expectObject(*display, "\"display\""));
    f.media = optionalString(object, "media");
    const Json *modified = present(object, "modifiedAt");
    std::optional<DateTime> modifiedAt = modified ? DateTime::parse(textForm(*modified)) : std::nullopt;
    f.modifiedAt = modifiedAt ? *modifiedAt : localNow();
    return Song(std::move(f));
}

bool Song::operator==(const Song &other) const
{
    const Fields &a = f_, &b = other.f_;
    return a.id == b.id && a.title == b.title && a.artist == b.artist && a.key == b.key && a.category == b.category &&
           a.content == b.content && a.media == b.media && a.bpm == b.bpm && a.durationSeconds == b.durationSeconds &&
           a.modifiedAt.isIdentical(b.modifiedAt) && a.favorite == b.favorite && a.display == b.display;
}

// ---- SetEntry ----

Json SetEntry::toJson() const
{
    // At most four keys. "note" is written for notes and dividers only, so a song entry's text is
    // not stored.
    Json object = objectWithRoom(4);
    object["id"] = json::fromQString(id_);
    object["type"] = json::fromQString(setEntryTypeName(type_));
    if (songId_)
        object["songId"] = json::fromQString(*songId_);
    if (type_ != SetEntryType::song)
        object["note"] = json::fromQString(text_);
    return object;
}

// A song entry without "songId" is accepted here and rejected later by validate when read as part
// of a library. A missing note gives empty text.
SetEntry SetEntry::fromJson(const Json &object)
{
    expectObject(object, "A set entry");
    QString id = requiredString(object, "id");
    const QString typeName = requiredString(object, "type");
    const auto type = setEntryTypeFromName(typeName);
    if (!type)
        throw TypeError(QStringLiteral("Unknown set entry type \"%1\"").arg(typeName));
    return SetEntry(std::move(id), *type, optionalString(object, "songId"),
                    optionalString(object, "note").value_or(QString()));
}

// ---- Setlist ----

Setlist::Setlist(Fields fields)
    : id_(std::move(fields.id)), name_(std::move(fields.name)), description_(std::move(fields.description)),
      date_(std::move(fields.date)), color_(fields.color)
{
    std::vector<SetEntry> entries;
    // Given entries win even when the vector is empty; otherwise songIds ["a","b"] become two song
    // entries whose entry ids are "a" and "b".
    if (fields.entries) {
        entries = std::move(*fields.entries);
    } else {
        entries.reserve(std::size_t(fields.songIds.size()));
        for (const QString &songId : std::as_const(fields.songIds))
            entries.push_back(SetEntry::song(songId));
    }
    // songIds_ is derived, never stored separately: the songId of each song entry that has one, in
    // entry order.
    songIds_.reserve(qsizetype(entries.size()));
    for (const SetEntry &entry : entries) {
        if (entry.isSong() && entry.songId())
            songIds_.append(*entry.songId());
    }
    entries_ = std::make_shared<const std::vector<SetEntry>>(std::move(entries));

    SongSettings settings;
    // Overrides are kept only for songs of the set, found by binary search over sorted views of
    // songIds_. For example, pairs (x,d1), (y,d2), (x,d3), (z,d4) in a set of songs x and y give
    // [(x,d3), (y,d2)]. The views stay valid because songIds_ is not changed again here.
    if (!fields.songSettings.empty()) {
        std::vector<QStringView> members(songIds_.cbegin(), songIds_.cend());
        std::sort(members.begin(), members.end());
        // Index of each kept song in settings, so a repeated pair replaces the value in place.
        QHash<QString, std::size_t> position;
        for (auto &[songId, display] : fields.songSettings) {
            if (!std::binary_search(members.cbegin(), members.cend(), QStringView(songId)))
                continue;
            // Like a map: the later value for a song replaces the earlier one in its place.
            const auto it = position.constFind(songId);
            if (it != position.cend()) {
                settings[*it].second = std::move(display);
            } else {
                position.insert(songId, settings.size());
                settings.emplace_back(std::move(songId), std::move(display));
            }
        }
    }
    songSettings_ = std::make_shared<const SongSettings>(std::move(settings));
}

// A given songSettings, or the current one, passes through the constructor's filter again, so
// overrides of songs that left the set are dropped.
Setlist Setlist::copyWith(const Changes &changes) const
{
    Fields f;
    f.id = id_;
    f.name = changes.name.value_or(name_);
    f.description = changes.description.value_or(description_);
    f.date = changes.date.value_or(date_);
    f.color = color_;
    f.songSettings = changes.songSettings.value_or(*songSettings_);
    if (changes.entries) {
        // Given entries take priority over given songIds.
        f.entries = *changes.entries;
    } else if (changes.songIds) {
        // Notes and dividers stay where they are among the songs that remain; the remaining song
        // entries take the new ids in order, and ids left over are appended.
        const QStringList &ids = *changes.songIds;
        const QSet<QString> wanted(ids.cbegin(), ids.cend());
        QSet<QString> used;
        std::vector<SetEntry> rebuilt;
        rebuilt.reserve(entries_->size() + std::size_t(ids.size()));
        // Example: entries [song a, note n, song b, song c] with new ids ["c","a","d"]. a is
        // wanted and becomes c; n stays; b is dropped; c becomes a. d is then appended, giving [c,
        // n, a, d].
        qsizetype next = 0;
        for (const SetEntry &entry : *entries_) {
            if (!entry.isSong()) {
                rebuilt.push_back(entry);
                continue;
            }
            if (!entry.songId() || !wanted.contains(*entry.songId()))
                continue;
            // When more old song entries are wanted than there are ids, as with a song listed
            // twice, the extra entries are dropped.
            if (next < ids.size()) {
                used.insert(ids[next]);
                rebuilt.push_back(SetEntry::song(ids[next++]));
            }
        }
        // Ids already placed, and repeats within ids, are appended only once.
        for (const QString &id : ids) {
            if (used.contains(id))
                continue;
            used.insert(id);
            rebuilt.push_back(SetEntry::song(id));
        }
        f.entries = std::move(rebuilt);
    } else {
        // Unchanged entries are copied into a new vector; the copy does not share the old one.
        f.entries = *entries_;
    }
    return Setlist(std::move(f));
}

std::optional<SongDisplay> Setlist::songSetting(const QString &songId) const
{
    // A linear scan; the constructor leaves at most one pair per song, so the first match is the
    // only one.
    for (const auto &[id, display] : *songSettings_) {
        if (id == songId)
            return display;
    }
    return std::nullopt;
}

QString Setlist::displayName(const QString &untitledText) const
{
    // ecmaTrim only tests for blankness; the untrimmed name is returned. A date is cut before its
    // first 'T', and a date without 'T' is returned whole.
    if (!ecmaTrim(name_).isEmpty())
        return name_;
    if (!date_.isEmpty()) {
        const qsizetype t = date_.indexOf(u'T');
        return t < 0 ? date_ : date_.left(t);
    }
    return untitledText;
}

Json Setlist::toJson() const
{
    Json object = objectWithRoom(8);
    object["id"] = json::fromQString(id_);
    object["name"] = json::fromQString(name_);
    object["description"] = json::fromQString(description_);
    object["date"] = json::fromQString(date_);
    // songIds is written next to entries, but fromJson reads it only when "entries" is absent.
    object["songIds"] = stringArray(songIds_);
    Json entries = Json::array();
    entries.get_ref<Json::array_t &>().reserve(entries_->size());
    for (const SetEntry &entry : *entries_)
        entries.push_back(entry.toJson());
    object["entries"] = std::move(entries);
    object["color"] = color_;
    Json settings = objectWithRoom(songSettings_->size());
    for (const auto &[songId, display] : *songSettings_)
        settings[songId.toStdString()] = display.toJson();
    object["songSettings"] = std::move(settings);
    return object;
}

Setlist Setlist::fromJson(const Json &object)
{
    expectObject(object, "A set");
    Fields f;
    f.id = requiredString(object, "id");
    f.name = requiredString(object, "name");
    f.description = optionalString(object, "description").value_or(QString());
    f.date = optionalString(object, "date").value_or(QString());
    // Entries win over songIds; with neither, the set is empty.
    if (const Json *entries = optionalArray(object, "entries")) {
        std::vector<SetEntry> list;
        list.reserve(entries->size());
        for (const Json &entry : *entries)
            list.push_back(SetEntry::fromJson(entry));
        f.entries = std::move(list);
    } else if (const Json *songIds = optionalArray(object, "songIds")) {
        f.songIds = stringList(*songIds, "songIds");
    }
    f.color = optionalInteger(object, "color").value_or(defaultCollectionColor);
    // A present "songSettings" that is not an object throws; its members become pairs in object
    // order, which the constructor then filters.
    if (const Json *settings = present(object, "songSettings")) {
        expectObject(*settings, "\"songSettings\"");
        f.songSettings.reserve(settings->size());
        for (const auto &[songId, display] : settings->items())
            f.songSettings.emplace_back(json::toQString(songId), SongDisplay::fromJson(display));
    }
    return Setlist(std::move(f));
}

bool Setlist::operator==(const Setlist &other) const
{
    // songIds_ is not compared; it follows from the entries.
    return id_ == other.id_ && name_ == other.name_ && description_ == other.description_ && date_ == other.date_ &&
           color_ == other.color_ && *entries_ == *other.entries_ && *songSettings_ == *other.songSettings_;
}

// ---- SetGroup ----

Json SetGroup::toJson() const
{
    Json object = objectWithRoom(4);
    object["id"] = json::fromQString(id_);
    object["name"] = json::fromQString(name_);
    object["color"] = color_;
    object["setIds"] = stringArray(setIds_);
    return object;
}

// A missing "setIds" gives an empty folder, and a missing color gives the default.
SetGroup SetGroup::fromJson(const Json &object)
{
    expectObject(object, "A folder");
    QString id = requiredString(object, "id");
    QString name = requiredString(object, "name");
    const qint64 color = optionalInteger(object, "color").value_or(defaultCollectionColor);
    const Json *setIds = optionalArray(object, "setIds");
    return SetGroup(std::move(id), std::move(name), color, setIds ? stringList(*setIds, "setIds") : QStringList());
}

// ---- Library ----

Library::Library()
    : Library(std::make_shared<const std::vector<Song>>(), std::make_shared<const std::vector<Setlist>>(),
              std::make_shared<const std::vector<SetGroup>>(), 0, 0, QString(), SongDisplay::defaults())
{
}

// Wraps each vector in a new shared const vector and delegates to the private constructor.
Library::Library(std::vector<Song> songs, std::vector<Setlist> sets, std::vector<SetGroup> groups, int appThemeMode,
                 int songDisplayThemeMode, QString language, SongDisplay songDefaults)
    : Library(std::make_shared<const std::vector<Song>>(std::move(songs)),
              std::make_shared<const std::vector<Setlist>>(std::move(sets)),
              std::make_shared<const std::vector<SetGroup>>(std::move(groups)), appThemeMode, songDisplayThemeMode,
              std::move(language), std::move(songDefaults))
{
}

// Takes the shared lists as they are; copyWith relies on this to keep unchanged list objects.
Library::Library(SongList songs, SetList sets, GroupList groups, int appThemeMode, int songDisplayThemeMode,
                 QString language, SongDisplay songDefaults)
    : songs_(std::move(songs)), sets_(std::move(sets)), groups_(std::move(groups)), appThemeMode_(appThemeMode),
      songDisplayThemeMode_(songDisplayThemeMode), language_(std::move(language)),
      songDefaults_(std::move(songDefaults))
{
}

// Changes are taken by value so that given lists are moved, not copied, into their new shared
// vectors.
Library Library::copyWith(Changes changes) const
{
    return Library(changes.songs ? std::make_shared<const std::vector<Song>>(std::move(*changes.songs)) : songs_,
                   changes.sets ? std::make_shared<const std::vector<Setlist>>(std::move(*changes.sets)) : sets_,
                   changes.groups ? std::make_shared<const std::vector<SetGroup>>(std::move(*changes.groups)) : groups_,
                   changes.appThemeMode.value_or(appThemeMode_),
                   changes.songDisplayThemeMode.value_or(songDisplayThemeMode_),
                   changes.language ? std::move(*changes.language) : language_, songDefaults_);
}

// Always writes the current schemaVersion and never a "groupId", so a file read as version 1 or 2
// is written back in the folder-list form. "language" is left out when empty.
Json Library::toJson() const
{
    Json document = objectWithRoom(8);
    document["schemaVersion"] = schemaVersion;
    document["app_theme_mode"] = appThemeMode_;
    document["song_display_theme_mode"] = songDisplayThemeMode_;
    if (!language_.isEmpty())
        document["language"] = json::fromQString(language_);
    document["displayDefaults"] = songDefaults_.toJson();

    Json songs = Json::array();
    songs.get_ref<Json::array_t &>().reserve(songs_->size());
    for (const Song &song : *songs_)
        songs.push_back(song.toJson());
    document["songs"] = std::move(songs);

    Json sets = Json::array();
    sets.get_ref<Json::array_t &>().reserve(sets_->size());
    for (const Setlist &set : *sets_)
        sets.push_back(set.toJson());
    document["sets"] = std::move(sets);

    Json groups = Json::array();
    groups.get_ref<Json::array_t &>().reserve(groups_->size());
    for (const SetGroup &group : *groups_)
        groups.push_back(group.toJson());
    document["groups"] = std::move(groups);
    return document;
}

Library Library::fromJson(const Json &document)
{
    expectObject(document, "A library");

    const Json *version = json::memberAt(document, "schemaVersion");
    // A missing or non-number version reads as 0 and is rejected; the string "3" is rejected as
    // well.
    const double versionValue = version && version->is_number() ? version->get<double>() : 0.0;
    if (versionValue != 1.0 && versionValue != 2.0 && versionValue != 3.0)
        throw FormatError(QStringLiteral("Unsupported library version"));

    const int appThemeMode = clampedInteger(document, "app_theme_mode", 0, 2, 0);
    const int songDisplayThemeMode = clampedInteger(document, "song_display_theme_mode", 0, 2, 0);
    const Json *languageValue = json::memberAt(document, "language");
    // A language that is not a string, or displayDefaults that are not an object, fall back to
    // empty and to the defaults instead of throwing.
    QString language = languageValue && languageValue->is_string() ? json::toQString(*languageValue) : QString();
    const Json *defaultsValue = json::memberAt(document, "displayDefaults");
    SongDisplay songDefaults =
        defaultsValue && defaultsValue->is_object() ? SongDisplay::fromJson(*defaultsValue) : SongDisplay::defaults();

    // The three arrays are required; the settings above are not.
    const Json &songArray = requiredArray(document, "songs");
    const Json &setArray = requiredArray(document, "sets");
    const Json &groupArray = requiredArray(document, "groups");

    std::vector<Song> songs;
    songs.reserve(songArray.size());
    for (const Json &song : songArray)
        songs.push_back(Song::fromJson(song));
    std::vector<Setlist> sets;
    sets.reserve(setArray.size());
    for (const Json &set : setArray)
        sets.push_back(Setlist::fromJson(set));
    std::vector<SetGroup> groups;
    groups.reserve(groupArray.size());
    for (const Json &group : groupArray)
        groups.push_back(SetGroup::fromJson(group));

    // Before version 3 a set named its one folder itself ("groupId"); fold those sets into the
    // folder's list, after the sets the folder already lists.
    if (versionValue != 3.0) {
        // First drops repeats from the folder's own list, keeping the first place. It then appends
        // sets whose raw "groupId" is this folder's id, in set order. setArray[i] and sets[i]
        // match because sets was read one per element in order. Example: folder F lists
        // ["s2","s2"]; s1 and s2 name F and s3 names G, giving ["s2","s1"].
        for (SetGroup &group : groups) {
            QStringList setIds;
            QSet<QString> listed;
            for (const QString &setId : group.setIds()) {
                if (!listed.contains(setId)) {
                    listed.insert(setId);
                    setIds.append(setId);
                }
            }
            const std::string groupId = group.id().toStdString();
            for (std::size_t i = 0; i < setArray.size(); ++i) {
                const Json *owner = json::memberAt(setArray[i], "groupId");
                if (owner && owner->is_string() && owner->get_ref<const std::string &>() == groupId &&
                    !listed.contains(sets[i].id())) {
                    listed.insert(sets[i].id());
                    setIds.append(sets[i].id());
                }
            }
            // Keeps the folder's name and color; only its set list changes.
            group = group.copyWith(std::move(setIds));
        }
    }

    Library library(std::move(songs), std::move(sets), std::move(groups), appThemeMode, songDisplayThemeMode,
                    std::move(language), std::move(songDefaults));
    // Checked after the folds so that folded ids must also name existing sets; a throw here means
    // no library is returned.
    validate(library);
    return library;
}

bool Library::operator==(const Library &other) const
{
    // Lists compare by content, so equal libraries need not share list objects.
    return *songs_ == *other.songs_ && *sets_ == *other.sets_ && *groups_ == *other.groups_ &&
           appThemeMode_ == other.appThemeMode_ && songDisplayThemeMode_ == other.songDisplayThemeMode_ &&
           language_ == other.language_ && songDefaults_ == other.songDefaults_;
}

} // namespace stagora

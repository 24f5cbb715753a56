/*
 * Holds the controller's editing operations: the new-song draft, songs, sets, the entries of the
 * open set, and folders. Each one builds a new Library from library_ by copyWith and hands it to
 * commit, which may drop it. Lookups go through findSong, findSet and activeSetPtr, whose pointers
 * are read before commit replaces library_. Draft edits and view state such as the selection, open
 * set and search change in the controller itself, and notify is called explicitly only where no
 * commit follows. Reordering of entries and collections goes through moveWithin.
 */
#include "library_controller.h"

#include "common/ecma_string.h"
#include "common/errors.h"
#include "l10n/s.h"

#include <QSet>

#include <algorithm>

namespace stagora {
namespace {

// Every new song and every new draft starts with this tempo and length. saveSongDraft keeps
// whatever values the draft carries by then.
constexpr qint64 newSongBpm = 90;
constexpr qint64 newSongDurationSeconds = 210;

QString trimmed(const QString &text)
{
    return ecmaTrim(text);
}

// Blankness is judged after ecmaTrim, so a title of spaces alone counts as empty in saveSongDraft
// and hasDraftContent.
bool isBlank(const QString &text)
{
    return ecmaTrim(text).isEmpty();
}

// Takes the item at from out and puts it at to of the shortened list; false when either position
// lies outside the list.
template <typename List> bool moveWithin(List &items, int from, int to)
{
    // Example: items a,b,c,d with from 1 and to 3. Taking b out leaves a,c,d, and inserting it at
    // 3 of that shorter list gives a,c,d,b. Both positions are checked against the original size.
    const auto size = qsizetype(items.size());
    if (from < 0 || to < 0 || from >= size || to >= size)
        return false;
    auto item = std::move(items[from]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(item));
    return true;
}

} // namespace

// ---- helpers

Library LibraryController::withSets(std::vector<Setlist> sets) const
{
    // Only the set list of the open library is replaced; its songs and folders are passed on as
    // they are.
    Library::Changes changes;
    changes.sets = std::move(sets);
    return library_.copyWith(std::move(changes));
}

void LibraryController::replaceSet(const Setlist &set)
{
    // Every set with the id is replaced. When none has it, an unchanged list still goes to commit.
    std::vector<Setlist> sets = library_.sets();
    for (Setlist &existing : sets) {
        if (existing.id() == set.id())
            existing = set;
    }
    commit(withSets(std::move(sets)));
}

// ---- the new-song draft

void LibraryController::startSongDraft()
{
    // Refused while read-only, without notifying.
    if (remoteReadOnly())
        return;
    // showDraft keeps an existing draft, so starting again shows the same draft with its text.
    showDraft();
    notify();
}

void LibraryController::showDraft()
{
    // A new draft remembers the set open at its creation; later calls reuse both the draft and
    // that set.
    if (!draftSong_) {
        draftSetId_ = openSetId_;
        Song::Fields fields;
        // The draft's id has the prefix "draft". Saving builds a new song under a fresh "song" id,
        // so the draft's id never enters the library.
        fields.id = id(QStringLiteral("draft"));
        fields.bpm = newSongBpm;
        fields.durationSeconds = newSongDurationSeconds;
        fields.modifiedAt = clock_->now().toLocal();
        // The draft takes the library's display defaults, as addSong does.
        fields.display = library_.songDefaults();
        draftSong_.emplace(std::move(fields));
    }
    // The draft returns to its set, unless that set is gone.
    openSetId_ = draftSetId_ && findSet(*draftSetId_) ? draftSetId_ : std::nullopt;
    openGroupId_.reset();
    // The folder always closes. The draft shows in the set section when its set still exists, else
    // in the song section.
    section_ = openSetId_ ? LibrarySection::sets : LibrarySection::songs;
    draftOpen_ = true;
    editorVisible_ = true;
    // Each showing of the draft clears the search and any earlier title error.
    searchText_.clear();
    draftError_.reset();
}

void LibraryController::startSongDraftFrom(const SongTexts &texts)
{
    if (remoteReadOnly())
        return;
    // Dropping the draft makes showDraft build a fresh one, and its set becomes the set open now.
    draftSong_.reset();
    showDraft();
    Song::Changes changes;
    changes.title = texts.title;
    changes.artist = texts.artist;
    changes.key = texts.key;
    changes.content = texts.content;
    // Marked dirty at once, so hasDraftContent counts the given texts before the user edits
    // anything.
    draftSong_ = draftSong_->copyWith(changes);
    draftDirty_ = true;
    notify();
}

bool LibraryController::saveSongDraft()
{
    // Returns false without an open draft, and the state stays as it is.
    if (remoteReadOnly() || !draftOpen_ || !draftSong_)
        return false;
    const Song draft = *draftSong_;
    // A blank title keeps the draft open and sets the title error in the user's language.
    if (isBlank(draft.title())) {
        draftError_ = S::current()->enterSongTitle();
        notify();
        return false;
    }

    // The draft is copied field by field under a new id and the current time. Title and artist are
    // trimmed; key and content are kept exactly.
    Song::Fields fields;
    fields.id = id(QStringLiteral("song"));
    fields.title = trimmed(draft.title());
    fields.artist = trimmed(draft.artist());
    fields.key = draft.key();
    fields.category = draft.category();
    fields.content = draft.content();
    fields.bpm = draft.bpm();
    fields.durationSeconds = draft.durationSeconds();
    fields.modifiedAt = clock_->now().toLocal();
    fields.display = draft.display();
    const Song song(std::move(fields));

    // Computed from the library before the draft state is cleared. The song joins the draft's set
    // only if that set still exists.
    Library::Changes changes = changesAddingSong(song, draftSetId_);

    draftSong_.reset();
    draftSetId_.reset();
    draftError_.reset();
    draftDirty_ = false;
    draftOpen_ = false;
    // The saved song becomes the selection both as a song and as an entry, since a song's set
    // entry carries the song's id.
    selectedSongId_ = song.id();
    selectedEntryId_ = song.id();
    searchText_.clear();
    commit(library_.copyWith(std::move(changes)));
    return true;
}

void LibraryController::cancelSongDraft()
{
    // Cancelling never commits and works even while read-only. It drops the draft and its set, and
    // only notifies.
    draftDirty_ = false;
    draftSong_.reset();
    draftSetId_.reset();
    draftError_.reset();
    draftOpen_ = false;
    notify();
}

bool LibraryController::hasDraftContent() const
{
    // Example: a dirty draft whose title is spaces and whose content is empty has no content, but
    // a title "A" alone is enough.
    return draftSong_ && draftDirty_ && (!isBlank(draftSong_->title()) || !isBlank(draftSong_->content()));
}

std::optional<QString> LibraryController::draftSetName() const
{
    // Returns none when the draft has no set or its set was deleted meanwhile.
    const Setlist *set = draftSetId_ ? findSet(*draftSetId_) : nullptr;
    return set ? std::optional<QString>(set->name()) : std::nullopt;
}

// ---- songs

QString LibraryController::addSong(const SongTexts &texts)
{
    // addSong does not check read-only itself. The id comes back only when commit takes the
    // change.
    Song::Fields fields;
    fields.id = id(QStringLiteral("song"));
    fields.title = trimmed(texts.title);
    // A blank title becomes the catalogue's untitled text, where saveSongDraft refuses it instead.
    if (fields.title.isEmpty())
        fields.title = S::current()->untitled();
    fields.artist = trimmed(texts.artist);
    fields.key = texts.key;
    fields.content = texts.content;
    fields.bpm = newSongBpm;
    fields.durationSeconds = newSongDurationSeconds;
    fields.modifiedAt = clock_->now().toLocal();
    fields.display = library_.songDefaults();
    const Song song(std::move(fields));

    // The new song joins the open set when one is open.
    const Setlist *open = activeSetPtr();
    Library::Changes changes = changesAddingSong(song, open ? std::optional<QString>(open->id()) : std::nullopt);
    selectedSongId_ = song.id();
    selectedEntryId_ = song.id();
    // A song that was never added has no id to hand back.
    return commit(library_.copyWith(std::move(changes))) ? song.id() : QString();
}

void LibraryController::updateSong(const Song &song)
{
    // An edit of the shown draft changes only draftSong_ and notifies; nothing goes through
    // commit.
    if (draftOpen_ && draftSong_ && song.id() == draftSong_->id()) {
        draftSong_ = song;
        draftDirty_ = true;
        // A title that is no longer blank clears the error saveSongDraft set.
        if (!isBlank(song.title()))
            draftError_.reset();
        notify();
        return;
    }
    std::vector<Song> songs = library_.songs();
    bool found = false;
    // Every library song with the id is replaced. An unknown id changes nothing, with no commit
    // and no notify.
    for (Song &existing : songs) {
        if (existing.id() == song.id()) {
            existing = song;
            found = true;
        }
    }
    if (!found)
        return;
    Library::Changes changes;
    changes.songs = std::move(songs);
    commit(library_.copyWith(std::move(changes)));
}

void LibraryController::deleteSongs(const QStringList &ids)
{
    QSet<QString> doomed;
    // Unknown ids are left out; when none is known nothing changes and nothing notifies.
    for (const QString &id : ids) {
        if (findSong(id))
            doomed.insert(id);
    }
    if (doomed.isEmpty())
        return;

    std::vector<Song> songs;
    songs.reserve(library_.songs().size());
    for (const Song &song : library_.songs()) {
        if (!doomed.contains(song.id()))
            songs.push_back(song);
    }

    // A deleted selection moves to the first surviving song id of the open set, else to the first
    // remaining library song, else to none. An open set whose songs all go leaves nothing
    // selected, even when the library has other songs.
    if (selectedSongId_ && doomed.contains(*selectedSongId_)) {
        std::optional<QString> next;
        if (const Setlist *open = activeSetPtr()) {
            for (const QString &songId : open->songIds()) {
                if (!doomed.contains(songId)) {
                    next = songId;
                    break;
                }
            }
        } else if (!songs.empty()) {
            next = songs.front().id();
        }
        selectedSongId_ = next;
        selectedEntryId_ = next;
    }

    // Notes and dividers stay; the sets' overrides of the deleted songs leave with their entries.
    std::vector<Setlist> sets = library_.sets();
    // Only sets that hold a deleted song get a new copy; the others stay as they were.
    for (Setlist &set : sets) {
        const auto &entries = set.entries();
        const bool touched = std::any_of(entries.begin(), entries.end(), [&](const SetEntry &entry) {
            return entry.isSong() && entry.songId() && doomed.contains(*entry.songId());
        });
        if (!touched)
            continue;
        std::vector<SetEntry> kept;
        for (const SetEntry &entry : entries) {
            if (!(entry.isSong() && entry.songId() && doomed.contains(*entry.songId())))
                kept.push_back(entry);
        }
        Setlist::Changes changes;
        changes.entries = std::move(kept);
        set = set.copyWith(changes);
    }

    Library::Changes changes;
    changes.songs = std::move(songs);
    changes.sets = std::move(sets);
    // Media files of the deleted songs stay in the media store.
    commit(library_.copyWith(std::move(changes)));
}

SongDisplay LibraryController::displayFor(const Song &song) const
{
    // Only the open set's override counts; overrides in other sets are never consulted.
    if (const Setlist *open = activeSetPtr()) {
        if (std::optional<SongDisplay> override = open->songSetting(song.id()))
            return *override;
    }
    return song.display();
}

void LibraryController::updateDisplay(const Song &song, const SongDisplay &display)
{
    const Setlist *open = activeSetPtr();
    // With no set open, or while the draft shows, the settings go into the song through
    // updateSong, which also reaches the draft.
    if (!open || draftOpen_) {
        Song::Changes changes;
        changes.display = display;
        updateSong(song.copyWith(changes));
        return;
    }
    // A pair already there for the song is replaced at its position; otherwise a new pair is
    // appended.
    SongSettings settings = open->songSettings();
    const auto existing =
        std::find_if(settings.begin(), settings.end(), [&](const auto &pair) { return pair.first == song.id(); });
    if (existing != settings.end())
        existing->second = display;
    else
        settings.emplace_back(song.id(), display);
    Setlist::Changes changes;
    changes.songSettings = std::move(settings);
    replaceSet(open->copyWith(changes));
}

// ---- sets

QString LibraryController::addSet(const QString &name, const QString &date, const QString &description)
{
    // A new set starts with no entries. Name and description are trimmed; the date is kept as
    // given.
    Setlist::Fields fields;
    fields.id = id(QStringLiteral("set"));
    fields.name = trimmed(name);
    fields.description = trimmed(description);
    fields.date = date;
    fields.entries = std::vector<SetEntry>{};
    const Setlist set(std::move(fields));

    // changesAddingSet also puts the set into the open folder, if one is open.
    return commit(library_.copyWith(changesAddingSet(set))) ? set.id() : QString();
}

void LibraryController::updateSet(const QString &id, const QString &name, const QString &description,
                                  const QString &date)
{
    // An unknown id is ignored without a commit.
    const Setlist *set = findSet(id);
    if (!set)
        return;
    Setlist::Changes changes;
    changes.name = trimmed(name);
    changes.description = trimmed(description);
    changes.date = date;
    replaceSet(set->copyWith(changes));
}

void LibraryController::deleteSet(const QString &id)
{
    if (!findSet(id))
        return;
    // Deleting the open set closes it and clears both selections.
    if (openSetId_ == id) {
        openSetId_.reset();
        selectedSongId_.reset();
        selectedEntryId_.reset();
    }
    std::vector<Setlist> sets;
    sets.reserve(library_.sets().size());
    for (const Setlist &set : library_.sets()) {
        if (set.id() != id)
            sets.push_back(set);
    }
    std::vector<SetGroup> groups = library_.groups();
    // The set is removed from every folder that lists it; a folder left empty stays.
    for (SetGroup &group : groups) {
        if (group.setIds().contains(id)) {
            QStringList setIds = group.setIds();
            setIds.removeAll(id);
            group = group.copyWith(std::move(setIds));
        }
    }
    // The set's songs stay in the library.
    Library::Changes changes;
    changes.sets = std::move(sets);
    changes.groups = std::move(groups);
    commit(library_.copyWith(std::move(changes)));
}

QString LibraryController::duplicateSet(const QString &id)
{
    const Setlist *found = findSet(id);
    // Unlike the other edits here, an unknown id throws, before any new id is drawn.
    if (!found)
        throw ArgumentError(QStringLiteral("id"), QStringLiteral("Unknown set"), id);
    const Setlist source = *found;

    // The copy's id comes before those of its notes and dividers.
    const QString copyId = this->id(QStringLiteral("set"));
    std::vector<SetEntry> entries;
    entries.reserve(source.entries().size());
    for (const SetEntry &entry : source.entries()) {
        // Song entries are rebuilt from the song's id alone. Notes and dividers get new ids
        // prefixed with their type's name, keeping type and text.
        if (entry.isSong() && entry.songId())
            entries.push_back(SetEntry::song(*entry.songId()));
        else
            entries.emplace_back(this->id(setEntryTypeName(entry.type())), entry.type(), std::nullopt, entry.text());
    }
    Setlist::Fields fields;
    fields.id = copyId;
    // The name gets the catalogue's copy suffix; overrides, colour, date and description are
    // copied as they are.
    fields.name = S::current()->copyNameSuffix(source.name());
    fields.description = source.description();
    fields.date = source.date();
    fields.color = source.color();
    fields.entries = std::move(entries);
    fields.songSettings = source.songSettings();
    const Setlist copy(std::move(fields));

    return commit(library_.copyWith(changesAddingSet(copy))) ? copyId : QString();
}

void LibraryController::addSongsToSet(const QString &setId, const QStringList &songIds)
{
    const Setlist *set = findSet(setId);
    if (!set)
        return;
    QStringList ids;
    QSet<QString> seen;
    // Example: a set with song ids a,b,a, given b,c,x where x is no library song, ends with a,b,c.
    // Duplicates go, and unknown or present ids are skipped.
    for (const QString &songId : set->songIds()) {
        if (!seen.contains(songId)) {
            seen.insert(songId);
            ids.append(songId);
        }
    }
    for (const QString &songId : songIds) {
        if (findSong(songId) && !seen.contains(songId)) {
            seen.insert(songId);
            ids.append(songId);
        }
    }
    // Notes and dividers keep their places; new songs go to the end.
    Setlist::Changes changes;
    changes.songIds = std::move(ids);
    replaceSet(set->copyWith(changes));
}

void LibraryController::removeFromSet(const QString &setId, const QString &songId)
{
    const Setlist *set = findSet(setId);
    if (!set)
        return;
    // Every occurrence of the song leaves the set.
    QStringList ids = set->songIds();
    ids.removeAll(songId);
    Setlist::Changes changes;
    changes.songIds = std::move(ids);
    replaceSet(set->copyWith(changes));
}

// ---- entries of the open set

void LibraryController::addSetEntry(SetEntryType type, const QString &text)
{
    const Setlist *open = activeSetPtr();
    // Only notes and dividers are added this way; songs join through addSongsToSet. Without an
    // open set nothing happens.
    if (!open || type == SetEntryType::song)
        return;
    std::vector<SetEntry> entries = open->entries();
    // Appended at the end under a new id prefixed with the type's name, with no song id.
    entries.emplace_back(id(setEntryTypeName(type)), type, std::nullopt, text);
    Setlist::Changes changes;
    changes.entries = std::move(entries);
    replaceSet(open->copyWith(changes));
}

void LibraryController::updateSetEntry(const QString &id, const QString &text)
{
    const Setlist *open = activeSetPtr();
    if (!open)
        return;
    std::vector<SetEntry> entries = open->entries();
    for (SetEntry &entry : entries) {
        // The text is replaced on every entry with the id. An unknown id still commits an
        // unchanged list.
        if (entry.id() == id)
            entry = entry.copyWith(text);
    }
    Setlist::Changes changes;
    changes.entries = std::move(entries);
    replaceSet(open->copyWith(changes));
}

void LibraryController::removeSetEntry(const QString &id)
{
    const Setlist *open = activeSetPtr();
    if (!open)
        return;
    // When the removed entry was the selected one, both selections clear.
    if (selectedEntryId_ == id) {
        selectedEntryId_.reset();
        selectedSongId_.reset();
    }
    // Every entry of a song shares the song's id, so all of them leave.
    std::vector<SetEntry> entries = open->entries();
    std::erase_if(entries, [&](const SetEntry &entry) { return entry.id() == id; });
    Setlist::Changes changes;
    changes.entries = std::move(entries);
    replaceSet(open->copyWith(changes));
}

void LibraryController::reorderSetEntries(int from, int to)
{
    const Setlist *open = activeSetPtr();
    // Refused while a non-blank search narrows the list; from and to index the set's full entry
    // list.
    if (!open || !isBlank(searchText_))
        return;
    std::vector<SetEntry> entries = open->entries();
    if (!moveWithin(entries, from, to))
        return;
    Setlist::Changes changes;
    changes.entries = std::move(entries);
    replaceSet(open->copyWith(changes));
}

// ---- folders

void LibraryController::addGroup(const QString &name, const QStringList &setIds)
{
    // Unknown and repeated set ids are dropped, and the rest keep their given order.
    QStringList ids;
    for (const QString &setId : setIds) {
        if (findSet(setId) && !ids.contains(setId))
            ids.append(setId);
    }
    Library::Changes changes;
    std::vector<SetGroup> groups = library_.groups();
    // The new folder goes to the end of the folder list with the default colour.
    groups.emplace_back(id(QStringLiteral("group")), trimmed(name), defaultCollectionColor, std::move(ids));
    changes.groups = std::move(groups);
    commit(library_.copyWith(std::move(changes)));
}

void LibraryController::updateGroup(const QString &id, const QString &name, const QStringList &setIds)
{
    std::vector<SetGroup> groups = library_.groups();
    // An unknown folder is ignored without a commit.
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const SetGroup &g) { return g.id() == id; });
    if (group == groups.end())
        return;
    QStringList ids;
    for (const QString &setId : setIds) {
        if (findSet(setId) && !ids.contains(setId))
            ids.append(setId);
    }
    *group = group->copyWith(std::move(ids), trimmed(name));
    Library::Changes changes;
    changes.groups = std::move(groups);
    commit(library_.copyWith(std::move(changes)));
}

void LibraryController::deleteGroup(const QString &id)
{
    std::vector<SetGroup> groups = library_.groups();
    // When no folder had the id, nothing changes.
    const auto removed = std::erase_if(groups, [&](const SetGroup &group) { return group.id() == id; });
    if (removed == 0)
        return;
    if (openGroupId_ == id)
        openGroupId_.reset();
    // Its sets stay.
    Library::Changes changes;
    changes.groups = std::move(groups);
    commit(library_.copyWith(std::move(changes)));
}

void LibraryController::reorderCollections(int from, int to)
{
    // After canReorderCollections allows it, the shown list decides what moves: folders at the top
    // level of the folder section, the whole set list when no folder is open, otherwise the open
    // folder's set ids.
    if (!canReorderCollections())
        return;
    Library::Changes changes;
    if (atFolderTopLevel()) {
        std::vector<SetGroup> groups = library_.groups();
        if (!moveWithin(groups, from, to))
            return;
        changes.groups = std::move(groups);
        commit(library_.copyWith(std::move(changes)));
        return;
    }
    const SetGroup *folder = activeGroupPtr();
    if (!folder) {
        std::vector<Setlist> sets = library_.sets();
        if (!moveWithin(sets, from, to))
            return;
        commit(withSets(std::move(sets)));
        return;
    }

    QStringList setIds = folder->setIds();
    if (!moveWithin(setIds, from, to))
        return;
    if (remoteLibraryOpen_) {
        // The phone keeps no order of a folder's sets apart from the order of the set list, so the
        // places the folder's sets hold in the set list take them in the folder's new order.
        const QSet<QString> members(setIds.begin(), setIds.end());
        std::vector<Setlist> ordered;
        for (const QString &setId : setIds) {
            if (const Setlist *set = findSet(setId))
                ordered.push_back(*set);
        }
        std::vector<Setlist> sets = library_.sets();
        // Example: sets s1,x,s2,s3, whose folder members s1,s2,s3 are now ordered s3,s1,s2. The
        // member slots 0, 2 and 3 take s3, s1 and s2, giving s3,x,s1,s2, and x keeps its place.
        size_t next = 0;
        for (Setlist &set : sets) {
            if (members.contains(set.id()) && next < ordered.size())
                set = ordered[next++];
        }
        changes.sets = std::move(sets);
    }
    // The folder's own set id order is stored in every case, with or without a remote library.
    const QString folderId = folder->id();
    std::vector<SetGroup> groups = library_.groups();
    for (SetGroup &group : groups) {
        if (group.id() == folderId)
            group = group.copyWith(setIds);
    }
    changes.groups = std::move(groups);
    commit(library_.copyWith(std::move(changes)));
}

Library::Changes LibraryController::changesAddingSong(const Song &song, const std::optional<QString> &setId) const
{
    Library::Changes changes;
    std::vector<Song> songs = library_.songs();
    songs.push_back(song);
    changes.songs = std::move(songs);
    // The song always joins the song list. It is appended to the set only when that set exists.
    if (setId && findSet(*setId)) {
        std::vector<Setlist> sets = library_.sets();
        for (Setlist &set : sets) {
            if (set.id() == *setId) {
                Setlist::Changes joined;
                joined.songIds = set.songIds() + QStringList{song.id()};
                set = set.copyWith(joined);
            }
        }
        changes.sets = std::move(sets);
    }
    return changes;
}

Library::Changes LibraryController::changesAddingSet(const Setlist &set) const
{
    Library::Changes changes;
    std::vector<Setlist> sets = library_.sets();
    sets.push_back(set);
    changes.sets = std::move(sets);
    // With a folder open, the set joins the end of its list; otherwise only the set list changes.
    if (const SetGroup *folder = activeGroupPtr()) {
        const QString folderId = folder->id();
        std::vector<SetGroup> groups = library_.groups();
        for (SetGroup &group : groups) {
            if (group.id() == folderId)
                group = group.copyWith(group.setIds() + QStringList{set.id()});
        }
        changes.groups = std::move(groups);
    }
    return changes;
}

} // namespace stagora

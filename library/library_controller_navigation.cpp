/*
 * Keeps the library screen's view state (section, open set and group, search text, sort choices,
 * selection and panel toggles) and derives from it the lists the screen shows. Each mutator writes
 * its fields and then calls notify(), so listeners hear one update per action. Lookups by id go
 * through hash maps that are rebuilt only when the library hands out a different song or set list.
 * The visible song list is cached against a key of all its inputs. The find and active methods
 * return pointers; the ById, active and selected accessors return copies.
 */
#include "library_controller.h"

#include "common/ecma_string.h"
#include "engine/song_search.h"
#include "l10n/message_lookup.h"

#include <algorithm>

namespace stagora {

// ---- navigation and view state

void LibraryController::navigate(LibrarySection section)
{
    section_ = section;
    // Moving to any section drops the open set, the open group and the search, but keeps the
    // selection and every sort choice.
    openSetId_.reset();
    openGroupId_.reset();
    searchText_.clear();
    draftOpen_ = false;
    notify();
}

void LibraryController::openSet(const QString &id)
{
    draftOpen_ = false;
    section_ = LibrarySection::sets;
    openSetId_ = id;
    // The open group survives only if it lists this set, so opening a set from elsewhere does not
    // leave an unrelated group open.
    if (const SetGroup *group = activeGroupPtr(); !group || !group->setIds().contains(id))
        openGroupId_.reset();
    searchText_.clear();
    // A newly opened set always starts in its stored order.
    setEntrySort_ = SongSort::manual;
    // This must come after openSetId_ and searchText_ are set, because visibleSongs() reads both.
    // If the set is empty, or none of its ids is in the library, nothing stays selected.
    const auto songs = visibleSongs();
    if (songs->empty()) {
        selectedSongId_.reset();
        selectedEntryId_.reset();
    } else {
        selectedSongId_ = songs->front().id();
        selectedEntryId_ = songs->front().id();
    }
    notify();
}

void LibraryController::openGroup(const QString &id)
{
    draftOpen_ = false;
    section_ = LibrarySection::groups;
    openGroupId_ = id;
    // Opening a group closes any open set, so the group's contents are shown rather than a set's
    // songs.
    openSetId_.reset();
    searchText_.clear();
    notify();
}

void LibraryController::selectSong(const QString &id)
{
    selectedSongId_ = id;
    selectedEntryId_ = id;
    draftOpen_ = false;
    notify();
}

void LibraryController::selectSetEntry(const SetEntry &entry)
{
    draftOpen_ = false;
    selectedEntryId_ = entry.id();
    // An entry that is not a song leaves no song selected, while the entry itself stays selected.
    selectedSongId_ = entry.isSong() ? entry.songId() : std::nullopt;
    notify();
}

void LibraryController::search(const QString &text)
{
    searchText_ = text;
    notify();
}

void LibraryController::setSort(SongSort sort)
{
    songSort_ = sort;
    notify();
}

void LibraryController::setSetEntrySort(SongSort sort)
{
    setEntrySort_ = sort;
    notify();
}

void LibraryController::setCollectionSort(CollectionSort sort)
{
    collectionSort_ = sort;
    notify();
}

void LibraryController::toggleEditor()
{
    editorVisible_ = !editorVisible_;
    notify();
}

void LibraryController::togglePreview()
{
    previewVisible_ = !previewVisible_;
    notify();
}

void LibraryController::toggleSettings()
{
    settingsVisible_ = !settingsVisible_;
    notify();
}

void LibraryController::togglePickedSong(const QString &songId)
{
    const Setlist *open = activeSetPtr();
    // Does nothing without an open set or for an id unknown to the library. Otherwise it removes
    // the song if the set already lists it and adds it if not.
    if (!open || !findSong(songId))
        return;
    const QString setId = open->id();
    if (open->songIds().contains(songId))
        removeFromSet(setId, songId);
    else
        addSongsToSet(setId, {songId});
}

// ---- lookups

const Song *LibraryController::findSong(const QString &id) const
{
    // The map is rebuilt only when sharedSongs() is a different object from the one indexed, so
    // repeated lookups on an unchanged library cost one comparison.
    if (songMapList_ != library_.sharedSongs()) {
        songMapList_ = library_.sharedSongs();
        songMap_.clear();
        songMap_.reserve(qsizetype(songMapList_->size()));
        // With repeated ids the later song wins.
        for (const Song &song : *songMapList_)
            songMap_.insert(song.id(), &song);
    }
    // An unknown id gives nullptr.
    return songMap_.value(id, nullptr);
}

const Setlist *LibraryController::findSet(const QString &id) const
{
    if (setMapList_ != library_.sharedSets()) {
        setMapList_ = library_.sharedSets();
        setMap_.clear();
        setMap_.reserve(qsizetype(setMapList_->size()));
        // As with songs, a repeated set id leaves the later set in the map.
        for (const Setlist &set : *setMapList_)
            setMap_.insert(set.id(), &set);
    }
    return setMap_.value(id, nullptr);
}

const Setlist *LibraryController::activeSetPtr() const
{
    return openSetId_ ? findSet(*openSetId_) : nullptr;
}

const SetGroup *LibraryController::activeGroupPtr() const
{
    if (!openGroupId_)
        return nullptr;
    // This is a linear scan of the groups, and the first group with the id wins.
    for (const SetGroup &group : library_.groups()) {
        if (group.id() == *openGroupId_)
            return &group;
    }
    return nullptr;
}

std::optional<Song> LibraryController::songById(const QString &id) const
{
    const Song *song = findSong(id);
    return song ? std::optional<Song>(*song) : std::nullopt;
}

std::optional<Setlist> LibraryController::setById(const QString &id) const
{
    const Setlist *set = findSet(id);
    return set ? std::optional<Setlist>(*set) : std::nullopt;
}

std::optional<Setlist> LibraryController::activeSet() const
{
    const Setlist *set = activeSetPtr();
    return set ? std::optional<Setlist>(*set) : std::nullopt;
}

std::optional<SetGroup> LibraryController::activeGroup() const
{
    const SetGroup *group = activeGroupPtr();
    return group ? std::optional<SetGroup>(*group) : std::nullopt;
}

std::optional<Song> LibraryController::selectedSong() const
{
    // While a draft is open it is shown in place of the stored selection, even if a song id is
    // still selected.
    if (draftOpen_)
        return draftSong_;
    return selectedSongId_ ? songById(*selectedSongId_) : std::nullopt;
}

std::optional<SetEntry> LibraryController::selectedSetEntry() const
{
    const Setlist *set = activeSetPtr();
    // This needs both an open set and a selected entry; the entry is then looked up by id among
    // that set's entries only.
    if (!set || !selectedEntryId_)
        return std::nullopt;
    for (const SetEntry &entry : set->entries()) {
        if (entry.id() == *selectedEntryId_)
            return entry;
    }
    return std::nullopt;
}

std::vector<Song> LibraryController::songsForSet(const Setlist &set) const
{
    std::vector<Song> songs;
    songs.reserve(size_t(set.songIds().size()));
    // The set's order is kept. Ids missing from the library are skipped, and an id listed twice
    // yields the song twice.
    for (const QString &id : set.songIds()) {
        if (const Song *song = findSong(id))
            songs.push_back(*song);
    }
    return songs;
}

std::vector<Setlist> LibraryController::setsForGroup(const SetGroup &group) const
{
    std::vector<Setlist> sets;
    sets.reserve(size_t(group.setIds().size()));
    for (const QString &id : group.setIds()) {
        if (const Setlist *set = findSet(id))
            sets.push_back(*set);
    }
    return sets;
}

// ---- lists

QString LibraryController::sortLanguage()
{
    // The language of the messages on screen: the locale name up to its first "_" or "-".
    const QString locale = defaultMessageLocale();
    // For example "pt-BR" stops at i = 2 and gives "pt", while a name with neither sign is
    // returned whole.
    for (qsizetype i = 0; i < locale.size(); ++i) {
        if (locale[i] == QLatin1Char('_') || locale[i] == QLatin1Char('-'))
            return locale.left(i);
    }
    return locale;
}

std::shared_ptr<const std::vector<Song>> LibraryController::visibleSongs() const
{
    const Setlist *open = activeSetPtr();
    // The order of a sort depends on the language too, so a change of language sorts again.
    const QString language = sortLanguage();
    // A cache hit needs the same song list object, the same open set pointer, the same search
    // text, sort and language.
    if (visibleSongsKey_ && visibleSongsKey_->songs == library_.sharedSongs() && visibleSongsKey_->openSet == open &&
        visibleSongsKey_->searchText == searchText_ && visibleSongsKey_->sort == songSort_ &&
        visibleSongsKey_->language == language)
        return visibleSongsCache_;

    // The key holds the lists it points into, so no later list can reuse their addresses.
    visibleSongsKey_ = VisibleSongsKey{
        library_.sharedSongs(), open ? library_.sharedSets() : nullptr, open, searchText_, songSort_, language};
    // With a set open, only that set's songs are candidates; otherwise every song in the library
    // is.
    std::vector<Song> songs = open ? songsForSet(*open) : library_.songs();
    // A search of only spaces filters nothing, yet it still makes a new cache key, because the key
    // holds the untrimmed text.
    if (!ecmaTrim(searchText_).isEmpty()) {
        songs = SongSearch::filter(
            songs, searchText_, [](const Song &song) -> const QString & { return song.title(); },
            [](const Song &song) -> const QString & { return song.artist(); });
    }
    // An open set keeps its own order (or the ranking while searching).
    if (!open)
        sortSongs(songs, songSort_);
    // The list is handed out as a shared pointer to const, so every caller shares one cached list
    // until an input changes.
    visibleSongsCache_ = std::make_shared<const std::vector<Song>>(std::move(songs));
    return visibleSongsCache_;
}

std::vector<Setlist> LibraryController::visibleSets() const
{
    const SetGroup *group = activeGroupPtr();
    std::vector<Setlist> sets = group ? setsForGroup(*group) : library_.sets();
    // Both the needle and each name are lowercased, so the name filter ignores case.
    const QString needle = ecmaTrim(searchText_).toLower();
    if (!needle.isEmpty()) {
        std::erase_if(sets, [&](const Setlist &set) { return !set.name().toLower().contains(needle); });
    }
    switch (collectionSort_) {
    case CollectionSort::manual:
        break;
    case CollectionSort::nameAsc:
    case CollectionSort::nameDesc: {
        const bool descending = collectionSort_ == CollectionSort::nameDesc;
        // Each name is lowercased once and then compared case-sensitively, so "Apple" and "apple"
        // tie, and stable_sort keeps their stored order.
        std::vector<std::pair<QString, Setlist>> keyed;
        keyed.reserve(sets.size());
        for (Setlist &set : sets)
            keyed.emplace_back(set.name().toLower(), std::move(set));
        std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto &a, const auto &b) {
            const int order = QString::compare(a.first, b.first, Qt::CaseSensitive);
            // Descending only flips the comparison, so ties still keep their stored order.
            return descending ? order > 0 : order < 0;
        });
        sets.clear();
        for (auto &[name, set] : keyed)
            sets.push_back(std::move(set));
        break;
    }
    case CollectionSort::countAsc:
    case CollectionSort::countDesc: {
        // Notes and dividers do not count.
        const bool descending = collectionSort_ == CollectionSort::countDesc;
        // Sets are counted by songIds(), and equal counts keep their earlier order.
        std::stable_sort(sets.begin(), sets.end(), [descending](const Setlist &a, const Setlist &b) {
            return descending ? a.songIds().size() > b.songIds().size() : a.songIds().size() < b.songIds().size();
        });
        break;
    }
    }
    return sets;
}

std::vector<SetGroup> LibraryController::visibleGroups() const
{
    const QString needle = ecmaTrim(searchText_).toLower();
    std::vector<SetGroup> groups;
    for (const SetGroup &group : library_.groups()) {
        // With an empty needle every name contains it, so every group is kept. Groups are never
        // sorted here.
        if (group.name().toLower().contains(needle))
            groups.push_back(group);
    }
    return groups;
}

bool LibraryController::canReorder() const
{
    // Untrimmed on purpose: a search of spaces still shows a list that is not the stored one.
    if (!searchText_.isEmpty())
        return false;
    // With a set open, entries can be moved only in manual entry sort. Otherwise only the songs
    // section in manual sort can be reordered.
    if (activeSetPtr())
        return setEntrySort_ == SongSort::manual;
    return section_ == LibrarySection::songs && songSort_ == SongSort::manual;
}

bool LibraryController::canReorderCollections() const
{
    if (!ecmaTrim(searchText_).isEmpty())
        return false;
    // The top level of the folders shows the stored order whatever the sort.
    if (collectionSort_ != CollectionSort::manual && !atFolderTopLevel())
        return false;
    // For a remote library, reordering is allowed only where folder order is stored, which means
    // below the top level.
    return remoteLibraryOpen_ ? folderOrderStored() : true;
}

bool LibraryController::folderOrderStored() const
{
    // The phone keeps no order of its folders.
    return !atFolderTopLevel();
}

} // namespace stagora

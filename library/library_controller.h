#pragma once

#include "cloud/cloud_workspace.h"
#include "common/async.h"
#include "common/clock.h"
#include "engine/song_sorter.h"
#include "host_channels.h"
#include "json_library_repository.h"
#include "kept_draft.h"
#include "link/link_server.h"
#include "media_store.h"
#include "records.h"
#include "secret_store.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace stagora {

// Order of the set and folder lists; the folders themselves always keep their stored order.
enum class CollectionSort { manual, nameAsc, nameDesc, countAsc, countDesc };
// "manual", "nameAsc", ... and back; none for a name that is not one.
QString collectionSortName(CollectionSort sort);
std::optional<CollectionSort> collectionSortFromName(QStringView name);
// "CollectionSort.nameAsc".
QString collectionSortText(CollectionSort sort);

// The one owner of the application state: the open library (which only ever comes from the phone
// link or the cloud account), the view state of the sidebar and the song view, the new-song draft,
// the link server and the cloud workspace. Every change of its state ends with one changed();
// screens rebuild from its getters. Every library change passes through one commit, which drops it
// while the library is read-only and otherwise hands it to the cloud, the phone or, for appearance
// and language alone, to "preferences.json".
//
// Everything runs on the UI event loop; nothing here blocks it.
class LibraryController : public QObject {
    Q_OBJECT
public:
    // What the controller is built from; empty entries take the process-wide defaults.
    struct Services {
        // Makes the phone link server; called once, by the constructor. Required.
        std::function<std::unique_ptr<DesktopLinkServer>()> makeLinkServer;
        // Makes the cloud workspace on the application folder; called on first use. Required.
        std::function<std::unique_ptr<CloudWorkspace>(const QString &directory)> makeCloudWorkspace;
        HostChannels *channels = nullptr; // default HostChannels::instance()
        Clock *clock = nullptr;           // default Clock::instance()
        TimerSource *timers = nullptr;    // default TimerSource::system()
    };

    static constexpr std::chrono::milliseconds preferencesDelay{500};
    static constexpr std::chrono::milliseconds appearanceSettle{120};

    // Builds the empty, read-only start state; reads nothing and installs no hook. Throws
    // ArgumentError when a required service is missing.
    LibraryController(JsonLibraryRepository repository, Services services, QObject *parent = nullptr);
    ~LibraryController() override;

    // ---- state, lifecycle and commit

    // Preferences (else appearance and language of the legacy library file), the phone link's
    // state, the window appearance; completes before the remote library is sought.
    QCoro::Task<void> initialize();
    // Writes the preferences now, after every earlier write; never fails (a failure sets problem).
    QCoro::Task<void> flush();
    // The last steps before quitting: cloud edits pushed, the phone's outbox written, unsent phone
    // edits without a session kept as a draft, preferences written. Never fails.
    QCoro::Task<void> prepareExit();

    const JsonLibraryRepository &repository() const { return repository_; }
    // The application folder: the folder of the repository's file.
    QString applicationFolder() const { return repository_.folder(); }
    DesktopLinkServer &linkServer() const { return *linkServer_; }
    // Both made on first use.
    const MediaStore &media();
    CloudWorkspace &cloud();
    // The web importer's site list (it need not exist).
    QString browserSitesFile() const;

    const Library &library() const { return library_; }
    bool remoteLibraryOpen() const { return remoteLibraryOpen_; }
    // Edits were handed to the phone or the cloud and are not confirmed yet.
    bool saving() const { return saving_; }
    // The last read or save problem to show, as a text of the user's language.
    const std::optional<QString> &problem() const { return problem_; }
    // Raised once the window's appearance has settled after a change.
    int appearanceRevision() const { return appearanceRevision_; }

    // Edits are refused: no remote library, or its source is gone for good.
    bool remoteReadOnly() const;
    // A remote library is open and its source is live.
    bool deviceReady() const;
    // Edits for the phone or the cloud are pending.
    bool pendingRemote() const;

    // Appearance and language travel to "preferences.json" only, never to the phone or the cloud.
    void setAppThemeMode(int mode);
    void setSongDisplayThemeMode(int mode);
    void toggleDocumentTheme(bool fallbackDark);
    // Whether song sheets show dark; fallbackDark is the caller's own brightness.
    bool documentDark(bool fallbackDark) const;
    // "" follows the system's language.
    void setLanguage(const QString &code);

    // ---- navigation and view state

    LibrarySection section() const { return section_; }
    SongSort songSort() const { return songSort_; }
    SongSort setEntrySort() const { return setEntrySort_; }
    CollectionSort collectionSort() const { return collectionSort_; }
    const QString &searchText() const { return searchText_; }
    const std::optional<QString> &openSetId() const { return openSetId_; }
    const std::optional<QString> &openGroupId() const { return openGroupId_; }
    const std::optional<QString> &selectedSongId() const { return selectedSongId_; }
    const std::optional<QString> &selectedEntryId() const { return selectedEntryId_; }
    bool editorVisible() const { return editorVisible_; }
    bool previewVisible() const { return previewVisible_; }
    bool settingsVisible() const { return settingsVisible_; }

    void navigate(LibrarySection section);
    void openSet(const QString &id);
    void openGroup(const QString &id);
    void selectSong(const QString &id);
    void selectSetEntry(const SetEntry &entry);
    void search(const QString &text);
    void setSort(SongSort sort);
    void setSetEntrySort(SongSort sort);
    void setCollectionSort(CollectionSort sort);
    void toggleEditor();
    void togglePreview();
    void toggleSettings();
    // The set song picker: adds the song to the open set, or removes it when the set holds it.
    void togglePickedSong(const QString &songId);

    // ---- lookups and lists

    std::optional<Song> songById(const QString &id) const;
    std::optional<Setlist> setById(const QString &id) const;
    std::optional<Setlist> activeSet() const;
    std::optional<SetGroup> activeGroup() const;
    // The draft while it is shown, else the selected library song.
    std::optional<Song> selectedSong() const;
    std::optional<SetEntry> selectedSetEntry() const;
    // The set's songs in entry order; unknown ids skipped, a song that stands twice listed twice.
    std::vector<Song> songsForSet(const Setlist &set) const;
    std::vector<Setlist> setsForGroup(const SetGroup &group) const;

    // The song list: the open set's songs (in set order) or all songs (in songSort order), narrowed
    // by the search, best match first. Computed again only when one of its inputs changed.
    std::shared_ptr<const std::vector<Song>> visibleSongs() const;
    std::vector<Setlist> visibleSets() const;
    std::vector<SetGroup> visibleGroups() const;

    // Sorts items in place by the title or artist of each item's song, in the order of the user's
    // language; songOf gives an item's song (std::optional<Song> or a pointer), an item without one
    // sorts as "". manual leaves the list as it is.
    template <typename Item, typename SongOf>
    static void sortSongs(std::vector<Item> &items, SongSort sort, SongOf &&songOf);
    static void sortSongs(std::vector<Song> &songs, SongSort sort)
    {
        sortSongs(songs, sort, [](const Song &song) { return &song; });
    }

    // Whether the shown list may be reordered by dragging.
    bool canReorder() const;
    bool canReorderCollections() const;
    // The shown collection list has a stored order of its own (not so at the top level of folders).
    bool folderOrderStored() const;

    // ---- the new-song draft

    const std::optional<Song> &draftSong() const { return draftSong_; }
    const std::optional<QString> &draftSetId() const { return draftSetId_; }
    bool draftOpen() const { return draftOpen_; }
    bool draftDirty() const { return draftDirty_; }
    const std::optional<QString> &draftError() const { return draftError_; }
    // A dirty draft with a title or content.
    bool hasDraftContent() const;
    // The set the saved draft will join.
    std::optional<QString> draftSetName() const;

    struct SongTexts {
        QString title{};
        QString artist{};
        QString key{};
        QString content{};
    };

    void startSongDraft();
    void startSongDraftFrom(const SongTexts &texts);
    // True when the draft became a library song.
    bool saveSongDraft();
    void cancelSongDraft();

    // ---- editing; each change goes through the commit, which drops it while read-only

    // The new song's id; "" when the library is read-only.
    QString addSong(const SongTexts &texts);
    // Replaces the draft, or the library song of the same id.
    void updateSong(const Song &song);
    void deleteSong(const QString &id) { deleteSongs({id}); }
    void deleteSongs(const QStringList &ids);
    // The open set's override for the song, else its own settings.
    SongDisplay displayFor(const Song &song) const;
    // Stores the settings in the open set, or in the song.
    void updateDisplay(const Song &song, const SongDisplay &display);

    // The new set's id; "" when the library is read-only.
    QString addSet(const QString &name, const QString &date, const QString &description);
    void updateSet(const QString &id, const QString &name, const QString &description, const QString &date);
    void deleteSet(const QString &id);
    // The copy's id; "" when the library is read-only. Throws ArgumentError("id", "Unknown set").
    QString duplicateSet(const QString &id);
    void addSongsToSet(const QString &setId, const QStringList &songIds);
    void removeFromSet(const QString &setId, const QString &songId);

    // Entries of the open set.
    void addSetEntry(SetEntryType type, const QString &text);
    void updateSetEntry(const QString &id, const QString &text);
    void removeSetEntry(const QString &id);
    void reorderSetEntries(int from, int to);

    void addGroup(const QString &name, const QStringList &setIds);
    void updateGroup(const QString &id, const QString &name, const QStringList &setIds);
    void deleteGroup(const QString &id);
    // Moves a folder or a set within the list that is shown.
    void reorderCollections(int from, int to);

    // ---- remote sources

    // Starts the phone link; fails with StateError "UNSAVED_CHANGES" while the draft has unsaved
    // changes or edits for the phone or the cloud are pending.
    QCoro::Task<void> startDeviceLink();
    QCoro::Task<void> closeCloud();

    // ---- phone link and cloud sessions (public)
    // A cloud library's account store is open (edits go to the cloud workspace).
    bool cloudMode() const { return cloud_ && cloud_->hasBackend(); }

    // The link starts again by itself this long after the last change notice of the link server or
    // the cloud workspace, while a phone is trusted and nothing else holds the remote library.
    static constexpr std::chrono::milliseconds relistenDelay{3000};

    // The user's stop: the link stays off, also for the automatic restart, until startDeviceLink.
    QCoro::Task<void> stopDeviceLink();
    // Stops the phone link and signs in to the cloud account, whose library then arrives; fails with
    // StateError "UNSAVED_CHANGES" while the draft has unsaved changes or an edit for the phone is
    // pending (nothing changes then), else with the workspace's failure.
    QCoro::Task<void> openCloud(QString email, QString password);
    // Signs out; the account's local data goes, and the library closes.
    QCoro::Task<void> logoutCloud();

    // A phone is connected but its library is not ready yet.
    bool linkConnecting() const;
    // The status line of the remote source, in the user's language.
    QString connectionStatus() const;
    // The screen the song preview lays out for: the cloud's chosen device, else the phone's report.
    std::optional<DeviceProfile> previewProfile() const;
    // PDF and image songs can reach the remote source now.
    bool canAddMedia() const;
    // The stored file of the song's media; none when it has none or the store lacks it.
    std::optional<QString> mediaFile(const Song &song);

    // ---- kept drafts (public)

    // The kept drafts, newest first; files that cannot be read are left out.
    QCoro::Task<std::vector<KeptDraft>> keptDrafts() const;
    // Puts the songs back into the open library (same id replaced in place, others appended), each
    // with a new modification time; the number given, 0 while read-only or for none.
    int restoreKeptSongs(const std::vector<Song> &songs);
    // Deletes the draft's file when it is still there, then notifies.
    QCoro::Task<void> deleteKeptDraft(KeptDraft draft);

    // ---- intake of songs, set packages and backups (public)

    // Appends one song per record (title trimmed, else the catalogue's untitled text) and selects
    // the first; the number added, 0 while read-only or for none.
    int importSongs(const std::vector<SongTexts> &records);
    // PDF and image files become placeholder songs whose file goes into the media store; the
    // number added. When media cannot reach the remote source, a notice says why and 0 is added.
    QCoro::Task<int> importMediaSongs(QStringList paths);
    // Stores the PDF and image files a set package carries; entries that do not fit are skipped.
    QCoro::Task<void> storePackageMedia(Json package);
    // Adds the package's set with new copies of its songs (also to the open folder); the new set's
    // id, "" while read-only. Throws FormatError on a bad package, before anything changes.
    QString importSetPackage(const Json &package);
    // What a merged backup added; folders are added but not counted.
    struct MergeCounts {
        int sets = 0;
        int songs = 0;
    };
    // Stores the backup's media and adds the songs, sets and folders whose ids are new; none while
    // read-only.
    QCoro::Task<std::optional<MergeCounts>> mergeBackup(Library library, std::map<QString, QByteArray> files);

signals:
    void changed();
    // A message for the user, shown once. Delivered after the posting call returns, in posting
    // order, to whoever listens then.
    void notices(const QString &text);

private:
    friend struct LibraryControllerTestAccess;

    void notify() { emit changed(); }
    void postNotice(const QString &text);

    // The one path of every library change; false when it was dropped.
    bool commit(Library next);
    Library emptyWithAppearance() const;
    // A new id: a link id while a remote library is open, else prefix-micros-counter.
    QString id(const QString &prefix);
    QCoro::Task<void> syncWindowAppearance();
    void startWindowAppearanceSync();
    QCoro::Task<void> writePreferences(Library preferences);
    QCoro::Task<void> deferredStart();
    // Resolves after the interval on the injected timers.
    QCoro::Task<void> delay(std::chrono::milliseconds interval);
    QString preferencesFile() const;

    // Remote libraries: the one entry of every library from the phone or the cloud.
    QCoro::Task<void> receiveLibrary(Json json);
    void fetchMissingMedia();
    QCoro::Task<void> loadLinkState();
    void attachCloud();

    // ---- phone link and cloud sessions (private)
    void linkChanged();
    void cloudChanged();
    // Arms the automatic start of the link when nothing else holds the remote library.
    void ensureListening();
    void relisten();
    // Back to the empty, read-only library; an open new-song draft is kept. Does not notify.
    void closeRemoteLibrary();
    QCoro::Task<void> keepDraft(Json library);
    // Sends the songs' stored media files to the phone; failures are ignored.
    void sendMediaOf(const std::vector<Song> &songs);

    // ---- kept drafts and phone link state files (private)

    friend struct LibraryControllerFilesAccess;

    // Saves an unsent library edit as a new kept draft, then keeps only the newest ten. Fails when
    // the JSON is no library or the file cannot be written; the pruning never fails it.
    QCoro::Task<void> saveDraft(Json json);
    QString draftFolder() const;
    // Whether a draft song differs, in what the user sees, from the open library's song of its id.
    static bool differs(const Song &song, const Song *current);

    // The trust record always goes to the secret store; the outbox to "link-outbox.json".
    QCoro::Task<void> saveLinkTrust();
    QCoro::Task<void> saveLinkOutbox(std::optional<LinkOutbox> outbox);
    // Appends a temporary-file write of the text to the chain of private writes; a failure sets
    // problem and does not break the chain.
    QCoro::Task<void> writePrivate(QString file, QString text);
    // One step of that chain: the text to the temporary file, flushed, then renamed over the file.
    QCoro::Task<void> runPrivateWrite(QString file, QString temporary, QByteArray bytes);
    // Appends the removal of a state file to the same chain; a failure is ignored.
    QCoro::Task<void> removePrivate(QString file);
    QString linkFile(const QString &name) const;
    static QString trustSecret(const QString &file);
    SecretStore &secrets() const;

    // ---- intake (private)

    // A song made by an import: a new id, now, no tempo or duration, the library's display defaults.
    Song importedSong(const QString &title, const QString &artist, const QString &key, const QString &content,
                      std::optional<QString> media = std::nullopt);

    // Editing helpers.
    // The changes that add a new song, which joins the set of that id when the set exists.
    Library::Changes changesAddingSong(const Song &song, const std::optional<QString> &setId) const;
    // The changes that add a new set, which joins the open folder when one is open.
    Library::Changes changesAddingSet(const Setlist &set) const;
    // Creates the draft when there is none and shows it, without notifying.
    void showDraft();
    void replaceSet(const Setlist &set);
    Library withSets(std::vector<Setlist> sets) const;
    const Song *findSong(const QString &id) const;
    const Setlist *findSet(const QString &id) const;
    const SetGroup *activeGroupPtr() const;
    const Setlist *activeSetPtr() const;
    bool folderOpen() const { return activeGroupPtr() != nullptr; }
    bool atFolderTopLevel() const { return section_ == LibrarySection::groups && !folderOpen(); }

    static QString sortLanguage();

    JsonLibraryRepository repository_;
    Services services_;
    HostChannels *channels_;
    Clock *clock_;
    TimerSource *timers_;
    std::unique_ptr<DesktopLinkServer> linkServer_;
    std::unique_ptr<CloudWorkspace> cloud_;
    std::optional<MediaStore> media_;

    Library library_;
    bool remoteLibraryOpen_ = false;
    bool saving_ = false;
    std::optional<QString> problem_;

    LibrarySection section_ = LibrarySection::songs;
    SongSort songSort_ = SongSort::manual;
    SongSort setEntrySort_ = SongSort::manual;
    CollectionSort collectionSort_ = CollectionSort::manual;
    QString searchText_;
    std::optional<QString> openSetId_;
    std::optional<QString> openGroupId_;
    std::optional<QString> selectedSongId_;
    std::optional<QString> selectedEntryId_;
    bool editorVisible_ = true;
    bool previewVisible_ = true;
    bool settingsVisible_ = true;

    std::optional<Song> draftSong_;
    std::optional<QString> draftSetId_;
    bool draftOpen_ = false;
    bool draftDirty_ = false;
    std::optional<QString> draftError_;

    std::unique_ptr<Timer> saveTimer_;
    SerialChain preferenceWrites_;
    bool linkStoppedByUser_ = false;
    qint64 idCounter_ = 0;
    int appearanceRevision_ = 0;

    // ---- session state
    std::unique_ptr<Timer> relistenTimer_;
    bool quotaFullSeen_ = false;

    // ---- kept drafts and link state files state

    // Every write and removal of the link state files, one after another in the order asked.
    SerialChain privateWrites_;
    int privateWriteCount_ = 0;
    // The time in the newest draft name of this run: drafts saved in one microsecond get distinct names.
    qint64 lastDraftMicros_ = 0;
    // Where the trust record lives; nullptr means SecretStore::instance().
    SecretStore *secrets_ = nullptr;

    // Derived caches, keyed by the list objects they were built from (which they keep alive, so a
    // new list can never be taken for the old one).
    mutable Library::SongList songMapList_;
    mutable QHash<QString, const Song *> songMap_;
    mutable Library::SetList setMapList_;
    mutable QHash<QString, const Setlist *> setMap_;
    struct VisibleSongsKey {
        Library::SongList songs;
        Library::SetList sets; // holds the open set below
        const Setlist *openSet = nullptr;
        QString searchText;
        SongSort sort = SongSort::manual;
        QString language;
    };
    mutable std::optional<VisibleSongsKey> visibleSongsKey_;
    mutable std::shared_ptr<const std::vector<Song>> visibleSongsCache_;
};

template <typename Item, typename SongOf>
void LibraryController::sortSongs(std::vector<Item> &items, SongSort sort, SongOf &&songOf)
{
    if (sort == SongSort::manual)
        return;
    const bool byArtist = sort == SongSort::artistAsc || sort == SongSort::artistDesc;
    const bool descending = sort == SongSort::titleDesc || sort == SongSort::artistDesc;
    SongSorter::sort(
        items,
        [&](const Item &item) -> QString {
            const auto song = songOf(item);
            if (!song)
                return QString();
            return byArtist ? song->artist() : song->title();
        },
        sortLanguage(), descending);
}

} // namespace stagora

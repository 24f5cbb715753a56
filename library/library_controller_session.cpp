#include "library_controller.h"

#include "common/errors.h"
#include "common/file_io.h"
#include "l10n/link_texts.h"
#include "l10n/s.h"

#include <QPointer>

namespace stagora {
namespace {

QCoro::Task<void> ignoringFailure(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// The hooks handed to the link server run as free coroutines over copies, so that replacing a
// hook while a call is under way leaves nothing dangling.
QCoro::Task<std::optional<QByteArray>> readStoredMedia(MediaStore store, QString id)
{
    if (!store.has(id))
        co_return std::nullopt;
    const QString file = store.fileFor(id);
    // A media file may be a long recording; it is read off the UI loop.
    auto read = runInWorker([file] { return fileio::readAll(file); });
    co_return co_await std::move(read);
}

QCoro::Task<bool> storeMediaBytes(MediaStore store, QString id, QByteArray bytes)
{
    co_return co_await store.addBytes(std::move(id), std::move(bytes));
}

} // namespace

// ---- the one entry of remote libraries

QCoro::Task<void> LibraryController::receiveLibrary(Json json)
{
    // Everything is checked before anything changes.
    Library received = Library::fromJson(json);
    const bool first = !remoteLibraryOpen_;
    if (first && draftDirty_)
        throw StateError(QStringLiteral("UNSAVED_CHANGES"));
    if (first) {
        openGroupId_.reset();
        openSetId_.reset();
        selectedEntryId_.reset();
        searchText_.clear();
    }
    remoteLibraryOpen_ = true;
    // The local appearance and language always win over the remote ones.
    Library::Changes local;
    local.appThemeMode = library_.appThemeMode();
    local.songDisplayThemeMode = library_.songDisplayThemeMode();
    local.language = library_.language();
    library_ = received.copyWith(std::move(local));
    if (openSetId_ && !findSet(*openSetId_))
        openSetId_.reset();
    if (!activeGroupPtr())
        openGroupId_.reset();
    if (!selectedSongId_ || !findSong(*selectedSongId_)) {
        if (library_.songs().empty())
            selectedSongId_.reset();
        else
            selectedSongId_ = library_.songs().front().id();
    }
    saving_ = pendingRemote();
    fetchMissingMedia();
    notify();
    co_return;
}

void LibraryController::fetchMissingMedia()
{
    if (cloudMode()) {
        for (const Song &song : library_.songs()) {
            if (song.media() && !media().has(song.media())) {
                ignoringFailure(cloud_->syncMedia());
                return;
            }
        }
        return;
    }
    if (!linkServer_->connected())
        return;
    for (const Song &song : library_.songs()) {
        if (isMediaId(song.media()) && !media().has(song.media()))
            linkServer_->requestMedia(*song.media());
    }
}

// ---- the phone link and the cloud account

void LibraryController::attachCloud()
{
    CloudWorkspace &workspace = cloud();
    workspace.setMediaStore(media());
    // Every song's media reference, in library order, repeats kept; the workspace checks the form.
    workspace.setMediaIds([this] {
        QStringList ids;
        for (const Song &song : library_.songs()) {
            if (song.media())
                ids.append(*song.media());
        }
        return ids;
    });
    workspace.setOnLibrary([this](Json library) { return receiveLibrary(std::move(library)); });
    workspace.setOnDraft([this](Json library) { return saveDraft(std::move(library)); });
    // However often this runs (every sign-in), the controller hears each notice once.
    disconnect(&workspace, &CloudWorkspace::changed, this, &LibraryController::cloudChanged);
    connect(&workspace, &CloudWorkspace::changed, this, &LibraryController::cloudChanged);
}

QCoro::Task<void> LibraryController::startDeviceLink()
{
    if (draftDirty_ || pendingRemote())
        throw StateError(QStringLiteral("UNSAVED_CHANGES"));
    QPointer<LibraryController> self(this);
    linkStoppedByUser_ = false;
    if (cloudMode()) {
        co_await closeCloud();
        if (!self)
            co_return;
    }
    co_await flush();
    if (!self)
        co_return;
    DesktopLinkServer &server = *linkServer_;
    server.setOnReceiveLibrary([this](Json library) { return receiveLibrary(std::move(library)); });
    server.setOnSaveDraft([this](Json library) { return saveDraft(std::move(library)); });
    server.setReadMedia([store = media()](QString id) { return readStoredMedia(store, std::move(id)); });
    server.setOnMediaBytes([store = media()](QString id, QByteArray bytes) {
        return storeMediaBytes(store, std::move(id), std::move(bytes));
    });
    // However often the link is started, the controller hears each notice once.
    disconnect(&server, &DesktopLinkServer::changed, this, &LibraryController::linkChanged);
    connect(&server, &DesktopLinkServer::changed, this, &LibraryController::linkChanged);
    co_await server.start();
}

QCoro::Task<void> LibraryController::stopDeviceLink()
{
    linkStoppedByUser_ = true;
    linkServer_->setManualStop(true);
    if (relistenTimer_)
        relistenTimer_->stop();
    // The last issue stays on screen; unsent edits come back through onSaveDraft.
    co_await linkServer_->stop(true);
}

void LibraryController::ensureListening()
{
    if (linkServer_->hasServer() || linkStoppedByUser_ || linkServer_->phones().isEmpty())
        return;
    if (cloud_ && (cloud_->hasBackend() || cloud_->busy()))
        return;
    if (!relistenTimer_)
        relistenTimer_ = timers_->createTimer();
    // Each notice re-arms it, so the start comes only once the link has gone quiet.
    relistenTimer_->start(relistenDelay, [this] { relisten(); });
}

void LibraryController::relisten()
{
    // A sign-in that began after the timer was armed holds the remote library too.
    if (linkServer_->hasServer() || linkStoppedByUser_ || (cloud_ && (cloud_->hasBackend() || cloud_->busy())))
        return;
    // Refused while edits are pending; a later notice arms the timer again.
    ignoringFailure(startDeviceLink());
}

void LibraryController::linkChanged()
{
    ensureListening();
    // A phone that is away may resume its session, so its library stays open meanwhile.
    if (!linkServer_->connected() && !linkServer_->away() && !cloudMode() && remoteLibraryOpen_)
        closeRemoteLibrary();
    saving_ = pendingRemote();
    notify();
}

void LibraryController::closeRemoteLibrary()
{
    if (draftSong_) {
        std::vector<Song> songs = library_.songs();
        songs.push_back(*draftSong_);
        Library::Changes changes;
        changes.songs = std::move(songs);
        keepDraft(library_.copyWith(std::move(changes)).toJson());
    }
    library_ = emptyWithAppearance();
    remoteLibraryOpen_ = false;
    draftSong_.reset();
    draftSetId_.reset();
    draftOpen_ = false;
    draftDirty_ = false;
    selectedSongId_.reset();
    selectedEntryId_.reset();
    openSetId_.reset();
    openGroupId_.reset();
}

QCoro::Task<void> LibraryController::keepDraft(Json library)
{
    QPointer<LibraryController> self(this);
    bool kept = true;
    try {
        co_await saveDraft(std::move(library));
    } catch (...) {
        kept = false;
    }
    if (!self || kept)
        co_return;
    problem_ = S::current()->draftBackupFailed();
    notify();
}

// ---- media

void LibraryController::sendMediaOf(const std::vector<Song> &songs)
{
    if (!remoteLibraryOpen_)
        return;
    QStringList ids;
    for (const Song &song : songs) {
        if (isMediaId(song.media()) && !ids.contains(*song.media()) && media().has(song.media()))
            ids.append(*song.media());
    }
    for (const QString &id : ids)
        ignoringFailure(linkServer_->sendMedia(id));
}

std::optional<QString> LibraryController::mediaFile(const Song &song)
{
    if (!song.media() || !media().has(song.media()))
        return std::nullopt;
    return media().fileFor(*song.media());
}

bool LibraryController::canAddMedia() const
{
    // Phones below protocol 5 cannot take media files.
    if (remoteLibraryOpen_ && linkServer_->connected() && linkServer_->protocol().value_or(0) > 4)
        return true;
    // Until the first media run the account's file space is unknown.
    return cloudMode() && cloud_->mediaUsage().has_value();
}

// ---- what the screens show of the remote source

bool LibraryController::linkConnecting() const
{
    return linkServer_->connected() && !deviceReady();
}

QString LibraryController::connectionStatus() const
{
    if (cloudMode())
        return cloud_->lastError().value_or(cloud_->status());
    if (const std::optional<LinkIssue> issue = linkServer_->issue())
        return linkIssueText(*issue);
    return linkStatusText(linkServer_->status());
}

std::optional<DeviceProfile> LibraryController::previewProfile() const
{
    if (cloudMode())
        return cloud_->profile();
    return linkServer_->profile();
}

QCoro::Task<void> LibraryController::openCloud(QString email, QString password)
{
    // A pending cloud edit does not refuse: it goes to the same account.
    if (draftDirty_ || linkServer_->editsPending())
        throw StateError(QStringLiteral("UNSAVED_CHANGES"));
    QPointer<LibraryController> self(this);
    attachCloud();
    if (linkServer_->hasServer()) {
        // Its notice closes the phone library while no cloud library is open yet.
        co_await linkServer_->stop();
        if (!self)
            co_return;
    }
    CloudWorkspace &workspace = cloud();
    co_await workspace.login(std::move(email), std::move(password));
}

// The workspace's notice closes the library in both.
QCoro::Task<void> LibraryController::closeCloud()
{
    co_await cloud().close();
}

QCoro::Task<void> LibraryController::logoutCloud()
{
    co_await cloud().logout();
}

void LibraryController::cloudChanged()
{
    // One notice each time the file space becomes full, not again while it stays full.
    const bool full = cloud_->quotaFull();
    if (full && !quotaFullSeen_) {
        const auto texts = S::current();
        postNotice(texts->mediaSyncStoppedTitle() + QStringLiteral(". ") + texts->mediaSyncStoppedMessage());
    }
    quotaFullSeen_ = full;
    ensureListening();
    // While the workspace is still opening its library is on the way; a live phone keeps its own.
    if (!cloud_->hasBackend() && !cloud_->busy() && !linkServer_->connected() && !linkServer_->away() &&
        remoteLibraryOpen_)
        closeRemoteLibrary();
    saving_ = pendingRemote();
    notify();
}

} // namespace stagora

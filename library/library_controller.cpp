#include "library_controller.h"

#include "common/errors.h"
#include "l10n/message_lookup.h"
#include "l10n/s.h"
#include "sync/link_ids.h"

#include <QDebug>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <array>

namespace stagora {
namespace {

constexpr std::array<const char16_t *, 5> kCollectionSortNames = {u"manual", u"nameAsc", u"nameDesc", u"countAsc",
                                                                  u"countDesc"};

// Nothing waits for these calls; what fails is only worth a line in the debug output.
QCoro::Task<void> reportingFailure(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qDebug().noquote() << what << error.what();
    }
}

QCoro::Task<void> finished()
{
    co_return;
}

} // namespace

QString collectionSortName(CollectionSort sort)
{
    return QString::fromUtf16(kCollectionSortNames.at(size_t(sort)));
}

std::optional<CollectionSort> collectionSortFromName(QStringView name)
{
    for (size_t i = 0; i < kCollectionSortNames.size(); ++i) {
        if (name == QStringView(kCollectionSortNames[i]))
            return CollectionSort(i);
    }
    return std::nullopt;
}

QString collectionSortText(CollectionSort sort)
{
    return QStringLiteral("CollectionSort.") + collectionSortName(sort);
}

LibraryController::LibraryController(JsonLibraryRepository repository, Services services, QObject *parent)
    : QObject(parent), repository_(std::move(repository)), services_(std::move(services)),
      channels_(services_.channels ? services_.channels : &HostChannels::instance()),
      clock_(services_.clock ? services_.clock : &Clock::instance()),
      timers_(services_.timers ? services_.timers : &TimerSource::system())
{
    if (!services_.makeLinkServer)
        throw ArgumentError(QStringLiteral("services"), QStringLiteral("No link server"));
    if (!services_.makeCloudWorkspace)
        throw ArgumentError(QStringLiteral("services"), QStringLiteral("No cloud workspace"));
    saveTimer_ = timers_->createTimer();
    linkServer_ = services_.makeLinkServer();
    if (!linkServer_)
        throw ArgumentError(QStringLiteral("services"), QStringLiteral("No link server"));
}

LibraryController::~LibraryController()
{
    // The link server and the cloud workspace go first, while everything their hooks and signals
    // reach is still whole, and without telling us about it.
    if (cloud_)
        QObject::disconnect(cloud_.get(), nullptr, this, nullptr);
    if (linkServer_)
        QObject::disconnect(linkServer_.get(), nullptr, this, nullptr);
    cloud_.reset();
    linkServer_.reset();
}

const MediaStore &LibraryController::media()
{
    if (!media_)
        media_.emplace(applicationFolder() + QStringLiteral("/media"));
    return *media_;
}

CloudWorkspace &LibraryController::cloud()
{
    if (!cloud_) {
        cloud_ = services_.makeCloudWorkspace(applicationFolder());
        if (!cloud_)
            throw StateError(QStringLiteral("CLOUD_UNAVAILABLE"));
    }
    return *cloud_;
}

QString LibraryController::browserSitesFile() const
{
    return applicationFolder() + QStringLiteral("/browser.json");
}

QString LibraryController::preferencesFile() const
{
    return applicationFolder() + QStringLiteral("/preferences.json");
}

void LibraryController::postNotice(const QString &text)
{
    // Queued: listeners hear it after the posting operation has finished, in posting order.
    QMetaObject::invokeMethod(
        this, [this, text] { emit notices(text); }, Qt::QueuedConnection);
}

// ---- start-up

QCoro::Task<void> LibraryController::initialize()
{
    QPointer<LibraryController> self(this);
    const JsonLibraryRepository preferences(preferencesFile());
    const JsonLibraryRepository legacy = repository_;
    std::optional<Library> read;
    bool readFailed = false;
    try {
        read = co_await preferences.load();
        // The legacy file is consulted only when there are no preferences at all, not when they
        // cannot be read.
        if (!read)
            read = co_await legacy.load();
    } catch (...) {
        readFailed = true;
    }
    if (!self)
        co_return;
    if (readFailed)
        problem_ = S::current()->viewPreferencesReadFailed();
    else if (read)
        // Only appearance and language are ours; songs, sets and display defaults in the file are not.
        library_ = Library({}, {}, {}, read->appThemeMode(), read->songDisplayThemeMode(), read->language());

    co_await loadLinkState();
    if (!self)
        co_return;
    co_await syncWindowAppearance();
    if (!self)
        co_return;
    notify();
    // Seeking the remote library must not hold up the first screen.
    deferredStart();
}

QCoro::Task<void> LibraryController::deferredStart()
{
    QPointer<LibraryController> self(this);
    attachCloud();
    try {
        co_await cloud().restore();
    } catch (...) {
        // The workspace shows its own failure.
    }
    if (!self || cloudMode() || linkServer_->phones().isEmpty())
        co_return;
    try {
        co_await startDeviceLink();
    } catch (...) {
        // The link server shows its own failure.
    }
}

// ---- preferences

Library LibraryController::emptyWithAppearance() const
{
    return Library({}, {}, {}, library_.appThemeMode(), library_.songDisplayThemeMode(), library_.language());
}

QCoro::Task<void> LibraryController::flush()
{
    saveTimer_->stop();
    QPointer<LibraryController> self(this);
    auto write = preferenceWrites_.run([self, preferences = emptyWithAppearance()] {
        return self ? self->writePreferences(preferences) : finished();
    });
    co_await std::move(write);
}

QCoro::Task<void> LibraryController::writePreferences(Library preferences)
{
    QPointer<LibraryController> self(this);
    const JsonLibraryRepository file(preferencesFile());
    bool written = true;
    try {
        co_await file.save(std::move(preferences));
    } catch (...) {
        written = false;
    }
    if (!self)
        co_return;
    if (written)
        saving_ = pendingRemote();
    else
        problem_ = S::current()->viewPreferencesSaveFailed();
    notify();
}

QCoro::Task<void> LibraryController::prepareExit()
{
    QPointer<LibraryController> self(this);
    if (cloud_) {
        try {
            co_await cloud_->flushPending();
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    try {
        co_await linkServer_->flushOutbox();
    } catch (...) {
    }
    if (!self)
        co_return;
    // Without a session the phone cannot take the edits later from the outbox; stopping keeps them
    // as a draft instead.
    if (linkServer_->editsPending() && !linkServer_->sessionPhone()) {
        try {
            co_await linkServer_->stop();
        } catch (...) {
            // Quitting goes on; the preferences are still written.
        }
        if (!self)
            co_return;
    }
    co_await flush();
}

// ---- commit

bool LibraryController::commit(Library next)
{
    // Library::copyWith keeps the lists it is not given, so a change of appearance or language
    // alone leaves all three the very same objects.
    const bool appearanceOnly = next.sharedSongs() == library_.sharedSongs() &&
                                next.sharedSets() == library_.sharedSets() &&
                                next.sharedGroups() == library_.sharedGroups();
    if (!appearanceOnly && remoteReadOnly())
        return false;

    library_ = std::move(next);
    saving_ = true;
    problem_.reset();
    saveTimer_->stop();
    // The receivers make the JSON only when they send, so a commit costs no serialisation.
    auto supplier = [library = library_] { return library.toJson(); };
    if (!appearanceOnly && cloudMode()) {
        cloud_->submitLazy(supplier);
    } else if (!appearanceOnly && remoteLibraryOpen_) {
        linkServer_->submitLazy(supplier);
    } else {
        saveTimer_->start(preferencesDelay, [this] { flush(); });
    }
    notify();
    return true;
}

QString LibraryController::id(const QString &prefix)
{
    if (remoteLibraryOpen_)
        return newLinkId();
    const QString local = prefix + QLatin1Char('-') + QString::number(clock_->now().microsecondsSinceEpoch()) +
                          QLatin1Char('-') + QString::number(idCounter_);
    ++idCounter_;
    return local;
}

// ---- derived state

bool LibraryController::deviceReady() const
{
    return remoteLibraryOpen_ && (cloudMode() || (linkServer_->connected() && linkServer_->profile()));
}

bool LibraryController::remoteReadOnly() const
{
    if (deviceReady())
        return false;
    // A phone that is away can resume its session, so its library stays editable meanwhile.
    if (remoteLibraryOpen_ && linkServer_->baseLibrary() && (linkServer_->connected() || linkServer_->away()))
        return false;
    return true;
}

bool LibraryController::pendingRemote() const
{
    if (linkServer_->editsPending())
        return true;
    return cloud_ && cloud_->pending();
}

// ---- appearance and language

void LibraryController::setAppThemeMode(int mode)
{
    if (mode < 0 || mode > 2 || mode == library_.appThemeMode())
        return;
    Library::Changes changes;
    changes.appThemeMode = mode;
    commit(library_.copyWith(std::move(changes)));
    startWindowAppearanceSync();
}

void LibraryController::setSongDisplayThemeMode(int mode)
{
    Library::Changes changes;
    changes.songDisplayThemeMode = std::clamp(mode, 0, 2);
    commit(library_.copyWith(std::move(changes)));
    // The song view rebuilds its preview on the revision that follows the settle.
    startWindowAppearanceSync();
}

bool LibraryController::documentDark(bool fallbackDark) const
{
    switch (library_.songDisplayThemeMode()) {
    case 1:
        return false;
    case 2:
        return true;
    case 0:
        if (!cloudMode()) {
            if (const std::optional<DeviceProfile> profile = linkServer_->profile())
                return profile->dark();
        }
        return fallbackDark;
    default:
        return fallbackDark;
    }
}

void LibraryController::toggleDocumentTheme(bool fallbackDark)
{
    setSongDisplayThemeMode(documentDark(fallbackDark) ? 1 : 2);
}

void LibraryController::setLanguage(const QString &code)
{
    if (code == library_.language())
        return;
    Library::Changes changes;
    changes.language = code;
    commit(library_.copyWith(std::move(changes)));
}

void LibraryController::startWindowAppearanceSync()
{
    reportingFailure(syncWindowAppearance(), QStringLiteral("window appearance:"));
}

QCoro::Task<void> LibraryController::syncWindowAppearance()
{
    QPointer<LibraryController> self(this);
    const int mode = library_.appThemeMode();
    HostChannels *channels = channels_;
    const ChannelResult answer =
        co_await channels->invokeMethod(QString(windowAppearanceChannel), QString(setThemeModeMethod), QVariant(mode));
    // Without a host handler, or when the host fails, the window stays as it was.
    if (!self || !answer.isSuccess())
        co_return;
    co_await delay(appearanceSettle);
    // A newer mode has its own settle; only the last one raises the revision.
    if (!self || library_.appThemeMode() != mode)
        co_return;
    ++appearanceRevision_;
    notify();
}

QCoro::Task<void> LibraryController::delay(std::chrono::milliseconds interval)
{
    // The promise finishes when the timer fires, or cancels when the timer goes away unfired;
    // either way the wait ends.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    std::unique_ptr<Timer> timer = timers_->createTimer();
    timer->start(interval, [promise] { promise->finish(); });
    promise.reset();
    co_await done;
}

} // namespace stagora

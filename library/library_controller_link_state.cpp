#include "library_controller.h"

#include "common/errors.h"
#include "common/file_io.h"
#include "common/json.h"
#include "l10n/s.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>

namespace stagora {
namespace {

const QString trustFileName = QStringLiteral("link-trust.json");
const QString outboxFileName = QStringLiteral("link-outbox.json");

QCoro::Task<void> finished()
{
    co_return;
}

// The trusted phones of a trust record: "phones" absent or null is none, anything but an array is
// a broken record; elements that are no phone are dropped.
QList<TrustedPhone> phonesOf(const Json &record)
{
    QList<TrustedPhone> phones;
    const Json *list = json::memberAt(record, "phones");
    if (!list || list->is_null())
        return phones;
    if (!list->is_array())
        throw FormatError(QStringLiteral("Invalid trust record"));
    for (const Json &element : *list) {
        if (std::optional<TrustedPhone> phone = TrustedPhone::fromJson(element))
            phones.append(std::move(*phone));
    }
    return phones;
}

} // namespace

QString LibraryController::linkFile(const QString &name) const
{
    return applicationFolder() + QLatin1Char('/') + name;
}

QString LibraryController::trustSecret(const QString &file)
{
    return SecretStore::keyFor(QStringLiteral("link-trust"), QFileInfo(file).absolutePath());
}

SecretStore &LibraryController::secrets() const
{
    return secrets_ ? *secrets_ : SecretStore::instance();
}

// ---- loading at start-up

QCoro::Task<void> LibraryController::loadLinkState()
{
    QPointer<LibraryController> self(this);
    DesktopLinkServer &server = *linkServer_;
    // The server and its hooks die with the controller, so the hooks may hold it.
    server.setOnSaveTrust([this] { return saveLinkTrust(); });
    server.setOnSaveOutbox([this](std::optional<LinkOutbox> outbox) { return saveLinkOutbox(std::move(outbox)); });

    QString name = QSysInfo::machineHostName();
    if (name.endsWith(QStringLiteral(".local")))
        name.chop(6);
    server.setDesktopName(name);

    const QString trustFile = linkFile(trustFileName);
    std::optional<QString> text;
    bool secretReadFailed = false;
    try {
        SecretStore &store = secrets();
        text = co_await store.read(trustSecret(trustFile));
    } catch (...) {
        secretReadFailed = true;
    }
    if (!self)
        co_return;

    try {
        // A record of an earlier version, kept in the clear; it moves into the secret store below.
        if (!text && QFileInfo::exists(trustFile))
            text = QString::fromUtf8(fileio::readAll(trustFile));
        if (text) {
            const Json record = json::parse(*text, QStringLiteral("Invalid trust record"));
            if (!record.is_object())
                throw FormatError(QStringLiteral("Invalid trust record"));
            if (const std::optional<QString> desktopId = json::stringAt(record, "desktopId"))
                server.setDesktopId(*desktopId);
            server.setPhones(phonesOf(record));
        }
        if (!text && secretReadFailed) {
            // The keychain did not answer: storing the fresh identity now would overwrite the
            // record it may still hold, and with it every paired phone.
            problem_ = S::current()->pairingInfoReadFailed();
        } else {
            // Also at the first start, so that the identity made by the server is kept.
            co_await saveLinkTrust();
            if (!self)
                co_return;
        }

        const QString outboxFile = linkFile(outboxFileName);
        if (QFileInfo::exists(outboxFile))
            server.setOutbox(LinkOutbox::fromJson(json::parse(fileio::readAll(outboxFile))));
    } catch (...) {
        problem_ = S::current()->pairingInfoReadFailed();
    }
}

// ---- saving on the link server's request

QCoro::Task<void> LibraryController::saveLinkTrust()
{
    QPointer<LibraryController> self(this);
    Json phones = Json::array();
    for (const TrustedPhone &phone : linkServer_->phones())
        phones.push_back(phone.toJson());
    Json record = Json::object();
    record["desktopId"] = json::fromQString(linkServer_->desktopId());
    record["phones"] = std::move(phones);
    // The record holds every phone's channel key: it lives in the secret store and nowhere else.
    const QString text = json::writeCompact(record);
    const QString trustFile = linkFile(trustFileName);

    bool stored = true;
    try {
        SecretStore &store = secrets();
        co_await store.write(trustSecret(trustFile), text);
    } catch (...) {
        stored = false;
    }
    if (!self)
        co_return;
    if (stored) {
        // Only now may a record left in the clear by an earlier version go.
        co_await removePrivate(trustFile);
        co_return;
    }
    // The server keeps its phones for this run; the user learns that they will not last.
    problem_ = S::current()->connectionInfoSaveFailed();
    notify();
}

QCoro::Task<void> LibraryController::saveLinkOutbox(std::optional<LinkOutbox> outbox)
{
    const QString file = linkFile(outboxFileName);
    if (!outbox) {
        co_await removePrivate(file);
        co_return;
    }
    co_await writePrivate(file, json::writeCompact(outbox->toJson()));
}

// ---- the chain of private writes

QCoro::Task<void> LibraryController::writePrivate(QString file, QString text)
{
    // Numbered when asked, so the numbers follow the order of the chain.
    const QString temporary = file + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid()) +
                              QLatin1Char('-') + QString::number(privateWriteCount_++) + QStringLiteral(".tmp");
    QPointer<LibraryController> self(this);
    auto step = privateWrites_.run([self, file, temporary, bytes = text.toUtf8()] {
        return self ? self->runPrivateWrite(file, temporary, bytes) : finished();
    });
    co_await std::move(step);
}

QCoro::Task<void> LibraryController::runPrivateWrite(QString file, QString temporary, QByteArray bytes)
{
    QPointer<LibraryController> self(this);
    auto write = runInWorker([file, temporary, bytes] {
        try {
            fileio::ensureFolder(QFileInfo(file).absolutePath());
            fileio::writeDurably(temporary, bytes);
            fileio::renameReplacing(temporary, file);
        } catch (...) {
            // The file keeps what it held; no half-written neighbour is left behind.
            QFile::remove(temporary);
            throw;
        }
    });
    bool written = true;
    try {
        co_await std::move(write);
    } catch (...) {
        written = false;
    }
    if (!self || written)
        co_return;
    // The chain goes on: a later write may well succeed.
    problem_ = S::current()->connectionInfoSaveFailed();
    notify();
}

QCoro::Task<void> LibraryController::removePrivate(QString file)
{
    auto step = privateWrites_.run([file] {
        // Nothing to report: a file that stays is read again and replaced at the next save.
        QFile::remove(file);
        return finished();
    });
    co_await std::move(step);
}

} // namespace stagora

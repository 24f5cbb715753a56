/*
 * Stores media files in one folder under content-derived names: 64 lowercase hex characters of the
 * SHA-256 of the bytes, a dot, and an extension of 1 to 5 characters. Files from disk are hashed
 * in a worker, then copied in. Byte arrays are written only if they hash to their id. Both paths
 * skip writing when the target already exists, and both write through a temporary file off the UI
 * loop. fileFor() rejects malformed ids before building a path, while has() and bytesMatch()
 * answer false for them.
 */
#include "media_store.h"

#include "common/async.h"
#include "common/ecma_regex.h"
#include "common/errors.h"
#include "common/file_io.h"
#include "common/sha256.h"

#include <QFile>
#include <QFileInfo>

namespace stagora {

namespace {

// Hashes a file in pieces, so a large audio file never sits in memory whole.
QString hashFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("Cannot read file (%1)").arg(file.errorString()), path);
    Sha256 hash;
    // The 1 MiB buffer is left uninitialized because each read fills the bytes that are then
    // hashed.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        // A negative count is a read error, and zero is end of file.
        if (n < 0)
            throw IoError(QStringLiteral("Cannot read file (%1)").arg(file.errorString()), path);
        if (n == 0)
            break;
        hash.add(buffer.constData(), n);
    }
    return QString::fromLatin1(hash.digest().toHex());
}

} // namespace

QString toString(MediaKind kind)
{
    switch (kind) {
    case MediaKind::pdf:
        return QStringLiteral("MediaKind.pdf");
    case MediaKind::image:
        return QStringLiteral("MediaKind.image");
    case MediaKind::audio:
        return QStringLiteral("MediaKind.audio");
    }
    return {};
}

bool isMediaId(const std::optional<QString> &text)
{
    // The regular expression is compiled once and reused on every call.
    static const QRegularExpression re = ecmaRegex(u"^[0-9a-f]{64}\\.[a-z0-9]{1,5}$");
    return text && re.match(*text).hasMatch();
}

std::optional<MediaKind> mediaKindForExtension(const QString &extension)
{
    QString e = extension.toLower();
    const auto dot = e.indexOf(u'.');
    // Only the first dot is removed, so ".PNG" becomes "png".
    if (dot >= 0)
        e.remove(dot, 1);
    if (e == u"pdf")
        return MediaKind::pdf;
    static const QStringList images = {"png", "jpg", "jpeg", "gif", "webp", "bmp"};
    static const QStringList audio = {"mp3", "m4a", "aac", "wav", "flac"};
    if (images.contains(e))
        return MediaKind::image;
    if (audio.contains(e))
        return MediaKind::audio;
    return std::nullopt;
}

std::optional<MediaKind> mediaKindOf(const std::optional<QString> &id)
{
    if (!isMediaId(id))
        return std::nullopt;
    // Position 65 skips the 64 hex characters and the dot, leaving the extension.
    return mediaKindForExtension(id->mid(65));
}

MediaStore::MediaStore(QString folder) : folder_(std::move(folder)) {}

QString MediaStore::fileFor(const QString &id) const
{
    // The id names a file: only a checked id may reach the file system.
    if (!isMediaId(id))
        throw ArgumentError(QStringLiteral("id"), QStringLiteral("Not a media id"), id);
    return folder_ + u'/' + id;
}

bool MediaStore::has(const std::optional<QString> &id) const
{
    return isMediaId(id) && QFileInfo::exists(fileFor(*id));
}

bool MediaStore::bytesMatch(const std::optional<QString> &id, const QByteArray &bytes)
{
    return isMediaId(id) && id->left(64) == Sha256::hexOf(bytes);
}

QString MediaStore::extensionOf(const QString &path)
{
    // Both separators are handled; if neither is present, lastIndexOf gives -1 and mid(0) keeps
    // the whole path.
    const auto slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(slash + 1);
    const auto dot = name.lastIndexOf(u'.');
    // A name without a dot is taken whole as the extension, so a file named "mp3" passes as audio.
    const QString extension = (dot >= 0 ? name.mid(dot + 1) : name).toLower();
    if (!mediaKindForExtension(extension))
        throw ArgumentError(QStringLiteral("extension"), QStringLiteral("Not a media file"), path);
    // "jpeg" becomes "jpg", so the same bytes get one id whichever spelling the file used.
    return extension == u"jpeg" ? QStringLiteral("jpg") : extension;
}

QCoro::Task<QString> MediaStore::mediaIdForFile(QString path)
{
    const QString extension = extensionOf(path);
    auto hashing = runInWorker([path] { return hashFile(path); });
    const QString hex = co_await std::move(hashing);
    co_return hex + u'.' + extension;
}

QCoro::Task<bool> MediaStore::addBytes(QString id, QByteArray bytes) const
{
    if (!bytesMatch(id, bytes))
        co_return false;
    const QString target = fileFor(id);
    // An existing file under the same id holds the same content, so it is accepted without
    // rewriting.
    if (QFileInfo::exists(target))
        co_return true;
    // The folder is copied so the worker lambda captures only values.
    const QString folder = folder_;
    auto writing = runInWorker([folder, target, bytes] {
        fileio::ensureFolder(folder);
        fileio::replaceThroughTemporary(target, [&](const QString &temporary) { fileio::writeDurably(temporary, bytes); });
    });
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<QString> MediaStore::addFile(QString path) const
{
    const QString id = co_await mediaIdForFile(path);
    const QString target = fileFor(id);
    if (!QFileInfo::exists(target)) {
        const QString folder = folder_;
        auto copying = runInWorker([folder, path, target] {
            fileio::ensureFolder(folder);
            fileio::replaceThroughTemporary(target,
                                            [&](const QString &temporary) { fileio::copyReplacing(path, temporary); });
        });
        co_await std::move(copying);
    }
    co_return id;
}

} // namespace stagora

#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace stagora {

enum class MediaKind { pdf, image, audio };

// "MediaKind.pdf", "MediaKind.image", "MediaKind.audio".
QString toString(MediaKind kind);

// 64 lower-case hexadecimal digits of the SHA-256 of the bytes, ".", and a known extension.
bool isMediaId(const std::optional<QString> &text);
// Lower-cased, first "." removed, then looked up; none for an unknown extension.
std::optional<MediaKind> mediaKindForExtension(const QString &extension);
std::optional<MediaKind> mediaKindOf(const std::optional<QString> &id);

// Media files (PDF, images, audio) named by their content. Stored files are never changed or
// deleted; received bytes are stored only under the id their digest gives.
class MediaStore {
public:
    explicit MediaStore(QString folder);

    const QString &folder() const { return folder_; }
    // The file of a media id inside the folder (it need not exist). Throws ArgumentError("id").
    QString fileFor(const QString &id) const;
    bool has(const std::optional<QString> &id) const;
    // False when the bytes do not belong to the id; true once the file is in place.
    QCoro::Task<bool> addBytes(QString id, QByteArray bytes) const;
    // Copies a file of the user's into the store and returns its media id.
    QCoro::Task<QString> addFile(QString path) const;

    // Throws ArgumentError("extension", "Not a media file") before reading anything.
    static QCoro::Task<QString> mediaIdForFile(QString path);
    static bool bytesMatch(const std::optional<QString> &id, const QByteArray &bytes);
    // The extension a media id gets for this file ("jpeg" becomes "jpg"). Throws like mediaIdForFile.
    static QString extensionOf(const QString &path);

private:
    QString folder_;
};

} // namespace stagora

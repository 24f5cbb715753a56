#pragma once

#include <QByteArray>
#include "common/errors.h"

#include <QString>

#include <memory>
#include <vector>

namespace stagora {

// Raised when bytes are not a ZIP archive or a member cannot be inflated.
class ZipError : public Error {
public:
    using Error::Error;
};

// Reads a ZIP archive held in memory (libzip). Sizes are what the archive records, known before
// anything is inflated, so callers can refuse oversized members first.
class ZipReader {
public:
    struct Entry {
        qint64 index;
        QString name; // as stored; directories end with "/"
        qint64 size;  // recorded uncompressed size
        bool isDirectory() const { return name.endsWith(u'/'); }
    };

    // Throws ZipError when the bytes are not a ZIP archive.
    explicit ZipReader(QByteArray bytes);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // In archive order.
    const std::vector<Entry> &entries() const { return entries_; }
    // The entry's bytes. Throws ZipError when it cannot be inflated or when it inflates to more
    // than its recorded size.
    QByteArray read(const Entry &entry) const;

private:
    struct Archive;
    QByteArray bytes_; // libzip reads from this buffer without copying
    std::unique_ptr<Archive> archive_;
    std::vector<Entry> entries_;
};

// Builds a ZIP archive in memory, entries in the order they are added (deflated).
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Unix permission bits, for example 0644.
    void add(const QString &name, const QByteArray &bytes, int mode = 0644);
    // The archive's bytes; the writer is spent afterwards. Throws ZipError.
    QByteArray finish();

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
};

} // namespace stagora

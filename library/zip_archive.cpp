/*
 * Wraps libzip for whole archives held in memory. ZipReader opens the caller's bytes as a
 * read-only buffer source, lists entries with their recorded sizes up front and inflates one
 * member at a time on request. ZipWriter opens an empty buffer source, keeps copies of every added
 * buffer until finish, and after zip_close reads the finished archive back out of that same
 * source. Each side's Archive struct owns the libzip handles and releases them if the object is
 * destroyed first.
 */
#include "zip_archive.h"

#include <zip.h>

#include <sys/stat.h>

namespace stagora {

namespace {
QString errorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}
} // namespace

// zip_discard also releases the source the archive was opened from.
struct ZipReader::Archive {
    zip_t *zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

ZipReader::ZipReader(QByteArray bytes) : bytes_(std::move(bytes)), archive_(std::make_unique<Archive>())
{
    zip_error_t error;
    zip_error_init(&error);
    // The source borrows bytes_ without copying or freeing it (freep 0), so bytes_ must outlive
    // the archive. It is declared before archive_ and is therefore destroyed after it.
    zip_source_t *source = zip_source_buffer_create(bytes_.constData(), zip_uint64_t(bytes_.size()), 0, &error);
    if (!source) {
        const QString text = errorText(&error);
        zip_error_fini(&error);
        throw ZipError(QStringLiteral("Not a ZIP archive: %1").arg(text));
    }
    archive_->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive_->zip) {
        // On failure, zip_open_from_source leaves the source with the caller, so it is freed here.
        zip_source_free(source);
        const QString text = errorText(&error);
        zip_error_fini(&error);
        throw ZipError(QStringLiteral("Not a ZIP archive: %1").arg(text));
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive_->zip, 0);
    entries_.reserve(size_t(std::max<zip_int64_t>(count, 0)));
    // Entries whose stat fails or that lack a name are skipped. Each kept Entry stores its libzip
    // index, so read opens the right member even after gaps. A missing size becomes 0, which makes
    // read reject any such member that holds data.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_->zip, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        if (!(stat.valid & ZIP_STAT_NAME))
            continue;
        const qint64 size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
        entries_.push_back(Entry{i, QString::fromUtf8(stat.name), size});
    }
}

ZipReader::~ZipReader() = default;

// Inflates in 64 KiB chunks and checks each chunk against the recorded size before appending, so
// the result never exceeds that size. For example, a member recorded as 100 bytes that yields a
// 4096-byte first chunk throws before anything is kept. Every exit closes the file handle.
QByteArray ZipReader::read(const Entry &entry) const
{
    zip_file_t *file = zip_fopen_index(archive_->zip, zip_uint64_t(entry.index), 0);
    if (!file)
        throw ZipError(QStringLiteral("Cannot open member %1: %2").arg(entry.name, QString::fromUtf8(zip_strerror(archive_->zip))));
    QByteArray out;
    out.reserve(entry.size);
    char buffer[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            const QString text = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            throw ZipError(QStringLiteral("Cannot read member %1: %2").arg(entry.name, text));
        }
        if (n == 0)
            break;
        // A member that inflates past its recorded size is lying about it; stop before memory runs out.
        if (out.size() + n > entry.size) {
            zip_fclose(file);
            throw ZipError(QStringLiteral("Member %1 is larger than recorded").arg(entry.name));
        }
        out.append(buffer, qsizetype(n));
    }
    zip_fclose(file);
    return out;
}

struct ZipWriter::Archive {
    zip_source_t *source = nullptr;
    zip_t *zip = nullptr;
    std::vector<QByteArray> keep; // libzip reads the added buffers when the archive is closed
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
        if (source)
            zip_source_free(source);
    }
};

ZipWriter::ZipWriter() : archive_(std::make_unique<Archive>())
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source; the archive is written into it when it is closed.
    archive_->source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (archive_->source)
        archive_->zip = zip_open_from_source(archive_->source, ZIP_TRUNCATE, &error);
    if (!archive_->zip) {
        const QString text = errorText(&error);
        zip_error_fini(&error);
        throw ZipError(QStringLiteral("Cannot create archive: %1").arg(text));
    }
    zip_error_fini(&error);
    // The archive holds a reference of its own; ours lets us read the bytes after closing.
    zip_source_keep(archive_->source);
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::add(const QString &name, const QByteArray &bytes, int mode)
{
    // The copy in keep holds the data alive until zip_close reads it, and libzip gets a pointer
    // into that copy.
    archive_->keep.push_back(bytes);
    const QByteArray &kept = archive_->keep.back();
    zip_source_t *data = zip_source_buffer(archive_->zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!data)
        throw ZipError(QStringLiteral("Cannot add %1: %2").arg(name, QString::fromUtf8(zip_strerror(archive_->zip))));
    const zip_int64_t index =
        zip_file_add(archive_->zip, name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // zip_file_add leaves the source with the caller on failure, so it is freed here.
        zip_source_free(data);
        throw ZipError(QStringLiteral("Cannot add %1: %2").arg(name, QString::fromUtf8(zip_strerror(archive_->zip))));
    }
    zip_set_file_compression(archive_->zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    // Unix mode bits go in the high 16 bits of the external attributes, with S_IFREG marking a
    // regular file, so 0644 becomes 0100644 << 16. Only the low twelve bits of mode are used.
    zip_file_set_external_attributes(archive_->zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                     zip_uint32_t(S_IFREG | (mode & 07777)) << 16);
}

// zip_close writes the archive into the kept source and frees the zip handle, so zip is cleared to
// stop the destructor discarding it again. If zip_close fails, zip stays set and the destructor
// discards it. The source is then stat'ed for its size and read in one call.
QByteArray ZipWriter::finish()
{
    if (zip_close(archive_->zip) != 0)
        throw ZipError(QStringLiteral("Cannot write archive: %1").arg(QString::fromUtf8(zip_strerror(archive_->zip))));
    archive_->zip = nullptr;
    zip_source_t *source = archive_->source;
    QByteArray out;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) != 0 || zip_source_open(source) != 0)
        throw ZipError(QStringLiteral("Cannot read back archive"));
    out.resize(qsizetype(stat.size));
    const zip_int64_t n = zip_source_read(source, out.data(), stat.size);
    zip_source_close(source);
    if (n < 0 || zip_uint64_t(n) != stat.size)
        throw ZipError(QStringLiteral("Cannot read back archive"));
    archive_->keep.clear();
    return out;
}

} // namespace stagora

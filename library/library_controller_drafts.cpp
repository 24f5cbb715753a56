#include "library_controller.h"

#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace stagora {
namespace {

constexpr int keptDraftLimit = 10;

// The ".json" files directly inside the folder, newest draft name first. The repository's own
// ".pending" and ".previous" files and anything else the user put there are not drafts.
QStringList draftFiles(const QString &folder)
{
    QStringList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile() && entry.filePath().endsWith(QStringLiteral(".json")))
            files << entry.filePath();
    }
    std::sort(files.begin(), files.end(), std::greater<>());
    return files;
}

// The saving time a draft's name carries, else the file's modification time.
DateTime draftDate(const QString &file)
{
    static const QRegularExpression pattern(QStringLiteral("draft-([0-9]+)\\.json$"));
    const QRegularExpressionMatch match = pattern.match(file);
    if (match.hasMatch()) {
        bool ok = false;
        const qint64 micros = match.captured(1).toLongLong(&ok);
        if (ok)
            return DateTime::fromMicrosecondsSinceEpoch(micros);
    }
    return DateTime::fromQDateTime(QFileInfo(file).lastModified()).toLocal();
}

// Removes all but the newest drafts. Best effort: the draft just saved stays in any case.
void pruneDrafts(const QString &folder)
{
    const QStringList files = draftFiles(folder);
    for (qsizetype i = keptDraftLimit; i < files.size(); ++i)
        QFile::remove(files.at(i));
}

} // namespace

QString LibraryController::draftFolder() const
{
    return applicationFolder() + QStringLiteral("/link-drafts");
}

QCoro::Task<void> LibraryController::saveDraft(Json json)
{
    const QString folder = draftFolder();
    // Names follow the clock but never repeat: a second draft within one microsecond, or a name an
    // earlier run left behind, takes the next free microsecond.
    qint64 micros = std::max(clock_->now().microsecondsSinceEpoch(), lastDraftMicros_ + 1);
    QString file;
    for (;; ++micros) {
        file = folder + QStringLiteral("/draft-") + QString::number(micros) + QStringLiteral(".json");
        if (!QFileInfo::exists(file))
            break;
    }
    lastDraftMicros_ = micros;

    Library library = Library::fromJson(json);
    const JsonLibraryRepository repository(file);
    co_await repository.save(std::move(library));
    try {
        pruneDrafts(folder);
    } catch (...) {
    }
}

QCoro::Task<std::vector<KeptDraft>> LibraryController::keptDrafts() const
{
    std::vector<KeptDraft> drafts;
    const QString folder = draftFolder();
    if (!QFileInfo(folder).isDir())
        co_return drafts;
    const QStringList files = draftFiles(folder);
    // Compared with the library open now; the lists are shared, so this copy is cheap and keeps
    // them alive while the files are read.
    const Library open = library_;
    QHash<QString, const Song *> current;
    for (const Song &song : open.songs())
        current.insert(song.id(), &song);

    for (const QString &file : files) {
        std::optional<Library> draft;
        try {
            const JsonLibraryRepository repository(file);
            draft = co_await repository.load();
        } catch (...) {
            // An unreadable or invalid draft is simply not offered.
            continue;
        }
        if (!draft)
            continue;
        std::vector<Song> songs;
        for (const Song &song : draft->songs()) {
            if (differs(song, current.value(song.id(), nullptr)))
                songs.push_back(song);
        }
        drafts.emplace_back(file, draftDate(file), std::move(songs));
    }
    co_return drafts;
}

bool LibraryController::differs(const Song &song, const Song *current)
{
    return !current || song.title() != current->title() || song.artist() != current->artist() ||
           song.key() != current->key() || song.content() != current->content();
}

int LibraryController::restoreKeptSongs(const std::vector<Song> &songs)
{
    if (remoteReadOnly() || songs.empty())
        return 0;
    // Of two given songs with one id, the later wins.
    QHash<QString, const Song *> given;
    for (const Song &song : songs)
        given.insert(song.id(), &song);

    std::vector<Song> next;
    next.reserve(library_.songs().size() + songs.size());
    QSet<QString> held;
    for (const Song &song : library_.songs()) {
        held.insert(song.id());
        const Song *restored = given.value(song.id(), nullptr);
        next.push_back(restored ? restored->copyWith() : song);
    }
    for (const Song &song : songs) {
        if (held.contains(song.id()))
            continue;
        held.insert(song.id());
        next.push_back(given.value(song.id())->copyWith());
    }
    Library::Changes changes;
    changes.songs = std::move(next);
    commit(library_.copyWith(std::move(changes)));
    return int(songs.size());
}

QCoro::Task<void> LibraryController::deleteKeptDraft(KeptDraft draft)
{
    QFile file(draft.file());
    if (file.exists() && !file.remove())
        throw IoError(QStringLiteral("Cannot delete the kept draft: ") + file.errorString(), draft.file());
    notify();
    co_return;
}

} // namespace stagora

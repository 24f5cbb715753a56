/*
 * Turns a setlist and the library into export files and writes them to disk. Each export first
 * reduces the set with present. Song entries are then resolved through songsById, which maps an id
 * to the first library song carrying it, and displayInSet picks the set's override over the song's
 * own display settings. build dispatches on the format and returns an in-memory SetExportFile;
 * package, listEntries, setText, standaloneHtml and textFiles assemble JSON or text from the same
 * lookups. The coroutines saveContent, saveTextFiles and setMediaFiles take their inputs by value,
 * wait for a file panel or a worker, and run disk work through runInWorker.
 */
#include "set_transfer.h"

#include "file_panels.h"
#include "setlist_html_builder.h"
#include "song_export_renderer.h"
#include "standalone_set_html_builder.h"

#include "common/async.h"
#include "common/clock.h"
#include "common/ecma_string.h"
#include "common/errors.h"
#include "common/file_io.h"
#include "engine/chord_pro_parser.h"
#include "engine/editor_chords.h"
#include "engine/plain_chord_lines.h"
#include "engine/transposition.h"
#include "l10n/message_lookup.h"
#include "l10n/s.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace stagora {

namespace {

// Fallback name used when a set name is empty or a sanitised title has nothing left.
const QString kDefaultName = QStringLiteral("Cantavo Set");
// Shared message thrown by standaloneHtml and saveTextFiles when there is nothing to export.
const QString kSetIsEmpty = QStringLiteral("Set is empty.");

// Control units up to U+001F and nine punctuation characters count as forbidden; each UTF-16 unit
// is tested alone, so a surrogate pair never matches.
bool isForbiddenInFileName(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x1F || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' || u == u'\\' || u == u'|' ||
           u == u'?' || u == u'*';
}

// Replaces each forbidden unit with '_' one for one, so the length never changes; e.g. "A/B: Live"
// becomes "A_B_ Live".
QString replaceForbidden(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (isForbiddenInFileName(c))
            c = u'_';
    }
    return out;
}

// The first song of the library with each id.
QHash<QString, const Song *> songsById(const Library &library)
{
    // Keeping the first song per id means a later duplicate never overrides it; the pointers point
    // into library.songs(), so the index must not outlive the library or a change to its song
    // vector.
    QHash<QString, const Song *> index;
    index.reserve(qsizetype(library.songs().size()));
    for (const Song &song : library.songs())
        if (!index.contains(song.id()))
            index.insert(song.id(), &song);
    return index;
}

// Null for non-song entries, song entries without an id, and ids absent from the index; every
// caller skips such entries.
const Song *songOf(const QHash<QString, const Song *> &index, const SetEntry &entry)
{
    if (!entry.isSong() || !entry.songId())
        return nullptr;
    return index.value(*entry.songId(), nullptr);
}

// The set's override for the song, else the song's own settings.
SongDisplay displayInSet(const Setlist &set, const Song &song)
{
    return set.songSetting(song.id()).value_or(song.display());
}

// An empty transpose key means the song is shown in its own stored key.
QString shownKey(const SongDisplay &display, const Song &song)
{
    return display.transposeKey().isEmpty() ? song.key() : display.transposeKey();
}

// Gives the text as shown on stage, not the stored source: the renderer gets the song key, the
// target key and both Nashville settings.
QString renderedText(const Song &song, const SongDisplay &display)
{
    return SongExportRenderer::render(song.content(), song.key(), display.nashville(), display.nashvilleNotation(),
                                      display.transposeKey());
}

// The song text of a text file, moved to the key it is shown in.
QString textFileBody(const Song &song, const SongDisplay &display)
{
    // Both keys are trimmed first; with either one blank there is no shift to compute, and the
    // stored text comes back unchanged.
    const QString key = ecmaTrim(song.key());
    const QString target = ecmaTrim(display.transposeKey());
    if (key.isEmpty() || target.isEmpty())
        return song.content();
    // The shift is in semitones; the target key decides whether accidentals are spelled as flats.
    const int shift = calculateKeyShift(key, target);
    const bool flats = preferFlatsForKey(target);
    if (!ChordProParser::isChordPro(song.content()))
        return transposePlainText(song.content(), flats, shift);
    // ChordPro moves with the editor's transposition, which keeps the brackets: the plain one
    // would turn "[G]Amazing" into "GAmazing" and leave the chord in the old key.
    if (shift % 12 == 0)
        return song.content();
    return transposeSource(song.content(), TextSelection(), shift, flats).text();
}

QString currentLanguageCode()
{
    // The language code is the locale up to its first '_' or '-': "pt_BR" gives "pt", and a locale
    // with neither separator is used whole. It becomes the HTML lang attribute.
    const QString locale = defaultMessageLocale();
    qsizetype end = locale.size();
    for (qsizetype i = 0; i < locale.size(); ++i) {
        if (locale.at(i) == u'_' || locale.at(i) == u'-') {
            end = i;
            break;
        }
    }
    return locale.left(end);
}

// The process's file-creation mask, read without changing it; none where the system does not tell.
std::optional<mode_t> currentUmask()
{
    // The mask is read from the "Umask:" line of this file because umask() can only report the
    // mask by setting it; where the file cannot be opened the result is empty.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Umask:")) {
            bool ok = false;
            // The value is octal: "Umask:\t0022" gives 18, that is 022.
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask);
        }
    }
    return std::nullopt;
}

// A new folder inside `parent` named prefix + "-" + a suffix the system picks; mkdtemp creates
// it in one step and never hands out a folder that already exists.
QString createUniqueFolder(const QString &parent, const QString &prefix)
{
    // mkdtemp needs a template ending in six X characters and replaces them in place; e.g. parent
    // "/music" and prefix "Gig" give "/music/Gig-XXXXXX".
    const QString wanted = parent + u'/' + prefix + QStringLiteral("-XXXXXX");
    // The template must be a writable 8-bit buffer because mkdtemp rewrites it; the same buffer
    // then holds the created path.
    QByteArray path = QFile::encodeName(wanted);
    if (!::mkdtemp(path.data()))
        throw IoError(QStringLiteral("Cannot create folder (%1)").arg(qt_error_string(errno)), wanted);
    // mkdtemp makes the folder private to the user; an export folder gets the usual permissions.
    if (const auto mask = currentUmask())
        ::chmod(path.constData(), 0777 & ~*mask);
    return QFile::decodeName(path);
}

// Both strings are owned by the coroutine across the panel's suspension; an empty answer from the
// panel means the user cancelled, and nothing is written.
QCoro::Task<bool> saveContent(QString fileName, QString content)
{
    const std::optional<QString> path = co_await FilePanels::instance().saveFile(fileName);
    if (!path)
        co_return false;
    const QString target = *path;
    const QByteArray bytes = content.toUtf8();
    // Target and bytes are captured by value into the worker; a write error surfaces at the
    // co_await below and propagates to the caller.
    auto writing = runInWorker([target, bytes] { fileio::writeDurably(target, bytes); });
    co_await std::move(writing);
    co_return true;
}

} // namespace

QCoro::Task<bool> SetExportFile::save() const
{
    // The coroutine works on copies: this file may be gone before the panel answers.
    return saveContent(fileName_, content_);
}

QString SetTransfer::safeName(const QString &text)
{
    // Replacement runs before trimming, so a tab or newline at either end becomes '_' and is kept
    // instead of trimmed away.
    const QString name = ecmaTrim(replaceForbidden(text));
    if (name.isEmpty())
        return kDefaultName;
    // The limit counts UTF-16 units; e.g. with a high surrogate at index 99 and its low half at
    // 100, the cut moves to 99 units.
    qsizetype length = std::min<qsizetype>(name.size(), 100);
    // Never cut a character in half: a lone surrogate has no file-name encoding.
    if (length < name.size() && name.at(length - 1).isHighSurrogate() && name.at(length).isLowSurrogate())
        --length;
    return name.left(length);
}

QString SetTransfer::baseName(const Setlist &set)
{
    // Unlike safeName there is no trimming and no length limit; a name of only spaces stays as
    // spaces.
    return set.name().isEmpty() ? kDefaultName : replaceForbidden(set.name());
}

Setlist SetTransfer::present(const Library &library, const Setlist &set)
{
    // Non-song entries always stay; a song entry stays only when it has an id that some library
    // song carries. All other set data is kept through copyWith.
    QSet<QString> ids;
    ids.reserve(qsizetype(library.songs().size()));
    for (const Song &song : library.songs())
        ids.insert(song.id());
    std::vector<SetEntry> kept;
    kept.reserve(set.entries().size());
    for (const SetEntry &entry : set.entries()) {
        if (!entry.isSong() || (entry.songId() && ids.contains(*entry.songId())))
            kept.push_back(entry);
    }
    return set.copyWith({.entries = std::move(kept)});
}

SetExportFile SetTransfer::build(const Library &library, const Setlist &set, SetExportFormat format,
                                 const SetMediaMap &media)
{
    const QString base = baseName(set);
    // Every branch returns a file named from the same base; only the package branch uses media,
    // and package runs present itself.
    switch (format) {
    case SetExportFormat::cantavoSet: {
        // The indented UTF-8 JSON is decoded back into a QString so every format carries text
        // content.
        const QByteArray utf8 = json::writeIndentedUtf8(package(library, set, media));
        return SetExportFile(base + QStringLiteral(".cantavoset"), QString::fromUtf8(utf8),
                             QStringLiteral("application/json"));
    }
    case SetExportFormat::listHtml: {
        const Setlist presented = present(library, set);
        const auto s = S::current();
        // The Capo and Tempo headings are fixed strings here; the other labels come from the
        // current translation.
        const SetlistHtmlLabels labels({
            .song = s->setlistHeaderSong(),
            .key = s->key(),
            .capo = QStringLiteral("Capo"),
            .tempo = QStringLiteral("Tempo"),
            .tuning = s->exportTuning(),
            .duration = s->setlistHeaderTime(),
            .timeSignature = s->setlistHeaderTimeSignature(),
            .album = s->setlistHeaderAlbum(),
            .year = s->setlistHeaderYear(),
            .genre = s->setlistHeaderGenre(),
            .total = s->exportTotal(),
        });
        const QString html = SetlistHtmlBuilder::build(listEntries(library, presented), labels, currentLanguageCode(),
                                                       set.date(), set.description(), set.name());
        return SetExportFile(base + QStringLiteral("-list.html"), html, QStringLiteral("text/html"));
    }
    case SetExportFormat::text:
        return SetExportFile(base + QStringLiteral(".txt"), setText(library, present(library, set)),
                             QStringLiteral("text/plain"));
    case SetExportFormat::standaloneHtml:
        return SetExportFile(base + QStringLiteral(".html"), standaloneHtml(library, present(library, set)),
                             QStringLiteral("text/html"));
    }
    // Reached only for a value outside the enumeration, since each listed format returns inside
    // the switch.
    throw ArgumentError(QStringLiteral("format"), QStringLiteral("Unknown export format"));
}

std::vector<Json> SetTransfer::listEntries(const Library &library, const Setlist &presented)
{
    // Builds the records SetlistHtmlBuilder reads: non-song entries carry their type name and
    // text, song entries the full song record plus songs_display_key, the key shown in this set.
    const auto index = songsById(library);
    std::vector<Json> entries;
    entries.reserve(presented.entries().size());
    for (const SetEntry &entry : presented.entries()) {
        if (!entry.isSong()) {
            Json record = Json::object();
            record["entry_type"] = json::fromQString(setEntryTypeName(entry.type()));
            record["entry_note"] = json::fromQString(entry.text());
            entries.push_back(std::move(record));
            continue;
        }
        const Song *song = songOf(index, entry);
        if (!song)
            continue;
        Json record = Json::object();
        record["entry_type"] = "song";
        const Json data = songData(*song);
        for (const auto &[key, value] : data.items())
            record[key] = value;
        // Set after the copied song fields, so it replaces any member of the same name they
        // brought in.
        record["songs_display_key"] = json::fromQString(shownKey(displayInSet(presented, *song), *song));
        entries.push_back(std::move(record));
    }
    return entries;
}

QString SetTransfer::setText(const Library &library, const Setlist &presented)
{
    // Parts are joined by blank lines: the name, always, even when empty; the description only
    // when not empty; then one part per entry.
    const auto index = songsById(library);
    QStringList parts;
    parts.append(presented.name());
    if (!presented.description().isEmpty())
        parts.append(presented.description());
    for (const SetEntry &entry : presented.entries()) {
        switch (entry.type()) {
        case SetEntryType::divider:
            parts.append(QString(8, QChar(0x2500)) + u' ' + entry.text());
            break;
        case SetEntryType::note:
            parts.append(QStringLiteral("Not: ") + entry.text());
            break;
        case SetEntryType::song:
            // A song entry whose song cannot be resolved adds no part at all, not even an empty
            // one.
            if (const Song *song = songOf(index, entry)) {
                parts.append(song->title() + QStringLiteral(" — ") + song->artist() + u'\n' +
                             renderedText(*song, displayInSet(presented, *song)));
            }
            break;
        }
    }
    return parts.join(QStringLiteral("\n\n"));
}

QString SetTransfer::standaloneHtml(const Library &library, const Setlist &presented)
{
    // Each entry becomes one slide: notes and dividers use the translated label as title with no
    // artist or key, songs carry title, artist, shown key and rendered text.
    const auto index = songsById(library);
    const auto s = S::current();
    std::vector<StandaloneHtmlSong> slides;
    slides.reserve(presented.entries().size());
    for (const SetEntry &entry : presented.entries()) {
        switch (entry.type()) {
        case SetEntryType::note:
            slides.emplace_back(s->note(), QString(), std::nullopt, entry.text());
            break;
        case SetEntryType::divider:
            slides.emplace_back(s->divider(), QString(), std::nullopt, entry.text());
            break;
        case SetEntryType::song:
            if (const Song *song = songOf(index, entry)) {
                const SongDisplay display = displayInSet(presented, *song);
                slides.emplace_back(song->title(), song->artist(), shownKey(display, *song),
                                    renderedText(*song, display));
            }
            break;
        }
    }
    // Checked after the loop, so a set that yields no slide throws before the builder runs.
    if (slides.empty())
        throw FormatError(kSetIsEmpty);
    return StandaloneSetHtmlBuilder::build(s->close(), s->songs(), presented.name(), slides);
}

Json SetTransfer::songData(const Song &song)
{
    // Member names follow the phone database columns. songs_media is written only for a non-empty
    // media value, and the display settings are merged last, so a display member with one of these
    // names would replace it.
    Json record = Json::object();
    record["songs_item_id"] = json::fromQString(song.id());
    record["songs_title"] = json::fromQString(song.title());
    record["songs_summary_title"] = json::fromQString(song.artist());
    record["songs_song"] = json::fromQString(song.content());
    record["songs_key"] = json::fromQString(song.key());
    if (song.media() && !song.media()->isEmpty())
        record["songs_media"] = json::fromQString(*song.media());
    const Json display = song.display().toJson();
    for (const auto &[key, value] : display.items())
        record[key] = value;
    return record;
}

Json SetTransfer::package(const Library &library, const Setlist &set, const SetMediaMap &media)
{
    const Setlist presented = present(library, set);
    const auto index = songsById(library);

    // Stays -1 when the set is not among library.sets(); otherwise its zero-based position there.
    qint64 orderIndex = -1;
    for (std::size_t i = 0; i < library.sets().size(); ++i) {
        if (library.sets()[i].id() == set.id()) {
            orderIndex = qint64(i);
            break;
        }
    }

    Json setRecord = Json::object();
    setRecord["sets_item_id"] = json::fromQString(presented.id());
    setRecord["sets_name"] = json::fromQString(presented.name());
    setRecord["sets_description"] = json::fromQString(presented.description());
    setRecord["sets_date"] = json::fromQString(presented.date());
    setRecord["sets_order_index"] = orderIndex;

    // Songs come from the id list, not the entries, so each occurrence of an id produces its own
    // item.
    const QStringList &songIds = presented.songIds();
    Json songs = Json::array();
    for (const QString &songId : songIds) {
        // Ids with no library song are skipped without shifting the others, whose order indexes
        // are their positions in songIds.
        const Song *song = index.value(songId, nullptr);
        if (!song)
            continue;
        Json setSong = Json::object();
        setSong["set_songs_item_id"] = json::fromQString(presented.id() + u'-' + songId);
        // A song that stands twice keeps the position of its first entry.
        setSong["set_songs_order_index"] = qint64(songIds.indexOf(songId));
        if (const auto override = presented.songSetting(songId)) {
            const Json display = override->toJson();
            for (const auto &[key, value] : display.items()) {
                // Only override members whose names start with "songs_" are copied, renamed with a
                // "set_" prefix; e.g. songs_key becomes set_songs_key.
                if (QString::fromStdString(key).startsWith(u"songs_"))
                    setSong["set_" + key] = value;
            }
        }
        Json item = Json::object();
        item["song"] = songData(*song);
        item["set_song"] = std::move(setSong);
        songs.push_back(std::move(item));
    }

    Json entries = Json::array();
    for (const SetEntry &entry : presented.entries())
        entries.push_back(entry.toJson());

    Json document = Json::object();
    document["format"] = "cantavo_set";
    document["format_version"] = 1;
    // The export time comes from the Clock instance, converted to UTC in ISO 8601 form.
    document["exported_at"] = json::fromQString(Clock::instance().now().toUtc().toIso8601());
    document["set"] = std::move(setRecord);
    document["songs"] = std::move(songs);
    document["stagora_entries"] = std::move(entries);
    // The media member is left out entirely when the map is empty; std::map writes the ids in
    // sorted order.
    if (!media.empty()) {
        Json files = Json::object();
        for (const auto &[id, base64] : media)
            files[id.toStdString()] = json::fromQString(base64);
        document["media"] = std::move(files);
    }
    return document;
}

std::vector<SetExportFile> SetTransfer::textFiles(const Library &library, const Setlist &set)
{
    // position counts every presented entry, notes and dividers included, so file numbers match
    // the numbers in the order file; e.g. a note then a song gives the song "002-...".
    const Setlist presented = present(library, set);
    const auto index = songsById(library);
    std::vector<SetExportFile> files;
    QStringList order;
    bool hasNotes = false;
    qsizetype position = 0;
    for (const SetEntry &entry : presented.entries()) {
        ++position;
        const QString number = QString::number(position);
        if (!entry.isSong()) {
            hasNotes = true;
            order.append(number + QStringLiteral(". ") + setEntryTypeName(entry.type()) + QStringLiteral(": ") +
                         entry.text());
            continue;
        }
        const Song *song = songOf(index, entry);
        if (!song)
            continue;
        order.append(number + QStringLiteral(". ") + song->title());

        const SongDisplay display = displayInSet(presented, *song);
        QStringList lines;
        lines.append(QStringLiteral("title:") + song->title());
        lines.append(QStringLiteral("artist:") + song->artist());
        // The key line is left out only when both the transpose key and the song key are empty.
        if (!display.transposeKey().isEmpty() || !song->key().isEmpty())
            lines.append(QStringLiteral("key:") + shownKey(display, *song));
        lines.append(QString());
        lines.append(textFileBody(*song, display));

        // Width 3 with '0' fill pads the number: 7 gives "007", and past 999 it simply grows to
        // four digits.
        const QString name = QStringLiteral("%1").arg(position, 3, 10, QChar(u'0')) + u'-' +
                             safeName(song->artist() + QStringLiteral(" - ") + song->title()) + QStringLiteral(".txt");
        files.emplace_back(name, lines.join(u'\n'), QStringLiteral("text/plain"));
    }
    if (hasNotes) {
        // The order file exists only when the set has a note or divider; its first line is the
        // set's display name, then one numbered line per note, divider and resolved song.
        order.prepend(presented.displayName(S::current()->untitledSet()));
        // Appended after the song files; its 000 prefix sorts it before them in a listing by name.
        files.emplace_back(QStringLiteral("000-set-order-and-notes.txt"), order.join(u'\n'),
                           QStringLiteral("text/plain"));
    }
    return files;
}

QCoro::Task<bool> SetTransfer::saveTextFiles(Library library, Setlist set)
{
    // The files are built before any panel opens, so an empty set throws without asking for a
    // folder.
    const std::vector<SetExportFile> files = textFiles(library, set);
    if (files.empty())
        throw FormatError(kSetIsEmpty);
    // The prefix is sanitised like any title, so a folder name is never empty and never longer
    // than 100 units plus the mkdtemp suffix.
    const QString prefix = safeName(set.displayName(S::current()->untitledSet()));

    const std::optional<QString> chosen = co_await FilePanels::instance().chooseFolder();
    if (!chosen)
        co_return false;
    const QString parent = *chosen;
    // The folder is created in the worker only after the user chose a parent; an error stops the
    // loop and leaves the files written so far.
    auto writing = runInWorker([files, parent, prefix] {
        const QString folder = createUniqueFolder(parent, prefix);
        for (const SetExportFile &file : files)
            fileio::writeDurably(folder + u'/' + file.fileName(), file.content().toUtf8());
    });
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<SetMediaMap> setMediaFiles(Library library, Setlist set, MediaStore store)
{
    // The ids to look for, each once, in the order the set names them.
    const auto index = songsById(library);
    // Ids are resolved on the calling thread against the library; the worker receives only this
    // list and the store.
    QStringList ids;
    for (const QString &songId : set.songIds()) {
        const Song *song = index.value(songId, nullptr);
        // Skips unknown songs, songs without media, values isMediaId rejects, and ids already
        // collected.
        if (!song || !song->media() || !isMediaId(song->media()) || ids.contains(*song->media()))
            continue;
        ids.append(*song->media());
    }
    auto reading = runInWorker([ids, store] {
        SetMediaMap media;
        for (const QString &id : ids) {
            // An id whose file is not in the store is left out silently; a file that exists but
            // cannot be read throws.
            if (!store.has(id))
                continue;
            // toBase64 yields standard Base64 with padding, which is pure ASCII, so fromLatin1
            // converts it without loss.
            media.emplace(id, QString::fromLatin1(fileio::readAll(store.fileFor(id)).toBase64()));
        }
        return media;
    });
    co_return co_await std::move(reading);
}

} // namespace stagora

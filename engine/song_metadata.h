#pragma once

#include <QString>

#include <optional>

namespace stagora {

// Capo, tempo, time signature and tuning of a song, shown in the song view's header.
class SongMetaInfo {
public:
    SongMetaInfo() = default;
    SongMetaInfo(std::optional<qint64> capo, std::optional<qint64> tempo, std::optional<QString> time,
                 std::optional<QString> tuning);

    const std::optional<qint64> &capo() const { return capo_; }
    const std::optional<qint64> &tempo() const { return tempo_; }
    const std::optional<QString> &time() const { return time_; }
    const std::optional<QString> &tuning() const { return tuning_; }

    // True when nothing would be shown: no capo, no tempo, and time and tuning none or blank.
    bool isEmpty() const;
    bool isNotEmpty() const { return !isEmpty(); }

    bool operator==(const SongMetaInfo &) const = default;

private:
    std::optional<qint64> capo_;
    std::optional<qint64> tempo_;
    std::optional<QString> time_;
    std::optional<QString> tuning_;
};

class PlainTextSongMetaResult {
public:
    PlainTextSongMetaResult(QString body, SongMetaInfo meta) : body_(std::move(body)), meta_(std::move(meta)) {}

    const QString &body() const { return body_; }
    const SongMetaInfo &meta() const { return meta_; }

    bool operator==(const PlainTextSongMetaResult &) const = default;

private:
    QString body_;
    SongMetaInfo meta_;
};

// Title, artist and key read from a song's header lines, and the text left after taking them out.
class SongSourceMetadata {
public:
    SongSourceMetadata(QString body, std::optional<QString> title, std::optional<QString> artist,
                       std::optional<QString> key)
        : body_(std::move(body)), title_(std::move(title)), artist_(std::move(artist)), key_(std::move(key))
    {
    }

    const QString &body() const { return body_; }
    const std::optional<QString> &title() const { return title_; }
    const std::optional<QString> &artist() const { return artist_; }
    const std::optional<QString> &key() const { return key_; }

    bool operator==(const SongSourceMetadata &) const = default;

private:
    QString body_;
    std::optional<QString> title_;
    std::optional<QString> artist_;
    std::optional<QString> key_;
};

// Takes the capo, tempo/bpm, time and tuning lines out of a plain chord sheet. The first line of
// each kind wins; later ones are dropped too. Blank lines around the remaining body are trimmed.
PlainTextSongMetaResult parsePlainTextSongMeta(const QString &text);

// Reads title, artist and key from "{title: ...}", "[title: ...]" and "title: ..." lines (the
// last one wins) and removes them from the body. Brace-form lines stay in the body while
// preserveChordProHeaders is true, so ChordPro text keeps its own directives. Lines inside tab and
// grid blocks are never read as headers.
SongSourceMetadata parseSongSourceMetadata(const QString &text, bool preserveChordProHeaders = true);

} // namespace stagora

#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace stagora {

// One slide of the standalone song book: a song, or a note or divider under its catalogue title.
class StandaloneHtmlSong {
public:
    StandaloneHtmlSong(QString title, QString artist, std::optional<QString> key, QString text)
        : title_(std::move(title)), artist_(std::move(artist)), key_(std::move(key)), text_(std::move(text))
    {
    }

    const QString &title() const { return title_; }
    const QString &artist() const { return artist_; }
    // The key the song is shown in; none for notes and dividers.
    const std::optional<QString> &key() const { return key_; }
    // Shown as preformatted text.
    const QString &text() const { return text_; }

    bool operator==(const StandaloneHtmlSong &) const = default;

private:
    QString title_;
    QString artist_;
    std::optional<QString> key_;
    QString text_;
};

// A whole set as one HTML file that works offline in any browser: full-screen slides that snap
// sideways and a side menu listing them. Navigation is CSS only (fragment targets with :has and
// :target); a short script keeps the menu's highlight on the slide in view.
class StandaloneSetHtmlBuilder {
public:
    // Throws ArgumentError("songs", "Song list cannot be empty.") for no slides, and
    // StateError("Unresolved HTML placeholder: ...") when the template holds a slot it does not know.
    static QString build(const QString &closeLabel, const QString &menuLabel, const QString &pageTitle,
                         const std::vector<StandaloneHtmlSong> &songs);

private:
    static QString buildSongSlides(const std::vector<StandaloneHtmlSong> &songs);
    static QString buildArtistAndKey(const StandaloneHtmlSong &song);
    static QString buildMenuItems(const std::vector<StandaloneHtmlSong> &songs);
    static QString buildCloseButtons(const QString &closeLabel, qsizetype count);
    static QString buildMenuButtons(const QString &menuLabel, qsizetype count);
    static QString buildActiveLinkCss(qsizetype count);
    static QString buildCloseButtonCss(qsizetype count);
    static QString buildMenuButtonCss(qsizetype count);
    static QString buildMenuOpenCss(qsizetype count);
    static const QString &pageTemplate();
};

} // namespace stagora

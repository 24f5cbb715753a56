/*
 * Fills the %%NAME%% slots of the built-in page template to produce one self-contained HTML song
 * book. Slides and menu entries are numbered 1..n in song order, and the CSS rules, buttons and
 * links all use the same numbers. Slide i carries ids "sarki-i" and "menu-i", and the generated
 * rules react to whichever of them is the URL fragment target. build computes every slot's text
 * first, then splices the slots into the template in one pass.
 */
#include "standalone_set_html_builder.h"

#include "html_escape.h"

#include "common/ecma_regex.h"
#include "common/ecma_string.h"
#include "common/errors.h"

#include <QFile>
#include <QHash>

namespace stagora {

namespace {

// Joins prefix and number: "menu-" and 3 give "menu-3".
QString numbered(const char16_t *prefix, qsizetype i)
{
    return QString::fromUtf16(prefix) + QString::number(i);
}

// Selectors for slides 1..count, one per slide and prefix, joined by ",\n", then the rule's body.
QString rule(qsizetype count, const std::vector<std::pair<const char16_t *, const char16_t *>> &selectorParts,
             const char16_t *body)
{
    // For count 2 and the single part {"body:has(#menu-", ":target) .cb-"}, this yields
    // "body:has(#menu-1:target) .cb-1,\nbody:has(#menu-2:target) .cb-2", then the body. With two
    // parts, both selectors for slide 1 come before those for slide 2.
    QStringList selectors;
    for (qsizetype i = 1; i <= count; ++i) {
        for (const auto &[target, element] : selectorParts)
            selectors.append(numbered(target, i) + QString::fromUtf16(element) + QString::number(i));
    }
    return selectors.join(QStringLiteral(",\n")) + QString::fromUtf16(body);
}

} // namespace

QString StandaloneSetHtmlBuilder::build(const QString &closeLabel, const QString &menuLabel, const QString &pageTitle,
                                        const std::vector<StandaloneHtmlSong> &songs)
{
    // With no songs, every rule would lack a selector, so the list is refused before any slot is
    // built.
    if (songs.empty())
        throw ArgumentError(QStringLiteral("songs"), QStringLiteral("Song list cannot be empty."));
    const auto n = qsizetype(songs.size());

    // Only the page title, labels and song fields come from outside, and each is HTML-escaped
    // where it is inserted; the CSS slots hold generated text only.
    const QHash<QString, QString> slotValues = {
        {QStringLiteral("%%PAGE_TITLE%%"), escapeHtmlText(pageTitle)},
        {QStringLiteral("%%MENU_OPEN_CSS%%"), buildMenuOpenCss(n)},
        {QStringLiteral("%%MENU_BUTTON_CSS%%"), buildMenuButtonCss(n)},
        {QStringLiteral("%%CLOSE_BUTTON_CSS%%"), buildCloseButtonCss(n)},
        {QStringLiteral("%%ACTIVE_LINK_CSS%%"), buildActiveLinkCss(n)},
        {QStringLiteral("%%MENU_BUTTONS%%"), buildMenuButtons(menuLabel, n)},
        {QStringLiteral("%%CLOSE_BUTTONS%%"), buildCloseButtons(closeLabel, n)},
        {QStringLiteral("%%MENU_ITEMS%%"), buildMenuItems(songs)},
        {QStringLiteral("%%SONG_SLIDES%%"), buildSongSlides(songs)},
    };

    // One pass over the template: text that a slot put in is never searched again, so a title or
    // a song that happens to contain "%%SONG_SLIDES%%" stays text and cannot inject markup.
    static const QRegularExpression slotRe = ecmaRegex(u"%%[A-Z0-9_]+%%");
    const QString &page = pageTemplate();
    QString out;
    // About 1 KiB per song is a rough size guess that only saves reallocations.
    out.reserve(page.size() + songs.size() * 1024);
    qsizetype copied = 0;
    auto it = slotRe.globalMatch(page);
    // Text between slots is copied unchanged. A slot name missing from slotValues throws
    // StateError rather than being left in the page, so a new slot in the template needs a
    // matching entry here.
    while (it.hasNext()) {
        const auto m = it.next();
        const auto value = slotValues.constFind(m.captured(0));
        if (value == slotValues.cend())
            throw StateError(QStringLiteral("Unresolved HTML placeholder: ") + m.captured(0));
        out += QStringView(page).mid(copied, m.capturedStart(0) - copied);
        out += *value;
        copied = m.capturedEnd(0);
    }
    out += QStringView(page).mid(copied);
    return out;
}

// Loaded once from the Qt resource on the first call. A failed open caches an empty string, so
// every later call throws StateError too.
const QString &StandaloneSetHtmlBuilder::pageTemplate()
{
    static const QString page = [] {
        QFile file(QStringLiteral(":/stagora/standalone_set.html"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }();
    // The template is built into the program; without it nothing sensible can be written.
    if (page.isEmpty())
        throw StateError(QStringLiteral("STANDALONE_TEMPLATE_MISSING"));
    return page;
}

// Slide i has id "sarki-i" and holds an empty "menu-i" anchor. The menu button jumps to the
// anchor, which opens the sidebar through buildMenuOpenCss; the close button jumps back to
// "sarki-i". Title, artist line and text are escaped, and the text goes in a pre element so its
// line breaks and spacing are kept.
QString StandaloneSetHtmlBuilder::buildSongSlides(const std::vector<StandaloneHtmlSong> &songs)
{
    QString out;
    qsizetype i = 0;
    for (const StandaloneHtmlSong &song : songs) {
        ++i;
        out += QStringLiteral("<div id=\"sarki-%1\" class=\"slide\">\n").arg(i);
        out += QStringLiteral("    <div id=\"menu-%1\" class=\"anchor-point\"></div>\n").arg(i);
        out += QStringLiteral("    <h2>") + escapeHtmlText(song.title()) + QStringLiteral("</h2>\n");
        out += QStringLiteral("    <h3>") + buildArtistAndKey(song) + QStringLiteral("</h3>\n");
        out += QStringLiteral("    <pre>") + escapeHtmlText(song.text()) + QStringLiteral("</pre>\n");
        out += QStringLiteral("</div>\n\n");
    }
    return out;
}

// Trims and escapes both parts and returns "Artist - Key" when both are present, otherwise
// whichever is non-empty, or empty. A key that is present but blank counts as absent.
QString StandaloneSetHtmlBuilder::buildArtistAndKey(const StandaloneHtmlSong &song)
{
    const QString artist = escapeHtmlText(ecmaTrim(song.artist()));
    const QString key = song.key() ? escapeHtmlText(ecmaTrim(*song.key())) : QString();
    if (!artist.isEmpty() && !key.isEmpty())
        return artist + QStringLiteral(" - ") + key;
    return artist.isEmpty() ? key : artist;
}

// Entry i links to "#sarki-i" and carries class "link-i", which buildActiveLinkCss highlights
// while slide i or its menu anchor is the target.
QString StandaloneSetHtmlBuilder::buildMenuItems(const std::vector<StandaloneHtmlSong> &songs)
{
    QString out;
    qsizetype i = 0;
    for (const StandaloneHtmlSong &song : songs) {
        ++i;
        out += QStringLiteral("<li>\n");
        out += QStringLiteral("    <a href=\"#sarki-%1\" class=\"link-%1\">\n").arg(i);
        out += QStringLiteral("        <span class=\"menu-song-title\">%1. ").arg(i) + escapeHtmlText(song.title()) +
               QStringLiteral("</span>\n");
        out += QStringLiteral("        <span class=\"menu-song-artist\">") + buildArtistAndKey(song) +
               QStringLiteral("</span>\n");
        out += QStringLiteral("    </a>\n");
        out += QStringLiteral("</li>\n\n");
    }
    return out;
}

// buildCloseButtonCss shows close button i only while "#menu-i" is the target. Its link back to
// "#sarki-i" ends that target, and with it the sidebar rule.
QString StandaloneSetHtmlBuilder::buildCloseButtons(const QString &closeLabel, qsizetype count)
{
    QString out;
    const QString label = escapeHtmlText(closeLabel);
    for (qsizetype i = 1; i <= count; ++i)
        out += QStringLiteral("<a href=\"#sarki-%1\" class=\"close-btn cb-%1\">").arg(i) + label +
               QStringLiteral(" ✕</a>\n");
    return out;
}

// buildMenuButtonCss displays menu button i while slide i or its menu anchor is the target.
QString StandaloneSetHtmlBuilder::buildMenuButtons(const QString &menuLabel, qsizetype count)
{
    QString out;
    const QString label = escapeHtmlText(menuLabel);
    for (qsizetype i = 1; i <= count; ++i)
        out += QStringLiteral("<a href=\"#menu-%1\" class=\"menu-btn mb-%1\">☰ ").arg(i) + label +
               QStringLiteral("</a>\n");
    return out;
}

QString StandaloneSetHtmlBuilder::buildActiveLinkCss(qsizetype count)
{
    return rule(count, {{u"body:has(#sarki-", u":target) .link-"}, {u"body:has(#menu-", u":target) .link-"}},
                u" {\n    background-color: #2a2a2a;\n    color: #4da6ff;\n    border-left: 5px solid #4da6ff;\n"
                u"    padding-left: 15px;\n}\n");
}

QString StandaloneSetHtmlBuilder::buildCloseButtonCss(qsizetype count)
{
    return rule(count, {{u"body:has(#menu-", u":target) .cb-"}}, u" {\n    display: block;\n}\n");
}

QString StandaloneSetHtmlBuilder::buildMenuButtonCss(qsizetype count)
{
    return rule(count, {{u"body:has(#sarki-", u":target) .mb-"}, {u"body:has(#menu-", u":target) .mb-"}},
                u" {\n    display: block;\n}\n");
}

// Moves the sidebar to translateX(0) while any slide's menu anchor is the target.
QString StandaloneSetHtmlBuilder::buildMenuOpenCss(qsizetype count)
{
    QStringList selectors;
    for (qsizetype i = 1; i <= count; ++i)
        selectors.append(QStringLiteral("body:has(#menu-%1:target) .sidebar").arg(i));
    return selectors.join(QStringLiteral(",\n")) + QStringLiteral(" {\n    transform: translateX(0);\n}\n");
}

} // namespace stagora

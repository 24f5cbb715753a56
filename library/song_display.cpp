#include "song_display.h"

#include "json_read.h"

namespace stagora {

namespace {

// The phone stores these flags as integers; only the number 1 means on (true, "1" and 2 do not).
bool readFlag(const Json &object, const char *key)
{
    const Json *value = json::memberAt(object, key);
    return value && value->is_number() && value->get<double>() == 1.0;
}

} // namespace

const SongDisplay &SongDisplay::defaults()
{
    static const SongDisplay value;
    return value;
}

SongDisplay SongDisplay::copyWith(const Changes &changes) const
{
    SongDisplay copy = *this;
    if (changes.transposeKey)
        copy.transposeKey_ = *changes.transposeKey;
    if (changes.fontSize)
        copy.fontSize_ = *changes.fontSize;
    if (changes.lineHeight)
        copy.lineHeight_ = *changes.lineHeight;
    if (changes.fontFamily)
        copy.fontFamily_ = *changes.fontFamily;
    if (changes.chordColor)
        copy.chordColor_ = *changes.chordColor;
    if (changes.chordBackground)
        copy.chordBackground_ = *changes.chordBackground;
    if (changes.bold)
        copy.bold_ = *changes.bold;
    if (changes.italic)
        copy.italic_ = *changes.italic;
    if (changes.nashville)
        copy.nashville_ = *changes.nashville;
    if (changes.nashvilleNotation)
        copy.nashvilleNotation_ = *changes.nashvilleNotation;
    return copy;
}

Json SongDisplay::toJson() const
{
    Json object = Json::object();
    // Room for every key up front: growing an object copies its members.
    object.get_ref<Json::object_t &>().reserve(13);
    object["songs_transpose_key"] = json::fromQString(transposeKey_);
    // Stored as reals, so they keep their fraction ("16.0") even when whole.
    object["songs_font_size"] = fontSize_;
    object["songs_line_height"] = lineHeight_;
    object["songs_font_family"] = fontFamily_;
    object["songs_key_color"] = chordColor_;
    object["songs_key_bg_color"] = chordBackground_;
    object["songs_key_bold"] = bold_ ? 1 : 0;
    object["songs_key_italic"] = italic_ ? 1 : 0;
    object["songs_nashville_enabled"] = nashville_ ? 1 : 0;
    object["songs_nashville_notation"] = nashvilleNotation_;
    object["preview_dark"] = previewDark_;
    object["preview_follow_app_theme"] = previewFollowAppTheme_;
    object["hide_lyrics"] = hideLyrics_;
    return object;
}

SongDisplay SongDisplay::fromJson(const Json &object)
{
    using namespace jsonread;
    expectObject(object, "Display settings");
    SongDisplay d;
    d.transposeKey_ = optionalString(object, "songs_transpose_key").value_or(QString());
    d.fontSize_ = clampedNumber(object, "songs_font_size", minFontSize, maxFontSize, 16.0);
    d.lineHeight_ = clampedNumber(object, "songs_line_height", minLineHeight, maxLineHeight, 1.0);
    d.fontFamily_ = clampedInteger(object, "songs_font_family", 0, maxFontFamily, 0);
    d.chordColor_ = clampedInteger(object, "songs_key_color", 0, maxChordColor, 0);
    d.chordBackground_ = clampedInteger(object, "songs_key_bg_color", 0, maxChordBackground, 0);
    d.bold_ = readFlag(object, "songs_key_bold");
    d.italic_ = readFlag(object, "songs_key_italic");
    d.nashville_ = readFlag(object, "songs_nashville_enabled");
    d.nashvilleNotation_ = clampedInteger(object, "songs_nashville_notation", 0, maxNashvilleNotation, 0);
    d.previewDark_ = optionalBool(object, "preview_dark").value_or(true);
    // Objects written before the phone had this flag follow the app theme only when they never
    // chose a dark or light preview of their own.
    const bool hasPreviewDark = object.contains("preview_dark");
    d.previewFollowAppTheme_ = optionalBool(object, "preview_follow_app_theme").value_or(!hasPreviewDark);
    d.hideLyrics_ = optionalBool(object, "hide_lyrics").value_or(false);
    return d;
}

} // namespace stagora

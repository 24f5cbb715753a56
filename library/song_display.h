#pragma once

#include "common/json.h"

#include <QString>

#include <optional>

namespace stagora {

// How the phone or tablet shows a song: transposition, font, sizes, chord colours and styles,
// Nashville numbers. Its JSON object uses the column names of the phone's database.
class SongDisplay {
public:
    // Ranges that reading keeps values in; copyWith does not clamp.
    static constexpr double minFontSize = 8.0, maxFontSize = 40.0;
    static constexpr double minLineHeight = 0.8, maxLineHeight = 1.5;
    static constexpr int maxFontFamily = 4, maxChordColor = 5, maxChordBackground = 7, maxNashvilleNotation = 3;

    // The defaults.
    SongDisplay() = default;
    // The one shared default value.
    static const SongDisplay &defaults();

    struct Changes {
        std::optional<QString> transposeKey{};
        std::optional<double> fontSize{};
        std::optional<double> lineHeight{};
        std::optional<int> fontFamily{};
        std::optional<int> chordColor{};
        std::optional<int> chordBackground{};
        std::optional<bool> bold{};
        std::optional<bool> italic{};
        std::optional<bool> nashville{};
        std::optional<int> nashvilleNotation{};
    };
    // Given values replace the old ones as they are; the phone's preview flags always stay.
    SongDisplay copyWith(const Changes &changes) const;

    Json toJson() const;
    // Clamps values into their ranges; throws TypeError for a value of the wrong JSON type.
    static SongDisplay fromJson(const Json &object);

    const QString &transposeKey() const { return transposeKey_; }
    double fontSize() const { return fontSize_; }
    double lineHeight() const { return lineHeight_; }
    int fontFamily() const { return fontFamily_; }
    int chordColor() const { return chordColor_; }
    int chordBackground() const { return chordBackground_; }
    int nashvilleNotation() const { return nashvilleNotation_; }
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }
    bool nashville() const { return nashville_; }
    // The phone's own choices: kept and written back, never acted on here.
    bool previewDark() const { return previewDark_; }
    bool hideLyrics() const { return hideLyrics_; }
    bool previewFollowAppTheme() const { return previewFollowAppTheme_; }

    bool operator==(const SongDisplay &) const = default;

private:
    QString transposeKey_;
    double fontSize_ = 16.0;
    double lineHeight_ = 1.0;
    int fontFamily_ = 0;
    int chordColor_ = 0;
    int chordBackground_ = 0;
    int nashvilleNotation_ = 0;
    bool bold_ = false;
    bool italic_ = false;
    bool nashville_ = false;
    bool previewDark_ = true;
    bool hideLyrics_ = false;
    bool previewFollowAppTheme_ = true;
};

} // namespace stagora

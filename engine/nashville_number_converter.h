#pragma once

#include <QString>

#include <optional>

namespace stagora {

// Shows a chord as its scale degree in a key: Arabic numbers or Roman numerals, with minor keys
// counted from their relative major or from their own root.
//   mode 0: numbers, relative major   mode 1: Roman, relative major
//   mode 2: numbers, own root         mode 3: Roman, own root   (any other mode reads as 0)
class NashvilleNumberConverter {
public:
    static QString applyToChord(const QString &chord, bool useNashville, int mode, const std::optional<QString> &key);
    static QString convertChord(const QString &chord, const QString &key, int mode);
};

} // namespace stagora

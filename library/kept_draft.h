#pragma once

#include "common/date_time.h"
#include "records.h"

#include <QString>

#include <utility>
#include <vector>

namespace stagora {

// A library edit that never reached the phone or the cloud, kept as a file of its own: the file, when
// it was saved (local time) and the songs in it that differ from the library open when it was listed.
class KeptDraft {
public:
    KeptDraft(QString file, DateTime date, std::vector<Song> songs)
        : file_(std::move(file)), date_(date), songs_(std::move(songs))
    {
    }

    const QString &file() const { return file_; }
    const DateTime &date() const { return date_; }
    // In the draft's order; may be empty.
    const std::vector<Song> &songs() const { return songs_; }

    bool operator==(const KeptDraft &) const = default;

private:
    QString file_;
    DateTime date_;
    std::vector<Song> songs_;
};

} // namespace stagora

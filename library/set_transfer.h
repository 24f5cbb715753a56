#pragma once

#include "common/json.h"
#include "media_store.h"
#include "records.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace stagora {

// Media id to the standard Base64 text (with padding) of that file's bytes.
using SetMediaMap = std::map<QString, QString>;

// The export formats the set share dialog offers, in its order.
enum class SetExportFormat { listHtml, text, cantavoSet, standaloneHtml };

// A file ready to leave the program: the name proposed to the user, its text and MIME type.
class SetExportFile {
public:
    SetExportFile(QString fileName, QString content, QString mimeType)
        : fileName_(std::move(fileName)), content_(std::move(content)), mimeType_(std::move(mimeType))
    {
    }

    // Without folder.
    const QString &fileName() const { return fileName_; }
    const QString &content() const { return content_; }
    const QString &mimeType() const { return mimeType_; }

    // Asks for a place with the save panel (fileName proposed) and writes the content there as
    // UTF-8, replacing a file that is there. False when the user cancelled; write errors throw.
    QCoro::Task<bool> save() const;

    bool operator==(const SetExportFile &) const = default;

private:
    QString fileName_;
    QString content_;
    QString mimeType_;
};

// Turns one set of the library into files for people and for the phone app: the HTML set list,
// the set as text, the set package (".cantavoset") and the standalone HTML song book, or a folder
// of one text file per song. Every export works on the set as presented: song entries whose song
// is missing from the library are left out.
class SetTransfer {
public:
    // `media` is used by the set package only. Throws FormatError "Set is empty." for the
    // standalone HTML of a set without entries.
    static SetExportFile build(const Library &library, const Setlist &set, SetExportFormat format,
                               const SetMediaMap &media = {});
    // The set package as a JSON object, members in their fixed order.
    static Json package(const Library &library, const Setlist &set, const SetMediaMap &media = {});
    // The song record of the set package (phone database column names).
    static Json songData(const Song &song);
    // One file per song entry ("001-Artist - Title.txt"), then "000-set-order-and-notes.txt" when
    // the set has notes or dividers. Empty when there is nothing to write.
    static std::vector<SetExportFile> textFiles(const Library &library, const Setlist &set);
    // Asks for a folder, makes a new uniquely named folder inside it and writes textFiles there.
    // False when the user cancelled. Throws FormatError "Set is empty." before asking anything
    // when there is no file; write errors throw, leaving the files written so far.
    static QCoro::Task<bool> saveTextFiles(Library library, Setlist set);

private:
    // The name of a file or folder made from a title or set name: forbidden characters become "_",
    // then trimmed; "Cantavo Set" when nothing is left, else at most 100 UTF-16 units.
    static QString safeName(const QString &text);
    // The base name of build's files: the set name untrimmed with forbidden characters as "_",
    // "Cantavo Set" when empty.
    static QString baseName(const Setlist &set);
    static Setlist present(const Library &library, const Setlist &set);
    static std::vector<Json> listEntries(const Library &library, const Setlist &presented);
    static QString setText(const Library &library, const Setlist &presented);
    static QString standaloneHtml(const Library &library, const Setlist &presented);
};

// The "media" member of the set package: for each song of the set (entry order) that has a media
// id whose file is in the store, that file's bytes in Base64, each id once. A read error throws.
QCoro::Task<SetMediaMap> setMediaFiles(Library library, Setlist set, MediaStore store);

} // namespace stagora

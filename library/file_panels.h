#pragma once

#include "common/errors.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace stagora {

// The platform's file panels as the exports use them. The UI registers its implementation at
// start-up; tests register a fake.
class FilePanels {
public:
    virtual ~FilePanels() = default;

    // Shows the save panel with `proposedName` filled in and no file-type filter. The chosen
    // path, or none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString proposedName) = 0;
    // Shows the folder panel. The chosen folder, or none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseFolder() = 0;

    // The registered panels. Throws StateError "FILE_PANELS_UNAVAILABLE" when none are.
    static FilePanels &instance()
    {
        if (!registered())
            throw StateError(QStringLiteral("FILE_PANELS_UNAVAILABLE"));
        return *registered();
    }
    // The panels must outlive their registration; nullptr removes it.
    static void setInstance(FilePanels *panels) { registered() = panels; }

private:
    static FilePanels *&registered()
    {
        static FilePanels *panels = nullptr;
        return panels;
    }
};

} // namespace stagora

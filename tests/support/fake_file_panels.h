#pragma once

#include "library/file_panels.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace stagora::testing {

// File panels that answer at once with what the test set, and remember what they were asked.
// Registered for as long as they live.
class FakeFilePanels : public FilePanels {
public:
    FakeFilePanels() { FilePanels::setInstance(this); }
    ~FakeFilePanels() override { FilePanels::setInstance(nullptr); }
    FakeFilePanels(const FakeFilePanels &) = delete;
    FakeFilePanels &operator=(const FakeFilePanels &) = delete;

    // none: the user cancels.
    std::optional<QString> savePath;
    std::optional<QString> folder;

    // Every name proposed to the save panel, in order.
    QStringList proposedNames;
    int folderRequests = 0;

    QCoro::Task<std::optional<QString>> saveFile(QString proposedName) override
    {
        proposedNames.append(proposedName);
        // A copy: QCoro moves from any lvalue handed to co_return, a member included.
        std::optional<QString> answer = savePath;
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> chooseFolder() override
    {
        ++folderRequests;
        std::optional<QString> answer = folder;
        co_return answer;
    }
};

} // namespace stagora::testing

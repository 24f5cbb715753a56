/*
 * Builds a LibraryController for tests and wires it to fakes: a fake clock and timer source, its
 * own host channels, and factories that create a fake link server and a fake cloud workspace while
 * the fixture keeps non-owning pointers to them. The test access struct forwards to private
 * controller calls, so a test can hand a library JSON straight to the controller. The constructor
 * installs the fake clock as the global Clock, and the destructor removes it only after the
 * controller is gone. The open helpers drive a fake first and then give the same JSON to the
 * controller. Small builders make songs, notes and setlists, and idsOf reduces records to their
 * ids.
 */
#pragma once

#include "library/library_controller.h"
#include "support/await.h"
#include "support/fake_cloud_workspace.h"
#include "support/fake_link_server.h"
#include "support/fake_time.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace stagora {

// The private operations of the controller that tests reach directly.
struct LibraryControllerTestAccess {
    static QCoro::Task<void> receive(LibraryController &controller, Json library)
    {
        return controller.receiveLibrary(std::move(library));
    }
    static QString id(LibraryController &controller, const QString &prefix) { return controller.id(prefix); }
    static void postNotice(LibraryController &controller, const QString &text) { controller.postNotice(text); }
};

namespace testing {

using Access = LibraryControllerTestAccess;

// A controller on a temporary application folder, with fake time, its own host channels and the
// fakes of the link server and the cloud workspace.
struct ControllerFixture {
    ControllerFixture() : timers(&clock)
    {
        if (!folder.isValid())
            qFatal("no temporary folder");
        Clock::setInstance(&clock);
        LibraryController::Services services;
        // The factory records the raw pointer in link before it gives up ownership, so link stays
        // null until the controller calls this factory.
        services.makeLinkServer = [this] {
            auto server = std::make_unique<FakeLinkServer>();
            link = server.get();
            return std::unique_ptr<DesktopLinkServer>(std::move(server));
        };
        // cloudFake is set only when the controller asks for a workspace, and the folder it passes
        // is handed on to the fake.
        services.makeCloudWorkspace = [this](const QString &directory) {
            auto workspace = std::make_unique<FakeCloudWorkspace>(directory);
            cloudFake = workspace.get();
            return std::unique_ptr<CloudWorkspace>(std::move(workspace));
        };
        services.channels = &channels;
        services.clock = &clock;
        services.timers = &timers;
        // The repository file sits in the fixture's own temporary folder, so each fixture starts
        // from a folder no other test has touched.
        controller = std::make_unique<LibraryController>(JsonLibraryRepository(file(QStringLiteral("library.json"))),
                                                         std::move(services));
    }
    ~ControllerFixture()
    {
        // The controller is destroyed explicitly while the fake clock is still installed, and only
        // then is the global clock cleared.
        controller.reset();
        Clock::setInstance(nullptr);
    }

    QString file(const QString &name) const { return folder.filePath(name); }

    FakeCloudWorkspace &cloud()
    {
        // This call comes first so that the controller has created its workspace and set cloudFake
        // before it is dereferenced.
        controller->cloud();
        return *cloudFake;
    }

    static DeviceProfile phoneProfile(bool dark = false)
    {
        DeviceProfile::Fields fields;
        // These are portrait phone dimensions; dark is the only setting a test can vary.
        fields.width = 390;
        fields.height = 844;
        fields.dark = dark;
        return DeviceProfile(fields);
    }

    // A phone session whose library is open and editable.
    void openPhoneLibrary(const Library &library)
    {
        // Order matters: the server must be listening before a phone connects and reports its
        // profile. The fake's delivery and the controller's receipt are two separate steps, so the
        // same JSON is passed to both.
        testing::await(link->start());
        link->connectPhone(QStringLiteral("phone-1"));
        link->reportProfile(phoneProfile());
        const Json json = library.toJson();
        testing::await(link->deliverLibrary(json));
        testing::await(Access::receive(*controller, json));
    }

    // The cloud account's library open and editable.
    void openCloudLibrary(const Library &library)
    {
        FakeCloudWorkspace &workspace = cloud();
        // storeLibrary is set before openAccount so that the account opens holding this library.
        workspace.storeLibrary = library.toJson();
        testing::await(workspace.openAccount());
        testing::await(Access::receive(*controller, workspace.storeLibrary));
    }

    QTemporaryDir folder;
    FakeClock clock;
    // timers is built from &clock in the constructor's initializer list, so clock must stay
    // declared above it.
    FakeTimerSource timers;
    HostChannels channels;
    // Both pointers are non-owning and stay null until the controller calls the matching factory.
    FakeLinkServer *link = nullptr;
    FakeCloudWorkspace *cloudFake = nullptr;
    std::unique_ptr<LibraryController> controller;
};

// Small records for the tests.
inline Song song(const QString &id, const QString &title, const QString &artist = {})
{
    Song::Fields fields;
    fields.id = id;
    fields.title = title;
    fields.artist = artist;
    return Song(fields);
}

inline SetEntry note(const QString &id, const QString &text)
{
    // A note entry carries text and no song id.
    return SetEntry(id, SetEntryType::note, std::nullopt, text);
}

inline Setlist setOf(const QString &id, const QString &name, std::vector<SetEntry> entries)
{
    Setlist::Fields fields;
    fields.id = id;
    fields.name = name;
    fields.entries = std::move(entries);
    return Setlist(fields);
}

// Unlike setOf, this sets only songIds and gives no explicit entries.
inline Setlist setOfSongs(const QString &id, const QString &name, const QStringList &songIds)
{
    Setlist::Fields fields;
    fields.id = id;
    fields.name = name;
    fields.songIds = songIds;
    return Setlist(fields);
}

inline QStringList idsOf(const std::vector<Song> &songs)
{
    QStringList ids;
    for (const Song &song : songs)
        ids << song.id();
    return ids;
}

inline QStringList idsOf(const std::vector<Setlist> &sets)
{
    QStringList ids;
    for (const Setlist &set : sets)
        ids << set.id();
    return ids;
}

inline QStringList idsOf(const std::vector<SetEntry> &entries)
{
    QStringList ids;
    for (const SetEntry &entry : entries)
        ids << entry.id();
    return ids;
}

} // namespace testing
} // namespace stagora

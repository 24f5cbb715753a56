/*
 * Checks the offload wrappers that run library steps off the calling thread. Each result is
 * compared with the same step called directly, and copies taken before the call show the inputs
 * were left unchanged. Every kind of error is expected back with its type and fields. Both value
 * and shared-pointer inputs are used, and several tasks are started before any is awaited.
 */
#include "common/errors.h"
#include "common/json.h"
#include "support/await.h"
#include "sync/library_codec.h"
#include "sync/link_changes.h"
#include "sync/offload.h"
#include "sync_test_data.h"

#include <QTest>
#include <QThread>

using namespace stagora;
using namespace stagora::testing;

namespace {

// Going from kBefore to kAfter drops song A, retitles B and points set P's entry at B, so the
// change list is not empty.
const char *const kBefore = R"({"schemaVersion":3,
 "songs":[{"id":"A","title":"a","artist":"","key":"","content":"","modifiedAt":"2024-01-01T00:00:00.000"},
          {"id":"B","title":"b","artist":"","key":"","content":""}],
 "sets":[{"id":"P","name":"p","description":"","date":"","entries":[{"id":"A","type":"song","songId":"A"}]}],
 "groups":[]})";

const char *const kAfter = R"({"schemaVersion":3,
 "songs":[{"id":"B","title":"bee","artist":"","key":"","content":""}],
 "sets":[{"id":"P","name":"p","description":"","date":"","entries":[{"id":"B","type":"song","songId":"B"}]}],
 "groups":[]})";

// Stored rows in which song B is soft-deleted, set P holds two entries of song A, and
// display_defaults sets a font size of 20.
const char *const kRows = R"({
 "songs":[{"songs_id":1,"songs_item_id":"A","songs_title":"a","songs_order_index":0},
          {"songs_id":2,"songs_item_id":"B","songs_title":"b","songs_order_index":1,"songs_deleted_at":"x"}],
 "sets":[{"sets_id":1,"sets_item_id":"P","sets_name":"p","sets_order_index":0}],
 "set_songs":[{"set_songs_id":1,"set_songs_sets_item_id":"P","set_songs_songs_item_id":"A","set_songs_type":"song"},
              {"set_songs_id":2,"set_songs_sets_item_id":"P","set_songs_songs_item_id":"A","set_songs_type":"song"}],
 "display_defaults":[{"songs_font_size":20.0}]})";

} // namespace

class TestOffload : public QObject {
    Q_OBJECT

private slots:
    void encodedChanges()
    {
        const Json before = parseJson(kBefore), after = parseJson(kAfter);
        // Copies taken before the call let the test show the offloaded step changed neither input.
        const Json beforeCopy = before, afterCopy = after;
        const Json wire = await(offloadEncodedChanges(before, after));
        QCOMPARE(text(wire), text(encodeLinkChanges(libraryChanges(before, after))));
        // A non-empty wire shows the comparison above was not between two empty results.
        QVERIFY(!wire.empty());
        QCOMPARE(text(before), text(beforeCopy));
        QCOMPARE(text(after), text(afterCopy));
    }

    void desiredFromChanges()
    {
        const Json before = parseJson(kBefore);
        const Json changes = encodeLinkChanges(libraryChanges(before, parseJson(kAfter)));
        const Json beforeCopy = before, changesCopy = changes;
        const Json result = await(offloadDesiredFromChanges(before, changes));
        QCOMPARE(text(result), text(desiredFromLinkChanges(before, changes)));
        QCOMPARE(text(before), text(beforeCopy));
        QCOMPARE(text(changes), text(changesCopy));
    }

    void sharedDocuments()
    {
        // The shared-pointer overloads take const documents that the caller still holds while the
        // task runs.
        const auto before = std::make_shared<const Json>(parseJson(kBefore));
        const auto after = std::make_shared<const Json>(parseJson(kAfter));
        const Json wire = await(offloadEncodedChanges(before, after));
        QCOMPARE(text(wire), text(encodeLinkChanges(libraryChanges(*before, *after))));
        QCOMPARE(text(await(offloadDesiredFromChanges(before, wire))), text(desiredFromLinkChanges(*before, wire)));
        // errorOf puts the error kind before its message. A numeric key is rejected as an invalid
        // change target.
        QCOMPARE(errorOf([&] { await(offloadDesiredFromChanges(before, parseJson(R"([{"t":"songs","k":5}])"))); }),
                 QStringLiteral("FormatError: Invalid change target"));
        // A null document throws ArgumentError from the call itself, before anything is awaited.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, offloadEncodedChanges(before, nullptr));
    }

    void projection()
    {
        const StoredRows rows = storedRowsFrom(parseJson(kRows));
        const StoredRows copy = rows;
        const LinkProjection projection = await(offloadProjection(rows));
        // The projection pairs the library with the revision of the rows it was built from.
        QCOMPARE(projection.revision, rowsRevision(rows));
        QCOMPARE(text(projection.library), text(LibraryCodec::fromRows(rows)));
        // Set P is expected as the only locked set in this projection.
        QCOMPARE(text(projection.library["lockedSetIds"]), QStringLiteral(R"(["P"])"));
        QVERIFY(rows == copy);
    }

    void errorsOfTheStepsArriveUnchanged()
    {
        const Json before = parseJson(kBefore);
        // "chords" is not a table the change format accepts, so the target is rejected as a
        // FormatError.
        QCOMPARE(errorOf([&] { await(offloadDesiredFromChanges(before, parseJson(R"([{"t":"chords","k":"A"}])"))); }),
                 QStringLiteral("FormatError: Invalid change target"));
        Json notASong = before;
        // Replacing a song with the number 5 makes encoding fail with a TypeError. Only the prefix
        // is checked.
        notASong["songs"][0] = 5;
        QVERIFY(errorOf([&] { await(offloadEncodedChanges(before, notASong)); }).startsWith(u"TypeError: "));
        StoredRows rows = storedRowsFrom(parseJson(kRows));
        rows[LinkTable::setSongs][0]["set_songs_type"] = "chord";
        QCOMPARE(errorOf([&] { await(offloadProjection(rows)); }),
                 QStringLiteral("FormatError: Unsupported set entry"));
    }

    void everyErrorKeepsItsKindAndContent()
    {
        try {
            // Each case throws from inside offloadCall and catches the exact subclass, so only an
            // exception rethrown with its own type and fields reaches these handlers.
            await(offloadCall(
                []() -> int { throw LinkConflict(QStringLiteral("set_songs"), QStringLiteral("P/song/A")); }));
            QFAIL("no error");
        } catch (const LinkConflict &e) {
            QCOMPARE(*e.table(), QStringLiteral("set_songs"));
            QCOMPARE(*e.key(), QStringLiteral("P/song/A"));
        }
        try {
            // A LinkConflict without table and key keeps both empty and prints them as null.
            await(offloadCall([]() -> int { throw LinkConflict(); }));
            QFAIL("no error");
        } catch (const LinkConflict &e) {
            QVERIFY(!e.table() && !e.key());
            QCOMPARE(e.message(), QStringLiteral("LinkConflict(null, null)"));
        }
        try {
            await(offloadCall([]() -> int { throw LinkLockedSet(QStringLiteral("P")); }));
            QFAIL("no error");
        } catch (const LinkLockedSet &e) {
            QCOMPARE(e.setId(), QStringLiteral("P"));
        }
        try {
            await(offloadCall([]() -> int { throw StateError(QStringLiteral("AMBIGUOUS_RELATION")); }));
            QFAIL("no error");
        } catch (const StateError &e) {
            QCOMPARE(e.code(), QStringLiteral("AMBIGUOUS_RELATION"));
        }
        try {
            // The third argument is the value that value() is expected to return.
            await(
                offloadCall([]() -> int { throw ArgumentError(QStringLiteral("value"), QStringLiteral("bad"), "x"); }));
            QFAIL("no error");
        } catch (const ArgumentError &e) {
            QCOMPARE(e.name(), QStringLiteral("value"));
            QCOMPARE(e.value(), QStringLiteral("x"));
        }
    }

    void runsAwayFromTheCallerConcurrently()
    {
        QThread *const caller = QThread::currentThread();
        // All three tasks start before the first await. The first returns whether it ran on a
        // thread other than the caller's.
        auto first = offloadCall([caller] { return QThread::currentThread() != caller; });
        auto second = offloadEncodedChanges(parseJson(kBefore), parseJson(kAfter));
        // The third task encodes the opposite direction, so results swapped between concurrent
        // tasks would fail the comparisons below.
        auto third = offloadEncodedChanges(parseJson(kAfter), parseJson(kBefore));
        QVERIFY(await(std::move(first)));
        const Json forth = await(std::move(second));
        const Json back = await(std::move(third));
        QCOMPARE(text(forth), text(encodeLinkChanges(libraryChanges(parseJson(kBefore), parseJson(kAfter)))));
        QCOMPARE(text(back), text(encodeLinkChanges(libraryChanges(parseJson(kAfter), parseJson(kBefore)))));
    }
};

QTEST_GUILESS_MAIN(TestOffload)
#include "tst_offload.moc"

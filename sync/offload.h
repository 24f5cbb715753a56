#pragma once

#include "common/async.h"
#include "common/json.h"
#include "link_ids.h"
#include "merge_planner.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <utility>

namespace stagora {

// The whole-library steps of syncing grow with the library, so they run away from the caller's
// loop, each call in a short-lived worker of its own that gets copies of the arguments and shares
// nothing with the caller or other calls. A failure reaches the awaiting caller as the very same
// exception (a FormatError keeps its sentence, a LinkConflict its table and key, a LinkLockedSet
// its set id), as if the step had run in place. Pass arguments with std::move to spare the copy.
//
// Every offloaded step goes through offloadCall.
template <typename Fn> auto offloadCall(Fn fn)
{
    return runInWorker(std::move(fn));
}

// encodeLinkChanges(libraryChanges(before, after)): the wire change list of a pending edit.
QCoro::Task<Json> offloadEncodedChanges(Json before, Json after);

// desiredFromLinkChanges(library, changes): a wire change list applied to a library document.
QCoro::Task<Json> offloadDesiredFromChanges(Json library, Json changes);

// The same two on documents shared read-only instead of copied. A caller that keeps its libraries
// as immutable documents spares its loop the deep copy (tens of ms for 10,000 songs); neither side
// may change them while the step runs. A null document is refused at once with ArgumentError.
QCoro::Task<Json> offloadEncodedChanges(std::shared_ptr<const Json> before, std::shared_ptr<const Json> after);
QCoro::Task<Json> offloadDesiredFromChanges(std::shared_ptr<const Json> library, Json changes);

// The revision of stored rows and the library they hold, computed from the same rows.
struct LinkProjection {
    QString revision;
    Json library;
    LinkRowTexts texts{}; // the canonical texts of the rows, parallel to them
};
// rowsRevision(rows), then LibraryCodec::fromRows(rows).
QCoro::Task<LinkProjection> offloadProjection(StoredRows rows);
// The same reusing the texts already known of the rows (see rowsRevision); the projection gives
// back all of them for the next call.
QCoro::Task<LinkProjection> offloadProjection(StoredRows rows, LinkRowTexts texts);

// planLinkWrites(rows, base, desired): the row writes of a merge.
QCoro::Task<std::vector<LinkWrite>> offloadPlan(StoredRows rows, Json base, Json desired);
// The same on inputs shared read-only, for a caller that keeps them as immutable values (the SQL
// row store's base libraries). A null argument is refused at once with ArgumentError.
QCoro::Task<std::vector<LinkWrite>> offloadPlan(std::shared_ptr<const StoredRows> rows,
                                                std::shared_ptr<const Json> base, std::shared_ptr<const Json> desired);
// The same with the library of the rows when it is at hand (exactly LibraryCodec::fromRows(*rows));
// a null currentLibrary makes it from the rows.
QCoro::Task<std::vector<LinkWrite>> offloadPlan(std::shared_ptr<const StoredRows> rows,
                                                std::shared_ptr<const Json> currentLibrary,
                                                std::shared_ptr<const Json> base, std::shared_ptr<const Json> desired);

} // namespace stagora

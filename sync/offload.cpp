/*
 * Runs the library diff, change application, row projection and merge planning steps through
 * offloadCall, each on values moved into its lambda, and hands the step's result to the awaiting
 * caller. The by-value overloads take their own copies. The shared-pointer overloads capture the
 * pointers, which keeps each document alive until the worker finishes, and dereference them only
 * inside the worker. These functions contain no co_await, so a null check throws ArgumentError
 * straight to the caller and no worker is started.
 */
#include "offload.h"

#include "library_codec.h"
#include "link_changes.h"

namespace stagora {

QCoro::Task<Json> offloadEncodedChanges(Json before, Json after)
{
    return offloadCall([before = std::move(before), after = std::move(after)] {
        return encodeLinkChanges(libraryChanges(before, after));
    });
}

QCoro::Task<Json> offloadDesiredFromChanges(Json library, Json changes)
{
    return offloadCall([library = std::move(library), changes = std::move(changes)] {
        return desiredFromLinkChanges(library, changes);
    });
}

QCoro::Task<Json> offloadEncodedChanges(std::shared_ptr<const Json> before, std::shared_ptr<const Json> after)
{
    if (!before || !after)
        throw ArgumentError(QStringLiteral("library"), QStringLiteral("No document"));
    return offloadCall([before = std::move(before), after = std::move(after)] {
        return encodeLinkChanges(libraryChanges(*before, *after));
    });
}

QCoro::Task<Json> offloadDesiredFromChanges(std::shared_ptr<const Json> library, Json changes)
{
    if (!library)
        throw ArgumentError(QStringLiteral("library"), QStringLiteral("No document"));
    return offloadCall([library = std::move(library), changes = std::move(changes)] {
        return desiredFromLinkChanges(*library, changes);
    });
}

QCoro::Task<LinkProjection> offloadProjection(StoredRows rows)
{
    return offloadCall([rows = std::move(rows)] {
        LinkProjection projection;
        projection.revision = rowsRevision(rows);
        // Both values come from the same captured rows, so the revision describes exactly the
        // library returned.
        projection.library = LibraryCodec::fromRows(rows);
        return projection;
    });
}

QCoro::Task<LinkProjection> offloadProjection(StoredRows rows, LinkRowTexts texts)
{
    // The lambda is mutable so texts can be moved into the projection, and that move must come
    // after rowsRevision reads them, or the revision would be computed from moved-from texts.
    return offloadCall([rows = std::move(rows), texts = std::move(texts)]() mutable {
        LinkProjection projection;
        projection.revision = rowsRevision(rows, texts);
        projection.library = LibraryCodec::fromRows(rows);
        projection.texts = std::move(texts);
        return projection;
    });
}

QCoro::Task<std::vector<LinkWrite>> offloadPlan(StoredRows rows, Json base, Json desired)
{
    return offloadCall([rows = std::move(rows), base = std::move(base), desired = std::move(desired)] {
        return planLinkWrites(rows, base, desired);
    });
}

QCoro::Task<std::vector<LinkWrite>> offloadPlan(std::shared_ptr<const StoredRows> rows,
                                                std::shared_ptr<const Json> base, std::shared_ptr<const Json> desired)
{
    if (!rows || !base || !desired)
        throw ArgumentError(QStringLiteral("plan"), QStringLiteral("No document"));
    return offloadCall([rows = std::move(rows), base = std::move(base), desired = std::move(desired)] {
        return planLinkWrites(*rows, *base, *desired);
    });
}

QCoro::Task<std::vector<LinkWrite>> offloadPlan(std::shared_ptr<const StoredRows> rows,
                                                std::shared_ptr<const Json> currentLibrary,
                                                std::shared_ptr<const Json> base, std::shared_ptr<const Json> desired)
{
    // Without a ready library this falls back to the three-argument overload, which runs its own
    // null checks, so rows, base and desired are checked either way.
    if (!currentLibrary)
        return offloadPlan(std::move(rows), std::move(base), std::move(desired));
    if (!rows || !base || !desired)
        throw ArgumentError(QStringLiteral("plan"), QStringLiteral("No document"));
    return offloadCall(
        [rows = std::move(rows), currentLibrary = std::move(currentLibrary), base = std::move(base),
         desired = std::move(desired)] { return planLinkWrites(*rows, *currentLibrary, *base, *desired); });
}

} // namespace stagora

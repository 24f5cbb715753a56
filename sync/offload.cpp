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
        projection.library = LibraryCodec::fromRows(rows);
        return projection;
    });
}

} // namespace stagora

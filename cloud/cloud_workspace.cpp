/*
 * Defines CloudWorkspace's defaulted destructor out of line.
 */
#include "cloud_workspace.h"

namespace stagora {

CloudWorkspace::~CloudWorkspace() = default;

} // namespace stagora

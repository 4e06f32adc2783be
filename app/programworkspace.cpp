/*
 * Creates a default-constructed workspace and hands its ownership to the caller.
 */
#include "app/programworkspace.h"

namespace trelon {

std::unique_ptr<ws::Workspace> makeProgramWorkspace() { return std::make_unique<ws::Workspace>(); }

}  // namespace trelon

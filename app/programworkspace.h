#pragma once
// The workspace of the program's main window, on the data module DM.
#include "workspace/core/controller.h"

#include <memory>

namespace trelon {

// Its activation is activateDatabase on DM, so that the kind of database read
// before a failing step stays known to the window (menus, output files).
std::unique_ptr<ws::Workspace> makeProgramWorkspace();

}  // namespace trelon

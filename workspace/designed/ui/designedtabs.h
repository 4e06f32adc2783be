#pragma once
// The content of the designed tab sheets: labels, form-of-study choice,
// sub-pages, the designed grids with their footers, the list sections and
// the row commands. The window hosts them and loads them as any section.
#include "workspace/designed/core/rowcommands.h"
#include "platform/seam.h"

#include <QWidget>

#include <functional>

namespace trelon::ws::designed {

class DesignedHost;

// Fills the designed sheet of `section` (2, 4, 8 to 12, 15 to 17, 37, 44);
// other sections are left as they are.
void fillDesignedPage(DesignedHost& host, QWidget* page, int section);

// Opens the classifier picker of a breakdown sub-page modally; it appends
// the chosen entries to the breakdown rows while it is open.
using PickerLauncher = std::function<void(QWidget* parent, Picker kind, int section, int subPage)>;
// Tests replace the launcher; empty: the classifier pickers.
Seam<PickerLauncher>& pickerLauncher();

}  // namespace trelon::ws::designed

#pragma once
#include "workspace/ui/figureview.h"

namespace trelon::ws::designed {

class ListModel;

// A list grid: like the figure grids, Enter moves on and an open editor's
// text is stored on request.
using ListView = EntryTableView;

// The list grid `name` over `model`: its column titles and widths, editing
// in place, a row indicator with or without numbers.
ListView* listView(QWidget* parent, const QString& name, ListModel* model, bool rowNumbers);

}  // namespace trelon::ws::designed

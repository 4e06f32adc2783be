#pragma once
// What the designed tab sheets need of the window that hosts them.
#include "workspace/core/controller.h"

#include <functional>

class QWidget;

namespace trelon::ws {
class FigureTableView;
}

namespace trelon::ws::designed {

class DesignedHost {
public:
    virtual ~DesignedHost() = default;
    // The window: parent of the tabs' menus and of the pickers they open.
    virtual QWidget* hostWidget() = 0;
    virtual Workspace& workspace() = 0;
    virtual int openSection() const = 0;
    // A designed grid shows source() after every load of its section and is
    // posted and committed like the window's own grids.
    virtual void addDesignedGrid(FigureTableView* view, int section, std::function<db::RecordSet*()> source) = 0;
    virtual void openSubPage(int section, int page) = 0;
    virtual void chooseFormOfStudy(int section, int item) = 0;
    // Posts the pending edits behind the open tab; false when a post was refused.
    virtual bool CheckBrowse() = 0;
};

}  // namespace trelon::ws::designed

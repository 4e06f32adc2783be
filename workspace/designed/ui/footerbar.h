#pragma once
#include "workspace/designed/core/designedgrids.h"

#include <QWidget>

#include <vector>

namespace trelon::ws {
class FigureTableView;
}

namespace trelon::ws::designed {

// The "Итого" row under a breakdown grid, aligned with its columns.
class FooterBar : public QWidget {
public:
    FooterBar(FigureTableView* view, const DesignedGrid* def, QWidget* parent);
    std::vector<QString> texts() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FigureTableView* view_;
    const DesignedGrid* def_;
};

}  // namespace trelon::ws::designed

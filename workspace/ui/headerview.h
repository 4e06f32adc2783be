#pragma once
// Column header with multi-level titles ("a|b|5"), spans from HeaderLayout.
#include "headerlayout.h"

#include <QHeaderView>

#include <optional>

namespace trelon::ws {

class MultiLevelHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit MultiLevelHeaderView(QWidget* parent = nullptr);
    void setTitles(const QStringList& titles);
    // Row heights the titles need at the current column widths, cut to
    // maxHeight (0: no limit).
    HeaderHeights measure(int maxHeight = 0) const;
    // Shows the rows at these heights; a cell that does not fit them ends
    // in "…" and shows its whole text as its tool tip.
    void setHeights(const HeaderHeights& heights);
    // The narrowest width at which every word of the column's own title cells fits.
    int minimumWidth(int column) const;
    // The whole text of the cell at a point of the viewport when the cell
    // shows it cut; empty otherwise.
    QString toolTipAt(const QPoint& at) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    std::vector<int> rowTops() const;  // y of each row's top edge, and the bottom edge last
    QRect cellRect(const HeaderCell& c, const std::vector<int>& tops) const;
    HeaderLayout layout_;
    std::optional<HeaderHeights> heights_;
};

}  // namespace trelon::ws

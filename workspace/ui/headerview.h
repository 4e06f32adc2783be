#pragma once
// Column header with multi-level titles ("a|b|5"), spans from HeaderLayout.
#include "workspace/core/headerlayout.h"

#include <QHeaderView>

#include <map>
#include <optional>

namespace trelon::ws {

class MultiLevelHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit MultiLevelHeaderView(QWidget* parent = nullptr);
    void setTitles(const QStringList& titles);
    // Row heights the titles need at the current column widths, cut to
    // maxHeight (0: no limit). Measured once per titles, widths, font and
    // limit: the views ask at every layout pass.
    HeaderHeights measure(int maxHeight = 0) const;
    // How often the titles were measured (tests).
    int measurements() const { return measurements_; }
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
    // The lines a cell shows in its rectangle, kept while its size and the font stay.
    const QStringList& cellLines(size_t cell, const QRect& r, const QFontMetrics& fm, bool& cut) const;
    // Forgets what was measured when the widths or the font are not the ones measured at.
    void keepMeasuresFor(const std::vector<int>& widths) const;
    HeaderLayout layout_;
    std::optional<HeaderHeights> heights_;
    struct Measures {
        QFont font;
        std::map<std::pair<QString, int>, int> lines;  // of a text at a width
        std::vector<int> widths;
        std::map<int, HeaderHeights> byLimit;
        std::vector<bool> hidden;
        std::optional<int> hintWidth;
    };
    mutable Measures measures_;
    struct Shown {
        QSize size;
        QStringList lines;
        bool cut = false;
    };
    mutable std::vector<Shown> shown_;  // per cell
    mutable QFont shownFont_;
    mutable int measurements_ = 0;
};

}  // namespace trelon::ws

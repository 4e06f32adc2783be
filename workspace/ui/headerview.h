#pragma once
// Column header with multi-level titles ("a|b|5"), spans from HeaderLayout.
#include "headerlayout.h"

#include <QHeaderView>

namespace trelon::ws {

class MultiLevelHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit MultiLevelHeaderView(QWidget* parent = nullptr);
    void setTitles(const QStringList& titles);
    QSize sizeHint() const override;
    // Height of each header row at the current column widths.
    std::vector<int> rowHeights() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    HeaderLayout layout_;
};

}  // namespace trelon::ws

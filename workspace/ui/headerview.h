#pragma once
// Column header with multi-level titles ("a|b|5"), spans from HeaderLayout.
#include "headerlayout.h"

#include <QHeaderView>

class QPainter;

namespace trelon::ws {

class MultiLevelHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit MultiLevelHeaderView(QWidget* parent = nullptr);
    void setTitles(const QStringList& titles);
    QSize sizeHint() const override;
    // Height of each header row at the current column widths, measured once
    // per titles, widths and font: the views ask for it on every layout pass.
    std::vector<int> rowHeights() const;
    // How often the rows were measured (tests).
    int measurements() const { return measurements_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::vector<int> measureRowHeights() const;
    // A title broken for its width, kept while the width and font stay.
    const QString& wrappedTitle(size_t cell, int width, const QPainter& p) const;

    HeaderLayout layout_;
    struct Measured {
        bool valid = false;
        std::vector<int> widths;
        QFont font;
        std::vector<int> heights;
        int width = 0;
    };
    mutable Measured measured_;
    mutable std::vector<std::pair<int, QString>> wrapped_;  // per cell: width, text
    mutable QFont wrappedFont_;
    mutable int measurements_ = 0;
};

}  // namespace trelon::ws

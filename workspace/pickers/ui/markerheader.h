#pragma once
#include "workspace/pickers/core/picker.h"

#include <QHeaderView>

namespace trelon::pickers {

// Column titles that wrap and show each column's own sort marker.
class MarkerHeader : public QHeaderView {
public:
    MarkerHeader(const Picker& p, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;

private:
    const Picker& p_;
};

}  // namespace trelon::pickers

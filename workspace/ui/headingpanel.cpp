/*
 * Builds an empty sunken frame with a tight vertical layout, ready for labels; a non-null parent
 * owns the frame and its layout.
 */
#include "workspace/ui/headingpanel.h"

#include <QFrame>
#include <QVBoxLayout>

namespace trelon::ws {

QFrame* headingPanel(QWidget* parent, const QString& objectName) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(objectName);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(4, 2, 4, 2);
    pl->setSpacing(0);
    return panel;
}

}  // namespace trelon::ws

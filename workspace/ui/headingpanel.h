#pragma once
#include <QString>

class QFrame;
class QWidget;

namespace trelon::ws {

// The heading panel of a tab: a sunken frame as tall as the labels put into
// its layout, with the same margins on every tab, generated or designed.
QFrame* headingPanel(QWidget* parent, const QString& objectName = QString());

}  // namespace trelon::ws

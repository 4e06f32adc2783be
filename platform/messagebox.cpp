/*
 * Shows each message as a modal QMessageBox by registering one lambda through setHandler. The
 * lambda copies caption, text, icon and buttons into the box, blocks in exec until the user
 * answers, and maps the pressed button back to an Answer for the code that called show.
 */
#include "messagebox.h"

#include "messages.h"

#include <QApplication>
#include <QMessageBox>

namespace trelon::msg {

void installMessageBoxes() {
    setHandler([](const Message& m) {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(m.caption);
        // Qt would otherwise guess the format, and a text holding something like "<b>" could be
        // rendered as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(displayText(m.text));
        switch (m.icon) {
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::None:
            break;
        }
        switch (m.buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            // Cancel lands here with any result not listed above; a yes/no question then counts as
            // No, so just a pressed Yes agrees.
            return m.buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
        }
    });
}

}  // namespace trelon::msg

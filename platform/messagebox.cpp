#include "platform/messagebox.h"

#include "platform/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace trelon::msg {

namespace {
// The texts the messages name ("нажмите "ОК""), also without Qt's translation.
void setButtonText(QMessageBox& box, QMessageBox::StandardButton b, const QString& text) {
    if (QAbstractButton* button = box.button(b)) button->setText(text);
}
}  // namespace

void installMessageBoxes() {
    handler().set([](const Message& m) {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(m.caption);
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
        setButtonText(box, QMessageBox::Ok, QStringLiteral("ОК"));
        setButtonText(box, QMessageBox::Cancel, QStringLiteral("Отмена"));
        setButtonText(box, QMessageBox::Yes, QStringLiteral("Да"));
        setButtonText(box, QMessageBox::No, QStringLiteral("Нет"));
        switch (box.exec()) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return m.buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
        }
    });
}

bool loadQtTranslations() {
    auto* t = new QTranslator(qApp);
    if (!t->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    return true;
}

}  // namespace trelon::msg

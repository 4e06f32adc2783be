/*
 * Starts the program and supplies simple versions of the two windows that start-up can open. main
 * sets up the application, the message boxes and the window functions before the data module
 * starts, since the start may need any of them. The main window activates the database while it is
 * being built and disconnects it when destroyed; the branch dialog stores a name and then opens
 * the main window.
 */
#include "activation.h"
#include "dm.h"
#include "messagebox.h"
#include "messages.h"
#include "version.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

TRELON_DEFINE_VERSION_MARKER;

namespace {

// Plain stand-ins for the main window and the branch-name dialog; the
// workspace registers the real windows in their place.
QPointer<QDialog> branchDialog;

// The result of the activation is not used: after a failure or damage the window still appears.
// The caller must have created DM.
bool showMainWindow() {
    auto* w = new QMainWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName(QStringLiteral("frmData"));
    w->setWindowTitle(QStringLiteral("Форма № 1-Трелон (за 2014 год)"));
    w->resize(1000, 700);
    trelon::activateDatabase(*trelon::DM);
    // WA_DeleteOnClose makes closing the window destroy it, which triggers this. DM is tested
    // because the data module may already be gone, and the QPointer turns null by itself once the
    // dialog is deleted.
    QObject::connect(w, &QObject::destroyed, [] {
        if (trelon::DM) trelon::DM->disconnect();
        if (branchDialog) {
            branchDialog->hide();
            branchDialog->close();
        }
    });
    w->show();
    return true;
}

bool showBranchNameDialog() {
    auto* d = new QDialog;
    branchDialog = d;
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("frmAddFil"));
    d->setWindowTitle(QStringLiteral("Форма № 1-Трелон (за 2012 год)"));
    auto* name = new QLineEdit(d);
    auto* save = new QPushButton(QStringLiteral("Сохранить"), d);
    save->setObjectName(QStringLiteral("btnSave"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), d);
    cancel->setObjectName(QStringLiteral("btnClose"));
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(new QLabel(QStringLiteral("Введите наименование филиала"), d));
    layout->addWidget(name);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::close);
    // Passing d as context ends the connection with the dialog, so the captured widgets cannot
    // outlive it.
    QObject::connect(save, &QPushButton::clicked, d, [name, save] {
        // Trimming serves this test alone: a name of blanks is refused, while " A " is stored with
        // its blanks.
        if (name->text().trimmed().isEmpty()) {
            trelon::msg::error(QStringLiteral("Не введено наименование филиала.\r\nВведите полное наименование филиала."));
            return;
        }
        // Caught here because an exception must not travel through Qt's event loop. The button
        // stays enabled, so the user can try again.
        try {
            trelon::DM->DBConn().exec(
                QStringLiteral("INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (77770000, 0, ?1)"),
                {name->text()});
        } catch (const std::exception& e) {
            trelon::msg::standardError(QString::fromUtf8(e.what()));
            return;
        }
        // The ID is fixed, so a second click would insert the same one again and open another main
        // window.
        save->setEnabled(false);
        showMainWindow();
    });
    d->show();
    return true;
}

// Test hook: lists the open windows on standard output and closes them once
// start-up is over.
void quitAfterStartIfAsked() {
    if (qEnvironmentVariableIsEmpty("TRELON_QUIT_AFTER_START")) return;
    // A zero timer fires once the event loop runs, so this has to be set up before exec().
    QTimer::singleShot(0, [] {
        QTextStream out(stdout);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) out << w->objectName() << '\t' << w->windowTitle() << '\n';
        }
        out.flush();
        QApplication::closeAllWindows();
        QApplication::quit();
    });
}

bool anyWindowOpen() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    trelon::msg::installMessageBoxes();
    trelon::setWindowFactory({showMainWindow, showBranchNameDialog});
    // Declared after app, so it is destroyed first and the database closes while the application
    // object still exists.
    trelon::TDM dm;
    // No window means the start was refused or failed, after its message.
    if (!dm.DataModuleCreate() && !anyWindowOpen()) return 1;
    quitAfterStartIfAsked();
    return app.exec();
}

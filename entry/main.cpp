#include "workspace/dialogs/ui/branchdialog.h"
#include "app/dm.h"
#include "platform/firstpaint.h"
#include "workspace/ui/frmdata.h"
#include "platform/messagebox.h"
#include "platform/version.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTextStream>
#include <QTimer>

TRELON_DEFINE_VERSION_MARKER;

namespace {

// The data-entry window; its activation applies the release migrations and
// repairs and opens the data module's shared datasets.
bool showMainWindow() { return trelon::ws::TfrmData::createAndShow() != nullptr; }

bool showBranchNameDialog() { return trelon::dlg::showFirstStartDialog() != nullptr; }

// Test hook: lists the open windows on standard output and closes them once
// start-up is over.
void quitAfterStartIfAsked() {
    if (qEnvironmentVariableIsEmpty("TRELON_QUIT_AFTER_START")) return;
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
    // Keying the database takes as long as starting the GUI: both at once.
    trelon::TDM::connectAhead();
    QApplication app(argc, argv);
    // Every window needs the fonts: they are read while the database is keyed.
    QFontMetrics(QApplication::font()).height();
    trelon::msg::loadQtTranslations();
    trelon::msg::installMessageBoxes();
    trelon::windowFactory().set({showMainWindow, showBranchNameDialog});
    trelon::bench::quitAfterFirstPaintIfAsked(QStringLiteral("frmData"));
    trelon::TDM dm;
    // No window means the start was refused or failed, after its message.
    if (!dm.startUp() && !anyWindowOpen()) return 1;
    quitAfterStartIfAsked();
    return app.exec();
}

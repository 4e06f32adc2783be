/*
 * Starts the updater: the application object comes first because Qt needs it before any widget,
 * then translations and message boxes, then the window and event loop.
 */
#include "updater/form1.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/version.h"

#include <QApplication>

TRELON_DEFINE_VERSION_MARKER;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    trelon::msg::loadQtTranslations();
    trelon::msg::installMessageBoxes();
    auto* Form1 = new trelon::updater::TForm1(trelon::paths::programFolder(), trelon::settings::updatePublicKey());
    Form1->show();
    return app.exec();
}

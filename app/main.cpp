#include "messagebox.h"
#include "version.h"

#include <QApplication>
#include <QMainWindow>

TRELON_DEFINE_VERSION_MARKER;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    trelon::msg::installMessageBoxes();
    QMainWindow window;
    window.setObjectName(QStringLiteral("frmData"));
    window.setWindowTitle(QStringLiteral("Форма № 1-Трелон (за 2014 год)"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}

#include "messagebox.h"
#include "version.h"

#include <QApplication>
#include <QWidget>

TRELON_DEFINE_VERSION_MARKER;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    trelon::msg::installMessageBoxes();
    QWidget window;
    window.setObjectName(QStringLiteral("frmUpdate"));
    window.setWindowTitle(QStringLiteral("Обновление программы"));
    window.resize(420, 160);
    window.show();
    return app.exec();
}

// The floor of the start-up benchmark: a bare main window holding a table
// view, built like trelon and measured the same way (TRELON_QUIT_AFTER_PAINT).
#include "platform/firstpaint.h"

#include <QApplication>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    trelon::bench::quitAfterFirstPaintIfAsked(QStringLiteral("bareWindow"));
    QMainWindow w;
    w.setObjectName(QStringLiteral("bareWindow"));
    w.setWindowTitle(QStringLiteral("bare window"));
    QStandardItemModel model(20, 10);
    auto* view = new QTableView(&w);
    view->setModel(&model);
    w.setCentralWidget(view);
    w.showMaximized();
    return app.exec();
}

#pragma once
// The real main window on a fixture database in a program folder of the test.
#include "app/dm.h"
#include "tests/support/fixturedb.h"
#include "workspace/ui/frmdata.h"
#include "platform/paths.h"
#include "tests/support/programfolder.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <memory>

class MainWindowTest : public trelon::test::ProgramFolderTest {
protected:
    // Makes the database of `kind`, stores the organisations with `insert`,
    // and shows the main window at `size`.
    void openWindow(trelon::fixture::Kind kind, const QString& insert, const QVariantList& values, QSize size) {
        pf.withDatabase(kind);
        dm = std::make_unique<trelon::TDM>();
        dm->connect();
        dm->DBConn().exec(insert, values);
        w = new trelon::ws::TfrmData();
        w->activateAndBuildTabs();
        w->resize(size);
        w->show();
        QApplication::setActiveWindow(w);
        // Without a window manager (a bare X server) the window is shown but never active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w) || QTest::qWaitForWindowExposed(w));
    }
    void TearDown() override {
        if (w) {
            w->close();
            delete w;
        }
        dm.reset();
    }
    // Reads the database with a connection of its own.
    QVariant stored(const QString& sql, const QVariantList& values = {}) { return pf.open()->scalar(sql, values); }
    void openTab(int section) {
        w->pages()->setCurrentIndex(section - 1);
        QApplication::processEvents();
    }

    std::unique_ptr<trelon::TDM> dm;
    trelon::ws::TfrmData* w = nullptr;
};

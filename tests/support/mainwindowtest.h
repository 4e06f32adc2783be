#pragma once
// The real main window on a fixture database in a temporary program folder.
#include "app/dm.h"
#include "tests/support/fixturedb.h"
#include "workspace/ui/frmdata.h"
#include "platform/paths.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>

#include <memory>

class MainWindowTest : public TempDirTest {
protected:
    // Makes the database of `kind`, stores the organisations with `insert`,
    // and shows the main window at `size`.
    void openWindow(trelon::fixture::Kind kind, const QString& insert, const QVariantList& values, QSize size) {
        trelon::fixture::makeDatabase(tmp_.path(), kind);
        trelon::paths::setProgramFolderOverride(tmp_.path());
        dm = std::make_unique<trelon::TDM>();
        dm->connect();
        dm->DBConn().exec(insert, values);
        w = new trelon::ws::TfrmData();
        w->FormShow();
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
        trelon::paths::setProgramFolderOverride(QString());
    }
    // Reads the database with a connection of its own.
    QVariant stored(const QString& sql, const QVariantList& values = {}) {
        trelon::db::OpenOptions o;
        o.path = QDir(tmp_.path()).filePath(QStringLiteral("DB1TRL.mdb"));
        o.holdLock = false;
        trelon::db::Connection c(o);
        return c.scalar(sql, values);
    }
    void openTab(int section) {
        w->pages()->setCurrentIndex(section - 1);
        QApplication::processEvents();
    }

    std::unique_ptr<trelon::TDM> dm;
    trelon::ws::TfrmData* w = nullptr;
};

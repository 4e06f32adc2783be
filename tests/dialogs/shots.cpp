// Screenshots of the details window, the branch dialogs and the about box, for
// looking at under Xvfb: dialogs_shots <output folder>.
#include "workspace/dialogs/ui/branchdialog.h"
#include "workspace/dialogs/ui/cardeditors.h"
#include "tests/dialogs/cardfixture.h"
#include "workspace/dialogs/ui/commands.h"
#include "workspace/dialogs/ui/frminfo.h"
#include "workspace/dialogs/ui/frmlogo.h"
#include "platform/version.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace trelon;

TRELON_DEFINE_VERSION_MARKER;

namespace {

// Can be called again on the same folder: the old database is removed first. The extra rows are
// written through a temporary connection that is closed when the statement ends.
void makeProgramDatabase(const QString& folder, fixture::Kind kind, const char* rows = "") {
    QFile::remove(folder + QStringLiteral("/") + paths::names::Database);
    db::OpenOptions o;
    o.path = fixture::makeDatabase(folder, kind);
    o.holdLock = false;
    if (*rows) db::Connection(o).execScript(QString::fromUtf8(rows));
}

// The wait runs the event loop for 300 ms, which gives the window time to appear and paint.
// window() takes the whole top-level window even if w is a part of it.
void shoot(QWidget* w, const QString& file) {
    w->raise();
    w->activateWindow();
    QTest::qWait(300);
    w->window()->grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir tmp;
    makeProgramDatabase(tmp.path(), fixture::Head, test::kHeadRows);
    // Set before the data module is created, so that the program folder is already the temporary
    // one with the database just built.
    paths::setProgramFolderOverride(tmp.path());
    msg::Recorder quiet;
    // Has a Yes ready for a question, since nobody is there to answer one.
    quiet.script({msg::Answer::Yes});
    TDM dm;

    dlg::DetailsHooks hooks;
    auto* info = dlg::openDetailsWindow(nullptr, hooks);
    shoot(info, out + QStringLiteral("/frmInfo_head.png"));

    QTreeWidgetItemIterator it(info->tree());
    for (; *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toLongLong() == 1001) info->tree()->setCurrentItem(*it);
    }
    info->findChild<QCheckBox*>(QStringLiteral("cxDBCheckBox1"))->click();
    info->findChild<QLineEdit*>(QStringLiteral("cxDBTextEdit6"))->setText(QStringLiteral("2015"));
    info->findChild<QLineEdit*>(QStringLiteral("Leader_Tel"))->setText(QStringLiteral("(4822) 32-11-00"));
    shoot(info, out + QStringLiteral("/frmInfo_branch.png"));
    // 10000 is simply past the end: a scroll bar limits the value to its maximum, which gives the
    // bottom of the form.
    for (auto* scroll : info->findChildren<QScrollArea*>()) scroll->verticalScrollBar()->setValue(10000);
    shoot(info, out + QStringLiteral("/frmInfo_bottom.png"));

    info->addBranchAction()->trigger();
    // The new dialog is found as a child of the details window. This works because trigger()
    // returns while the dialog is still open.
    auto* add = info->findChild<dlg::BranchNameDialog*>();
    add->memo()->setPlainText(QStringLiteral("Филиал в Омске"));
    shoot(add, out + QStringLiteral("/frmINFOAddFIL.png"));
    add->close();
    info->close();
    QTest::qWait(100);

    auto* about = dlg::showAboutBox(nullptr);
    shoot(about, out + QStringLiteral("/frmLogo.png"));
    about->close();

    // Has to come before the database is built again, which removes the file the data module was
    // connected to.
    dm.disconnect();
    makeProgramDatabase(tmp.path(), fixture::Branch);
    dlg::FirstStartHooks first;
    first.endProgram = [] {};
    first.openMainWindow = [] { return true; };
    auto* start = dlg::showFirstStartDialog(first);
    start->memo()->setPlainText(QStringLiteral("Филиал в Самаре"));
    shoot(start, out + QStringLiteral("/frmAddFil.png"));
    start->close();
    // Drops the override before the temporary folder is deleted at the end of main.
    paths::setProgramFolderOverride(QString());
    return 0;
}

/*
 * Builds the merge window and runs the two commands that begin with a file dialog. The widgets
 * keep no merge state of their own: an action calls LoadData, whose `changed` callback leads to
 * render(), and render() refills the buttons and the grid from that object. The database is
 * connected on the first show, not in the constructor. Closing by button, title bar or Escape ends
 * in LoadData::finish(), which lets go of the connection and runs afterClose. Calls into the logic
 * that may throw go through msg::guarded, so that no exception passes through a Qt event handler.
 */
#include "exchange/service/frmloaddata.h"

#include "platform/messages.h"
#include "platform/paths.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace trelon::service {

TfrmLoadData* frmLoadData = nullptr;

// The static local is built on the first call. Callers get a reference to it, so a chooser put
// there serves both commands of this file from then on.
Seam<FileChooser>& fileChooser() {
    static Seam<FileChooser> chooser;
    return chooser;
}

namespace {

QString chooseFile(QWidget* parent, const QString& fileName, const QString& filter) {
    // An installed chooser takes the place of the dialog entirely. Either way an empty text means
    // that the user cancelled.
    if (const FileChooser& c = fileChooser().get()) return c(parent, fileName, filter);
    return QFileDialog::getOpenFileName(parent, QString(), paths::programFolder() + QLatin1Char('/') + fileName, filter);
}

struct GridColumn {
    const char* field;
    const char* title;
    int width;
};
// The order here is the order of the grid's columns. render() looks each value up by `field` and
// compares it with "Data" exactly to pick the date format, so the two places must change together.
constexpr GridColumn gridColumns[] = {
    {"NAME", "Наименование филиала", 200},
    {"OKPO", "ОКПО", 70},
    {"POST", "Адрес", 125},
    {"Responsible_Position", "Должность", 110},
    {"Responsible_Fio", "ФИО ответственного", 135},
    {"Responsible_Tel", "Телефон", 90},
    {"Data", "Дата", 60},
};

// Stored dates ("yyyy-MM-dd[ HH:mm:ss]") shown as the file writes them.
QString shownValue(const QVariant& v, bool date) {
    const QString s = v.toString();
    if (!date) return s;
    // The longer pattern is tried first because a text with a time does not match the date
    // pattern. "2012-03-05 09:07:00" is shown as "05.03.2012 9:07:00", "2012-03-05" as
    // "05.03.2012", and a text that matches neither pattern stays as it is.
    QDateTime t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (t.isValid()) return t.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
    const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : s;
}

}  // namespace

TfrmLoadData::TfrmLoadData(qint64 headId, std::function<void()> afterClose, QWidget* parent)
    : QDialog(parent), logic_(std::make_unique<LoadData>(headId)) {
    setObjectName(QStringLiteral("frmLoadData"));
    logic_->afterClose = std::move(afterClose);
    // The callback holds a plain `this`, which is why the destructor takes it away again.
    logic_->changed = [this] { render(); };

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    dxBarButtonChooseFile = bar->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Выбрать файл"));
    dxBarButtonChooseFile->setObjectName(QStringLiteral("dxBarButtonChooseFile"));
    dxBarButtonReloadDataOU =
        bar->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Загрузить данные филиала"));
    dxBarButtonReloadDataOU->setObjectName(QStringLiteral("dxBarButtonReloadDataOU"));
    dxBarButtonReloadDataOU->setToolTip(QStringLiteral("Заменить филиал"));
    dxBarButtonReloadDataOU->setEnabled(false);
    dxBaButtonClose = bar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Выйти"));
    dxBaButtonClose->setObjectName(QStringLiteral("dxBaButtonClose"));

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    DBGrid_OU_FROM_XML = new QTableWidget(0, int(std::size(gridColumns)), Panel3);
    DBGrid_OU_FROM_XML->setObjectName(QStringLiteral("DBGrid_OU_FROM_XML"));
    DBGrid_OU_FROM_XML->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid_OU_FROM_XML->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_OU_FROM_XML->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid_OU_FROM_XML->verticalHeader()->hide();
    DBGrid_OU_FROM_XML->setWordWrap(false);
    DBGrid_OU_FROM_XML->horizontalHeader()->setStretchLastSection(true);
    QStringList titles;
    for (const GridColumn& c : gridColumns) titles << QString::fromUtf8(c.title);
    DBGrid_OU_FROM_XML->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < int(std::size(gridColumns)); ++c) DBGrid_OU_FROM_XML->setColumnWidth(c, gridColumns[c].width);
    auto* panelLayout = new QVBoxLayout(Panel3);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(DBGrid_OU_FROM_XML);
    Panel3->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(Panel3, 1);
    // While Panel3 is hidden this spacer takes the free height and keeps the toolbar at the top.
    // Once the panel is visible, its stretch of 1 wins over the 0 here.
    layout->addStretch(0);

    connect(dxBarButtonChooseFile, &QAction::triggered, this, &TfrmLoadData::chooseBranchFile);
    connect(dxBarButtonReloadDataOU, &QAction::triggered, this, &TfrmLoadData::replaceBranchData);
    connect(dxBaButtonClose, &QAction::triggered, this, &TfrmLoadData::closeWindow);

    resize(877, 649);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(877 / 2, 649 / 2));
}

TfrmLoadData::~TfrmLoadData() {
    // logic_ is destroyed only after this body, when the window is already partly gone. Without
    // the callback nothing it does by then can reach render().
    logic_->changed = nullptr;
    if (frmLoadData == this) frmLoadData = nullptr;
}

void TfrmLoadData::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt sends a show event each time the window reappears; the flag keeps the connection and the
    // reading of branches to the first one.
    if (shown_) return;
    shown_ = true;
    setWindowTitle(QStringLiteral("Объединение данных филиала"));
    msg::guarded([this] { logic_->connectAndReadBranches(); });
}

void TfrmLoadData::closeEvent(QCloseEvent* e) {
    // For a visible window QDialog::closeEvent goes on to reject() and so to done(), which calls
    // finish() a second time. This relies on finish() running afterClose only once.
    msg::guarded([this] { logic_->finish(); });
    QDialog::closeEvent(e);
}

void TfrmLoadData::done(int r) {
    // Escape closes the window too.
    msg::guarded([this] { logic_->finish(); });
    QDialog::done(r);
}

void TfrmLoadData::render() {
    dxBarButtonReloadDataOU->setEnabled(logic_->replaceEnabled());
    Panel3->setVisible(logic_->panelVisible());
    const auto& orgs = logic_->file().organisations;
    DBGrid_OU_FROM_XML->setRowCount(int(orgs.size()));
    for (int r = 0; r < int(orgs.size()); ++r) {
        for (int c = 0; c < int(std::size(gridColumns)); ++c) {
            const QString field = QString::fromUtf8(gridColumns[c].field);
            auto* item = new QTableWidgetItem(shownValue(orgs[size_t(r)].value(field), field == QLatin1String("Data")));
            // The table owns the item and deletes the one it replaces, so render() may run as
            // often as needed.
            DBGrid_OU_FROM_XML->setItem(r, c, item);
        }
    }
    if (!orgs.empty()) DBGrid_OU_FROM_XML->selectRow(int(orgs.size()) - 1);
}

void TfrmLoadData::chooseBranchFile() {
    const QString path = chooseFile(this, paths::names::BranchZip, QStringLiteral("Архив ZIP (db1trlf.zip)"));
    msg::guarded([&] { logic_->chooseFile(path); });
    // Drawn again even after a failure: when the file can't be read nothing stays loaded, and the
    // grid must not go on showing the previous file.
    render();
}

void TfrmLoadData::replaceBranchData() { msg::guarded([this] { logic_->replaceBranchData(); }); }

void TfrmLoadData::closeWindow() { close(); }

void loadBranchData(QWidget* parent, const LoadDataHooks& hooks) {
    if (hooks.checkBrowse) hooks.checkBrowse();
    // exec() returns once the window is closed, so afterClose has run before the window is freed
    // here. The destructor then resets frmLoadData.
    const std::unique_ptr<TfrmLoadData> w = std::make_unique<TfrmLoadData>(hooks.headId, hooks.afterClose, parent);
    frmLoadData = w.get();
    w->exec();
}

void chooseAndRestoreBackup(QWidget* parent, const DatabaseHooks& hooks) {
    if (hooks.checkBrowse) hooks.checkBrowse();
    const QString path = chooseFile(parent, paths::names::BackupZip, QStringLiteral("Архив ZIP (db1trl.zip)"));
    // Cancelling leaves the database unrestored, but the pending edits have been posted by then.
    if (path.isEmpty()) return;
    msg::guarded([&] { restoreBackup(path, hooks); });
}

}  // namespace trelon::service

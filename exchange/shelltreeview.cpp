/*
 * Lets the user pick a folder in a modal tree and runs the pending exchange operation in it.
 * showShellTView() creates the window, whose first show selects the start folder for
 * PendingOperation. OK hands the chosen path to chooserOk() with a callback that closes the
 * window. PendingOperation is shared state read both at the first show and at OK, so it has to be
 * set before the window opens and stay unchanged until then.
 */
#include "exchange/shelltreeview.h"

#include "platform/messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace trelon::exchange {

TfrmShellTView* frmShellTView = nullptr;

TfrmShellTView::TfrmShellTView(ChooserActions actions, QWidget* parent)
    : QDialog(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("frmShellTView"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);  // the window frees itself when it closes

    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    model_->setRootPath(QString());  // the computer with its drives

    cxShellTreeView1 = new QTreeView(this);
    cxShellTreeView1->setObjectName(QStringLiteral("cxShellTreeView1"));
    cxShellTreeView1->setModel(model_);
    // Column 0 holds the folder name; the remaining columns of the file system model are not
    // wanted here.
    for (int c = 1; c < model_->columnCount(); ++c) cxShellTreeView1->hideColumn(c);
    cxShellTreeView1->header()->hide();
    cxShellTreeView1->setContextMenuPolicy(Qt::NoContextMenu);
    cxShellTreeView1->setToolTipDuration(0);
    cxShellTreeView1->setAutoExpandDelay(0);
    // Connected after setModel(), which gives the view a new selection model. Reacting to the
    // current item makes keyboard moves and selectPath() expand a folder just as a click does.
    connect(cxShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { cxShellTreeView1->expand(current); });
    // The model reads folders in the background: select again once they are there.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString&) {
        if (!pendingSelection_.isEmpty()) {
            const QModelIndex i = model_->index(pendingSelection_);
            if (i.isValid()) cxShellTreeView1->scrollTo(i, QAbstractItemView::PositionAtCenter);
        }
    });

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    btnOK = new QPushButton(QStringLiteral("OK"), bottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Отмена"), bottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout(bottom);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxShellTreeView1, 1);
    layout->addWidget(bottom);

    connect(btnOK, &QPushButton::clicked, this, &TfrmShellTView::runInSelectedFolder);
    connect(btnClose, &QPushButton::clicked, this, &TfrmShellTView::closeChooser);

    resize(336, 361);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(336 / 2, 361 / 2));
    }
}

QString TfrmShellTView::selectedPath() const {
    // With no current item the model gives an empty path, and the result is empty as well.
    return QDir::cleanPath(model_->filePath(cxShellTreeView1->currentIndex()));
}

void TfrmShellTView::selectPath(const QString& folder) {
    // Stored before the lookup, so that the directoryLoaded handler has the path even if the model
    // can't give an index yet. A relative folder is resolved against the working directory.
    pendingSelection_ = QDir::cleanPath(QDir(folder).absolutePath());
    const QModelIndex i = model_->index(pendingSelection_);
    if (!i.isValid()) return;
    cxShellTreeView1->setCurrentIndex(i);
    cxShellTreeView1->scrollTo(i, QAbstractItemView::PositionAtCenter);
}

void TfrmShellTView::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show selects the start folder; a later one keeps what the user has chosen.
    if (!shown_) {
        shown_ = true;
        selectStartFolder();
    }
}

void TfrmShellTView::selectStartFolder() {
    const QString start = chooserStartFolder(PendingOperation);
    if (start.isEmpty()) return;
    selectPath(start);
    // Takes the path from the tree rather than `start`, so the title names what is really selected
    // even if `start` was not found.
    setWindowTitle(selectedPath());
}

void TfrmShellTView::runInSelectedFolder() {
    if (!cxShellTreeView1->currentIndex().isValid()) return;  // no folder chosen yet
    const QString path = selectedPath();
    // The window is not closed here directly: that is left to chooserOk() through the callback. If
    // it throws before calling it, the window stays open.
    msg::guarded([&] { chooserOk(PendingOperation, path, actions_, [this] { close(); }); });
}

void TfrmShellTView::closeChooser() { close(); }

void showShellTView(const ChooserActions& actions, QWidget* parent) {
    auto* dialog = new TfrmShellTView(actions, parent);
    frmShellTView = dialog;
    // The handler only compares the address and never follows it, since the dialog is already
    // being destroyed. The test leaves the pointer alone if it names another window by then.
    QObject::connect(dialog, &QObject::destroyed, [dialog] {
        if (frmShellTView == dialog) frmShellTView = nullptr;
    });
    // Because of WA_DeleteOnClose, exec() deletes the dialog before it returns; `dialog` must not
    // be used after this line.
    dialog->exec();
}

void openFolderInShell(const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }

void runExchangeOperation(QObject* sender, const OperationHooks& hooks) {
    // Without a sender, or when its "Tag" is unset or not a number, the operation passed on is 0.
    runExchangeOperation(sender ? sender->property("Tag").toInt() : 0, hooks);
}

}  // namespace trelon::exchange

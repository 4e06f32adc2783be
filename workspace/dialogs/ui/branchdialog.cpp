/*
 * Asks for a branch's name and hands it as typed to a save callback; true ends the dialog's work,
 * false leaves it open for another try. Both modes share the widgets and differ in how the
 * finished dialog goes away. Escape, the cancel button and the window's close box all lead to
 * closeEvent, which runs the cancelled hook only while the work is not done. For the first start,
 * empty hooks get their defaults, and one shared FirstStart object serves all save attempts of the
 * dialog.
 */
#include "workspace/dialogs/ui/branchdialog.h"

#include "workspace/dialogs/ui/cardeditors.h"
#include "app/dm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace trelon::dlg {

BranchNameDialog::BranchNameDialog(Mode mode, SaveFn save, QWidget* parent)
    : QDialog(parent), mode_(mode), saveFn_(std::move(save)) {
    setObjectName(mode == Mode::AddBranch ? QStringLiteral("frmINFOAddFIL") : QStringLiteral("frmAddFil"));
    setWindowTitle(mode == Mode::AddBranch ? text::BranchDialogCaption : text::FirstStartCaption);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* label = new QLabel(text::BranchDialogCaption, this);
    label->setAlignment(Qt::AlignCenter);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    memo_ = new OneLineMemo(OrganisationNameLength, this);
    memo_->setObjectName(QStringLiteral("cxMemoNameFil"));
    // Room for three lines of text plus 12 pixels: a line spacing of 16 gives 60.
    memo_->setFixedHeight(memo_->fontMetrics().lineSpacing() * 3 + 12);

    save_ = new QPushButton(QStringLiteral("Сохранить"), this);
    save_->setObjectName(QStringLiteral("btnSave"));
    save_->setAutoDefault(false);
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setObjectName(QStringLiteral("btnClose"));
    cancel_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, &BranchNameDialog::saveClicked);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(line);
    layout->addWidget(memo_);
    layout->addLayout(buttons);
    resize(460, sizeHint().height());
}

void BranchNameDialog::saveClicked() {
    // A first-start dialog is constructed with an empty callback and gets its own afterwards;
    // until then a click does nothing.
    if (done_ || !saveFn_) return;
    if (!saveFn_(memo_->toPlainText())) return;
    // Has to be set before the dialog closes, or closeEvent would take the finished dialog for a
    // cancelled one and run the hook.
    done_ = true;
    save_->setEnabled(false);
    if (mode_ == Mode::AddBranch) {
        accept();
        close();
    } else {
        // The data-entry window is open now and ends the program when it closes.
        hide();
        // Hiding sends no close event, so WA_DeleteOnClose does not act and the deletion is
        // requested here. It waits for the event loop because the button's click is still being
        // delivered.
        deleteLater();
    }
}

void BranchNameDialog::closeEvent(QCloseEvent* e) {
    if (!done_ && cancelled) cancelled();
    QDialog::closeEvent(e);
}

void BranchNameDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first showing centres the dialog, so a later one keeps the place the user moved it
    // to.
    if (!centred_) {
        centred_ = true;
        centreOnScreen(this);
    }
}

void BranchNameDialog::keyPressEvent(QKeyEvent* e) {
    // Escape closes through closeEvent, so that cancelling always ends the same way.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

BranchNameDialog* showFirstStartDialog(FirstStartHooks hooks) {
    // The default connects when it is called, not while the dialog is being set up.
    if (!hooks.connection) {
        hooks.connection = []() -> db::Connection& {
            if (!DM) throw db::Error(QStringLiteral("Нет подключения к базе данных"));
            if (!DM->isConnected()) DM->connect();
            return DM->DBConn();
        };
    }
    if (!hooks.openMainWindow) {
        hooks.openMainWindow = [] {
            const auto& open = windowFactory().get().mainWindow;
            return open && open();
        };
    }
    if (!hooks.endProgram) hooks.endProgram = [] { QCoreApplication::quit(); };

    auto flow = std::make_shared<FirstStart>(hooks.connection, hooks.openMainWindow);
    auto* dialog = new BranchNameDialog(BranchNameDialog::Mode::FirstStart, {});
    // Set after construction because the callback needs the dialog's pointer. The callback holds
    // the shared FirstStart, which therefore lives as long as the dialog and remembers between
    // clicks what was stored.
    dialog->saveFn_ = [flow, dialog](const QString& name) {
        const FirstStart::Outcome o = flow->save(name);
        // Once stored, the name stays as stored; a further save only retries the window.
        if (flow->stored()) dialog->memo()->setReadOnly(true);
        return o == FirstStart::Outcome::Opened || o == FirstStart::Outcome::AlreadyDone;
    };
    dialog->cancelled = hooks.endProgram;
    dialog->show();
    return dialog;
}

}  // namespace trelon::dlg

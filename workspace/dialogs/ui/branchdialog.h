#pragma once
// The dialog that asks for a branch's name, in its two uses: adding a branch
// from the details window, and the first start of a branch's database.
#include "workspace/dialogs/core/branchname.h"

#include <QDialog>

#include <functional>
#include <memory>

class QPushButton;

namespace trelon::dlg {

class OneLineMemo;
struct FirstStartHooks;

class BranchNameDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { AddBranch, FirstStart };
    // Gets the name as typed; true when the dialog's work is done.
    using SaveFn = std::function<bool(const QString& name)>;

    BranchNameDialog(Mode mode, SaveFn save, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    OneLineMemo* memo() const { return memo_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Called when the dialog is closed without its work done.
    std::function<void()> cancelled;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend BranchNameDialog* showFirstStartDialog(FirstStartHooks hooks);
    void saveClicked();

    Mode mode_;
    SaveFn saveFn_;
    OneLineMemo* memo_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool done_ = false;
    bool centred_ = false;
};

struct FirstStartHooks {
    std::function<db::Connection&()> connection;  // default: the data module's, connected on demand
    std::function<bool()> openMainWindow;         // default: the registered main-window factory
    std::function<void()> endProgram;             // default: QCoreApplication::quit
};

// Creates the first-start dialog and shows it. After a save it opens the
// data-entry window, then hides and deletes itself; before a save, closing it
// or "Отмена" ends the program. No nested event loop is run.
BranchNameDialog* showFirstStartDialog(FirstStartHooks hooks = {});

}  // namespace trelon::dlg

#pragma once
// The folder chooser: a tree of the computer's folders starting in the
// default folder of the pending operation; OK writes the file there.
#include "exchange/operations.h"

#include <QDialog>

class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace trelon::exchange {

class TfrmShellTView : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShellTView(ChooserActions actions, QWidget* parent = nullptr);

    // The absolute path of the selected folder.
    QString selectedPath() const;
    // Selects a folder, as a click in the tree does.
    void selectPath(const QString& folder);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void selectStartFolder();
    void runInSelectedFolder();
    void closeChooser();

    ChooserActions actions_;
    QFileSystemModel* model_;
    QTreeView* cxShellTreeView1;
    QPushButton* btnOK;
    QPushButton* btnClose;
    QString pendingSelection_;
    bool shown_ = false;
};

// Holds the chooser while it is shown.
extern TfrmShellTView* frmShellTView;

// Creates the chooser, shows it modally and frees it when it closes.
void showShellTView(const ChooserActions& actions, QWidget* parent = nullptr);

// Opens a folder with the desktop's default action.
void openFolderInShell(const QString& folder);

// The dispatcher for a clicked toolbar button: its "Tag" property picks the command.
void runExchangeOperation(QObject* sender, const OperationHooks& hooks);

}  // namespace trelon::exchange

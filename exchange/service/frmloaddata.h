#pragma once
// The merge window and the two service commands of the main window that
// start from a file dialog.
#include "exchange/service/backup.h"
#include "exchange/service/branchmerge.h"
#include "platform/seam.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QTableWidget;

namespace trelon::service {

// The file dialogs (OpenDialog1): parent, proposed file name, filter; the
// chosen path or an empty text. Tests replace it; empty: the real dialog.
using FileChooser = std::function<QString(QWidget* parent, const QString& fileName, const QString& filter)>;
Seam<FileChooser>& fileChooser();

class TfrmLoadData : public QDialog {
    Q_OBJECT
public:
    TfrmLoadData(qint64 headId, std::function<void()> afterClose, QWidget* parent = nullptr);
    ~TfrmLoadData() override;

    LoadData& logic() { return *logic_; }
    QAction* dxBarButtonChooseFile;
    QAction* dxBarButtonReloadDataOU;
    QAction* dxBaButtonClose;
    QFrame* Panel3;
    QTableWidget* DBGrid_OU_FROM_XML;

    void chooseBranchFile();
    void replaceBranchData();
    void closeWindow();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    void render();
    std::unique_ptr<LoadData> logic_;
    bool shown_ = false;
};

// Holds the merge window while it is shown.
extern TfrmLoadData* frmLoadData;

struct LoadDataHooks {
    std::function<void()> checkBrowse;  // post the pending edits
    qint64 headId = 0;                  // PARENT_ID of the selected organisation
    std::function<void()> afterClose;   // DbActivate, then reload the open section
};

// "Загрузить данные филиала": posts, then shows the merge window modally; it is freed when it closes.
void loadBranchData(QWidget* parent, const LoadDataHooks& hooks);

// "Восстановть резервную копию БД": posts, asks for db1trl.zip and restores it.
// Failures are shown as the standard error message.
void chooseAndRestoreBackup(QWidget* parent, const DatabaseHooks& hooks);

}  // namespace trelon::service

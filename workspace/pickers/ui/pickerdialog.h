#pragma once
// The classifier picker window, one class in the three configurations
// (TfrmClassifier, TfrmClassifier_spec, TfrmClassifier_nauka).
#include "workspace/pickers/core/picker.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QPushButton;
class QTableView;

namespace trelon::pickers {

class ClassifierModel;
class MarkerHeader;

class PickerDialog : public QDialog {
    Q_OBJECT
public:
    PickerDialog(db::Connection& c, const PickerDef& def, const FigureKey& key, db::RecordSet& target,
                 QWidget* parent = nullptr);
    ~PickerDialog() override;

    Picker& picker() { return picker_; }
    QTableView* grid() const { return grid_; }

    // Loads the list; a failure is shown with the standard error box and
    // leaves the list empty.
    void load();
    // "Добавить": the selected rows, or the current one.
    void addChosen();
    void addRows(const std::vector<int>& rows);
    // Ctrl+F.
    void openSearch();
    // Selects the next row matching `text` after the current one; false when none.
    bool findNext(const QString& text);

signals:
    // Rows were appended to the target: its grid should show them now.
    void rowsAppended();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void chooseFilter(int item);
    void clickTitle(int column);
    void refreshList();

    Picker picker_;
    ClassifierModel* model_ = nullptr;
    MarkerHeader* header_ = nullptr;
    QTableView* grid_ = nullptr;
    QButtonGroup* filters_ = nullptr;
    bool loaded_ = false;
};

// The call of the row command "Добавить запись": opens the picker of the
// sub-page modally over `parent` and returns after it closes; `appended` runs
// after every addition. Returns false (showing nothing) when the sub-page has
// no picker.
bool showPicker(QWidget* parent, db::Connection& c, int section, int subPage, const FigureKey& key,
                db::RecordSet& target, const std::function<void()>& appended = {});

}  // namespace trelon::pickers

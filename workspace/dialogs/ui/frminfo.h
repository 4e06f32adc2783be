#pragma once
// The organisation details window: the tree of organisations, the card of the
// chosen one, adding and deleting branches. Edits are posted as each field is
// left; closing hands back to the main window through its hooks.
#include "workspace/dialogs/ui/commands.h"
#include "workspace/dialogs/core/orgcard.h"

#include <QWidget>

#include <map>

class QAction;
class QDateEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QToolBar;

namespace trelon::dlg {

class TfrmInfo : public QWidget {
    Q_OBJECT
public:
    TfrmInfo(TDM& dm, DetailsHooks hooks, QWidget* parent = nullptr);
    ~TfrmInfo() override;

    // Showing and reloading: reconnects, refills the tree, shows the first card.
    void reload();

    OrgDetails& details() { return details_; }
    QWidget* editor(const QString& field) const;
    QTreeWidget* tree() const { return tree_; }
    QAction* addBranchAction() const { return add_; }
    QAction* deleteBranchAction() const { return delete_; }
    QAction* closeAction() const { return close_; }

    // Writes the editors' texts that the card does not hold yet into it.
    void flushEditors();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildCard(QWidget* host);
    QWidget* makeEditor(const CardField& f, QWidget* parent);
    void showTree();
    void showCard();
    void commitEditor(const QString& field);
    void leftField(const QString& field, qint64 card);
    void treeChanged(QTreeWidgetItem* item);
    void addBranchClicked();
    void deleteBranchClicked();

    OrgDetails details_;
    DetailsHooks hooks_;
    QToolBar* toolbar_ = nullptr;
    QAction* add_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* close_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    std::map<QString, QWidget*> editors_;
    QDateEdit* dateEdit_ = nullptr;
    std::map<QObject*, QString> fieldOf_;
    bool closed_ = false;
};

}  // namespace trelon::dlg

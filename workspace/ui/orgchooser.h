#pragma once
// The organisation chooser: the chosen organisation's full path and a
// drop-down tree of the organisations of the database.
#include "workspace/core/orgtree.h"

#include <QWidget>

class QLineEdit;
class QToolButton;
class QTreeView;

namespace trelon::ws {

class OrgChooser : public QWidget {
    Q_OBJECT
public:
    explicit OrgChooser(QWidget* parent = nullptr);
    // The list to show and the organisation shown as chosen.
    void setOrganisations(const std::vector<Organisation>& list, int selectedId);
    QString text() const;
    bool isDroppedDown() const;
    QTreeView* tree() const { return tree_; }

public slots:
    void dropDown();
    // Closes the drop-down; accepted picks the tree's current organisation.
    void closeUp(bool accepted);

signals:
    void entered();                      // the chooser got the focus
    void closedUp(bool accepted, int id);  // id: the organisation now chosen

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The chosen organisation's path in the line, with the whole names as the tool tip.
    void showChosen();
    QLineEdit* edit_;
    QToolButton* button_;
    QWidget* popup_;
    QTreeView* tree_;
    class TreeModel;
    TreeModel* model_;
    int selectedId_ = 0;
    bool closing_ = false;
};

}  // namespace trelon::ws

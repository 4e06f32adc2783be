/*
 * Shows the chosen organisation's path in a read-only edit and lets the user pick another from a
 * tree in a popup. setOrganisations fills the model and sets the selected id, which is the state
 * that the edit, the tool tip and the tree's current row are derived from. dropDown opens the
 * popup, and closeUp takes over or drops the choice and emits closedUp. One event filter on the
 * edit, the tree and the popup turns focus, keys, clicks and hiding into these calls.
 */
#include "workspace/ui/orgchooser.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace trelon::ws {

namespace {
constexpr int kIdRole = Qt::UserRole + 1;
}  // namespace

// The organisation tree as an item model over OrgTree: nothing is held per
// organisation beyond the list itself, and the three images are made once.
class OrgChooser::TreeModel : public QAbstractItemModel {
public:
    TreeModel(const QStyle* style, QObject* parent) : QAbstractItemModel(parent) {
        images_[0] = style->standardIcon(QStyle::SP_ComputerIcon);
        images_[1] = style->standardIcon(QStyle::SP_DirIcon);
        images_[2] = style->standardIcon(QStyle::SP_FileIcon);
    }
    // Takes ownership of a tree that must not be null. row_ is filled before endResetModel,
    // because views ask for indexes and parents as soon as the reset ends. With roots 0 and 3, and
    // 1 and 2 under 0, row_ becomes 0, 0, 1, 1.
    void setTree(std::unique_ptr<OrgTree> tree) {
        beginResetModel();
        tree_ = std::move(tree);
        row_.assign(tree_->list().size(), 0);
        for (size_t r = 0; r < tree_->roots().size(); ++r) row_[size_t(tree_->roots()[r])] = int(r);
        for (size_t i = 0; i < tree_->list().size(); ++i) {
            const auto& c = tree_->children(int(i));
            for (size_t r = 0; r < c.size(); ++r) row_[size_t(c[r])] = int(r);
        }
        endResetModel();
    }
    const OrgTree* tree() const { return tree_.get(); }
    QModelIndex indexOfId(int id) const {
        const int i = tree_ ? tree_->indexOfId(id) : -1;
        // The internal id of an index is the organisation's position in the list, not its own id;
        // parent, data and itemsUnder rely on that.
        return i < 0 ? QModelIndex() : createIndex(row_[size_t(i)], 0, quintptr(i));
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        const std::vector<int>* items = itemsUnder(parent);
        if (!items || column != 0 || row < 0 || row >= int(items->size())) return {};
        return createIndex(row, 0, quintptr((*items)[size_t(row)]));
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!tree_ || !child.isValid()) return {};
        const int p = tree_->parentOf(int(child.internalId()));
        // A negative parent position marks a root. Otherwise row_ supplies the parent's own row
        // without a search among its siblings.
        return p < 0 ? QModelIndex() : createIndex(row_[size_t(p)], 0, quintptr(p));
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        const std::vector<int>* items = itemsUnder(parent);
        return items ? int(items->size()) : 0;
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!tree_ || !index.isValid()) return {};
        const Organisation& o = tree_->list()[size_t(index.internalId())];
        switch (role) {
        // The list holds names cut at 50 characters; the tree shows them whole.
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return o.fullName;
        // Images 0 and 1 are used as they are; any other value, 5 for instance, gets the third
        // icon.
        case Qt::DecorationRole: return images_[o.image == 0 || o.image == 1 ? o.image : 2];
        case kIdRole: return o.id;
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    // An invalid parent stands for the top level and yields the roots. Null, when no tree is set
    // or the column is not 0, makes rowCount return 0 and index return an invalid index.
    const std::vector<int>* itemsUnder(const QModelIndex& parent) const {
        if (!tree_) return nullptr;
        if (!parent.isValid()) return &tree_->roots();
        if (parent.column() != 0) return nullptr;
        return &tree_->children(int(parent.internalId()));
    }

    std::unique_ptr<OrgTree> tree_;
    std::vector<int> row_;  // row of each organisation under its parent
    QIcon images_[3];
};

OrgChooser::OrgChooser(QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setReadOnly(true);
    edit_->installEventFilter(this);
    button_ = new QToolButton(this);
    button_->setArrowType(Qt::DownArrow);
    // The button takes no focus, so the edit alone decides when the chooser is entered.
    button_->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(edit_, 1);
    lay->addWidget(button_);
    setFocusProxy(edit_);

    // As a popup this is a window of its own, though still a child that is destroyed with the
    // chooser.
    popup_ = new QWidget(this, Qt::Popup);
    auto* pl = new QVBoxLayout(popup_);
    pl->setContentsMargins(1, 1, 1, 1);
    tree_ = new QTreeView(popup_);
    tree_->setObjectName(QStringLiteral("List_Inst_Tree"));
    tree_->setHeaderHidden(true);
    tree_->setIndentation(19);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSortingEnabled(false);
    tree_->installEventFilter(this);
    pl->addWidget(tree_);
    popup_->installEventFilter(this);
    model_ = new TreeModel(style(), this);
    tree_->setModel(model_);
    connect(button_, &QToolButton::clicked, this, [this] {
        // Focus comes first: if the edit gains it, entered is emitted while the popup is still
        // hidden, and a directly connected receiver can renew the list before it opens.
        edit_->setFocus();
        dropDown();
    });
    connect(tree_, &QTreeView::clicked, this, [this] { closeUp(true); });
}

// The id is stored before showChosen reads it. An id not in the list leaves the edit and the tool
// tip empty, and closedUp is not emitted from here.
void OrgChooser::setOrganisations(const std::vector<Organisation>& list, int selectedId) {
    selectedId_ = selectedId;
    model_->setTree(std::make_unique<OrgTree>(list));
    // Lines and expand buttons only when there is more than one organisation.
    tree_->setRootIsDecorated(list.size() > 1);
    tree_->expandAll();
    showChosen();
}

void OrgChooser::showChosen() {
    const OrgTree* orgs = model_->tree();
    const int i = orgs ? orgs->indexOfId(selectedId_) : -1;
    edit_->setText(i < 0 ? QString() : orgs->path(i));
    setToolTip(i < 0 ? QString() : orgs->fullPath(i));
}

QString OrgChooser::text() const { return edit_->text(); }

bool OrgChooser::isDroppedDown() const { return popup_->isVisible(); }

void OrgChooser::dropDown() {
    // Nothing opens until setOrganisations has supplied a tree.
    if (!model_->tree()) return;
    tree_->expandAll();
    const QModelIndex found = model_->indexOfId(selectedId_);
    // Making the chosen row current lets Return confirm it at once.
    if (found.isValid()) tree_->setCurrentIndex(found);
    // An empty tree has no row to measure, so the font height plus 4 stands in. The popup is ten
    // rows high whatever the number of organisations: rows of 18 give 184.
    const int rowH = tree_->sizeHintForRow(0) > 0 ? tree_->sizeHintForRow(0) : fontMetrics().height() + 4;
    popup_->resize(width(), rowH * 10 + 4);
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    tree_->setFocus();
}

void OrgChooser::closeUp(bool accepted) {
    // closing_ blocks a nested call and tells the event filter that the coming hide is deliberate;
    // without it closedUp would be emitted twice, first as a refusal.
    if (closing_) return;
    closing_ = true;
    // Without a current row the earlier choice stays.
    if (accepted && tree_->currentIndex().isValid()) {
        selectedId_ = tree_->currentIndex().data(kIdRole).toInt();
        showChosen();
    }
    // Copied before hiding, so the signal reports this choice even if something run by the hide
    // changes selectedId_. The signal comes last, when the popup is closed and closing_ is reset,
    // so a receiver may open the chooser again.
    const int chosen = selectedId_;
    popup_->hide();
    closing_ = false;
    emit closedUp(accepted, chosen);
}

bool OrgChooser::eventFilter(QObject* o, QEvent* e) {
    // Entering re-reads the list; the focus coming back from the drop-down is no entering.
    if (o == edit_ && e->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason && !popup_->isVisible())
        emit entered();
    // Alt+Down and F4 both open the list; the key is not consumed and goes on to the edit.
    if (o == edit_ && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) dropDown();
        if (k->key() == Qt::Key_F4) dropDown();
    }
    if (o == edit_ && e->type() == QEvent::MouseButtonPress) dropDown();
    if (o == tree_ && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            closeUp(true);
            // Returning true keeps the key from the tree, which has just been hidden.
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            closeUp(false);
            return true;
        }
    }
    // A click outside hides the popup: that is a close without a choice.
    if (o == popup_ && e->type() == QEvent::Hide && !closing_) emit closedUp(false, selectedId_);
    // Reached by events not consumed above; the base filter returns false, so the watched widget
    // still handles them.
    return QWidget::eventFilter(o, e);
}

}  // namespace trelon::ws

#include "orgchooser.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace trelon::ws {

namespace {
constexpr int kIdRole = Qt::UserRole + 1;

QIcon imageOf(int iii, const QStyle* s) {
    switch (iii) {
    case 0: return s->standardIcon(QStyle::SP_ComputerIcon);
    case 1: return s->standardIcon(QStyle::SP_DirIcon);
    default: return s->standardIcon(QStyle::SP_FileIcon);
    }
}
}  // namespace

OrgChooser::OrgChooser(QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setReadOnly(true);
    edit_->installEventFilter(this);
    button_ = new QToolButton(this);
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(edit_, 1);
    lay->addWidget(button_);
    setFocusProxy(edit_);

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
    model_ = new QStandardItemModel(this);
    tree_->setModel(model_);
    connect(button_, &QToolButton::clicked, this, [this] {
        edit_->setFocus();
        dropDown();
    });
    connect(tree_, &QTreeView::clicked, this, [this] { closeUp(true); });
}

void OrgChooser::setOrganisations(const std::vector<Organisation>& list, int selectedId) {
    orgs_ = std::make_unique<OrgTree>(list);
    selectedId_ = selectedId;
    model_->clear();
    std::function<void(QStandardItem*, int)> add = [&](QStandardItem* parent, int index) {
        const Organisation& o = orgs_->list()[size_t(index)];
        // The list holds names cut at 50 characters; the tree shows them whole.
        auto* item = new QStandardItem(imageOf(o.image, style()), o.fullName);
        item->setToolTip(o.fullName);
        item->setData(o.id, kIdRole);
        parent->appendRow(item);
        for (int c : orgs_->children(index)) add(item, c);
    };
    for (int r : orgs_->roots()) add(model_->invisibleRootItem(), r);
    // Lines and expand buttons only when there is more than one organisation.
    tree_->setRootIsDecorated(list.size() > 1);
    tree_->expandAll();
    showChosen();
}

void OrgChooser::showChosen() {
    const int i = orgs_ ? orgs_->indexOfId(selectedId_) : -1;
    edit_->setText(i < 0 ? QString() : orgs_->path(i));
    setToolTip(i < 0 ? QString() : orgs_->fullPath(i));
}

QString OrgChooser::text() const { return edit_->text(); }

bool OrgChooser::isDroppedDown() const { return popup_->isVisible(); }

void OrgChooser::dropDown() {
    if (!orgs_) return;
    tree_->expandAll();
    const QModelIndexList found =
        model_->match(model_->index(0, 0), kIdRole, selectedId_, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) tree_->setCurrentIndex(found.first());
    const int rowH = tree_->sizeHintForRow(0) > 0 ? tree_->sizeHintForRow(0) : fontMetrics().height() + 4;
    popup_->resize(width(), rowH * 10 + 4);
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    tree_->setFocus();
}

void OrgChooser::closeUp(bool accepted) {
    if (closing_) return;
    closing_ = true;
    if (accepted && tree_->currentIndex().isValid()) {
        selectedId_ = tree_->currentIndex().data(kIdRole).toInt();
        showChosen();
    }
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
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            closeUp(false);
            return true;
        }
    }
    // A click outside hides the popup: that is a close without a choice.
    if (o == popup_ && e->type() == QEvent::Hide && !closing_) emit closedUp(false, selectedId_);
    return QWidget::eventFilter(o, e);
}

}  // namespace trelon::ws

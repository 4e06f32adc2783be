/*
 * Builds the details window from cardFields() and keeps its widgets in step with OrgDetails, which
 * holds the data. showTree and showCard fill the widgets from it with their signals blocked;
 * commitEditor carries text and dates back as a pending change, while the check box and the lists
 * write theirs on the user's click. The pending change is posted when a field is left, another
 * organisation is chosen, a branch is about to be added or the window closes. Because a focused
 * editor may hold text not yet handed over, the commands call flushEditors before they act.
 */
#include "workspace/dialogs/ui/frminfo.h"

#include "workspace/dialogs/ui/branchdialog.h"
#include "workspace/dialogs/ui/cardeditors.h"
#include "platform/messages.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace trelon::dlg {

using msg::guarded;

namespace {

const QString kName = QStringLiteral("NAME");
const QString kReorg = QStringLiteral("Reorg");
const QString kYear = QStringLiteral("Year_Reorg");
const QString kDoc = QStringLiteral("Doc_Reorg");

// Editors that keep the names the rest of the program knows them by.
QString editorName(const QString& field) {
    if (field == kReorg) return QStringLiteral("cxDBCheckBox1");
    if (field == kYear) return QStringLiteral("cxDBTextEdit6");
    if (field == kDoc) return QStringLiteral("cxDBTextEdit8");
    return field;
}

bool inResponsibleGroup(const QString& field) { return field.startsWith(QLatin1String("Responsible_")); }

// The date editor shows its minimum as blank: that is the empty date.
const QDate kNoDate(1900, 1, 1);

}  // namespace

TfrmInfo::TfrmInfo(TDM& dm, DetailsHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), details_(dm, hooks.typeDB), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("Реквизиты"));
    resize(1000, 720);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setIconSize(QSize(24, 24));
    add_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("Добавить филиал"));
    add_->setObjectName(QStringLiteral("dxBarButtonAddFIL"));
    delete_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Удалить филиал"));
    delete_->setObjectName(QStringLiteral("dxBarButtonDeleteFIL"));
    close_ = toolbar_->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Выйти"));
    close_->setObjectName(QStringLiteral("dxBaButtonClose"));
    for (QAction* a : {add_, delete_, close_}) a->setToolTip(a->text());
    add_->setVisible(false);
    delete_->setVisible(false);
    connect(add_, &QAction::triggered, this, &TfrmInfo::addBranchClicked);
    connect(delete_, &QAction::triggered, this, &TfrmInfo::deleteBranchClicked);
    connect(close_, &QAction::triggered, this, &QWidget::close);

    auto* chooser = new QWidget(this);
    chooser->setObjectName(QStringLiteral("PanelChooseInst"));
    auto* chooserLayout = new QHBoxLayout(chooser);
    chooserLayout->setContentsMargins(8, 4, 8, 4);
    auto* chooserLabel = new QLabel(QStringLiteral("Выбрать ОО"), chooser);
    chooserLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tree_ = new QTreeWidget(chooser);
    tree_->setObjectName(QStringLiteral("List_Inst"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setIndentation(19);
    // Six lines of text plus 12 pixels: a font height of 15 gives 102. Longer lists scroll.
    tree_->setFixedHeight(tree_->fontMetrics().height() * 6 + 12);
    chooserLayout->addWidget(chooserLabel);
    chooserLayout->addWidget(tree_, 1);
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { treeChanged(item); });

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget(scroll);
    buildCard(host);
    scroll->setWidget(host);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(chooser);
    layout->addWidget(scroll, 1);
    // Needs buildCard to have run, since it looks up an editor for every card field. It gives the
    // widgets a defined state before reload() is called.
    showCard();
}

TfrmInfo::~TfrmInfo() = default;

// Check boxes and lists return early because they write to the card at once. The other editors are
// entered in fieldOf_, which is what makes eventFilter commit them on leaving and flushEditors
// include them.
QWidget* TfrmInfo::makeEditor(const CardField& f, QWidget* parent) {
    QWidget* w = nullptr;
    switch (f.editor) {
    case Editor::Text: {
        auto* e = new QLineEdit(parent);
        e->setValidator(new EntryValidator(f, e));
        w = e;
        break;
    }
    case Editor::Memo: {
        auto* m = new OneLineMemo(f.maxLength, parent);
        // A limit of 500 gives three lines, 250 gives two; a memo without a limit (0) also gets
        // two.
        const int lines = f.maxLength > 255 ? 3 : 2;
        m->setFixedHeight(m->fontMetrics().lineSpacing() * lines + 10);
        w = m;
        break;
    }
    case Editor::Check: {
        auto* c = new QCheckBox(parent);
        // clicked comes from the user only, so setChecked in showCard does not end up here. The
        // card is redrawn because the tick can change which reorganisation fields are enabled.
        connect(c, &QCheckBox::clicked, this, [this](bool ticked) {
            details_.clickReorg(ticked);
            showCard();
        });
        return c;
    }
    case Editor::Date: {
        auto* d = new QDateEdit(parent);
        // Must come before the calendarWidget() call below, which yields a calendar only when the
        // popup is switched on.
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setMinimumDate(kNoDate);
        // A blank and not an empty string, because Qt turns the special text off when it is empty.
        // 01.01.1900 is thereby reserved to mean "no date".
        d->setSpecialValueText(QStringLiteral(" "));
        d->setMaximumWidth(140);
        // An empty date opens its calendar on today's month, and Delete empties it.
        d->calendarWidget()->installEventFilter(this);
        // The installation after the switch repeats this one; Qt keeps a filter object once per
        // watched object, so events are not handled twice.
        d->installEventFilter(this);
        dateEdit_ = d;
        w = d;
        break;
    }
    case Editor::List: {
        auto* c = new QComboBox(parent);
        const QString field = f.field;
        // activated fires for the user's choice only, not for setCurrentIndex in showCard. Item 0
        // is the blank one, and its invalid key clears the column.
        connect(c, &QComboBox::activated, this, [this, c, field](int i) { details_.setListValue(field, c->itemData(i)); });
        return c;
    }
    }
    // Text fields, memos and the date post when they are left.
    w->installEventFilter(this);
    fieldOf_[w] = f.field;
    return w;
}

// Lays the fields out in the order of cardFields(), label left and editor right. The group box
// takes one row of the outer grid when its first field turns up, and its fields do not advance the
// outer row: after three plain fields in rows 0 to 2 the group takes row 3 and the next plain
// field row 4.
void TfrmInfo::buildCard(QWidget* host) {
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(12, 8, 12, 12);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(1, 1);
    QGroupBox* group = nullptr;
    QGridLayout* groupGrid = nullptr;
    int row = 0;
    for (const CardField& f : cardFields()) {
        QGridLayout* target = grid;
        int r = row;
        QWidget* parent = host;
        if (inResponsibleGroup(f.field)) {
            if (!group) {
                group = new QGroupBox(QStringLiteral("Лицо, ответственное за составление формы"), host);
                groupGrid = new QGridLayout(group);
                groupGrid->setColumnStretch(1, 1);
                grid->addWidget(group, row++, 0, 1, 2);
            }
            target = groupGrid;
            // The next unused row of the group; label and editor are both added with this value.
            r = groupGrid->rowCount();
            parent = group;
        } else {
            ++row;
        }
        auto* label = new QLabel(f.label, parent);
        label->setWordWrap(true);
        label->setMinimumWidth(300);
        label->setMaximumWidth(420);
        QWidget* e = makeEditor(f, parent);
        e->setObjectName(editorName(f.field));
        label->setBuddy(e);
        // Keyed by the column name, not by the object name, which differs for three of the fields.
        editors_[f.field] = e;
        target->addWidget(label, r, 0, Qt::AlignTop);
        if (f.field == QLatin1String("Leader_Fio")) {
            auto* box = new QVBoxLayout;
            box->setSpacing(0);
            box->addWidget(e);
            auto* hint = new QLabel(QStringLiteral("(Ф.И.О)"), parent);
            hint->setAlignment(Qt::AlignHCenter);
            box->addWidget(hint);
            target->addLayout(box, r, 1);
        } else {
            target->addWidget(e, r, 1);
        }
    }
    // The empty row below the last field takes the spare height, so the fields stay together at
    // the top.
    grid->setRowStretch(row, 1);
}

// The detour through cardField() makes an unknown name throw std::out_of_range and searches with
// the name as declared, which is the key of editors_.
QWidget* TfrmInfo::editor(const QString& field) const {
    const auto it = editors_.find(cardField(field).field);
    return it == editors_.end() ? nullptr : it->second;
}

// The result is not needed here: a failure has been reported by then, and the widgets are drawn
// from whatever was opened.
void TfrmInfo::reload() {
    details_.reload();
    showTree();
    showCard();
}

void TfrmInfo::showTree() {
    // Clearing the tree and setting its current item would otherwise call treeChanged, which
    // commits editors and switches cards in the middle of the rebuild.
    const QSignalBlocker block(tree_);
    tree_->clear();
    const auto& orgs = details_.organisations();
    std::map<qint64, QTreeWidgetItem*> byId;
    auto listed = [&](qint64 id) {
        for (const OrgEntry& o : orgs) {
            if (o.id == id) return true;
        }
        return false;
    };
    // Head organisations are roots, their branches hang under them; list order is kept.
    for (const OrgEntry& o : orgs) {
        // A branch whose head is not in the list becomes a root itself, so it can still be chosen.
        // Doing the roots in a pass of their own lets a branch find its head even when the head
        // comes later in the list.
        if (!o.isBranch() || !listed(o.parentId)) {
            auto* item = new QTreeWidgetItem(tree_, QStringList{o.name});
            item->setData(0, Qt::UserRole, o.id);
            item->setIcon(0, style()->standardIcon(o.isBranch() ? QStyle::SP_DirIcon : QStyle::SP_DirHomeIcon));
            byId[o.id] = item;
        }
    }
    for (const OrgEntry& o : orgs) {
        if (byId.count(o.id)) continue;
        const auto parent = byId.find(o.parentId);
        // byId holds roots only. With 5 under 2 and 7 under 5, where 2 is a root, 5 hangs under 2
        // but 7 finds no root 5 and is placed at the top level.
        auto* item = parent != byId.end() ? new QTreeWidgetItem(parent->second, QStringList{o.name})
                                          : new QTreeWidgetItem(tree_, QStringList{o.name});
        item->setData(0, Qt::UserRole, o.id);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    }
    tree_->setRootIsDecorated(orgs.size() > 1);
    tree_->expandAll();
    // Marks the organisation whose card is open; the blocked signals keep this from counting as a
    // choice by the user.
    if (const OrgEntry* c = details_.chosen()) {
        for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toLongLong() == c->id) tree_->setCurrentItem(*it);
        }
    }
}

// Redraws every editor from the card, so text not yet committed is overwritten. Call commitEditor
// or flushEditors first where typed text must survive.
void TfrmInfo::showCard() {
    const CardLook look = details_.look();
    add_->setVisible(look.addBranchVisible);
    delete_->setVisible(look.deleteBranchVisible);
    for (const CardField& f : cardFields()) {
        QWidget* w = editors_.at(f.field);
        const QSignalBlocker block(w);
        switch (f.editor) {
        case Editor::Text: {
            auto* e = static_cast<QLineEdit*>(w);
            // Setting equal text again would move the cursor and clear the undo history, so
            // unchanged editors are left alone.
            if (e->text() != details_.text(f.field)) e->setText(details_.text(f.field));
            break;
        }
        case Editor::Memo: {
            auto* m = static_cast<OneLineMemo*>(w);
            if (m->toPlainText() != details_.text(f.field)) m->setPlainText(details_.text(f.field));
            break;
        }
        case Editor::Check:
            static_cast<QCheckBox*>(w)->setChecked(details_.reorg());
            break;
        case Editor::Date: {
            const QDate d = details_.date();
            static_cast<QDateEdit*>(w)->setDate(d.isValid() ? d : kNoDate);
            break;
        }
        case Editor::List: {
            auto* c = static_cast<QComboBox*>(w);
            const auto& entries = details_.list(f.list);
            // One more item than entries: the blank one at index 0 stands for NULL, so 8 entries
            // make 9 items.
            if (c->count() != int(entries.size()) + 1) {
                c->clear();
                c->addItem(QString(), QVariant());
                for (const ListEntry& e : entries) c->addItem(e.name, e.key);
            }
            const QVariant v = details_.value(f.field);
            int index = 0;
            for (int i = 1; i < c->count() && !v.isNull(); ++i) {
                // Compared as text, so that a key matches whatever type each side has, for example
                // the number 5 and the string "5". A NULL value or a key not in the list leaves
                // the blank item chosen.
                if (c->itemData(i).toString() == v.toString()) index = i;
            }
            c->setCurrentIndex(index);
            break;
        }
        }
        bool enabled = look.nameEnabled || f.field != kName;
        // Year and document follow the reorganisation state alone, replacing the result of the
        // line above. Without a card every editor is disabled.
        if (f.field == kYear || f.field == kDoc) enabled = look.reorgFieldsEnabled;
        w->setEnabled(details_.hasCard() && enabled);
    }
}

// Hands the editor's content to the card as a pending change and posts nothing. Check boxes and
// lists have nothing to do here, as they have already written theirs.
void TfrmInfo::commitEditor(const QString& field) {
    const CardField& f = cardField(field);
    QWidget* w = editors_.at(f.field);
    bool taken = true;
    switch (f.editor) {
    case Editor::Text:
        taken = details_.setText(f.field, static_cast<QLineEdit*>(w)->text());
        break;
    case Editor::Memo:
        taken = details_.setText(f.field, static_cast<OneLineMemo*>(w)->toPlainText());
        break;
    case Editor::Date: {
        const QDate d = static_cast<QDateEdit*>(w)->date();
        details_.setDate(d == kNoDate ? QDate() : d);
        break;
    }
    case Editor::Check:
    case Editor::List:
        break;
    }
    // A refused text changes nothing in the card, so redrawing puts the card's value back into the
    // editor.
    if (!taken) showCard();
}

// Clicking a toolbar button does not take the focus from an editor, so no FocusOut has delivered
// its text yet. Without this step a command would work on the card as it was before the last
// typing.
void TfrmInfo::flushEditors() {
    if (!details_.hasCard()) return;
    for (const auto& [object, field] : fieldOf_) commitEditor(field);
}

bool TfrmInfo::eventFilter(QObject* watched, QEvent* e) {
    // For the widget the empty date is a real one, so the calendar would otherwise open on January
    // 1900.
    if (dateEdit_ && watched == dateEdit_->calendarWidget() && e->type() == QEvent::Show &&
        dateEdit_->date() == kNoDate) {
        const QDate today = QDate::currentDate();
        dateEdit_->calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    if (watched == dateEdit_ && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        dateEdit_->setDate(kNoDate);
        // Consumes the key, as the date editor would otherwise go on to edit the section under the
        // cursor.
        return true;
    }
    if (e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        const auto it = fieldOf_.find(watched);
        // A menu, a popup or another window taking the focus does not leave the field.
        if (it != fieldOf_.end() && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            details_.hasCard()) {
            const QString field = it->second;
            commitEditor(field);
            // Messages of the post show after the focus change has ended.
            const qint64 card = details_.chosen() ? details_.chosen()->id : 0;
            // The field name and card id are copied because the focus and the chosen card may have
            // changed when the timer fires. With this window as context, the call is dropped if
            // the window is destroyed first.
            QTimer::singleShot(0, this, [this, field, card] { leftField(field, card); });
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TfrmInfo::leftField(const QString& field, qint64 card) {
    // Runs after the focus change, when the window may have closed or another card been chosen.
    // Both of those post the pending change themselves, and posting here would touch the wrong
    // card.
    if (closed_ || !details_.chosen() || details_.chosen()->id != card) return;
    // Leaving the name field is passed on so that an empty name is refused even if it was not
    // changed; the redraw then shows the restored name.
    guarded([&] { details_.post(field == kName); });
    showCard();
}

void TfrmInfo::treeChanged(QTreeWidgetItem* item) {
    if (!item) return;
    // Has to happen before choose(), while the card being left is still open; afterwards the old
    // text would be written into the new card. The tree's current item has already moved by now,
    // which is why a refusal rebuilds the tree to select the old card again.
    flushEditors();
    const qint64 id = item->data(0, Qt::UserRole).toLongLong();
    if (!guarded([&] { details_.choose(id); })) {
        // The pending change was refused: stay on its card.
        showTree();
    }
    showCard();
}

void TfrmInfo::addBranchClicked() {
    flushEditors();
    if (!details_.branchCommandsAllowed()) return;
    // Adding a branch reloads the card, so the pending change is stored first, and a refused post
    // ends the command before the dialog opens.
    const bool posted = guarded([&] { details_.post(); });
    showCard();
    if (!posted) return;
    // The dialog is a child of this window, so the callback's pointer to the window stays valid as
    // long as the dialog exists.
    auto* dialog = new BranchNameDialog(
        BranchNameDialog::Mode::AddBranch,
        [this](const QString& name) {
            // Kept apart from the result of guarded, which tells only whether the call threw: a
            // blank name is refused without an exception. In both cases false goes back and the
            // dialog stays open with the typed name.
            bool added = false;
            guarded([&] { added = details_.addBranch(name); });
            if (added) {
                showTree();
                showCard();
            }
            return added;
        },
        this);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void TfrmInfo::deleteBranchClicked() {
    flushEditors();
    // Tree and card are redrawn whatever the outcome. After a deletion the list has been reloaded
    // and its first organisation is the chosen one.
    guarded([&] { details_.deleteBranch(); });
    showTree();
    showCard();
}

void TfrmInfo::closeEvent(QCloseEvent* e) {
    // A further close event after a completed close is accepted at once, so the hooks run a single
    // time.
    if (closed_) {
        e->accept();
        return;
    }
    flushEditors();
    if (!details_.closing()) {
        // The refused edit has been cancelled, and the editors must show the stored values again.
        // Otherwise flushEditors would hand over the same refused text at the next close, which
        // would fail again.
        showCard();
        e->ignore();
        return;
    }
    // Set before the hooks run, so that a post still waiting from a focus change is dropped by
    // leftField and does not reach a database that is being reopened.
    closed_ = true;
    // The main window reopens the database and reloads its open section.
    if (hooks_.dbActivate) guarded(hooks_.dbActivate);
    // Guarded separately from the activation: if that fails, the section is still reloaded and the
    // window still closes.
    if (hooks_.reloadSection) guarded(hooks_.reloadSection);
    e->accept();
}

}  // namespace trelon::dlg

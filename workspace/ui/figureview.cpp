/*
 * Shows and edits a grid of figures whose left columns stay put while the rest scrolls. The frozen
 * columns are a second QTableView laid over the first, sharing its model and selection; widths,
 * row heights and vertical scrolling are copied between them. EntryTableView supplies the
 * multi-level titles, fitted into what the kept rows leave free, and the movement by Enter;
 * FigureDelegate makes the editors and paints the cells. A new model or layout leads through
 * applyLayout to fitLabelColumns and fitHeader, and the flags fitting_ and settingTitles_ mark
 * widths set by code, which come back as sectionResized.
 */
#include "workspace/ui/figureview.h"

#include "workspace/ui/headerview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QValidator>

#include <cmath>

#include <algorithm>

namespace trelon::ws {

namespace {

// Refuses every text that the cell's key rule would not let through, so a
// paste cannot put a letter or a sign where typing could not.
class KeyRuleValidator : public QValidator {
public:
    KeyRuleValidator(KeyRule rule, QObject* parent) : QValidator(parent), rule_(rule) {}
    State validate(QString& input, int&) const override {
        // There is no Intermediate answer, so a half-typed text has to pass the rule as well, or
        // typing would stop at it.
        return acceptsText(rule_, input) ? Acceptable : Invalid;
    }

private:
    KeyRule rule_;
};

}  // namespace

QWidget* FigureDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* model = qobject_cast<const FigureTableModel*>(index.model());
    // Returning null opens no editor, which is how locked cells and foreign models are turned
    // away.
    if (!model || !(index.flags() & Qt::ItemIsEditable)) return nullptr;
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const KeyRule rule = model->grid()->keyRule(index.row(), index.column());
    // The editor owns its validator, so both go together when editing ends.
    e->setValidator(new KeyRuleValidator(rule, e));
    // No length cap here: a text too long is refused by the entry rule with its message.
    return e;
}

void FigureDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void FigureDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* e = static_cast<QLineEdit*>(editor);
    if (e->text() == index.data(Qt::EditRole).toString()) return;  // unchanged: no edit starts
    // The result is not looked at: the model reports a refusal through its refused signal.
    model->setData(index, e->text(), Qt::EditRole);
}

namespace {

// A value cell as the item view's style draws it: background, one line of
// text, focus frame. The style lays every text out twice with line breaking,
// which a number never needs: most of the time a grid takes to draw.
void paintValueCell(QPainter* p, const QStyleOptionViewItem& opt) {
    const QWidget* w = opt.widget;
    const QStyle* st = w ? w->style() : QApplication::style();
    p->save();
    p->setClipRect(opt.rect);
    st->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, w);
    QPalette::ColorGroup cg = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    // Colours follow the window: a cell in an inactive window takes the Inactive group, a disabled
    // one stays Disabled.
    if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active)) cg = QPalette::Inactive;
    if (!opt.text.isEmpty()) {
        p->setPen(opt.palette.color(cg, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        p->setFont(opt.font);
        // Placed where the style's text layout puts its one line.
        const int margin = st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        const QRect box = opt.rect.adjusted(margin, 0, -margin, 0);
        const QFontMetricsF fm(opt.font);
        const QString text = opt.fontMetrics.elidedText(opt.text, opt.textElideMode, box.width());
        const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
        // Rounded up to whole pixels: an ascent of 11.2 and a descent of 3.1 make a line of 15.
        const int lineHeight = int(std::ceil(fm.ascent() + fm.descent()));
        // The line is as wide as the box, so only its vertical place is settled here; the
        // horizontal one follows from the free space below.
        const QRect line = QStyle::alignedRect(opt.direction, align & Qt::AlignVertical_Mask,
                                               QSize(box.width(), lineHeight), box);
        // In a box of 80 a text of 50 leaves 30 free: right-aligned it starts 30 in, centred 15,
        // left-aligned 0. Eliding beforehand keeps a long text from running out of the box.
        const qreal free = box.width() - fm.horizontalAdvance(text);
        qreal x = box.left();
        if (align & Qt::AlignRight) x += free;
        else if (align & Qt::AlignHCenter) x += free / 2;
        p->drawText(QPointF(x, line.top() + fm.ascent()), text);
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect o;
        // Copies the fields common to all style options, such as state and palette; what belongs
        // to the focus frame is set after it.
        o.QStyleOption::operator=(opt);
        o.rect = st->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, w);
        // Some styles draw no focus frame unless the state says that the focus came from the
        // keyboard.
        o.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        o.backgroundColor = opt.palette.color(cg, (opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
        st->drawPrimitive(QStyle::PE_FrameFocusRect, &o, p, w);
    }
    p->restore();
}

}  // namespace

// Chooses among three drawings: plain labels go to the style, plain values to paintValueCell, and
// cells of any other look are filled and lettered by hand, with the same colours whether selected
// or not.
void FigureDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto look = CellLook(index.data(FigureTableModel::LookRole).toInt());
    if (look == CellLook::Plain) {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        if (index.data(FigureTableModel::LabelRole).toBool()) {
            // Labels may wrap and elide by words: the style's own drawing.
            opt.textElideMode = Qt::ElideRight;
            const QWidget* w = opt.widget;
            (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        } else {
            paintValueCell(p, opt);
        }
        return;
    }
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, option.palette.color(QPalette::Midlight));
    p->setPen(Qt::black);
    const QFontMetrics fm(option.font);
    if (look == CellLook::GreyX) {
        p->drawText(QRect(r.right() - 10, r.top(), 10, r.height()), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("X"));
    } else {
        const QString t = index.data(FigureTableModel::EditTextRole).toString();
        const int w = fm.horizontalAdvance(t);
        // Ends the text 3 pixels short of the edge: with right() at 199 and a text 40 wide it
        // starts at 156 and its last pixel is 195.
        p->drawText(QRect(r.right() - w - 3, r.top(), w + 1, r.height()), Qt::AlignLeft | Qt::AlignTop, t);
    }
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(option.palette.color(QPalette::Highlight));
        // A one-pixel pen draws a rectangle one pixel larger than its size, so it is shrunk to
        // stay inside the cell.
        p->drawRect(r.adjusted(0, 0, -1, -1));
    }
    p->restore();
}

EntryTableView::EntryTableView(QWidget* parent) : QTableView(parent) {
    header_ = new MultiLevelHeaderView(this);
    setHorizontalHeader(header_);
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        // Wider or narrower columns wrap their titles differently, so the title heights are worked
        // out again after each resize, except during setTitles, which does it once at the end.
        if (!settingTitles_) fitHeader();
    });
}

void EntryTableView::setTitles(const QStringList& titles, const std::vector<int>& widths) {
    header_->setTitles(titles);
    settingTitles_ = true;  // one fit for all the widths
    // Extra widths or extra columns are ignored. A column designed at 40 whose title needs 55 gets
    // 55.
    for (int i = 0; i < int(widths.size()) && i < header_->count(); ++i)
        setColumnWidth(i, std::max(widths[size_t(i)], header_->minimumWidth(i)));
    settingTitles_ = false;
    fitHeader();
}

int EntryTableView::headerRoom() const {
    // With ownRowsOnly_ a short table reserves just its own rows, and an empty one still reserves
    // one.
    const int kept = ownRowsOnly_ && model() ? std::clamp(model()->rowCount(), 1, kRowsKept) : kRowsKept;
    const int rows = kept * verticalHeader()->defaultSectionSize();
    // The scroll bar's height is taken off even while it is hidden, so the titles do not jump when
    // it appears. A height of 300 with a frame of 1, a bar of 16 and 66 for rows leaves 300 - 2 -
    // 16 - 66 = 216; a tiny window still yields 1.
    return std::max(1, height() - 2 * frameWidth() - horizontalScrollBar()->sizeHint().height() - rows);
}

// The counterpart of headerRoom: the height at which the kept rows still fit under titles measured
// with the least room. It reserves kRowsKept rows whatever ownRowsOnly_ says.
int EntryTableView::keptHeight() const {
    return 2 * frameWidth() + horizontalScrollBar()->sizeHint().height() +
           kRowsKept * verticalHeader()->defaultSectionSize() + header_->measure(1).total();
}

void EntryTableView::placeInSplitter(QSplitter* split, int designed) {
    // The grid holds its height; the pane under it takes what the splitter has more.
    setMinimumHeight(keptHeight());
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // This view is expected as the first of two panes. Designed for 150 but needing 210, it asks
    // for 210 and the other pane for 150.
    split->setSizes({std::max(designed, keptHeight()), designed});
}

void EntryTableView::fitHeader() { header_->setHeights(header_->measure(headerRoom())); }

void EntryTableView::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    fitHeader();
}

FigureTableView::FigureTableView(QWidget* parent) : EntryTableView(parent) {
    setItemDelegate(new FigureDelegate(this));
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setFrameShape(QFrame::StyledPanel);

    frozen_ = new QTableView(this);
    frozenHeader_ = new MultiLevelHeaderView(frozen_);
    frozen_->setHorizontalHeader(frozenHeader_);
    frozen_->setItemDelegate(new FigureDelegate(frozen_));
    // The overlay takes no focus, so keys keep going to the main grid, and its own edit triggers
    // are off below.
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->hide();
    // Both views scroll by pixel, so a value copied from one vertical scroll bar means the same
    // offset in the other.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Keeps the overlay above the scrolling cells.
    viewport()->stackUnder(frozen_);
    // The two connections do not loop: setValue with the value already held emits nothing.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(), &QScrollBar::setValue);
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(header_, &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        // A resize while fitting_ is unset counts as the user's, and fitLabelColumns then leaves
        // that column alone.
        if (!fitting_ && col < int(userSized_.size())) userSized_[size_t(col)] = true;
        if (col < frozenCount_) {
            frozen_->setColumnWidth(col, size);
            placeFrozen();
        }
    });
}

void FigureTableView::setFigureModel(FigureTableModel* model) {
    model_ = model;
    setModel(model);
    frozen_->setModel(model);
    // Comes after both setModel calls, since each of them installs a selection model of its own.
    // With a shared one the current cell and the selection show in both views.
    frozen_->setSelectionModel(selectionModel());
    // Detaching and attaching the figure model reset it, so label widths and the overlay are
    // fitted anew to the rows now present.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        fitLabelColumns();
        updateFrozenGeometry();
    });
    applyLayout();
}

// Rebuilds titles and widths from the grid's definition and forgets the widths the user dragged.
// Without a model it does nothing.
void FigureTableView::applyLayout() {
    if (!model_) return;
    const GridDef& def = model_->grid()->def();
    QStringList titles;
    designedWidths_.clear();
    for (const auto& c : def.columns) {
        titles << c.title;
        designedWidths_.push_back(c.width);
    }
    frozenCount_ = def.frozenColumns;
    frozenHeader_->setTitles(titles);
    fitting_ = true;
    setTitles(titles, designedWidths_);
    fitting_ = false;
    for (int i = 0; i < int(def.columns.size()); ++i) {
        // Read back because setTitles may have widened a column to fit its title; this becomes the
        // least width that fitLabelColumns gives it.
        designedWidths_[size_t(i)] = columnWidth(i);
        frozen_->setColumnWidth(i, columnWidth(i));
        // The overlay has the full model behind it and hides the columns from frozenCount_ on.
        frozen_->setColumnHidden(i, i >= frozenCount_);
    }
    userSized_.assign(def.columns.size(), false);
    frozen_->setVisible(frozenCount_ > 0);
    fitLabelColumns();
    updateFrozenGeometry();
}

// Shares the grid's width out: figure columns and columns sized by the user keep what they have,
// and the remaining label columns divide the rest from left to right.
void FigureTableView::fitLabelColumns() {
    if (!model_) return;
    const std::vector<ColumnDef>& cols = model_->grid()->def().columns;
    int fixed = 0, figures = 0;
    for (size_t i = 0; i < cols.size() && i < designedWidths_.size(); ++i) {
        if (!cols[i].label || userSized_[i]) {
            (int(i) < frozenCount_ ? fixed : figures) += columnWidth(int(i));
        }
    }
    // The data columns keep two fifths of the grid, or all they need when
    // less. The grid's own width, not its viewport's: that changes with the
    // scroll bars, which follow the widths set here.
    fittedWidth_ = width();
    const int grid = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
    // With a grid of 1000, fixed 100 and figures 900, the figures are held to 400 and room is 500;
    // figures of only 250 leave 650.
    int room = grid - fixed - std::min(figures, grid * 2 / 5);
    fitting_ = true;
    for (size_t i = 0; i < cols.size() && i < designedWidths_.size(); ++i) {
        if (!cols[i].label || userSized_[i]) continue;
        const int need = std::max(designedWidths_[i], sizeHintForColumn(int(i)));
        // With room 500 and two labels designed at 150 that need 420 and 200, the first gets 420
        // and the second 150, because just 80 is left. The designed width wins over room, which
        // may turn negative.
        const int w = std::max(designedWidths_[i], std::min(need, room));
        room -= w;
        if (w != columnWidth(int(i))) setColumnWidth(int(i), w);
    }
    fitting_ = false;
}

int FigureTableView::frozenWidth() const {
    int w = 0;
    for (int i = 0; i < frozenCount_; ++i) w += columnWidth(i);
    return w;
}

void FigureTableView::updateFrozenGeometry() {
    // Both views keep one row height, so their rows stay side by side.
    const int rowHeight = fontMetrics().height() + 6;
    verticalHeader()->setDefaultSectionSize(rowHeight);
    frozen_->verticalHeader()->setDefaultSectionSize(rowHeight);
    fitHeader();
}

void FigureTableView::fitHeader() {
    // The overlay's titles take the rows of the whole grid's, so both line up.
    const HeaderHeights h = header_->measure(headerRoom());
    // Measured once, on the main header, and given to both.
    header_->setHeights(h);
    frozenHeader_->setHeights(h);
    placeFrozen();
}

void FigureTableView::placeFrozen() {
    if (frozenCount_ <= 0) return;
    // Spans the titles and the rows but stops above the horizontal scroll bar: with a frame of 1
    // and a viewport ending at 260 the height is 260, from 1 to 260.
    frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth(),
                         viewport()->geometry().bottom() + 1 - frameWidth());
}

void FigureTableView::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    // A change of height alone does not refit the labels, but the titles still get their new room.
    if (width() != fittedWidth_) fitLabelColumns();
    updateFrozenGeometry();
}

QModelIndex FigureTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex current = QTableView::moveCursor(action, modifiers);
    // Keep the cursor out from under the frozen columns while moving left.
    if (action == MoveLeft && current.column() >= frozenCount_ && frozenCount_ > 0 &&
        visualRect(current).topLeft().x() < frozenWidth()) {
        // The base class counts a cell hidden under the overlay as visible. Scrolled to 300, with
        // the cell at 40 and 120 frozen, the bar goes to 220 and the cell lands at 120, right
        // beside the frozen columns.
        const int newValue = horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth();
        horizontalScrollBar()->setValue(newValue);
    }
    return current;
}

void FigureTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Frozen columns are in view already; scrolling to one would pull the figures back to the
    // left.
    if (index.column() >= frozenCount_) QTableView::scrollTo(index, hint);
}

void FigureTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moving within a row leaves the record set alone. The first cursor position counts as a
    // change of row, as an invalid index has row -1.
    if (model_ && current.isValid() && current.row() != previous.row()) model_->setCurrentRow(current.row());
}

void FigureTableView::rememberCursor() {
    const QModelIndex i = currentIndex();
    if (!model_ || !i.isValid()) return;
    // The stored row is kept, not the row on screen, so the cursor can be found again after the
    // displayed rows have shifted.
    cursorRow_ = model_->grid()->storedRow(i.row());
    cursorCol_ = i.column();
}

void FigureTableView::restoreCursor() {
    if (!model_ || cursorRow_ < 0) return;
    const FigureGrid* g = model_->grid();
    // If the stored row is no longer displayed, the cursor stays where it is.
    for (int r = 0; r < g->rowCount(); ++r) {
        if (g->storedRow(r) == cursorRow_) {
            setCurrentIndex(model_->index(r, cursorCol_));
            return;
        }
    }
}

void EntryTableView::commitActiveEditor() {
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    commitData(editor);
    // The qualified call goes past the closeEditor overrides, so a commit made by code does not
    // emit left.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void EntryTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Enter acts as Tab: commit and go to the next cell.
    if (hint == QAbstractItemDelegate::SubmitModelCache) hint = QAbstractItemDelegate::EditNextItem;
    // The base class would open an editor in the next cell on EditNextItem. It gets NoHint
    // instead, and the cursor alone is moved below.
    QTableView::closeEditor(editor, hint == QAbstractItemDelegate::EditNextItem ? QAbstractItemDelegate::NoHint : hint);
    if (hint == QAbstractItemDelegate::EditNextItem) {
        const QModelIndex next = moveCursor(MoveNext, Qt::NoModifier);
        if (next.isValid()) setCurrentIndex(next);
    }
}

void EntryTableView::keyPressEvent(QKeyEvent* e) {
    // While a cell is being edited Enter belongs to the editor and arrives through closeEditor.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != EditingState) {
        const QModelIndex next = moveCursor(MoveNext, Qt::NoModifier);
        if (next.isValid()) setCurrentIndex(next);
        // Accepted, so the key does not travel on to a parent, such as a dialog with a default
        // button.
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void FigureTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    EntryTableView::closeEditor(editor, hint);
    // An editor that lost the focus to a widget outside the grid: the grid was left.
    QWidget* f = QApplication::focusWidget();
    // Focus in another window, such as a message box, or no focus at all does not count as
    // leaving.
    if (f && f != this && !isAncestorOf(f) && f->window() == window()) emit left();
}

void FigureTableView::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    QWidget* w = QApplication::focusWidget();
    if (w && (w == this || isAncestorOf(w))) return;
    // An open editor reports the leaving through closeEditor, so it is not reported here.
    if (state() == EditingState) return;
    // A popup menu or a switch of windows takes the focus only for a while, and the grid has not
    // been left.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
    emit left();
}

}  // namespace trelon::ws

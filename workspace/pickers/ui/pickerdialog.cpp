/*
 * Runs the modal window in which the user filters, sorts and searches a list of entries and adds
 * chosen ones to a target record set. The picker holds the list and does the work; the dialog
 * turns clicks into picker calls and then rebuilds the grid through refreshList. The list is
 * loaded on the first show, when the grid has its real size. Additions leave through addRows,
 * which reports the outcome and emits rowsAppended, so the caller can update its own grid while
 * the window stays open.
 */
#include "workspace/pickers/ui/pickerdialog.h"

#include "platform/messages.h"
#include "workspace/pickers/ui/classifiermodel.h"
#include "workspace/pickers/ui/markerheader.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace trelon::pickers {

namespace {

using msg::guarded;

}  // namespace

PickerDialog::PickerDialog(db::Connection& c, const PickerDef& def, const FigureKey& key, db::RecordSet& target,
                           QWidget* parent)
    : QDialog(parent), picker_(c, def, key, target) {
    setObjectName(windowName(def.kind));
    setWindowTitle(def.caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    if (!def.memo.isEmpty()) {
        auto* memo = new QPlainTextEdit(def.memo, this);
        memo->setObjectName(QStringLiteral("cxMemo1"));
        memo->setReadOnly(true);
        memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 6 + 12);
        layout->addWidget(memo);
    }
    if (!def.filters.empty()) {
        auto* box = new QGroupBox(kFilterGroupTitle, this);
        box->setObjectName(QStringLiteral("RadioGroup_3"));
        auto* row = new QHBoxLayout(box);
        filters_ = new QButtonGroup(this);
        for (size_t i = 0; i < def.filters.size(); ++i) {
            auto* b = new QRadioButton(def.filters[i].caption, box);
            b->setObjectName(QStringLiteral("RadioGroup_3_%1").arg(i));
            // The button's id is its index in def.filters, and chooseFilter hands that id to the
            // picker unchanged.
            filters_->addButton(b, int(i));
            row->addWidget(b);
        }
        row->addStretch();
        // idClicked answers the user's clicks and not setChecked, so marking the first item here
        // starts no filtering.
        filters_->button(0)->setChecked(true);
        connect(filters_, &QButtonGroup::idClicked, this, [this](int id) { chooseFilter(id); });
        layout->addWidget(box);
    }

    auto* hint = new QLabel(kSearchHint, this);
    hint->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(hint);

    model_ = new ClassifierModel(picker_, this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("DBGrid_Classifier"));
    // The header is installed and the model set before any section is sized: without a model the
    // header has no sections for resizeSection to act on.
    header_ = new MarkerHeader(picker_, grid_);
    grid_->setHorizontalHeader(header_);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->verticalHeader()->setFixedWidth(16);
    grid_->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setStretchLastSection(true);
    for (int i = 0; i < int(def.columns.size()); ++i) {
        const SortField f = def.columns[size_t(i)].field;
        // Kind columns start at 200 pixels and the others at 90; the name column gets no width
        // here, and whichever column is last stretches to the edge.
        if (f != SortField::Name) header_->resizeSection(i, f == SortField::Type ? 200 : 90);
    }
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the earlier one would go silent.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) { model_->setCurrentRow(now.isValid() ? now.row() : -1); });
    connect(header_, &QHeaderView::sectionClicked, this, [this](int col) { clickTitle(col); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) addRows({i.row()});
    });
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* add = new QPushButton(QStringLiteral("Добавить"), this);
    add->setObjectName(QStringLiteral("btnAddRec"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // In a dialog push buttons are auto-default, so without these two calls Enter in the grid
    // could press one of them.
    add->setAutoDefault(false);
    close->setAutoDefault(false);
    buttons->addWidget(add);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &PickerDialog::addChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &PickerDialog::openSearch);

    resize(def.kind == PickerKind::Classifier ? 760 : 900, def.kind == PickerKind::Classifier ? 520 : 640);
}

// The grid and its model read the picker: they go before it does.
PickerDialog::~PickerDialog() {
    // Members are destroyed before the QWidget base deletes its children, so left alone the grid
    // would outlive picker_. The grid goes first since it still uses the model, and it takes
    // header_ with it.
    hide();
    delete grid_;
    delete model_;
}

void PickerDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The base class has handled the show by now; load needs the grid laid out because it measures
    // the viewport. Later shows keep the list as it is.
    if (!loaded_) load();
}

void PickerDialog::load() {
    // Set before the attempt, so a failed load is not repeated each time the window is shown.
    loaded_ = true;
    guarded([this] { picker_.load(); });
    refreshList();
    // The kinds of list differ only at their ends ("… № 59 от 25.02.2009"):
    // their column takes their whole width, up to half of the grid.
    const auto& cols = picker_.def().columns;
    for (int i = 0; i < int(cols.size()); ++i) {
        if (cols[size_t(i)].field != SortField::Type) continue;
        const int designed = header_->sectionSize(i);
        grid_->resizeColumnToContents(i);
        // With 200 designed and a viewport of 800, half is 400: contents of 520 get 400, contents
        // of 150 keep 200. In a viewport of 300 the max lifts half from 150 to 200, so the upper
        // bound of the clamp cannot fall below the lower one.
        const int half = std::max(designed, grid_->viewport()->width() / 2);
        header_->resizeSection(i, std::clamp(header_->sectionSize(i), designed, half));
    }
}

// Every change of the list ends here. The reset drops the selection, so rows chosen before a
// filter or sort do not carry over; the first row becomes current, and an empty list is left
// without one.
void PickerDialog::refreshList() {
    model_->reset();
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
}

void PickerDialog::chooseFilter(int item) {
    picker_.chooseFilter(item);
    refreshList();
}

void PickerDialog::clickTitle(int column) {
    picker_.clickTitle(column);
    refreshList();
    // The markers live in the picker and the model announces no change of titles for them, so the
    // header is repainted explicitly.
    header_->viewport()->update();
}

void PickerDialog::addChosen() {
    std::vector<int> rows;
    // Rows are passed on in the order the selection holds them, which need not run from top to
    // bottom.
    for (const QModelIndex& i : grid_->selectionModel()->selectedRows()) rows.push_back(i.row());
    if (rows.empty() && grid_->currentIndex().isValid()) rows.push_back(grid_->currentIndex().row());
    addRows(rows);
}

// Shared by the button and the double click. One call may append some rows, refuse others and
// fail, so the outcomes after the close check are tested independently; rowsAppended goes out
// ahead of the messages.
void PickerDialog::addRows(const std::vector<int>& rows) {
    AddOutcome out;
    guarded([&] { out = picker_.add(rows); });
    // A close request ends the window at once: neither the signal nor the messages below follow
    // it.
    if (out.close) {
        reject();
        return;
    }
    if (!out.appended.empty()) emit rowsAppended();
    if (!out.refused.empty()) msg::notice(Picker::refusalText(out.refused), msg::Icon::Warning);
    if (!out.failure.isEmpty()) msg::standardError(out.failure);
}

bool PickerDialog::findNext(const QString& text) {
    const QModelIndex cur = grid_->currentIndex();
    // Without a current row the search starts from -1, ahead of row 0. A match becomes the current
    // row, so calling again with the same text moves on to the following match.
    const int row = picker_.list().find(text, cur.isValid() ? cur.row() : -1);
    if (row < 0) return false;
    grid_->setCurrentIndex(model_->index(row, 0));
    grid_->selectRow(row);
    grid_->scrollTo(model_->index(row, 0));
    return true;
}

void PickerDialog::openSearch() {
    QDialog search(this);
    search.setObjectName(QStringLiteral("SearchDialog"));
    search.setWindowTitle(QStringLiteral("Поиск"));
    auto* layout = new QHBoxLayout(&search);
    layout->addWidget(new QLabel(QStringLiteral("Найти:"), &search));
    auto* text = new QLineEdit(&search);
    text->setObjectName(QStringLiteral("SearchText"));
    text->setMinimumWidth(260);
    layout->addWidget(text);
    auto* next = new QPushButton(QStringLiteral("Найти далее"), &search);
    next->setObjectName(QStringLiteral("SearchNext"));
    // Being the default button, it also answers Enter in the text field, so repeated Enter walks
    // through the matches.
    next->setDefault(true);
    layout->addWidget(next);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), &search);
    layout->addWidget(close);
    // The lambda holds the local text by reference, which works because exec below keeps this
    // frame alive until the search window closes.
    connect(next, &QPushButton::clicked, &search, [&] {
        if (!findNext(text->text())) msg::notice(QStringLiteral("Запись не найдена."));
    });
    connect(close, &QPushButton::clicked, &search, &QDialog::reject);
    search.exec();
}

// The definition lives in this frame and outlasts the dialog. A true result says that the window
// was shown, not that rows were added.
bool showPicker(QWidget* parent, db::Connection& c, int section, int subPage, const FigureKey& key,
                db::RecordSet& target, const std::function<void()>& appended) {
    const std::optional<PickerDef> def = pickerDef(section, subPage);
    if (!def) return false;
    PickerDialog dlg(c, *def, key, target, parent);
    if (appended) QObject::connect(&dlg, &PickerDialog::rowsAppended, &dlg, appended);
    dlg.exec();
    return true;
}

}  // namespace trelon::pickers

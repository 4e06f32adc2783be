/*
 * Shows the workspace's sections as tabs of grids in one main window, above a protocol pane and
 * under a toolbar of commands. User actions such as switching tabs or picking an organisation go
 * to the owned workspace, which answers with signals: models let go of their rows before an unload
 * and take them up again after a load. Pages are built lazily, so the maps and lists of grids grow
 * as sheets are first shown or asked for. Construction makes the empty shell; activateAndBuildTabs
 * must follow to activate the database, insert the tabs and load the first section. Flags keep tab
 * changes made by the window itself from starting a load.
 */
#include "workspace/ui/frmdata.h"

#include "workspace/dialogs/ui/commands.h"
#include "workspace/designed/ui/designedtabs.h"
#include "validation/control/protocolpanel.h"
#include "exchange/shelltreeview.h"
#include "exchange/service/backup.h"
#include "exchange/service/frmloaddata.h"
#include "exchange/service/specific.h"
#include "exchange/update/updatecommand.h"
#include "reports/printouts/printcommands.h"
#include "app/dm.h"
#include "reports/report_view.h"

#include "workspace/ui/headingpanel.h"
#include "workspace/ui/lazytabs.h"
#include "platform/messages.h"
#include "workspace/ui/orgchooser.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QGraphicsView>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace trelon::ws {

namespace {

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, Qt::Alignment align, bool bold) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setAlignment(align);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The desktop theme's printer, else the one of Qt's print preview: the style
// has no printer of its own.
QIcon printerIcon() {
    QIcon fallback;
    // Registers printer-24.png and printer-32.png under one icon, so that Qt picks the size
    // nearest to what the toolbar or menu draws.
    for (int size : {24, 32})
        fallback.addFile(QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/printer-%1.png").arg(size));
    return QIcon::fromTheme(QStringLiteral("document-print"), fallback);
}

// One heading in three parts, which buildPage lays out by position: the first line centred, the
// second left-aligned and bold, the third left-aligned and plain. `section` is the 1-based sheet
// number, so 41 belongs to the tab at index 40. The strings are UTF-8 bytes and have to go through
// QString::fromUtf8.
struct DopHeading {
    int section;
    const char* lines[3];
};
// Headings of the designed sheets of 7.1 to 7.3 доп. above their built grids.
const DopHeading kDopHeadings[] = {
    {41,
     {"7.1. (Доп.) Специфическая направленность образовательной организации",
      "Раздел 7.1. (Доп.) заполняют вузы и их филиалы имеющие специфическую направленность",
      "Укажите код специфической направленности, к которой относится образовательная организация (1 - Военная и "
      "силовая направленность, 2 - Творческая направленность, 3 - Медицинская направленность, 4 - Транспортная "
      "направленность, 5 - Сельскохозяйственная направленность, 6 - Спортивная направленность)"}},
    {42,
     {"7.2. (Доп.) Дополнительные сведения о студентах",
      "Раздел 7.2. (Доп.) заполняют вузы и их филиалы спортивной направленности", "Код по ОКЕИ: человек-792"}},
    {43,
     {"7.3. (Доп.) Дополнительные сведения о персонале",
      "Раздел 7.3. (Доп.) заполняют вузы и их филиалы военной и силовой направленности (стр.01 и стр.02), "
      "медицинской направленности (стр.03), сельскохозяйственной направленности (стр.04) ",
      "Код по ОКЕИ: человек-792"}},
};

}  // namespace

TfrmData::TfrmData(QWidget* parent) : TfrmData(std::make_unique<Workspace>(), parent) {}

// Takes over the workspace and wires it to the window before any widget exists. No database is
// activated and no tab inserted here, so openSection() gives 0 until DataGrid has run.
TfrmData::TfrmData(std::unique_ptr<Workspace> workspace, QWidget* parent)
    : QMainWindow(parent), ws_(std::move(workspace)) {
    setObjectName(QStringLiteral("frmData"));
    resize(1000, 700);
    // Cursors are noted first, while the models still show the rows that the cursors are on;
    // afterLoad puts them back. Designed grids are also unbound, because their record set is asked
    // for anew from their source after the next load.
    connect(ws_.get(), &Workspace::aboutToUnload, this, [this] {
        for (auto* v : loadedViews()) v->rememberCursor();
        // Only the grids that show rows change; the others stay as they are.
        for (auto* m : models_) {
            if (m->grid()->recordSet()) m->detach();
        }
        for (auto& d : designed_) {
            if (d.view->figureModel()->grid()->recordSet()) d.view->figureModel()->detach();
            d.view->figureModel()->grid()->bind(nullptr, 0);
        }
    });
    connect(ws_.get(), &Workspace::loaded, this, [this] { afterLoad(); });
    // The direct connection runs this before the workspace's emit returns, so text still in an
    // open editor has reached the models when the workspace goes on. A queued connection would
    // store it too late.
    connect(ws_.get(), &Workspace::commitEditorsRequested, this, [this] {
        for (auto* v : loadedViews()) v->commitActiveEditor();
    }, Qt::DirectConnection);
    buildWindow();
    // The filter sits on the application, not on the window, because wheel events go to the child
    // widget under the pointer and a filter on the window would not see them there.
    qApp->installEventFilter(this);
}

// The order matters. The event filter goes first because it reads the protocol widgets deleted
// below. ws_ is a member and dies after this body but before the base class deletes the remaining
// children, so the central widget with its grids is deleted here by hand.
TfrmData::~TfrmData() {
    qApp->removeEventFilter(this);
    // Nothing the workspace tells from here on reaches the window or its tabs.
    ws_->disconnect();
    // Cuts the `destroyed` handler of addDesignedGrid, which would otherwise edit designed_ while
    // the views are being deleted.
    for (const auto& d : designed_) disconnect(d.view, nullptr, this, nullptr);
    designed_.clear();
    // The grids go while the workspace that holds their data still exists.
    delete takeCentralWidget();
}

// The unique_ptr covers the steps that may throw; once the window is shown, it owns itself and is
// deleted when a close is accepted. Callers must not delete the pointer, nor use it after that
// close.
TfrmData* TfrmData::createAndShow() {
    auto w = std::make_unique<TfrmData>();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->activateAndBuildTabs();
    w->showMaximized();
    return w.release();
}

QTabWidget* TfrmData::pages() const { return pages_; }

// Looks up commands and submenus alike by object name and gives null for a name that was not
// added.
QAction* TfrmData::action(const QString& name) const { return actions_.value(name); }

// Building the page comes first, because makeGrid fills the maps only then. The result is null for
// a section that has no such grid, for example when the appendix is asked for and the section has
// none.
FigureTableView* TfrmData::gridView(int section, bool appendix) {
    sectionPage(section);
    return (appendix ? appendixViews_ : views_).value(section);
}

// The section number shown by the tab control, read from the page's Tag; 0 when there is no page.
// ws_->openSection() without arguments is the workspace's own idea of it, and the two can differ
// for a moment, as applyBranchRule shows.
int TfrmData::openSection() const {
    QWidget* w = pages_->currentWidget();
    return w ? w->property("Tag").toInt() : 0;
}

// ---------------------------------------------------------------------------
// Layout

void TfrmData::buildWindow() {
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    buildToolbar();

    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* choose = new QFrame(central);
    choose->setObjectName(QStringLiteral("PanelChooseInst"));
    choose->setFixedHeight(41);
    auto* cl = new QHBoxLayout(choose);
    cl->setContentsMargins(8, 4, 8, 4);
    auto* label = new QLabel(QStringLiteral("Выбрать ОО"), choose);
    label->setObjectName(QStringLiteral("cxLabel1"));
    chooser_ = new OrgChooser(choose);
    chooser_->setObjectName(QStringLiteral("List_Inst"));
    cl->addWidget(label);
    cl->addWidget(chooser_, 1);
    lay->addWidget(choose);
    // The list is read again each time the user enters the chooser, and the current choice is
    // passed by id, with 0 for none.
    connect(chooser_, &OrgChooser::entered, this, [this] {
        msg::guarded([this] {
            ws_->readOrganisationList();
            const Organisation* o = ws_->selectedOrganisation();
            chooser_->setOrganisations(ws_->organisations(), o ? o->id : 0);
        });
    });
    // The zero timer lets the chooser finish its own signal before the reload starts. The guard
    // stands inside the timer's lambda because the work runs there, long after this handler has
    // returned.
    connect(chooser_, &OrgChooser::closedUp, this, [this](bool, int id) {
        // Chosen or not, the open section is reloaded.
        QTimer::singleShot(0, this, [this, id] { msg::guarded([this, id] { ws_->selectOrganisation(id); }); });
    });

    info_ = new QLabel(central);
    info_->setObjectName(QStringLiteral("PanelInfo"));
    info_->setFixedHeight(34);
    info_->setAlignment(Qt::AlignCenter);
    info_->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: red; }"));
    lay->addWidget(info_);

    splitter_ = new QSplitter(Qt::Vertical, central);
    splitter_->setObjectName(QStringLiteral("cxSplitter1"));
    pages_ = new LazyTabs(splitter_);
    pages_->setObjectName(QStringLiteral("cxPageControl1"));
    pages_->setUsesScrollButtons(true);
    pages_->setElideMode(Qt::ElideNone);
    protocol_ = new QFrame(splitter_);
    protocol_->setObjectName(QStringLiteral("Panel_ReportVerification"));
    auto* pl = new QVBoxLayout(protocol_);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* tb = new QToolBar(protocol_);
    tb->setObjectName(QStringLiteral("ToolBar1"));
    pl->addWidget(tb);
    auto* preview = new report::ReportView(protocol_);
    preview->setObjectName(QStringLiteral("frxPreview1"));
    preview_ = preview;
    pl->addWidget(preview, 1);
    splitter_->addWidget(pages_);
    splitter_->addWidget(protocol_);
    splitter_->setSizes({500, 192});
    protocolControl_ = new control::ProtocolPanel(protocol_, tb, preview, splitter_, this);
    lay->addWidget(splitter_, 1);
    setCentralWidget(central);

    // Tab indexes count from 0 and sections from 1, so index 4 opens section 5. Changes are
    // ignored before the first load and while the window itself adds, enables or disables tabs.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        if (switching_ || !shown_) return;
        msg::guarded([this, index] { ws_->openSection(index + 1); });
    });
}

// Makes a command, files it under its object name and puts it in the menu, or straight on the
// toolbar when `menu` is null. The workspace is asked by that name at each click whether the
// command may run, so renaming an action changes what is asked. `tag` tells apart commands that
// share one slot, such as the four that call runExchangeOperation.
QAction* TfrmData::addCommand(QMenu* menu, const char* name, const QString& caption, void (TfrmData::*slot)(), int tag) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(caption);
    a->setProperty("Tag", tag);
    // The window is the connection's context and the slot is called directly inside the lambda, so
    // sender() in the slot still gives this action. runExchangeOperation depends on that; a
    // delayed call would lose it.
    connect(a, &QAction::triggered, this, [this, slot, a] {
        if (ws_->commandAllowed(a->objectName())) (this->*slot)();
    });
    if (menu) {
        menu->addAction(a);
    } else {
        toolbar_->addAction(a);
    }
    actions_.insert(a->objectName(), a);
    return a;
}

QAction* TfrmData::addSubMenu(const char* name, const QString& caption, QStyle::StandardPixmap icon) {
    auto* menu = new QMenu(caption, this);
    auto* a = menu->menuAction();
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(caption);
    a->setIcon(style()->standardIcon(icon));
    toolbar_->addAction(a);
    // The tool button exists only once the action is on the toolbar, so this comes after
    // addAction. With InstantPopup a plain click opens the menu.
    if (auto* b = qobject_cast<QToolButton*>(toolbar_->widgetForAction(a))) b->setPopupMode(QToolButton::InstantPopup);
    actions_.insert(a->objectName(), a);
    return a;
}

void TfrmData::buildToolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    // Keeps the main window's own context menu, from which a toolbar can be hidden, from opening
    // over this one.
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, toolbar_);

    addCommand(nullptr, "dxBarButtonInfo", QStringLiteral("Реквизиты"), &TfrmData::openOrganisationDetails)
        ->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    QMenu* m = addSubMenu("dxBarSubItem5", QStringLiteral("Выходной файл"), QStyle::SP_DialogSaveButton)->menu();
    addCommand(m, "dxBarButtonMakeXML", QStringLiteral("Сформировать выходной файл"), &TfrmData::runExchangeOperation, 2);
    addCommand(m, "dxBarButtonMakeXMLAndSend", QStringLiteral("Сформировать копию выходного файла и отправить на сервер"),
               &TfrmData::runExchangeOperation, 3)
        ->setVisible(false);

    m = addSubMenu("dxBarSubItem1", QStringLiteral("Сервис"), QStyle::SP_FileDialogContentsView)->menu();
    addCommand(m, "dxBarButtonMakeForMainInst", QStringLiteral("Сформировать данные для головной ОО"),
               &TfrmData::runExchangeOperation, 1);
    addCommand(m, "dxBarButtonLoadDataFil", QStringLiteral("Загрузить данные филиала"),
               &TfrmData::loadBranchData);
    m->addSeparator();
    addCommand(m, "dxBarButton_MakeBackup", QStringLiteral("Создать резервную копию БД"), &TfrmData::runExchangeOperation, 4);
    addCommand(m, "dxBarButtonLoadFromBackup", QStringLiteral("Восстановть резервную копию БД"),
               &TfrmData::chooseAndRestoreBackup);

    QAction* printouts = addSubMenu("dxBarSubItem2", QStringLiteral("Печатные формы"), QStyle::SP_FileIcon);
    printouts->setIcon(printerIcon());
    m = printouts->menu();
    addCommand(m, "dxBarButtonReport", QStringLiteral("Отчет 1-Трелон"), &TfrmData::printReport);
    addCommand(m, "dxBarButtonReportDop", QStringLiteral("Отчет 1-Трелон (доп.)"), &TfrmData::printAdditionalReport);
    m->addSeparator();
    addCommand(m, "dxBarLargeButton2", QStringLiteral("Показатели самообследования "), &TfrmData::printSelfAssessment);

    m = addSubMenu("dxBarSubItem3", QStringLiteral("Контроль"), QStyle::SP_DialogApplyButton)->menu();
    addCommand(m, "dxBarButtonControl", QStringLiteral("Протокол контроля"), &TfrmData::runControl);

    m = addSubMenu("dxBarSubItem4", QStringLiteral("Справка"), QStyle::SP_DialogHelpButton)->menu();
    addCommand(m, "dxBarButtonHelp", QStringLiteral("Содержание"), &TfrmData::openHelp);
    addCommand(m, "dxBarButtonAbout", QStringLiteral("О Программе"), &TfrmData::showAbout);
    addCommand(m, "dxBarButtonCheckUpdate", QStringLiteral("Проверить наличие новой версии ПО"),
               &TfrmData::checkForUpdate);

    addCommand(nullptr, "dxBarLargeButton9", QStringLiteral("Выйти"), &TfrmData::exitProgram)
        ->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
}

// ---------------------------------------------------------------------------
// Showing, activation, tabs

void TfrmData::activateAndBuildTabs() {
    // Numbers are parsed and shown with "," whatever the system's settings.
    QLocale ru(QLocale::Russian, QLocale::Russia);
    // Leaves out the thousands separator: 1234.5 is shown as 1234,5 and not with a space after the
    // 1.
    ru.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(ru);
    setWindowTitle(kWindowCaption);
    protocol_->hide();
    // Activation precedes DataGrid, which ends by loading the first section. The pane hidden above
    // also keeps eventFilter from acting until the protocol is shown.
    DbActivate();
    DataGrid();
}

// Refills the chooser and the menus whether or not activation succeeded; the result only tells the
// caller. It is run again after each reconnect and does not touch the tabs.
bool TfrmData::DbActivate() {
    const bool ok = ws_->activate();
    const Organisation* o = ws_->selectedOrganisation();
    chooser_->setOrganisations(ws_->organisations(), o ? o->id : 0);
    // A restored backup may be of the other kind: the menus follow the kind read now.
    const bool branchDb = ws_->typeDB() == 1;
    action(QStringLiteral("dxBarSubItem5"))->setVisible(!branchDb);
    action(QStringLiteral("dxBarButtonLoadDataFil"))->setVisible(!branchDb);
    // This only ever hides the command. applyBranchRule sets its visibility both ways after each
    // load.
    if (!branchDb && !ws_->branchSelected()) action(QStringLiteral("dxBarButtonMakeForMainInst"))->setVisible(false);
    return ok;
}

// The steps a backup or restore runs around its work on the database file: store pending edits,
// let go of the connection, then activate again and reload the open section. The lambdas hold
// `this`, so the window must outlive the hooks.
service::DatabaseHooks TfrmData::databaseHooks() {
    service::DatabaseHooks h;
    h.checkBrowse = [this] { CheckBrowse(); };
    h.disconnect = [this] {
        // The workspace lets go before the connection is closed under it. DM may be null, and then
        // there is nothing to disconnect.
        ws_->release();
        if (DM) DM->disconnect();
    };
    h.reconnect = [this] {
        DbActivate();
        msg::guarded([this] { loadOpenSection(); });
    };
    return h;
}

// Inserts one page for each section from 1 to kSectionCount, with section s at index s - 1; other
// methods rely on that mapping. It is meant to run once for a window, since a second run would
// insert the pages again; reconnecting uses DbActivate and loadOpenSection instead.
void TfrmData::DataGrid() {
    ws_->buildPlan();
    // Inserting the first tab makes it current and emits currentChanged. The flag swallows that,
    // and the one load is made explicitly at the end, after shown_ is set.
    switching_ = true;
    // Every sheet stands at its index from the start; its content is built
    // just before it is first shown (or first asked for by sectionPage).
    for (int s = 1; s <= kSectionCount; ++s) {
        // A section with its own tab names the page from the plan; otherwise the designed sheet
        // does. With neither, names are made from the number: section 12 would become cxTab12.
        const SectionPlan* p = planOf(s);
        const DesignedSheet* d = designedSheet(s);
        auto* page = new QWidget(pages_);
        QString caption;
        if (p && p->ownTab) {
            page->setObjectName(p->tabName);
            caption = p->tabCaption;
        } else {
            page->setObjectName(d ? QString::fromUtf8(d->objectName) : QStringLiteral("cxTab%1").arg(s));
            caption = d ? QString::fromUtf8(d->caption) : QStringLiteral("Раздел %1").arg(s);
        }
        page->setProperty("Tag", s);
        // The builder is set before insertTab, because the first page inserted becomes current at
        // once.
        pages_->setBuilder(page, [this, s, page] { buildPage(s, page); });
        pages_->insertTab(s - 1, page, caption);
    }
    pages_->setCurrentIndex(0);
    switching_ = false;
    shown_ = true;
    loadOpenSection();
}

// Gives null for a section outside the plan. The pointer leads into the workspace's plan, so use
// it at once and do not keep it across a buildPlan.
const SectionPlan* TfrmData::planOf(int s) const {
    for (const auto& p : ws_->plan()) {
        if (p.section == s) return &p;
    }
    return nullptr;
}

QWidget* TfrmData::sectionPage(int s) {
    // An s out of range ends here: s = 0 asks for index -1, for which the tab control returns
    // null.
    QWidget* page = pages_->widget(s - 1);
    if (!page) return nullptr;
    pages_->build(s - 1);
    // Sub-pages too: every control of the sheet is there for the asking.
    for (auto* sub : page->findChildren<LazyTabs*>()) sub->buildAll();
    return page;
}

// Fills a page in one of three ways. A planned section with its own tab gets the full layout; a
// planned one without it gets its grid on the designed sheet, under a heading if kDopHeadings has
// one; an unplanned sheet with sub-pages is handed to the designed part. A sheet that fits none of
// these stays empty.
void TfrmData::buildPage(int s, QWidget* page) {
    const SectionPlan* p = planOf(s);
    if (p && p->ownTab) {
        buildSectionPage(*p, page);
        return;
    }
    // Designed sheets: their content is filled by the classifier and list sections.
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    for (const auto& h : kDopHeadings) {
        if (h.section != s) continue;
        QFrame* heading = headingPanel(page);
        QLayout* hl = heading->layout();
        hl->addWidget(makeLabel(heading, QString(), QString::fromUtf8(h.lines[0]), Qt::AlignCenter, false));
        hl->addWidget(makeLabel(heading, QString(), QString::fromUtf8(h.lines[1]), Qt::AlignLeft, true));
        hl->addWidget(makeLabel(heading, QString(), QString::fromUtf8(h.lines[2]), Qt::AlignLeft, false));
        lay->addWidget(heading);
    }
    if (p) {
        lay->addWidget(makeGrid(ws_->grid(s, false), p->grid.objectName), 1);
    } else if (!subPageControlName(s).isEmpty()) {
        designed::fillDesignedPage(*this, page, s);
    }
}

void TfrmData::buildSectionPage(const SectionPlan& p, QWidget* page) {
    const int s = p.section;
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // As tall as the title and units need: a title of one line leaves no empty band.
    QFrame* panel = headingPanel(page, QStringLiteral("Panel_%1").arg(s));
    QLayout* pl = panel->layout();
    pl->addWidget(makeLabel(panel, QStringLiteral("lblName_%1").arg(s), p.title, Qt::AlignCenter, true));
    pl->addWidget(makeLabel(panel, QStringLiteral("lblOKEI_%1").arg(s), p.okei, Qt::AlignLeft | Qt::AlignVCenter, false));
    lay->addWidget(panel);

    // makeGrid returns a view without a parent; the splitter or the layout below adopts it.
    FigureTableView* grid = makeGrid(ws_->grid(s, false), p.grid.objectName);
    if (p.appendix) {
        auto* split = new QSplitter(Qt::Vertical, page);
        split->setObjectName(QStringLiteral("cxSplitter_%1_Appendix").arg(s));
        split->setOpaqueResize(true);
        split->setHandleWidth(8);
        split->addWidget(grid);
        auto* bottom = new QWidget(split);
        auto* bl = new QVBoxLayout(bottom);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(0);
        QFrame* ap = headingPanel(bottom, QStringLiteral("Panel_%1_Appendix").arg(s));
        QLayout* apl = ap->layout();
        apl->addWidget(makeLabel(ap, QStringLiteral("lblName_%1_Appendix").arg(s), p.appendix->caption, Qt::AlignLeft, true));
        apl->addWidget(makeLabel(ap, QStringLiteral("lblOKEI_%1_Appendix").arg(s), p.appendix->okei, Qt::AlignLeft, false));
        bl->addWidget(ap);
        bl->addWidget(makeGrid(ws_->grid(s, true), p.appendix->grid.objectName), 1);
        split->addWidget(bottom);
        // Called once both panes are in the splitter. The main grid starts 300 high, and the
        // appendix pane takes the remaining height.
        grid->placeInSplitter(split, 300);
        lay->addWidget(split, 1);
    } else {
        lay->addWidget(grid, 1);
    }
    if (!p.footer.isEmpty())
        lay->addWidget(makeLabel(page, QStringLiteral("lblFOOTER_%1").arg(s), p.footer, Qt::AlignLeft, false));
}

// Creates a model and view pair and registers both: models_ is what unload, load and refresh go
// through, and the maps serve gridView and loadedViews. The model belongs to the window, the view
// to whatever layout takes it.
FigureTableView* TfrmData::makeGrid(FigureGrid* grid, const QString& name) {
    auto* model = new FigureTableModel(grid, this);
    models_.push_back(model);
    auto* view = new FigureTableView();
    view->setObjectName(name);
    // An appendix grid is tagged 0, so the section number marks the main grid alone.
    view->setProperty("Tag", grid->def().appendix ? 0 : grid->def().section);
    view->setFigureModel(model);
    if (grid->def().appendix) view->keepOwnRowsOnly();
    (grid->def().appendix ? appendixViews_ : views_).insert(grid->def().section, view);
    connect(model, &FigureTableModel::refused, this, &TfrmData::showRefusal);
    // CheckBrowse refreshes the models, so it waits until the view has finished handling its loss
    // of focus.
    connect(view, &FigureTableView::left, this, [this] { QTimer::singleShot(0, this, [this] { CheckBrowse(); }); });
    return view;
}

void TfrmData::loadOpenSection() { ws_->openSection(openSection()); }

// Registers a grid of a designed sheet, which must already have its model. `source` is a function
// and not a record set because the set belongs to one load; afterLoad calls it when this grid's
// section is the one loaded.
void TfrmData::addDesignedGrid(FigureTableView* view, int section, std::function<db::RecordSet*()> source) {
    designed_.push_back({view, section, std::move(source)});
    connect(view->figureModel(), &FigureTableModel::refused, this, &TfrmData::showRefusal);
    connect(view, &FigureTableView::left, this, [this] { QTimer::singleShot(0, this, [this] { CheckBrowse(); }); });
    // The view is already partly destroyed when this runs, so its pointer is only compared, never
    // followed.
    connect(view, &QObject::destroyed, this, [this, view] {
        std::erase_if(designed_, [view](const DesignedGrid& d) { return d.view == view; });
    });
}

void TfrmData::openSubPage(int section, int page) {
    msg::guarded([&] { ws_->openSubPage(section, page); });
}

void TfrmData::chooseFormOfStudy(int section, int item) {
    msg::guarded([&] { ws_->chooseFormOfStudy(section, item); });
}

// Runs after each load. Models take up their rows first, because a cursor can be restored only on
// rows that are there; the branch rule comes next, as it may move the open tab, and the
// information line then uses the caption of the tab that is open.
void TfrmData::afterLoad() {
    for (auto* m : models_) {
        // A detached model is attached even if its grid now has no rows, or it would stay
        // detached. Models that were neither detached nor given rows are left alone.
        if (m->isDetached() || m->grid()->recordSet()) m->attach();
    }
    const int loadedSection = ws_->loadedPlan().section;
    for (auto& d : designed_) {
        FigureTableModel* m = d.view->figureModel();
        // With section 42 loaded, a grid registered for 42 gets its source's record set and one
        // registered for 41 gets null, so no designed grid keeps rows of an earlier load.
        m->grid()->bind(d.section == loadedSection ? d.source() : nullptr, loadedSection);
        if (m->isDetached() || m->grid()->recordSet()) m->attach();
    }
    for (auto* v : loadedViews()) v->restoreCursor();
    applyBranchRule();
    const InfoLine line = ws_->info(pages_->tabText(pages_->currentIndex()));
    info_->setText(line.text);
    info_->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: %1; }").arg(line.color));
}

void TfrmData::applyBranchRule() {
    const bool branch = ws_->branchSelected();
    if (QAction* a = action(QStringLiteral("dxBarButtonMakeForMainInst"))) a->setVisible(branch);
    switching_ = true;
    // Indexes 0, 1 and 3 are sections 1, 2 and 4, closed while a branch is selected.
    for (int i : {0, 1, 3}) pages_->setTabEnabled(i, !branch);
    switching_ = false;
    // Disabling the open tab moves the page control on: load the tab it shows.
    if (shown_ && openSection() != ws_->openSection()) {
        QTimer::singleShot(0, this, [this] { msg::guarded([this] { ws_->openSection(openSection()); }); });
    }
}

// Returns every grid built so far, with rows or without; sheets not yet built add none. It is a
// copy, so the containers may change while a caller walks it.
std::vector<FigureTableView*> TfrmData::loadedViews() const {
    std::vector<FigureTableView*> out;
    for (auto* v : views_) out.push_back(v);
    for (auto* v : appendixViews_) out.push_back(v);
    for (const auto& d : designed_) out.push_back(d.view);
    return out;
}

void TfrmData::showRefusal(int kind, const QString& message) {
    // Shown after the edit has returned, never from inside the model.
    QTimer::singleShot(0, this, [kind, message] {
        if (kind == EntryOutcome::ConversionError) {
            msg::standardError(message);
        } else {
            msg::error(message);
        }
    });
}

// Posts pending edits and tells whether that worked; commands stop on false. The models are
// refreshed in either case, so the grids show what the record sets hold after a refusal too.
bool TfrmData::CheckBrowse() {
    const bool ok = ws_->commitPending();
    for (auto* m : models_) m->refresh();
    for (const auto& d : designed_) d.view->figureModel()->refresh();
    return ok;
}

// ---------------------------------------------------------------------------
// Closing and the wheel

void TfrmData::closeEvent(QCloseEvent* e) {
    // A refusal by the workspace keeps the window open with nothing else touched.
    if (!ws_->close()) {
        e->ignore();
        return;
    }
    // The branch-name dialog of a branch's first start ends the program when it closes.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->objectName() == QLatin1String("frmAddFil")) {
            w->hide();
            w->close();
        }
    }
    e->accept();
}

bool TfrmData::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Wheel && e != lastWheel_ && protocol_->isVisible()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Wheel turns in other windows are left out, and so are those over the preview, which
        // handles its own.
        if (w && w->window() == this && w != preview_ && !preview_->isAncestorOf(w)) {
            // The filter sees the event again at every parent it goes on to:
            // act once, and forget it when its delivery is over.
            lastWheel_ = e;
            // The next wheel event may be created at the same address and would be taken for this
            // one if the pointer were kept.
            QTimer::singleShot(0, this, [this] { lastWheel_ = nullptr; });
            // Scrolls the protocol vertically, never zooms; the event goes on as it came.
            if (QGraphicsView* view = preview_->graphicsView()) {
                QScrollBar* bar = view->verticalScrollBar();
                // A positive delta means the wheel was turned away from the user, so it is
                // subtracted to scroll up: a usual notch of 120 moves the bar from 500 to 380. The
                // bar keeps the value within its range.
                bar->setValue(bar->value() - static_cast<QWheelEvent*>(e)->angleDelta().y());
            }
        }
    }
    return QMainWindow::eventFilter(o, e);
}

// ---------------------------------------------------------------------------
// Commands of the toolbar. Each posts the pending edits first. The output
// file, service, printout, control and update commands belong to their own
// subsystems and are filled in there.

void TfrmData::openOrganisationDetails() {
    if (!CheckBrowse()) return;
    // The details window reconnects the database; on closing it activates
    // it again and the open section is reloaded.
    ws_->release();
    dlg::DetailsHooks hooks;
    hooks.typeDB = ws_->typeDB();
    hooks.dbActivate = [this] { DbActivate(); };
    hooks.reloadSection = [this] { msg::guarded([this] { loadOpenSection(); }); };
    msg::guarded([&] { dlg::openDetailsWindow(this, std::move(hooks)); });
}
void TfrmData::runExchangeOperation() {
    QObject* button = sender();
    const Organisation* o = ws_->selectedOrganisation();
    // Without an organisation there is nothing to export, but the pending edits are still stored.
    // Otherwise storing them is left to the checkBrowse hook.
    if (!o) {
        CheckBrowse();
        return;
    }
    // Copies the ids and the form now, so the hooks do not depend on `o`, which points to an entry
    // that a reload may replace.
    const control::Context gate{o->id, o->parentId, ws_->form()};
    // The orientation check weighs the figures its gate has read.
    const auto enrolment = std::make_shared<service::EnrolmentReading>();
    const control::RowsRead read = [enrolment](qint64 id, const QString& name, const validation::OrganisationRows& rows) {
        enrolment->add(id, name, rows);
    };
    exchange::OperationHooks h;
    h.checkBrowse = [this] { CheckBrowse(); };
    h.checkOutputXML = [this, gate, read] { return protocolControl_->CheckOutputXML(ws_->connection(), gate, read); };
    h.checkOutputXMLforFIL = [this, gate, read] {
        return protocolControl_->CheckOutputXMLforFIL(ws_->connection(), gate, read);
    };
    h.specificFind = [this, enrolment] { return service::SpecificFind(ws_->connection(), enrolment.get()); };
    h.specificFindFil = [this, gate, enrolment] {
        return service::SpecificFindFil(ws_->connection(), gate.organisation, enrolment.get());
    };
    h.sendXMLtoServer = [this, gate] {
        exchange::sendXMLtoServer(
            {&ws_->connection(), ws_->form(), exchange::TemplateCode, ws_->typeDB(), gate.organisation, gate.parent});
    };
    h.showChooser = [this, gate] {
        const exchange::WorkContext ctx{&ws_->connection(), ws_->form(), exchange::TemplateCode, ws_->typeDB(),
                                        gate.organisation, gate.parent};
        // The context is built when the chooser is asked for and copied into the writer actions,
        // while the organisation and its parent stay those captured at the start of the command.
        exchange::ChooserActions a = exchange::writerActions([ctx] { return ctx; });
        a.openFolder = exchange::openFolderInShell;
        a.makeBackup = [this](const QString& folder) { return service::MakeBackup(folder, databaseHooks()); };
        exchange::showShellTView(a, this);
    };
    msg::guarded([&] { exchange::runExchangeOperation(button, h); });
}
void TfrmData::loadBranchData() {
    const Organisation* o = ws_->selectedOrganisation();
    // The selected organisation's parent id, or 0 when none is selected. Edits are not posted here
    // but through the first hook.
    const qint64 head = o ? o->parentId : 0;
    msg::guarded([&] {
        service::loadBranchData(this, {[this] { CheckBrowse(); }, head, [this] {
                                                        DbActivate();
                                                        msg::guarded([this] { loadOpenSection(); });
                                                    }});
    });
}
void TfrmData::chooseAndRestoreBackup() {
    msg::guarded([&] { service::chooseAndRestoreBackup(this, databaseHooks()); });
}
void TfrmData::printReport() {
    // The report is made from the database connection, so edits not yet posted would be absent
    // from it; if posting fails, nothing is printed.
    if (!CheckBrowse()) return;
    const Organisation* o = ws_->selectedOrganisation();
    if (o) msg::guarded([&] { printouts::printReport(ws_->connection(), o->id, ws_->form(), this); });
}
void TfrmData::printAdditionalReport() {
    if (!CheckBrowse()) return;
    const Organisation* o = ws_->selectedOrganisation();
    if (o) msg::guarded([&] { printouts::printAdditionalReport(ws_->connection(), o->id, ws_->form(), this); });
}
void TfrmData::printSelfAssessment() {
    if (!CheckBrowse()) return;
    const Organisation* o = ws_->selectedOrganisation();
    // Takes the organisation's `ter` where the other two printouts take the form.
    if (o) msg::guarded([&] { printouts::printSelfAssessment(ws_->connection(), o->id, o->ter, this); });
}
void TfrmData::runControl() {
    if (!CheckBrowse()) return;
    const Organisation* o = ws_->selectedOrganisation();
    if (!o) return;
    msg::guarded([&] { protocolControl_->runControl(ws_->connection(), {o->id, o->parentId, ws_->form()}); });
}
void TfrmData::openHelp() {
    if (CheckBrowse()) dlg::openHelp();
}
void TfrmData::showAbout() {
    if (CheckBrowse()) dlg::showAboutBox(this);
}
void TfrmData::checkForUpdate() {
    if (CheckBrowse()) msg::guarded([this] { exchange::checkForUpdate(this); });
}
void TfrmData::exitProgram() { dlg::exitProgram(this); }

}  // namespace trelon::ws

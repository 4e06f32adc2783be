#include "workspace/designed/ui/designedtabs.h"

#include "app/dm.h"
#include "platform/messages.h"
#include "platform/sections.h"
#include "workspace/designed/core/designedgrids.h"
#include "workspace/designed/ui/designedhost.h"
#include "workspace/designed/ui/ellipsisdelegate.h"
#include "workspace/designed/ui/footerbar.h"
#include "workspace/designed/ui/listmodel.h"
#include "workspace/designed/ui/listview.h"
#include "workspace/designed/ui/rowsorwidths.h"
#include "workspace/pickers/ui/pickerdialog.h"
#include "workspace/ui/figureview.h"
#include "workspace/ui/headingpanel.h"
#include "workspace/ui/lazytabs.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace trelon::ws::designed {

namespace {

using msg::guarded;

QLabel* label(QWidget* parent, const QString& text, Qt::Alignment align, bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAlignment(align);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Everything the designed sheets of one window hold.
class DesignedTabs : public QObject {
public:
    explicit DesignedTabs(DesignedHost& w) : QObject(w.hostWidget()), w_(w) {
        setObjectName(QStringLiteral("DesignedTabs"));
        menu_ = new QMenu(w.hostWidget());
        menu_->setObjectName(QStringLiteral("EditButtonPopup"));
        auto* add = menu_->addAction(QStringLiteral("Добавить запись"));
        add->setObjectName(QStringLiteral("AddNewRec"));
        add->setIcon(w.hostWidget()->style()->standardIcon(QStyle::SP_FileDialogNewFolder));
        auto* del = menu_->addAction(QStringLiteral("Удалить запись"));
        del->setObjectName(QStringLiteral("DelRec"));
        del->setIcon(w.hostWidget()->style()->standardIcon(QStyle::SP_TrashIcon));
        connect(add, &QAction::triggered, this, [this] { guarded([this] { addBreakdownRows(); }); });
        connect(del, &QAction::triggered, this, [this] { guarded([this] { deleteCurrentBreakdownRow(); }); });
        // After every load of the window the list grids show their sets anew.
        connect(&w.workspace(), &Workspace::loaded, this, [this] {
            // A reconnect reopens the branch list with branches: show the open sub-page's kind again.
            if (filPages_ && filPages_->currentIndex() != 0 && ws().loadedPlan().section == section::S1_2) {
                if (db::RecordSet* rs = dmSet(&TDM::T_LIST_FIL)) guarded([&] { showListFil(*rs, filPages_->currentIndex()); });
            }
            for (auto* m : lists_) m->reset();
        });
        connect(&w.workspace(), &Workspace::commitEditorsRequested, this, [this] {
            for (auto* v : listViews_) v->commitActiveEditor();
        }, Qt::DirectConnection);
    }

    static DesignedTabs& of(DesignedHost& w) {
        if (auto* d = w.hostWidget()->findChild<DesignedTabs*>(QStringLiteral("DesignedTabs"), Qt::FindDirectChildrenOnly)) return *d;
        return *new DesignedTabs(w);
    }

    void fill(QWidget* page, int section) {
        auto* lay = qobject_cast<QVBoxLayout*>(page->layout());
        if (!lay) lay = new QVBoxLayout(page);
        if (const DesignedTab* t = classifierTab(section)) {
            fillClassifier(page, lay, *t);
        } else if (section == section::S1_2) {
            fillBranches(page, lay);
        } else if (section == section::S1_4) {
            fillFounders(page, lay);
        } else if (section == section::S7_4_DOP) {
            fillProgrammes(page, lay);
        }
    }

private:
    Workspace& ws() { return w_.workspace(); }

    // The record set a grid of (section, sub-page) shows: only while that
    // sub-page is the one loaded.
    std::function<db::RecordSet*()> sourceOf(int section, int subPage, Dataset d) {
        // The plan is compared at each call, not when the grid is built, because several sub-pages
        // share one dataset. While section 8 has sub-page 0 loaded, the grid of sub-page 1 gets
        // null instead of the other sub-page's rows.
        return [this, section, subPage, d]() -> db::RecordSet* {
            const LoadPlan& p = ws().loadedPlan();
            if (p.section != section || p.subPage != subPage) return nullptr;
            return ws().dataset(d);
        };
    }

    FigureTableView* designedView(QWidget* parent, const DesignedGrid& g, int section, Dataset d) {
        GridDef def = g.grid;
        if (g.kind != GridKind::Breakdown && DM && DM->isConnected() && !ws().databaseDamaged())
            applyLayoutFormats(DM->DBConn(), kFormId, section, def);
        auto grid = std::make_unique<FigureGrid>(def, false);
        const QString name = def.objectName;
        FigureGrid* raw = grid.get();
        grid->look = [this, name, raw](int row, int col) {
            return designedLook(name, ws().carriedOver(), row, printedColumn(raw->def().columns[size_t(col - 1)].field));
        };
        grid->locked = [this, name](int row, int, const QString& field) {
            return designedReadOnly(name, ws().carriedOver(), row, printedColumn(field));
        };
        grids_.push_back(std::move(grid));
        auto* model = new FigureTableModel(raw, this);
        auto* view = new FigureTableView(parent);
        view->setObjectName(name);
        view->setProperty("Tag", section);
        view->setFigureModel(model);
        w_.addDesignedGrid(view, section, sourceOf(section, g.subPage, d));
        if (g.kind == GridKind::Breakdown) {
            breakdownViews_[{section, g.subPage}] = view;
            for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(view),
                                         static_cast<QAbstractItemView*>(view->frozenView())}) {
                v->setItemDelegateForColumn(0, new EllipsisDelegate(
                                                   [this, view](const QModelIndex& i, QPoint at) {
                                                       view->setCurrentIndex(i);
                                                       menu_->popup(at);
                                                   },
                                                   v));
                v->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(v, &QWidget::customContextMenuRequested, this, [this, v, view](const QPoint& pos) {
                    const QModelIndex i = v->indexAt(pos);
                    if (i.isValid()) view->setCurrentIndex(i);
                    menu_->popup(v->viewport()->mapToGlobal(pos));
                });
            }
            emptyRowButton(view);
        }
        return view;
    }

    // An empty breakdown grid has no row to carry the ellipsis button: the
    // button stands where the first row's would, so the first entry can be added.
    void emptyRowButton(FigureTableView* view) {
        auto* b = new QToolButton(view);
        b->setObjectName(view->objectName() + QStringLiteral("_EditButton"));
        b->setText(QStringLiteral("…"));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, b] { menu_->popup(b->mapToGlobal(QPoint(0, b->height()))); });
        auto place = [view, b] {
            const bool empty = view->model()->rowCount() == 0 && view->model()->columnCount() > 0;
            const int h = view->verticalHeader()->defaultSectionSize();
            const QRect vp = view->viewport()->geometry();
            b->setGeometry(vp.left() + view->columnWidth(0) - 18, vp.top() + 1, 17, h - 2);
            b->setVisible(empty);
            b->raise();
        };
        onRowsOrWidths(view, b, place);
        connect(view->model(), &QAbstractItemModel::layoutChanged, b, place);
        connect(view->horizontalHeader(), &QHeaderView::geometriesChanged, b, place);
        place();
    }

    void fillClassifier(QWidget* page, QVBoxLayout* lay, const DesignedTab& t) {
        const int s = t.section;
        QFrame* panel = heading(page, lay);
        panel->layout()->addWidget(label(panel, t.title, Qt::AlignCenter, true));
        if (t.formOfStudy) {
            // One line of choices under its caption, no wider band than the buttons need.
            auto* box = new QGroupBox(kFormOfStudyCaption, panel);
            box->setObjectName(QStringLiteral("RadioGroup_%1").arg(s));
            box->setFlat(true);
            auto* bl = new QHBoxLayout(box);
            bl->setContentsMargins(4, 0, 4, 0);
            auto* group = new QButtonGroup(box);
            for (int i = 0; i < int(kFormOfStudyItems.size()); ++i) {
                auto* b = new QRadioButton(kFormOfStudyItems[i], box);
                group->addButton(b, i);
                bl->addWidget(b);
                b->setChecked(i == ws().formOfStudyItem(s));
            }
            bl->addStretch(1);
            connect(group, &QButtonGroup::idClicked, this, [this, s](int id) { w_.chooseFormOfStudy(s, id); });
            panel->layout()->addWidget(box);
        }
        auto* pc = new LazyTabs(page);
        pc->setObjectName(t.pageControl);
        for (size_t i = 0; i < t.subPages.size(); ++i) {
            auto* sub = new QWidget(pc);
            sub->setObjectName(QStringLiteral("%1_%2").arg(t.pageControl).arg(i));
            pc->addTab(sub, t.subPages[i].caption);
        }
        // A sub-page's grids are built when it is first shown.
        for (size_t i = 0; i < t.subPages.size(); ++i) {
            QWidget* sub = pc->widget(int(i));
            pc->setBuilder(sub, [this, sub, s, &sp = t.subPages[i]] { fillSubPage(sub, s, sp); });
        }
        // "Итоговые строки" is the sub-page a classifier tab first shows.
        pc->setCurrentIndex(ws().subPage(s));
        pc->build(pc->currentIndex());
        connect(pc, &QTabWidget::currentChanged, this, [this, s](int i) { w_.openSubPage(s, i); });
        lay->addWidget(pc, 1);
        if (!t.footnote.isEmpty()) lay->addWidget(label(page, t.footnote, Qt::AlignLeft));
    }

    void fillSubPage(QWidget* sub, int s, const DesignedSubPage& sp) {
        auto* sl = new QVBoxLayout(sub);
        sl->setContentsMargins(2, 2, 2, 2);
        sl->setSpacing(2);
        sl->addWidget(label(sub, sp.rowCaption, Qt::AlignCenter, true));
        sl->addWidget(label(sub, sp.okei, Qt::AlignLeft));
        const DesignedGrid& g = sp.grids.front();
        if (g.kind == GridKind::Breakdown) {
            FigureTableView* v = designedView(sub, g, s, Dataset::DataR);
            sl->addWidget(v, 1);
            if (g.footer) sl->addWidget(new FooterBar(v, designedGrid(g.grid.objectName), sub));
        } else if (sp.grids.size() > 1) {
            // Total grid of a fixed height, then the appendix under a splitter.
            auto* split = new QSplitter(Qt::Vertical, sub);
            split->setOpaqueResize(true);
            FigureTableView* total = designedView(split, g, s, Dataset::Data);
            split->addWidget(total);
            auto* bottom = new QWidget(split);
            auto* bl = new QVBoxLayout(bottom);
            bl->setContentsMargins(0, 0, 0, 0);
            bl->addWidget(label(bottom, sp.appendixCaption, Qt::AlignLeft, true));
            bl->addWidget(label(bottom, sp.appendixOkei, Qt::AlignLeft));
            FigureTableView* appendix = designedView(bottom, sp.grids[1], s, Dataset::DataAppendix);
            appendix->keepOwnRowsOnly();
            bl->addWidget(appendix, 1);
            split->addWidget(bottom);
            total->placeInSplitter(split, 300);
            sl->addWidget(split, 1);
        } else {
            sl->addWidget(designedView(sub, g, s, Dataset::Data), 1);
        }
        if (!sp.footnote.isEmpty()) sl->addWidget(label(sub, sp.footnote, Qt::AlignLeft));
    }

    // The heading panel at the top of a designed tab, as the generated tabs have theirs.
    static QFrame* heading(QWidget* page, QVBoxLayout* lay) {
        QFrame* panel = headingPanel(page);
        lay->addWidget(panel);
        return panel;
    }

    // A list grid that posts when the focus leaves it, as the figure grids do.
    ListView* registered(ListView* v) {
        listViews_.push_back(v);
        connect(qApp, &QApplication::focusChanged, v, [this, v](QWidget* old, QWidget* now) {
            const auto inside = [v](QWidget* x) { return x && (x == v || v->isAncestorOf(x)); };
            if (inside(old) && !inside(now)) QTimer::singleShot(0, w_.hostWidget(), [this] { w_.CheckBrowse(); });
        });
        return v;
    }

    ListModel* listModel(std::function<db::RecordSet*()> source, std::vector<ListColumn> cols) {
        auto* m = new ListModel(std::move(source), std::move(cols), this);
        // Models listed here are reset after every load; a list model created without this
        // function would go on showing its old rows.
        lists_.push_back(m);
        return m;
    }

    // The row just added is the one the next command works on, and the keys
    // typed next go into its first cell: left on the button, they were lost
    // and a space pressed "Добавить" again.
    static void showCurrentRow(QTableView* v, db::RecordSet* rs) {
        if (v && rs && rs->isOpen() && rs->current() >= 0 && rs->current() < v->model()->rowCount()) {
            v->setCurrentIndex(v->model()->index(rs->current(), 0));
            v->setFocus(Qt::OtherFocusReason);
        }
    }

    // The panel with "Добавить" and "Удалить" of a list section.
    static std::pair<QPushButton*, QPushButton*> buttons(QWidget* parent, QVBoxLayout* lay, const char* addName,
                                                         const char* deleteName, int margin = 2) {
        // The two buttons are returned unconnected, the add button first, and each list section
        // attaches its own handlers.
        auto* panel = new QWidget(parent);
        auto* pl = new QHBoxLayout(panel);
        pl->setContentsMargins(margin, margin, margin, margin);
        auto* add = new QPushButton(QStringLiteral("Добавить"), panel);
        add->setObjectName(QString::fromLatin1(addName));
        auto* del = new QPushButton(QStringLiteral("Удалить"), panel);
        del->setObjectName(QString::fromLatin1(deleteName));
        pl->addWidget(add);
        pl->addWidget(del);
        pl->addStretch(1);
        lay->addWidget(panel);
        return {add, del};
    }

    // New branches and founders are stored under the parent's id, not the id of the selected
    // organisation itself. With nothing selected the result is 0.
    int headOrganisation() {
        const Organisation* o = ws().selectedOrganisation();
        return o ? o->parentId : 0;
    }

    // Takes a pointer to a TDM member, so the set is looked up at each call and a set replaced in
    // the data module is picked up. The result is null without a connection, and callers have to
    // allow for that.
    static db::RecordSet* dmSet(std::unique_ptr<db::RecordSet> TDM::*member) {
        return DM && DM->isConnected() ? (DM->*member).get() : nullptr;
    }

    void fillBranches(QWidget* page, QVBoxLayout* lay) {
        QFrame* panel = heading(page, lay);
        panel->layout()->addWidget(label(panel,
                                         QStringLiteral("1.2. Сведения о филиалах и представительствах (на конец "
                                                        "отчетного года; заполняют организации, у которых в кодовой "
                                                        "зоне бланка  по  гр.7 проставлен код \"1\")"),
                                         Qt::AlignCenter, true));
        const auto [add, del] = buttons(page, lay, "Button2", "Button3");
        auto* pc = new QTabWidget(page);
        pc->setObjectName(QStringLiteral("PC_ADD_FIL"));
        const auto source = [] { return dmSet(&TDM::T_LIST_FIL); };
        const ListColumn okato{QStringLiteral("OKATO"), QStringLiteral("Код территории Российской Федерации по ОКТМО"),
                               ListColumn::Text, 120};
        const ListColumn oksm{QStringLiteral("OKSM"), QStringLiteral("Код страны по ОКСМ"), ListColumn::Text, 80};
        std::vector<ListColumn> branches = {
            {QStringLiteral("Name"), QStringLiteral("Наименование филиала (полное наименование)"), ListColumn::Text, 300},
            okato, oksm};
        static const char* programmes[] = {
            "общее образование", "программы подготовки квалифици- рованных рабочих, служащих",
            "программы подготовки специалистов среднего звена", "программы бакалавриата", "программы магистратуры",
            "программы специалитета", "аспирантура (адъюнктура)", "докторантура", "интернатура", "ординатура",
            "ассистентура- стажировка", "повышение квалификации и (или) переподготовка "};
        for (int i = 0; i < 12; ++i) {
            branches.push_back({QStringLiteral("KOD_EDU_PROG_%1").arg(i + 1),
                                QStringLiteral("Реализуемые образовательные программы|") + QString::fromUtf8(programmes[i]),
                                ListColumn::Check, 90});
        }
        ListModel* fil = listModel(source, branches);
        ListModel* rep = listModel(
            source,
            {{QStringLiteral("Name"), QStringLiteral("Наименование представительства (полное наименование)"),
              ListColumn::Text, 300},
             okato, oksm});
        pc->addTab(registered(listView(pc, QStringLiteral("DBGridEh40"), fil, false)), QStringLiteral("Филиалы"));
        pc->addTab(registered(listView(pc, QStringLiteral("DBGridEh10"), rep, false)), QStringLiteral("Представительства"));
        filPages_ = pc;
        lay->addWidget(pc, 1);
        connect(pc, &QTabWidget::currentChanged, this, [fil, rep](int i) {
            guarded([i] {
                if (db::RecordSet* rs = dmSet(&TDM::T_LIST_FIL)) showListFil(*rs, i);
            });
            fil->reset();
            rep->reset();
        });
        // Both grids show the one list: each follows what a command does to it.
        const auto followBoth = [fil, rep](const std::function<void()>& command) {
            fil->follow([&] { rep->follow(command); });
        };
        connect(add, &QPushButton::clicked, this, [this, pc, followBoth] {
            followBoth([&] {
                guarded([&] {
                    if (db::RecordSet* rs = dmSet(&TDM::T_LIST_FIL)) addListFil(*rs, pc->currentIndex(), headOrganisation());
                });
            });
            showCurrentRow(qobject_cast<QTableView*>(pc->currentWidget()), dmSet(&TDM::T_LIST_FIL));
        });
        connect(del, &QPushButton::clicked, this, [pc, followBoth] {
            followBoth([&] {
                guarded([pc] {
                    auto* v = qobject_cast<QTableView*>(pc->currentWidget());
                    db::RecordSet* rs = dmSet(&TDM::T_LIST_FIL);
                    if (rs && v && v->currentIndex().isValid()) rs->setCurrent(v->currentIndex().row());
                    askAndDelete(rs, v && v->indexWidget(v->currentIndex()));
                });
            });
        });
    }

    void fillFounders(QWidget* page, QVBoxLayout* lay) {
        QFrame* panel = heading(page, lay);
        panel->layout()->addWidget(label(panel,
                                         QStringLiteral("1.4. Перечень учредителей (заполняют организации, у которых "
                                                        "в кодовой зоне бланка  по  гр.7 проставлен код \"1\"))"),
                                         Qt::AlignCenter, true));
        const auto [add, del] = buttons(page, lay, "Button5", "Button6");
        auto* pc = new QTabWidget(page);
        pc->setObjectName(QStringLiteral("PC_ADD_UCH"));
        ListModel* m = listModel([] { return dmSet(&TDM::T_LIST_UCH); },
                                 {{QStringLiteral("Name"),
                                   QStringLiteral("Для юридических лиц - полное наименование учредителя по Уставу; для "
                                                  "физических лиц - фамилия, имя, отчество учредителя|1"),
                                   ListColumn::Text, 350},
                                  {QStringLiteral("POST"), QStringLiteral("Адрес|2"), ListColumn::Text, 250},
                                  {QStringLiteral("KOD_TEL"), QStringLiteral("Междугородний телефонный код|3"),
                                   ListColumn::Text, 100},
                                  {QStringLiteral("TEL"), QStringLiteral("Контактный телефон|4"), ListColumn::Text, 110},
                                  {QStringLiteral("EMAIL"), QStringLiteral("Адрес электронной почты|5"), ListColumn::Text,
                                   150}});
        QTableView* v = registered(listView(pc, QStringLiteral("DBGridEh26"), m, true));
        pc->addTab(v, QStringLiteral("Учредитель"));
        lay->addWidget(pc, 1);
        connect(pc, &QTabWidget::currentChanged, this, [] {
            guarded([] {
                db::RecordSet* rs = dmSet(&TDM::T_LIST_UCH);
                if (rs && rs->isOpen() && rs->isEditing()) rs->post();
            });
        });
        connect(add, &QPushButton::clicked, this, [this, pc, v, m] {
            m->follow([&] {
                guarded([&] {
                    if (db::RecordSet* rs = dmSet(&TDM::T_LIST_UCH)) addFounder(*rs, pc->currentIndex(), headOrganisation());
                });
            });
            showCurrentRow(v, dmSet(&TDM::T_LIST_UCH));
        });
        connect(del, &QPushButton::clicked, this, [v, m] {
            m->follow([&] {
                guarded([v] {
                    db::RecordSet* rs = dmSet(&TDM::T_LIST_UCH);
                    if (rs && rs->isOpen() && v->currentIndex().isValid()) rs->setCurrent(v->currentIndex().row());
                    askAndDelete(rs, v->indexWidget(v->currentIndex()));
                });
            });
        });
    }

    void fillProgrammes(QWidget* page, QVBoxLayout* lay) {
        QFrame* panel = heading(page, lay);
        panel->layout()->addWidget(label(panel,
                                         QStringLiteral("7.4. (Доп.) Сведения о программах повышения квалификации и "
                                                        "профессиональной переподготовки,  реализуемых на базе "
                                                        "образовательных программ и направлений подготовки"),
                                         Qt::AlignCenter));
        panel->layout()->addWidget(label(
            panel, QStringLiteral("Раздел 7.4. (Доп.) заполняют вузы и их филиалы транспортной направленности"),
            Qt::AlignLeft, true));
        auto* pc = new QTabWidget(page);
        pc->setObjectName(QStringLiteral("PC_ADD_POV_KVAL"));
        const QString students = QStringLiteral(
            "Численность студентов, обучающихся по образовательным программам и направлениям подготовки, отражающим "
            "специфику образовательной организации, по формам обучения|");
        const QString hours = QStringLiteral("Количество часов|4");
        const QString output = QStringLiteral(
            "Выпуск по программам с 01 сентября года, предшествующего отчетному, по 31 августа отчетного года|5");

        auto* first = new QWidget(pc);
        auto* fl = new QVBoxLayout(first);
        fl->setContentsMargins(2, 2, 2, 2);
        fl->setSpacing(2);
        fl->addWidget(label(first,
                            QStringLiteral("В том числе (из стр.01) по программам повышения квалификации и "
                                           "профессиональной переподготовки"),
                            Qt::AlignCenter, true));
        const auto [add, del] = buttons(first, fl, "Button1", "Button4", 0);
        fl->addWidget(label(first, QStringLiteral("Код по ОКЕИ: единица - 642, человек - 792"), Qt::AlignLeft));
        ListModel* m = listModel(
            sourceOf(section::S7_4_DOP, 0, Dataset::PovKval),
            {{QStringLiteral("Name"),
              QStringLiteral("Наименование программы повышения квалификации и профессиональной переподготовки|1"),
              ListColumn::Text, 350},
             {QStringLiteral("Kod"), QStringLiteral("Код направления подготовки, специальности|3"), ListColumn::Text, 120},
             {QStringLiteral("GR4"), hours, ListColumn::Figure, 80},
             {QStringLiteral("GR5"), output, ListColumn::Figure, 120},
             {QStringLiteral("GR6"), students + QStringLiteral("очное|6"), ListColumn::Figure, 80},
             {QStringLiteral("GR7"), students + QStringLiteral("очно-заочное|7"), ListColumn::Figure, 80},
             {QStringLiteral("GR8"), students + QStringLiteral("заочное|8"), ListColumn::Figure, 80}});
        QTableView* v = registered(listView(first, QStringLiteral("DBGridEh4"), m, true));
        fl->addWidget(v, 1);
        pc->addTab(first, QStringLiteral("Программы повыш. квал. и проф. переподг."));

        DesignedGrid total;
        total.kind = GridKind::PovTotal;
        total.subPage = 1;
        total.grid.objectName = QStringLiteral("DBGridEh5");
        total.grid.section = section::S7_4_DOP;
        {
            ColumnDef name;
            name.number = 1;
            name.field = QStringLiteral("ID_ROW_NAME");
            name.title = QStringLiteral(" |1");
            name.width = 300;
            name.label = true;
            name.align = Align::Left;
            ColumnDef num = name;
            num.number = 2;
            num.field = QStringLiteral("ID_ROW_NUM_Display");
            num.title = QStringLiteral("№ строки|2");
            num.width = 45;
            num.align = Align::Center;
            total.grid.columns = {name, num};
            const QString titles[] = {hours, output, students + QStringLiteral("очное|6"),
                                      students + QStringLiteral("очно-заочное|7"),
                                      students + QStringLiteral("заочное|8")};
            for (int n = 4; n <= 8; ++n) {
                ColumnDef c;
                c.number = int(total.grid.columns.size()) + 1;
                c.field = QStringLiteral("GR%1").arg(n);
                c.title = titles[n - 4];
                c.width = 90;
                total.grid.columns.push_back(c);
            }
            total.grid.frozenColumns = 2;
        }
        auto* second = new QWidget(pc);
        auto* sl = new QVBoxLayout(second);
        sl->setContentsMargins(2, 2, 2, 2);
        sl->addWidget(designedView(second, total, section::S7_4_DOP, Dataset::DataPovKval), 1);
        pc->addTab(second, kTotalsCaption);
        pc->setCurrentIndex(ws().subPage(section::S7_4_DOP));
        connect(pc, &QTabWidget::currentChanged, this, [this](int i) { w_.openSubPage(section::S7_4_DOP, i); });
        lay->addWidget(pc, 1);

        connect(add, &QPushButton::clicked, this, [this, pc, v, m] {
            m->follow([&] {
                guarded([&] {
                    // The row belongs to the organisation the programmes were loaded for.
                    db::RecordSet* rs = ws().dataset(Dataset::PovKval);
                    if (rs && ws().loadedPlan().section == section::S7_4_DOP)
                        addProgramme(*rs, pc->currentIndex(), ws().loadedOrganisation(), kFormId);
                });
            });
            showCurrentRow(v, m->set());
        });
        connect(del, &QPushButton::clicked, this, [this, v, m] {
            bool deleted = false;
            m->follow([&] {
                guarded([&] {
                    db::RecordSet* rs = ws().loadedPlan().section == section::S7_4_DOP ? ws().dataset(Dataset::PovKval) : nullptr;
                    if (rs && rs->isOpen() && v->currentIndex().isValid()) rs->setCurrent(v->currentIndex().row());
                    deleted = askAndDelete(rs, v->indexWidget(v->currentIndex()));
                });
            });
            // The total row follows the programmes at once.
            if (deleted) w_.CheckBrowse();
        });
    }

    // The breakdown grid of the loaded sub-page, if one is loaded.
    FigureTableView* loadedBreakdown() {
        const LoadPlan& p = ws().loadedPlan();
        // Total sub-pages use another loader and end here, so the row commands get no view for
        // them.
        if (p.loader != Loader::ClassifierBreakdown) return nullptr;
        const auto it = breakdownViews_.find({p.section, p.subPage});
        return it == breakdownViews_.end() ? nullptr : it->second;
    }

    void addBreakdownRows() {
        const int tag = w_.openSection();
        const Picker p = addBreakdownPicker(tag, ws().carriedOver());
        if (p == Picker::None) return;
        const LoadPlan& loaded = ws().loadedPlan();
        db::RecordSet* rows = ws().dataset(Dataset::DataR);
        FigureTableView* view = loadedBreakdown();
        if (loaded.section != tag || !view || !rows || !rows->isOpen()) return;
        auto shown = [view] { view->figureModel()->attach(); };
        if (const PickerLauncher& launch = pickerLauncher().get()) {
            launch(w_.hostWidget(), p, tag, loaded.subPage);
        } else {
            // The picker appends the chosen entries to the breakdown rows of the loaded sub-page.
            pickers::showPicker(w_.hostWidget(), DM->DBConn(), tag, loaded.subPage,
                                {ws().loadedOrganisation(), kFormId, loaded.vo}, *rows, shown);
        }
        shown();
    }

    void deleteCurrentBreakdownRow() {
        const int tag = w_.openSection();
        FigureTableView* view = loadedBreakdown();
        db::RecordSet* rs = view ? ws().dataset(Dataset::DataR) : nullptr;
        const bool editorOpen = view && view->indexWidget(view->currentIndex());
        if (rs && view->currentIndex().isValid() && !rs->isEditing()) rs->setCurrent(view->currentIndex().row());
        if (deleteBreakdownRow(rs, tag, ws().carriedOver(), editorOpen)) view->figureModel()->attach();
    }

    DesignedHost& w_;
    QMenu* menu_ = nullptr;
    std::map<std::pair<int, int>, FigureTableView*> breakdownViews_;  // by section and sub-page
    // Owns the grids that the figure models and the look rules refer to by plain pointer, so
    // entries must not be removed while those views exist.
    std::vector<std::unique_ptr<FigureGrid>> grids_;
    std::vector<ListModel*> lists_;
    // Plain pointers to views that belong to their pages. Nothing takes an entry out, so the pages
    // must live as long as commitEditors can be called.
    std::vector<ListView*> listViews_;
    // Null until the page of section 2 is filled, which the loaded hook has to check.
    QTabWidget* filPages_ = nullptr;
};

}  // namespace

void fillDesignedPage(DesignedHost& w, QWidget* page, int section) { DesignedTabs::of(w).fill(page, section); }

Seam<PickerLauncher>& pickerLauncher() {
    static Seam<PickerLauncher> l;
    return l;
}

}  // namespace trelon::ws::designed

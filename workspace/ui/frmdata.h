#pragma once
// The data-entry window: toolbar, organisation chooser, information line,
// one tab per section, the protocol panel. Holds the working context.
#include "workspace/core/controller.h"
#include "workspace/designed/ui/designedhost.h"
#include "exchange/service/backup.h"
#include "workspace/ui/figureview.h"

#include <QMainWindow>
#include <QMap>

class QAction;
class QLabel;
class QSplitter;
class QTabWidget;
class QToolBar;
class QFrame;

namespace trelon::report {
class ReportView;
}
namespace trelon::control {
class ProtocolPanel;
}

namespace trelon::ws {

class LazyTabs;
class OrgChooser;

class TfrmData : public QMainWindow, public designed::DesignedHost {
    Q_OBJECT
public:
    explicit TfrmData(QWidget* parent = nullptr);
    TfrmData(std::unique_ptr<Workspace> workspace, QWidget* parent = nullptr);
    ~TfrmData() override;

    // Creates the window, runs activateAndBuildTabs and shows it maximised. A
    // failure while the tabs are built or the first section loads throws db::Error.
    static TfrmData* createAndShow();

    Workspace& workspace() override { return *ws_; }
    QWidget* hostWidget() override { return this; }
    QTabWidget* pages() const;
    QAction* action(const QString& name) const;
    // The grid of a built section; its tab is built first if it was not yet.
    FigureTableView* gridView(int section, bool appendix = false);
    // The tab sheet of a section with its controls. A sheet's content is
    // built when it is first shown or first asked for here.
    QWidget* sectionPage(int section);
    // The protocol panel's preview (frxPreview1) and the panel itself.
    report::ReportView* protocolPreview() const { return preview_; }
    QFrame* protocolPanel() const { return protocol_; }
    // The control protocol's panel logic: the control run and the gates.
    control::ProtocolPanel* protocolControl() const { return protocolControl_; }

    // Context as the other subsystems read it.
    int CurFormID() const { return ws_->form(); }
    QString TemplateCode() const { return trelon::TemplateCode; }
    int TypeDB() const { return ws_->typeDB(); }
    int CurrentVO() const { return ws_->currentVO(); }
    int openSection() const override;

    // A grid of a designed tab: it shows source() after every load of its
    // section (nothing otherwise), and is posted and committed like the built
    // grids. The window owns neither the view nor the grid.
    void addDesignedGrid(FigureTableView* view, int section, std::function<db::RecordSet*()> source) override;

    // Context, activation, menu by the kind of database, tabs, first section.
    void activateAndBuildTabs();
    // DbActivate: reconnects and re-reads the kind of database and the list.
    bool DbActivate();
    // Posts the pending edits behind the open tab; false when a post was refused.
    bool CheckBrowse() override;

public slots:
    // Reloads the open tab for the current context.
    void loadOpenSection();
    // The designed tabs' sub-page controls and form-of-study choosers.
    void openSubPage(int section, int page) override;
    void chooseFormOfStudy(int section, int item) override;

    // Toolbar commands; later subsystems fill their bodies.
    void openOrganisationDetails();
    void runExchangeOperation();
    void loadBranchData();
    void chooseAndRestoreBackup();
    void printReport();
    void printAdditionalReport();
    void printSelfAssessment();
    void runControl();
    void openHelp();
    void showAbout();
    void checkForUpdate();
    void exitProgram();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildWindow();
    void buildToolbar();
    QAction* addCommand(QMenu* menu, const char* name, const QString& caption, void (TfrmData::*slot)(), int tag = 0);
    QAction* addSubMenu(const char* name, const QString& caption, QStyle::StandardPixmap icon);
    void DataGrid();
    const SectionPlan* planOf(int section) const;
    void buildPage(int section, QWidget* page);
    void buildSectionPage(const SectionPlan& p, QWidget* page);
    FigureTableView* makeGrid(FigureGrid* grid, const QString& name);
    void afterLoad();
    void applyBranchRule();
    service::DatabaseHooks databaseHooks();
    void showRefusal(int kind, const QString& message);
    std::vector<FigureTableView*> loadedViews() const;

    std::unique_ptr<Workspace> ws_;
    QToolBar* toolbar_ = nullptr;
    QMap<QString, QAction*> actions_;
    OrgChooser* chooser_ = nullptr;
    QLabel* info_ = nullptr;
    LazyTabs* pages_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QFrame* protocol_ = nullptr;
    report::ReportView* preview_ = nullptr;
    control::ProtocolPanel* protocolControl_ = nullptr;
    QMap<int, FigureTableView*> views_, appendixViews_;
    std::vector<FigureTableModel*> models_;
    struct DesignedGrid {
        FigureTableView* view;
        int section;
        std::function<db::RecordSet*()> source;
    };
    std::vector<DesignedGrid> designed_;
    bool shown_ = false;
    bool switching_ = false;
    const QEvent* lastWheel_ = nullptr;
};

}  // namespace trelon::ws

#pragma once
// The working context of the main window and what the user does to it:
// choose an organisation, a section, a sub-page, a form of study; post what
// is pending; reload. Windows forward their events here and render the result.
#include "app/dm.h"
#include "platform/sections.h"
#include "workspace/core/figureedit.h"
#include "workspace/core/gridplan.h"
#include "workspace/core/lockpolicy.h"
#include "workspace/core/orgtree.h"
#include "workspace/core/plans.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace trelon::ws {

// Works on the data module DM: its connection, its shared datasets and its
// activation. Tells the windows through its signals.
class Workspace : public QObject {
    Q_OBJECT
public:
    using ConnectionFn = std::function<db::Connection&()>;
    // The data module's connection and activation (activateDatabase on DM),
    // which keeps the kind of database read before a failing step.
    Workspace();
    // activate reconnects and returns the kind of database (0 head
    // organisation's, 1 branch's), throwing on failure; disconnect closes.
    Workspace(ConnectionFn connection, std::function<int()> activate, std::function<void()> disconnect);
    ~Workspace() override;

    // The connection every query of the workspace runs on.
    db::Connection& connection() const { return conn(); }

    // Context.
    int form() const { return kFormId; }
    int typeDB() const { return typeDB_; }
    const std::vector<Organisation>& organisations() const { return orgs_; }
    const Organisation* selectedOrganisation() const;
    bool branchSelected() const;
    bool carriedOver() const;  // P1 = 1 of the selected organisation
    int openSection() const { return section_; }
    int subPage(int section) const;
    int formOfStudyItem(int section) const;
    int currentVO() const { return vo_; }
    const ReadOnlyCells& readOnlyCells() const { return cells_; }
    InfoLine info(const QString& tabCaption) const { return infoLine(tabCaption, vo_); }
    // Classifier texts (KOD_NAME by ID_DIC) of the open breakdown sub-page.
    const std::map<qint64, QString>& classifierTexts() const { return dicNames_; }
    // What is loaded now (the plan carries section, sub-page and form of study).
    const LoadPlan& loadedPlan() const { return loaded_; }
    int loadedOrganisation() const { return loadedOrg_; }

    // Grids built from the layout tables (read once).
    void buildPlan();
    const std::vector<SectionPlan>& plan() const { return plan_; }
    FigureGrid* grid(int section, bool appendix);
    db::RecordSet* dataset(Dataset d) const;

    // DbActivate: reconnect, kind of database, organisation list. Reports a
    // failure itself and returns false.
    bool activate();

    // The data module found the database file damaged: nothing is read from
    // it or written into it, the window shows no organisation, and only the
    // commands that cannot change the file run (the restore of a backup,
    // help, the about box, the update check and exit).
    bool databaseDamaged() const;
    // True when the command (the object name of its action) may run now;
    // otherwise shows why not.
    bool commandAllowed(const QString& command) const;
    // Re-reads the organisation list, keeping the selection by ID (first
    // organisation when it is gone).
    void readOrganisationList();

    // Intents: each posts what is pending under the loaded context first.
    void selectOrganisation(int id);
    void openSection(int section);
    void openSubPage(int section, int page);
    void chooseFormOfStudy(int section, int item);
    // Loads the open tab. Throws db::Error; a failed load leaves no dataset open.
    void reload();
    // CheckBrowse: commit editors, post by the loaded section and sub-page,
    // recompute totals after a breakdown page. A refused post cancels that
    // row's edit and is reported; returns false then.
    bool commitPending();
    // Lets go of every dataset (before another window reconnects the
    // database); the grids show nothing until the next reload.
    void release();
    // On closing the window: post, then disconnect. False (and still connected) when a
    // post was refused.
    bool close();

signals:
    // Before anything is posted: every listener commits its open cell
    // editors into their grids now. Direct connections only, so that all
    // have committed when the emit returns; a refused edit is reported by
    // the grid that refused it.
    void commitEditorsRequested();
    // The datasets are about to be replaced.
    void aboutToUnload();
    // A load ended (also a failed one).
    void loaded();

private:
    db::Connection& conn() const { return connection_ ? connection_() : DM->DBConn(); }
    void unload();
    void openData(int org, int section);
    void openBreakdown(int org, const BreakdownPage& page, int vo);
    void openPov(int org, bool programmes);
    void limitsBeforePost(db::RecordSet& rs);

    ConnectionFn connection_;
    std::function<int()> activate_;
    std::function<void()> disconnect_;
    std::map<qint64, QString> dicNames_;  // classifier texts of the breakdown page
    int typeDB_ = 0;
    std::vector<Organisation> orgs_;
    int selectedId_ = 0;
    mutable size_t selectedIndex_ = size_t(-1);  // where selectedId_ was found
    bool hasSelection_ = false;
    int section_ = section::S1_1;
    std::map<int, int> subPages_;
    std::map<int, int> voItems_;
    int vo_ = 0;
    ReadOnlyCells cells_;
    std::vector<SectionPlan> plan_;
    std::map<int, std::unique_ptr<FigureGrid>> grids_, appendixGrids_;
    std::map<Dataset, std::unique_ptr<db::RecordSet>> sets_;
    LoadPlan loaded_;
    int loadedOrg_ = 0;
    bool isLoaded_ = false;
    bool activated_ = false;
};

}  // namespace trelon::ws

/*
 * Holds the user's place (organisation, section, sub-page, form of study) and keeps the open
 * record sets and grids in step with it. A change of place first runs commitPending(), then stores
 * the new value, then calls reload(), which unloads the old sets, opens those the load plan asks
 * for and binds the grids to them. buildPlan() makes the grids unbound, so it has to run before
 * reload() has anything to bind. Saving works from loaded_ and loadedOrg_, the record of what was
 * really opened, not from the current selection. The signals aboutToUnload and loaded bracket the
 * time in which record sets may vanish.
 */
#include "workspace/core/controller.h"

#include "platform/sections.h"

#include "app/activation.h"
#include "workspace/core/fixedrows.h"
#include "platform/messages.h"
#include "workspace/core/totals.h"

namespace trelon::ws {

// Without functions passed in, activate() and close() work through the global DM.
Workspace::Workspace() = default;

// With a connection function set, databaseDamaged() is false whatever state DM is in.
Workspace::Workspace(ConnectionFn connection, std::function<int()> activate, std::function<void()> disconnect)
    : connection_(std::move(connection)), activate_(std::move(activate)), disconnect_(std::move(disconnect)) {}

Workspace::~Workspace() = default;

// The pointer leads into orgs_, so it must not be kept across readOrganisationList(), which
// replaces the list. A stale selectedIndex_ does no harm: it counts only if it is in range and the
// id there still matches, otherwise the list is searched again.
const Organisation* Workspace::selectedOrganisation() const {
    if (!hasSelection_) return nullptr;
    // Asked for at every painted cell: the place found since the list or the
    // selection last changed is taken again.
    if (selectedIndex_ < orgs_.size() && orgs_[selectedIndex_].id == selectedId_) return &orgs_[selectedIndex_];
    for (size_t i = 0; i < orgs_.size(); ++i) {
        if (orgs_[i].id == selectedId_) {
            selectedIndex_ = i;
            return &orgs_[i];
        }
    }
    return nullptr;
}

bool Workspace::branchSelected() const {
    const Organisation* o = selectedOrganisation();
    return o && o->isBranch();
}

bool Workspace::carriedOver() const {
    const Organisation* o = selectedOrganisation();
    return o && o->carriedOver();
}

// A page once opened is remembered per section. Before that, a negative totalsSubPage() is raised
// to 0, the first page.
int Workspace::subPage(int s) const {
    const auto it = subPages_.find(s);
    // "Итоговые строки" is the sub-page a classifier tab opens on.
    return it == subPages_.end() ? std::max(0, totalsSubPage(s)) : it->second;
}

int Workspace::formOfStudyItem(int s) const {
    const auto it = voItems_.find(s);
    return it == voItems_.end() ? 0 : it->second;
}

bool Workspace::databaseDamaged() const { return !connection_ && DM && DM->damaged(); }

// Not a silent query: a refusal shows the damage message, so ask only when the command is about to
// run.
bool Workspace::commandAllowed(const QString& command) const {
    static const QStringList harmless = {
        QStringLiteral("dxBarButtonLoadFromBackup"), QStringLiteral("dxBarButtonHelp"),
        QStringLiteral("dxBarButtonAbout"),          QStringLiteral("dxBarButtonCheckUpdate"),
        QStringLiteral("dxBarLargeButton9"),
    };
    if (!databaseDamaged() || harmless.contains(command)) return true;
    msg::error(DM->damageMessage());
    return false;
}

// Replaces all grids, so pointers got earlier from grid() dangle afterwards. The new ones hold no
// data until reload() binds them.
void Workspace::buildPlan() {
    try {
        plan_ = buildGridPlan(conn(), kFormId);
    } catch (const db::Error&) {
        // A damaged layout leaves the sections without grids until a backup is restored.
        if (!databaseDamaged()) throw;
        plan_.clear();
    }
    grids_.clear();
    appendixGrids_.clear();
    for (const auto& p : plan_) {
        auto g = std::make_unique<FigureGrid>(p.grid, true);
        // Both rules read cells_ through this at the time of the call. reload() can therefore swap
        // cells_ without touching the grids, but the grids must not outlive the workspace.
        auto rules = [this](FigureGrid& grid) {
            grid.look = [this](int row, int col) { return cellLook(cells_, carriedOver(), row, col); };
            grid.locked = [this](int row, int col, const QString& field) {
                return isLockedCell(cells_, row, col, field);
            };
        };
        rules(*g);
        grids_[p.section] = std::move(g);
        if (p.appendix) {
            auto a = std::make_unique<FigureGrid>(p.appendix->grid, true);
            rules(*a);
            appendixGrids_[p.section] = std::move(a);
        }
    }
}

FigureGrid* Workspace::grid(int s, bool appendix) {
    auto& m = appendix ? appendixGrids_ : grids_;
    const auto it = m.find(s);
    return it == m.end() ? nullptr : it->second.get();
}

// Ownership differs by set: those in sets_ belong to the workspace and are destroyed by unload(),
// the four from DM are only lent. Null means not opened or, for the lent ones, no connection.
db::RecordSet* Workspace::dataset(Dataset d) const {
    // The breakdown, programme and list sets are the data module's.
    if (d == Dataset::DataR || d == Dataset::PovKval || d == Dataset::ListFil || d == Dataset::ListUch) {
        if (!DM || !DM->isConnected()) return nullptr;
        switch (d) {
        case Dataset::DataR: return DM->T_Data_R.get();
        case Dataset::PovKval: return DM->T_POV_KVAL.get();
        case Dataset::ListFil: return DM->T_LIST_FIL.get();
        default: return DM->T_LIST_UCH.get();
        }
    }
    const auto it = sets_.find(d);
    return it == sets_.end() ? nullptr : it->second.get();
}

// Unloads first, because grids and record sets hang on a connection that may be replaced. It opens
// no figures itself; loaded() is emitted on failure too, so listeners see the emptied state.
bool Workspace::activate() {
    unload();
    bool ok = true;
    if (activate_) {
        try {
            typeDB_ = activate_();
            readOrganisationList();
        } catch (const std::exception& e) {
            msg::errorWarning(ConnectErrorPrefix + QString::fromUtf8(e.what()));
            ok = false;
        }
    } else {
        // Reports its own failure; the kind read so far stays.
        // The first activation takes the connection start-up has just opened:
        // keying the database costs as much as the rest of the start.
        const Activation a = activateDatabase(*DM, [this](db::Connection&) { readOrganisationList(); },
                                              activated_ ? Reconnect::Always : Reconnect::UnlessOpen);
        activated_ = true;
        if (a.typeDB) typeDB_ = *a.typeDB;
        if (a.damaged) readOrganisationList();  // none
        ok = a.ok;
    }
    emit loaded();
    return ok;
}

// Keeps the selection if its id is still listed, otherwise takes the first organisation. With 1003
// selected and a new list of 1000 and 1001, the selection becomes 1000; an empty list gives id 0
// and no selection.
void Workspace::readOrganisationList() {
    if (databaseDamaged()) {
        orgs_.clear();
        hasSelection_ = false;
        return;
    }
    orgs_ = readOrganisations(conn());
    selectedIndex_ = size_t(-1);
    bool found = false;
    for (const auto& o : orgs_) found = found || (hasSelection_ && o.id == selectedId_);
    if (!found) {
        hasSelection_ = !orgs_.empty();
        selectedId_ = hasSelection_ ? orgs_.front().id : 0;
    }
}

// The commit must come first, since reload() destroys the sets that hold the edits. A row that
// cannot be posted is reported and cancelled there, and the move goes on. An unknown id leaves the
// selection alone but still reloads.
void Workspace::selectOrganisation(int id) {
    commitPending();
    for (const auto& o : orgs_) {
        if (o.id == id) {
            selectedId_ = id;
            hasSelection_ = true;
            selectedIndex_ = size_t(-1);
        }
    }
    reload();
}

void Workspace::openSection(int s) {
    commitPending();
    section_ = s;
    reload();
}

// The page is stored for section s, but reload() works on section_; for another section the choice
// only takes effect when that section is opened.
void Workspace::openSubPage(int s, int page) {
    commitPending();
    subPages_[s] = page;
    reload();
}

void Workspace::chooseFormOfStudy(int s, int item) {
    commitPending();
    voItems_[s] = item;
    reload();
}

// The order matters: listeners let go first, then the grids are unbound, and only then are the
// sets they pointed to destroyed.
void Workspace::unload() {
    emit aboutToUnload();
    for (auto& [s, g] : grids_) g->bind(nullptr, 0);
    for (auto& [s, g] : appendixGrids_) g->bind(nullptr, 0);
    sets_.clear();
    // These two belong to DM and outlive the unload, so they are closed rather than destroyed.
    for (const Dataset d : {Dataset::DataR, Dataset::PovKval}) {
        if (db::RecordSet* rs = dataset(d)) rs->close();
    }
    // From here on commitPending() stops after the editors and posts nothing.
    isLoaded_ = false;
}

void Workspace::reload() {
    unload();
    if (databaseDamaged()) {
        cells_.clear();
        emit loaded();
        return;
    }
    const int s = section_;
    if (hasFormOfStudy(s)) {
        // An item that maps to no form of study leaves the previous vo_ in force.
        const int vo = formOfStudyOfItem(formOfStudyItem(s));
        if (vo > 0) vo_ = vo;
    } else {
        vo_ = 0;
    }
    const LoadPlan p = loadPlan(s, subPage(s), vo_);
    const Organisation* org = selectedOrganisation();
    try {
        if (org && p.loader != Loader::Nothing) {
            // Must precede openData(), whose query would otherwise miss the rows just added.
            if (p.fixedRows) ensureFixedRows(conn(), org->id, kFormId, vo_, s);
            if (p.data) openData(org->id, s);
            if (p.loader == Loader::ClassifierBreakdown) openBreakdown(org->id, p.breakdown, vo_);
            if (p.loader == Loader::PovProgrammes || p.loader == Loader::PovTotal)
                openPov(org->id, p.loader == Loader::PovProgrammes);
        }
        cells_ = loadReadOnlyCells(conn(), kFormId, s, carriedOver());
    } catch (...) {
        // A failure halfway may leave some sets open, so all are dropped again. loaded() still
        // answers the aboutToUnload() sent by unload(), and isLoaded_ is already false when the
        // error goes on to the caller.
        sets_.clear();
        for (const Dataset d : {Dataset::DataR, Dataset::PovKval}) {
            if (db::RecordSet* rs = dataset(d)) rs->close();
        }
        cells_.clear();
        emit loaded();
        throw;
    }
    // Noted only after everything opened, so that commitPending() posts and totals what is on
    // screen even if the selection has moved on.
    loaded_ = p;
    loadedOrg_ = org ? org->id : 0;
    isLoaded_ = org != nullptr;
    // If the plan opened no figures, dataset() is null and the grid stays unbound.
    if (FigureGrid* g = grid(s, false)) g->bind(dataset(Dataset::Data), s);
    if (FigureGrid* g = grid(s, true)) g->bind(dataset(Dataset::DataAppendix), s);
    emit loaded();
}

namespace {

// The four parameters are filled by setFigureParams(); only rows with DIC_VAL 0 qualify.
const QString kFigureWhere = QStringLiteral(
    "ID = :ID AND ID_FORM = :ID_FORM AND ID_VO = :ID_VO AND ID_SECTION = :ID_SECTION AND DIC_VAL = 0");
const QString kFigureOrder = QStringLiteral("ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW");

struct RowCaption {
    QString name;
    QString number;
};

// Row captions of a section by stored row number (T_STRK and its twins).
std::map<int, RowCaption> rowCaptions(db::Connection& c, int form, int section) {
    std::map<int, RowCaption> m;
    db::Query q = c.prepare(QStringLiteral("SELECT ID_ROW_NUM, NAME_TAB_ROW, ID_ROW_NUM_Display FROM T_FORM_ROW "
                                           "WHERE ID_FORM = ?1 AND ID_SECTION = ?2 ORDER BY ID_ROW_NUM"));
    q.bind(1, form).bind(2, section);
    while (q.next()) m[q.value(0).toInt()] = {q.value(1).toString(), q.value(2).toString()};
    return m;
}

void addRowLookups(db::RecordSet& rs, const std::map<int, RowCaption>& captions) {
    // Both lookups share one copy of the captions, which lives as long as either function does. A
    // row number without a caption yields an empty value.
    auto shared = std::make_shared<std::map<int, RowCaption>>(captions);
    rs.addLookupField(QStringLiteral("ID_ROW_NAME"), QStringLiteral("ID_ROW"), [shared](const QVariant& k) {
        const auto it = shared->find(k.toInt());
        return it == shared->end() ? QVariant() : QVariant(it->second.name);
    });
    rs.addLookupField(QStringLiteral("ID_ROW_NUM_Display"), QStringLiteral("ID_ROW"), [shared](const QVariant& k) {
        const auto it = shared->find(k.toInt());
        return it == shared->end() ? QVariant() : QVariant(it->second.number);
    });
}

void setFigureParams(db::RecordSet& rs, int org, int form, int vo, int section) {
    rs.param(QStringLiteral(":ID"), org)
        .param(QStringLiteral(":ID_FORM"), form)
        .param(QStringLiteral(":ID_VO"), vo)
        .param(QStringLiteral(":ID_SECTION"), section);
}

}  // namespace

// Opens the same rows twice, as main table and as appendix, told apart by a filter on the row
// number.
void Workspace::openData(int org, int s) {
    db::Connection& c = conn();
    int num = 0, numAppendix = 0;
    {
        // A section lacking one of the two row types gets NULL for it, which toInt() turns into 0.
        db::Query q = c.prepare(QStringLiteral(
            "SELECT MAX(CASE WHEN SECTION_TYPE = 1 THEN ID_ROW_NUM END), MIN(CASE WHEN SECTION_TYPE = 2 THEN "
            "ID_ROW_NUM END) FROM T_FORM_ROW WHERE ID_FORM = ?1 AND ID_SECTION = ?2"));
        q.bind(1, kFormId).bind(2, s);
        if (q.next()) {
            num = q.value(0).toInt();
            numAppendix = q.value(1).toInt();
        }
    }
    const auto captions = rowCaptions(c, kFormId, s);
    for (const bool appendix : {false, true}) {
        auto rs = std::make_unique<db::RecordSet>(c, QStringLiteral("T_DATA"), kFigureWhere, kFigureOrder);
        setFigureParams(*rs, org, kFormId, vo_, s);
        rs->open();
        addRowLookups(*rs, captions);
        const int f = rs->fieldIndex(QStringLiteral("ID_ROW"));
        // If type 1 rows end at 12 and type 2 rows start at 20, the main set shows rows up to 12
        // and the appendix set rows from 20.
        const int bound = appendix ? numAppendix : num;
        if (appendix) {
            rs->setFilter([f, bound](const db::RecordSet::Row& r) { return r[f].toInt() >= bound; });
        } else {
            rs->setFilter([f, bound](const db::RecordSet::Row& r) { return r[f].toInt() <= bound; });
            rs->beforePost = [this](db::RecordSet& r) { limitsBeforePost(r); };
        }
        sets_[appendix ? Dataset::DataAppendix : Dataset::Data] = std::move(rs);
    }
}

// Fills dicNames_ before opening the set, so the names are there when the lookup field is first
// read.
void Workspace::openBreakdown(int org, const BreakdownPage& page, int vo) {
    db::Connection& c = conn();
    QVariantList values;
    for (int v : page.queryValues) values << v;
    dicNames_.clear();
    {
        db::Query q = c.selectFrom(page.query, values);
        // If either column is missing, its index is negative, the loop does not run and the lookup
        // gives empty names.
        const int id = q.columnIndex(QStringLiteral("ID_DIC"));
        const int text = q.columnIndex(QStringLiteral("KOD_NAME"));
        while (id >= 0 && text >= 0 && q.next()) dicNames_[q.value(id).toLongLong()] = q.value(text).toString();
    }
    db::RecordSet* rs = dataset(Dataset::DataR);
    if (!rs) throw db::Error(QStringLiteral("Нет набора данных T_Data_R"));
    setFigureParams(*rs, org, kFormId, vo, page.section);
    rs->param(QStringLiteral(":ID_Row"), page.fixedRow);
    rs->open();
    // The set is DM's and may come back with the field already added, so it is added once. The
    // lookup reads the member dicNames_, not a copy, and so follows each newly opened breakdown.
    if (rs->fieldIndex(QStringLiteral("Dic_Val_Name")) < 0) {
        rs->addLookupField(QStringLiteral("Dic_Val_Name"), QStringLiteral("DIC_VAL"), [this](const QVariant& k) {
            const auto it = dicNames_.find(k.toLongLong());
            return it == dicNames_.end() ? QVariant() : QVariant(it->second);
        });
    }
}

// Programmes use DM's set, narrowed to fixed row 1; the total gets a set of its own in sets_, with
// captions and the limit check.
void Workspace::openPov(int org, bool programmes) {
    db::Connection& c = conn();
    if (programmes) {
        db::RecordSet* rs = dataset(Dataset::PovKval);
        if (!rs) throw db::Error(QStringLiteral("Нет набора данных T_POV_KVAL"));
        setFigureParams(*rs, org, kFormId, 0, 44);
        rs->param(QStringLiteral(":ID_Row"), 1);
        rs->open();
        return;
    }
    auto rs = std::make_unique<db::RecordSet>(c, QStringLiteral("T_POV_KVAL"), kFigureWhere, kFigureOrder);
    setFigureParams(*rs, org, kFormId, 0, 44);
    rs->open();
    addRowLookups(*rs, rowCaptions(c, kFormId, 44));
    rs->beforePost = [this](db::RecordSet& r) { limitsBeforePost(r); };
    sets_[Dataset::DataPovKval] = std::move(rs);
}

// Restores the old GR3 instead of stopping the post, so other changes in the row are still saved.
// In section S1_1 a 15 passes and a 16 is put back; for S7_1_DOP rows, 6 passes and 7 is put back.
void Workspace::limitsBeforePost(db::RecordSet& rs) {
    const int gr3 = rs.fieldIndex(QStringLiteral("GR3"));
    if (gr3 < 0 || rs.current() < 0) return;
    const double v = rs.value(rs.current(), gr3).toDouble();
    const bool tooBig = (loaded_.section == section::S1_1 && v > 15) ||
                        (rs.value(rs.current(), QStringLiteral("ID_SECTION")).toInt() == section::S7_1_DOP && v > 6);
    if (!tooBig) return;
    msg::error(kLimitMessage);
    rs.setValue(gr3, rs.oldValue(gr3));
}

// Returns false if any step failed, yet carries on with the remaining sets and the totals.
bool Workspace::commitPending() {
    bool ok = true;
    try {
        // Comes before the posts, so that a value still in an open editor reaches its record set
        // in time.
        emit commitEditorsRequested();
    } catch (const db::Error& e) {
        msg::standardError(e.text());
        ok = false;
    }
    if (!isLoaded_) return ok;
    const PostPlan pp = postPlan(loaded_.section, loaded_.subPage);
    for (const Dataset d : pp.posts) {
        db::RecordSet* rs = dataset(d);
        if (!rs || !rs->isOpen()) continue;
        try {
            rs->post();
        } catch (const db::Error& e) {
            // Drops the refused edit, so the set is not left in the middle of editing when it is
            // unloaded.
            rs->cancel();
            msg::standardError(e.text());
            ok = false;
        }
    }
    // Runs after the posts because the totals are computed through the connection, from stored
    // rows.
    if (pp.recomputeTotals) {
        try {
            recomputeTotals(conn(), loadedOrg_, kFormId, loaded_.vo);
        } catch (const db::Error& e) {
            msg::standardError(e.text());
            ok = false;
        }
    }
    return ok;
}

// Unlike close(), this neither commits pending edits nor disconnects.
void Workspace::release() {
    unload();
    emit loaded();
}

// A failed commit leaves everything open and connected. Otherwise the sets go before the
// connection they were opened on.
bool Workspace::close() {
    if (!commitPending()) return false;
    unload();
    if (disconnect_) {
        disconnect_();
    } else if (DM) {
        DM->disconnect();
    }
    return true;
}

}  // namespace trelon::ws

// A branch data document over any bytes, read into rows and merged into a
// head organisation's database: the document is refused with an error, or
// the branch is replaced by exactly the file's rows; a failed merge leaves
// the branch as it was.
#include "exchange/service/branchmerge.h"
#include "tests/fuzz/fuzzsupport.h"

#include <map>

using namespace trelon;
using namespace trelon::service;

namespace {

constexpr qint64 Head = 1001;

db::Connection& database() {
    return fuzz::headDatabase(QStringLiteral(
        "INSERT INTO T_INSTITUTION (ID, PARENT_ID, NAME) VALUES (1001, 1001, 'Голова'), (1002, 1001, 'Филиал'),"
        " (1003, 1001, 'Другой филиал');"
        "INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, GR3) VALUES (1003, 18, 0, 5, 1, 0, 4);"
        "INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL, KOD, GR4) VALUES"
        " (1003, 18, 0, 44, 1, 1, 'A-1', 3);"));
}

struct Rows {
    qint64 institution = 0, figures = 0, programmes = 0;
    bool operator==(const Rows&) const = default;
};

Rows rowsOf(db::Connection& c, qint64 id) {
    return {fuzz::count(c, QStringLiteral("SELECT count(*) FROM T_INSTITUTION WHERE ID = ?1 AND PARENT_ID = ?2"), {id, Head}),
            fuzz::count(c, QStringLiteral("SELECT count(*) FROM T_DATA WHERE ID = ?1"), {id}),
            fuzz::count(c, QStringLiteral("SELECT count(*) FROM T_POV_KVAL WHERE ID = ?1"), {id})};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    db::Connection& c = database();
    BranchFile file;
    try {
        file = parseBranchDocument(fuzz::bytes(data, size));
    } catch (const TextError&) {
        return 0;
    }
    const std::vector<Branch> branches = branchesOf(c);
    db::Transaction merges(c);  // never committed: the next input finds the database as it was
    for (size_t i = 0; i < file.organisations.size() && i < 4; ++i) {
        const FileOrganisation& org = file.organisations[i];
        // The window merges an organisation into the branch of its ID; any
        // other goes into the first branch, so that every document is merged.
        qint64 id = branches.front().id;
        for (const Branch& b : branches)
            if (b.id == org.id()) id = b.id;
        std::map<qint64, Rows> others;
        for (const qint64 o : {qint64(1001), qint64(1002), qint64(1003)})
            if (o != id) others[o] = rowsOf(c, o);
        const Rows before = rowsOf(c, id);
        bool merged = true;
        try {
            checkStorable(file, org);  // the window refuses these before it asks
        } catch (const TextError&) {
            fuzz::check(rowsOf(c, id) == before, "a refused file changes nothing");
            continue;
        }
        try {
            replaceBranch(c, file, org, id, Head);
        } catch (const db::Error&) {
            merged = false;
        }
        for (const auto& [o, rows] : others) fuzz::check(rowsOf(c, o) == rows, "no other organisation changes");
        const Rows after = rowsOf(c, id);
        if (!merged) {
            fuzz::check(after == before, "a failed merge leaves the branch as it was");
            continue;
        }
        qint64 figures = 0;
        for (std::size_t r = 0; r < file.figures.size(); ++r) figures += file.figures[r].key.id == org.id();
        fuzz::check(after.institution == 1, "the merged branch stays under the head organisation");
        fuzz::check(after.figures == figures, "the branch holds the file's figure rows of the organisation");
        fuzz::check(after.programmes == qint64(file.programmes.size()), "the branch holds the file's programme rows");
    }
    return 0;
}

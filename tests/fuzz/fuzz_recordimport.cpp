// The first-start imports over any bytes, as the first start runs them: the
// organisation list into T_INSTITUTION, then the earlier years' data into
// T_Data, of a database as shipped. A document is stored whole, one row per
// record, or refused with db::Error.
#include "tests/fuzz/fuzzsupport.h"
#include "app/recordimport.h"
#include "platform/xml.h"

using namespace trelon;

namespace {

void importInto(db::Connection& c, const QString& table, const xml::Element& root) {
    const QString rows = QStringLiteral("SELECT count(*) FROM %1").arg(table);
    const qint64 before = fuzz::count(c, rows);
    try {
        db::Transaction import(c);
        const int added = records::importRecords(c, table, root, QStringLiteral("fuzz.xml"));
        import.commit();
        fuzz::check(added == int(root.children.size()), "one record per child of the root");
        fuzz::check(fuzz::count(c, rows) == before + added, "one row per record");
    } catch (const db::Error&) {
        fuzz::check(fuzz::count(c, rows) == before, "a refused document leaves the table as it was");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    db::Connection& c = fuzz::headDatabase();
    xml::Element root;
    try {
        root = xml::parse(fuzz::bytes(data, size), QStringLiteral("fuzz.xml"));
    } catch (const xml::Error&) {
        return 0;
    }
    db::Transaction firstStart(c);  // never committed: the next input finds the database as shipped
    importInto(c, QStringLiteral("T_INSTITUTION"), root);
    importInto(c, QStringLiteral("T_Data"), root);
    return 0;
}

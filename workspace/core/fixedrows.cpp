/*
 * Adds a section's fixed rows through saved queries when the counting query reports them missing.
 */
#include "workspace/core/fixedrows.h"

#include "platform/sections.h"

namespace trelon::ws {

bool ensureFixedRows(db::Connection& c, int org, int form, int vo, int section) {
    const bool pov = section == section::S7_4_DOP;
    const QVariantList values{org, form, vo, section};
    bool missing = false;
    {
        db::Query q = c.savedQuery(pov ? QStringLiteral("Q_Count_Primary_Add_Pov_Kval") : QStringLiteral("Q_Count_Primary_Add"),
                                   values);
        // A returned row means rows are missing; the braces end this query before the adding one
        // runs.
        missing = q.next();
    }
    if (!missing) return false;
    c.execSavedQuery(pov ? QStringLiteral("Q_Primary_Add_Pov_Kval") : QStringLiteral("Q_Primary_Add"), values);
    return true;
}

}  // namespace trelon::ws

#include "workspace/designed/core/rowcommands.h"

#include "platform/messages.h"

namespace trelon::ws::designed {

namespace {
// Tags 15 to 17 and 37 take changes even with carried-over data. With carriedOver set, tag 9 gives
// the notice and true, tag 16 gives false without a notice.
bool carriedOverRefused(int tag, bool carriedOver) {
    if (!carriedOver || (tag >= 15 && tag <= 17) || tag == 37) return false;
    msg::notice(kCarriedOverRefusal, msg::Icon::Warning);
    return true;
}
}  // namespace

Picker addBreakdownPicker(int tag, bool carriedOver) {
    if (carriedOverRefused(tag, carriedOver)) return Picker::None;
    if (tag == 9 || tag == 11) return Picker::Speciality;
    if (tag == 15) return Picker::Science;
    return Picker::Classifier;
}

bool askAndDelete(db::RecordSet* rows, bool editorOpen) {
    // The question comes before the state checks, so a confirmed delete can still return false and
    // remove nothing.
    if (!msg::askOkCancel(msg::caption::Message, kDeleteQuestion, msg::Icon::Information)) return false;
    // A row still being edited (or none at all) is left alone.
    if (editorOpen || !rows || !rows->isOpen() || rows->isEditing() || rows->current() < 0 || rows->rowCount() == 0) return false;
    rows->deleteCurrent();
    return true;
}

bool deleteBreakdownRow(db::RecordSet* rows, int tag, bool carriedOver, bool editorOpen) {
    if (carriedOver && tag >= 8 && tag <= 12) {
        msg::notice(kCarriedOverRefusal, msg::Icon::Warning);
        return false;
    }
    return askAndDelete(rows, editorOpen);
}

int listFilType(int subPage) { return subPage == 0 ? 1 : 2; }

void showListFil(db::RecordSet& list, int subPage) {
    // A pending edit has to be posted while the set is still open.
    if (list.isOpen() && list.isEditing()) list.post();
    list.close();
    const int type = listFilType(subPage);
    list.open();
    const int f = list.fieldIndex(QStringLiteral("TYPE"));
    if (f < 0) throw db::Error(QStringLiteral("В таблице T_LIST_FIL нет поля TYPE"));
    // The field index is looked up after open() and captured by value with the type, so the filter
    // stays usable once this function has returned.
    list.setFilter([f, type](const db::RecordSet::Row& r) { return r[f].toInt() == type; });
}

void addListFil(db::RecordSet& list, int subPage, int headOrganisation) {
    if (!list.isOpen()) list.open();
    list.append({{QStringLiteral("TYPE"), listFilType(subPage)}, {QStringLiteral("ID"), headOrganisation}});
}

bool addFounder(db::RecordSet& list, int subPage, int headOrganisation) {
    if (!list.isOpen()) list.open();
    if (subPage != 0) return false;
    list.append({{QStringLiteral("ID"), headOrganisation}});
    return true;
}

bool addProgramme(db::RecordSet& programmes, int subPage, int organisation, int form) {
    if (subPage != 0 || !programmes.isOpen()) return false;
    // The six figures start at 0, while code and name start as null.
    programmes.append({{QStringLiteral("ID"), organisation},
                       {QStringLiteral("ID_FORM"), form},
                       {QStringLiteral("ID_VO"), 0},
                       {QStringLiteral("ID_SECTION"), 44},
                       {QStringLiteral("ID_ROW"), 1},
                       {QStringLiteral("DIC_VAL"), 1},
                       {QStringLiteral("KOD"), QVariant()},
                       {QStringLiteral("NAME"), QVariant()},
                       {QStringLiteral("GR4"), 0},
                       {QStringLiteral("GR5"), 0},
                       {QStringLiteral("GR6"), 0},
                       {QStringLiteral("GR7"), 0},
                       {QStringLiteral("GR8"), 0},
                       {QStringLiteral("GR9"), 0}});
    return true;
}

}  // namespace trelon::ws::designed

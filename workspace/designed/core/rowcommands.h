#pragma once
// Rows of the designed grids are added and removed only by commands: the
// pop-up of the breakdown grids and the buttons of the list sections.
#include "platform/db.h"

#include <QString>

namespace trelon::ws::designed {

inline const QString kCarriedOverRefusal = QStringLiteral("Запрещено изменение загруженной информации из формы № РДН-1");
inline const QString kDeleteQuestion = QStringLiteral("Удалить запись?");

// The picker "Добавить запись" opens on a breakdown sub-page.
enum class Picker { None, Classifier, Speciality, Science };
// Which picker the open tab (`tag`) opens; for carried-over data outside
// 2.5.1 to 2.5.3 and 5.5 shows the refusal and returns None.
Picker addBreakdownPicker(int tag, bool carriedOver);

// "Удалить запись" of a breakdown grid: the refusal for carried-over data of
// 2.4.1 to 2.4.5, else asks and deletes the current row of `rows` when it is
// neither being edited (`editorOpen`: a cell editor of its grid is open)
// nor missing. True when a row was deleted.
bool deleteBreakdownRow(db::RecordSet* rows, int tag, bool carriedOver, bool editorOpen = false);

// Asks "Удалить запись?" and deletes the current row of a list when it is
// not being edited. True when a row was deleted.
bool askAndDelete(db::RecordSet* rows, bool editorOpen = false);

// Section 1.2: the sub-page "Филиалы" (0) lists TYPE 1, "Представительства" TYPE 2.
int listFilType(int subPage);
// Posts a pending edit and shows the rows of the sub-page's type.
void showListFil(db::RecordSet& list, int subPage);
// Appends and stores a row of the sub-page's type for the head organisation.
void addListFil(db::RecordSet& list, int subPage, int headOrganisation);

// Section 1.4: a founder of the head organisation, only on sub-page 0.
bool addFounder(db::RecordSet& list, int subPage, int headOrganisation);

// Section 7.4 доп.: a programme row of the organisation, only on sub-page 0.
bool addProgramme(db::RecordSet& programmes, int subPage, int organisation, int form);

}  // namespace trelon::ws::designed

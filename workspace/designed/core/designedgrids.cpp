/*
 * Describes the designed tabs of the classifier sections as data: captions, grids, columns, and
 * which cells are painted or locked. makeTabs assembles them once from small helpers, and
 * classifierTabs hands out that one constant list. Painting and locking live apart in gridRules,
 * keyed by the grid's object name and asked through designedLook and designedReadOnly. The printed
 * column number ties the parts together: it is the n of field GRn, of the titles, of the rules and
 * of footerX. Formats enter while breakdown grids are built and again through applyLayoutFormats,
 * on a grid the caller may change.
 */
#include "workspace/designed/core/designedgrids.h"

#include "platform/sections.h"

#include "workspace/core/numericentry.h"
#include "workspace/core/plans.h"

#include <map>

namespace trelon::ws::designed {

namespace {

// The title is a path of header levels split at "|", and its last level repeats the printed
// number: {12, 4} has the levels "Принято", "всего" and "4". The column member is that printed
// number, not the position in the grid, since label columns stand before the value columns.
struct ValueTitle {
    int section;
    int column;
    const char* title;
};

// Value column titles: section, printed column number, title.
const ValueTitle kValueTitles[] = {
    {8, 4, "Подано заявлений|4"},
    {8, 5, "Принято** с 01.10.2013 по 30.09.2014 (сумма гр. 6-9)|5"},
    {8, 6, "из них (из гр.5) приняты на обучение|за счет бюджетных ассигнований|федерального бюджета|6"},
    {8, 7, "из них (из гр.5) приняты на обучение|за счет бюджетных ассигнований|бюджета субъекта Российской Федерации|7"},
    {8, 8, "из них (из гр.5) приняты на обучение|за счет бюджетных ассигнований|местного бюджета|8"},
    {8, 9, "из них (из гр.5) приняты на обучение|с полным возмещением стоимости обучения|9"},
    {8, 10, "из них (из гр. 5) по результатам целевого приема|10"},
    {8, 11, "из них (из гр. 5) получивших|предыдущее образование в другом регионе|11"},
    {8, 12, "из них (из гр. 5) получивших|диплом бакалавра, специалиста или магистра в данной организации|12"},
    {8, 13, "из них (из гр. 5) принято на обучение для получения первого высшего образования|13"},
    {8, 14, "из них (из гр.13)|по программам академического бакалавриата и специалитета|14"},
    {8, 15, "из них (из гр.13)|по программам прикладного бакалавриата|15"},
    {8, 16, "из гр. 14|по резуль- татам ЕГЭ*|16"},
    {8, 17, "из гр. 14|из них (из гр. 16) с полным возмещением стоимости обучения|17"},
    {8, 18, "из гр. 14|по резуль- татам ЕГЭ и дополни- тельных испытаний***|18"},
    {8, 19, "из гр. 14|из них (из гр. 18) с полным возмещением стоимости обучения|19"},
    {8, 20, "из гр. 14|лица, имеющие право на прием без вступительных испытаний|20"},
    {8, 21, "из гр. 14|из них (из графы 20)|победители и призеры заключительного этапа всероссийской олимпиады школьников, члены сборных команд Российской Федерации, участвовавших в международных олимпиадах по общеобразовательным предметам****|21"},
    {8, 22, "из гр. 14|из них (из графы 20)|победители и призеры олимпиад школьников  ***** |22"},
    {8, 23, "Средний минимальный балл ЕГЭ|студентов, принятых на обучение за счет бюджетов бюджетной системы Российской Федерации|учтенных в графе 16|23"},
    {8, 24, "Средний минимальный балл ЕГЭ|студентов, принятых на обучение за счет бюджетов бюджетной системы Российской Федерации|учтенных в графе 18|24"},
    {8, 25, "Средний минимальный балл ЕГЭ|студентов, принятых на места с полным возмещением стоимости обучения|учтенных в графе 17|25"},
    {8, 26, "Средний минимальный балл ЕГЭ|студентов, принятых на места с полным возмещением стоимости обучения|учтенных в графе 19|26"},
    {8, 27, "Средний балл ЕГЭ|студентов, принятых на обучение за счет бюджетов бюджетной системы Российской Федерации|учтенных в графе 16|27"},
    {8, 28, "Средний балл ЕГЭ|студентов, принятых на обучение за счет бюджетов бюджетной системы Российской Федерации|учтенных в графе 18|28"},
    {8, 29, "Средний балл ЕГЭ|студентов, принятых на места с полным возмещением стоимости обучения|учтенных в графе 17|29"},
    {8, 30, "Средний балл ЕГЭ|студентов, принятых на места с полным возмещением стоимости обучения|учтенных в графе 19|30"},
    {8, 31, "Средний балл ЕГЭ|поступив- ших в рамках целевого приема|учтенных в графе 10|31"},
    {8, 32, "Средний балл ЕГЭ|поступив- ших на программы прикладного бакалав- риата|учтенных в графе 15|32"},
    {8, 33, "Средний балл  ЕГЭ (с учетом результатов дополнительных испытаний) принятых по результатам ЕГЭ и дополнительных испытаний|Студентов, принятых на обучение за счет бюджетов бюджетной системы Российской Федерации|учтенных в графе 18|33"},
    {8, 34, "Средний балл  ЕГЭ (с учетом результатов дополнительных испытаний) принятых по результатам ЕГЭ и дополнительных испытаний|Студентов, принятых на места с полным возмещением стоимости обучения|учтенных в графе 19|34"},
    {9, 5, "Численность студентов по курсам|1 курс|5"},
    {9, 6, "Численность студентов по курсам|2 курс|6"},
    {9, 7, "Численность студентов по курсам|3 курс|7"},
    {9, 8, "Численность студентов по курсам|4 курс|8"},
    {9, 9, "Численность студентов по курсам|5 курс|9"},
    {9, 10, "Численность студентов по курсам|6 курс|10"},
    {9, 11, "Численность студентов по курсам|7 курс|11"},
    {9, 12, "Численность студентов на всех курсах (сумма гр. 5-11, сумма гр. 13-16)|12"},
    {9, 13, "Из них обучаются (из гр.12):|за счет бюджетных ассигнований|федерального бюджета|13"},
    {9, 14, "Из них обучаются (из гр.12):|за счет бюджетных ассигнований|бюджета субъекта Российской Федерации|14"},
    {9, 15, "Из них обучаются (из гр.12):|за счет бюджетных ассигнований|местного бюджета|15"},
    {9, 16, "Из них обучаются (из гр.12):|с полным возмещением стоимости обучения|16"},
    {9, 17, "из гр.12|заключили договоры о целевом обучении|17"},
    {9, 18, "из гр.12|получивших диплом бакалавра, специалиста или магистра в данной организации|18"},
    {9, 19, "Выпуск фактический с 01.10.2013 по 30.09.2014 (сумма гр. 20-23)|19"},
    {9, 20, "Из него (из гр.19):|за счет бюджетных ассигнований|федерального бюджета|20"},
    {9, 21, "Из него (из гр.19):|за счет бюджетных ассигнований|бюджета субъекта Российской Федерации|21"},
    {9, 22, "Из него (из гр.19):|за счет бюджетных ассигнований|местного бюджета|22"},
    {9, 23, "Из него (из гр.19):|с полным возмещением стоимости обучения|23"},
    {9, 24, "Из него (из гр.19):|продолжили обучение в данной образова- тельной организации|24"},
    {10, 4, "Принято** с 01.10.2013 по 30.09.2014 (сумма гр. 5-7)|4"},
    {10, 5, "Приняты на обучение за счет:|бюджетных ассигнований федерального бюджета|5"},
    {10, 6, "Приняты на обучение за счет:|бюджетных ассигнований бюджета субъекта Российской Федерации|6"},
    {10, 7, "Приняты на обучение за счет:|бюджетных ассигнований местного бюджета|7"},
    {11, 5, "Численность студентов по курсам|1 курс|5"},
    {11, 6, "Численность студентов по курсам|2 курс|6"},
    {11, 7, "Численность студентов по курсам|3 курс|7"},
    {11, 8, "Численность студентов по курсам|4 курс|8"},
    {11, 9, "Численность студентов по курсам|5 курс|9"},
    {11, 10, "Численность студентов по курсам|6 курс|10"},
    {11, 11, "Численность студентов по курсам|7 курс|11"},
    {11, 12, "Численность студентов на всех курсах (сумма гр. 5-11, сумма гр. 13-15)|12"},
    {11, 13, "Из них обучаются (из гр.12):|за счет бюджетных ассигнований|федерального бюджета|13"},
    {11, 14, "Из них обучаются (из гр.12):|за счет бюджетных ассигнований|бюджета субъекта Российской Федерации|14"},
    {11, 15, "Из них обучаются (из гр.12):|за счет бюджетных ассигнований|местного бюджета|15"},
    {11, 16, "Выпуск фактический с 01.10.2013 по 30.09.2014 (сумма гр. 17-19)|16"},
    {11, 17, "Из него (из гр.16):|за счет бюджетных ассигнований|федерального бюджета|17"},
    {11, 18, "Из него (из гр.16):|за счет бюджетных ассигнований|бюджета субъекта Российской Федерации|18"},
    {11, 19, "Из него (из гр.16):|за счет бюджетных ассигнований|местного бюджета|19"},
    {11, 20, "Из него (из гр.16):|продолжили обучение в данной образова- тельной организации|20"},
    {12, 4, "Принято|всего|4"},
    {12, 5, "Принято|из них (из гр.4)|за счет бюджетных ассигнований федерального бюджета|5"},
    {12, 6, "Принято|из них (из гр.4)|с полным возмещением стоимости обучения|6"},
    {12, 7, "Численность студентов|всего|7"},
    {12, 8, "Численность студентов|из них (из гр.7)|за счет бюджетных ассигнований федерального бюджета|8"},
    {12, 9, "Численность студентов|из них (из гр.7)|с полным возмещением стоимости обучения|9"},
    {12, 10, "Выпуск|всего|10"},
    {12, 11, "Выпуск|из них (из гр.10)|за счет бюджетных ассигнований федерального бюджета|11"},
    {12, 12, "Выпуск|из них (из гр.10)|с полным возмещением стоимости обучения|12"},
    {15, 5, "Принято в аспирантуру в отчетном году|всего|5"},
    {15, 6, "Принято в аспирантуру в отчетном году|из них на очную форму обучения|6"},
    {15, 7, "Из них (из гр.5) получивших диплом специалиста или магистра в данной организации|7"},
    {15, 8, "Численность аспирантов на конец года|всего|8"},
    {15, 9, "Численность аспирантов на конец года|из них женщины|9"},
    {15, 10, "Численность аспирантов на конец года|из гр.8 – очной формы обучения|10"},
    {15, 11, "Численность аспирантов на конец года|обучающихся по прямым договорам с физическими и юридическими лицами|всего|11"},
    {15, 12, "Численность аспирантов на конец года|обучающихся по прямым договорам с физическими и юридическими лицами|из них очной формы обучения|12"},
    {15, 13, "из них (из графы 8)|получивших высшее образование в данной организации|13"},
    {15, 14, "из них (из графы 8)|прошедших обучение в зарубежном вузе не менее 1 месяца в отчетном году|14"},
    {15, 15, "Фактический выпуск аспирантов в отчетном году|всего|15"},
    {15, 16, "Фактический выпуск аспирантов в отчетном году|из них с защитой диссертации|16"},
    {15, 17, "Фактический выпуск аспирантов в отчетном году|из гр. 15 – обучающихся по очной форме обучения|всего|17"},
    {15, 18, "Фактический выпуск аспирантов в отчетном году|из гр. 15 – обучающихся по очной форме обучения|из них с защитой диссертации|18"},
    {15, 19, "Фактический выпуск аспирантов в отчетном году|из гр. 15 – обучающихся по прямым договорам с физическими и юридическими лицами|всего|19"},
    {15, 20, "Фактический выпуск аспирантов в отчетном году|из гр. 15 – обучающихся по прямым договорам с физическими и юридическими лицами|из них с защитой диссертации|20"},
    {15, 21, "Из графы 16 – численность лиц, защитивших диссертации в отчитывающейся организации|21"},
    {15, 22, "Фактический выпуск аспирантов в году, предшествующем отчетному|Всего|22"},
    {15, 23, "Фактический выпуск аспирантов в году, предшествующем отчетному|из них с защитой диссертации|23"},
    {16, 4, "Число диссертационных советов в отчетном году, единиц|4"},
    {16, 5, "Число рассмотренных в отчетном году диссертаций, единиц|5"},
    {16, 6, "Численность лиц, защитивших  кандидатские диссертации в диссертационных советах в отчетном году|всего (сумма граф 7, 8, 9, 11)|6"},
    {16, 7, "Численность лиц, защитивших  кандидатские диссертации в диссертационных советах в отчетном году|в том числе|соискателями|7"},
    {16, 8, "Численность лиц, защитивших  кандидатские диссертации в диссертационных советах в отчетном году|в том числе|лицами, прошедшими аспирантскую подготовку до отчетного года|8"},
    {16, 9, "Численность лиц, защитивших  кандидатские диссертации в диссертационных советах в отчетном году|в том числе|лицами, выпущенными из аспирантуры с защитой диссертации в отчетном году|в период аспирантской подготовки|всего|9"},
    {16, 10, "Численность лиц, защитивших  кандидатские диссертации в диссертационных советах в отчетном году|в том числе|лицами, выпущенными из аспирантуры с защитой диссертации в отчетном году|в период аспирантской подготовки|из них в отчитывающейся организации (из графы 9)|10"},
    {16, 11, "Численность лиц, защитивших  кандидатские диссертации в диссертационных советах в отчетном году|в том числе|лицами, выпущенными из аспирантуры с защитой диссертации в отчетном году|после аспирантской подготовки|11"},
    {16, 12, "Справочно: Численность соискателей ученой степени кандидата наук, на конец отчетного года|12"},
    {17, 4, "Принято в докторантуру в отчетном году|4"},
    {17, 5, "Численность докторантов на конец отчетного года|всего|5"},
    {17, 6, "Численность докторантов на конец отчетного года|из них женщины|6"},
    {17, 7, "Численность докторантов на конец отчетного года|из гр.5 - обучавшихся по прямым договорам с физическими и юридическими лицами|7"},
    {17, 8, "Фактический выпуск докторантов в отчетном году|всего|8"},
    {17, 9, "Фактический выпуск докторантов в отчетном году|из них с защитой диссертации|9"},
    {17, 10, "Из гр.8 - выпуск докторантов, обучавшихся по прямым договорам с физическими и юридическими лицами|всего|10"},
    {17, 11, "Из гр.8 - выпуск докторантов, обучавшихся по прямым договорам с физическими и юридическими лицами|из них (из гр.10) с защитой диссертации|11"},
    {17, 12, "Численность докторантов, выбывших до окончания докторантуры в отчетном году|12"},
    {17, 13, "Справочно: Численность соискателей ученой степени доктора наук|всего на конец года|13"},
    {17, 14, "Справочно: Численность соискателей ученой степени доктора наук|защитивших докторские диссертации в отчетном году|14"},
    {37, 4, "Количество изданий по основным областям знаний|4"},
};

// A pair without an entry gives an empty title. The column is still built, and valueWidth then
// makes it 80 wide.
QString valueTitle(int section, int column) {
    for (const auto& t : kValueTitles) {
        if (t.section == section && t.column == column) return QString::fromUtf8(t.title);
    }
    return {};
}

// Both ends belong to the range, so a single number is written twice, as in {12, 12}.
struct Range {
    int first, last;
};
using Ranges = std::vector<Range>;
// Stands for any row or column, but only from 0 to 999; a row code outside that span would match
// none of the rules built on it.
const Ranges kAll = {{0, 999}};

// An empty list matches nothing, so a rule with an empty row or column list would never apply.
bool inRanges(const Ranges& r, int v) {
    for (const auto& x : r) {
        if (v >= x.first && v <= x.last) return true;
    }
    return false;
}

enum class When { Any, Normal, CarriedOver };

// Any holds for both kinds of organisation. For the other two the test compares two booleans:
// Normal with carriedOver false is false == false and applies, Normal with carriedOver true is
// false == true and does not.
bool applies(When w, bool carriedOver) {
    return w == When::Any || (w == When::CarriedOver) == carriedOver;
}

// Cells a rule covers: rows by code, columns by printed number.
struct CellRule {
    Ranges rows;
    Ranges cols;
    When when;
    CellLook look = CellLook::GreyValue;  // paint rules only
};

// Paint and lock are separate lists because they differ in the total grids: DBGridEh46 paints only
// rows 1 to 4, yet each of its rows is locked. readOnly is looked at only while paintLocks is
// false.
struct GridRules {
    const char* grid;
    std::vector<CellRule> paint;
    // Empty with paintLocks: a cell is read-only exactly when painted.
    bool paintLocks = false;
    std::vector<CellRule> readOnly;
};

// x, grey and ro keep the tables below short. A call without a third argument makes a rule for
// both kinds of organisation.
CellRule x(Ranges rows, Ranges cols, When w = When::Any) { return {std::move(rows), std::move(cols), w, CellLook::GreyX}; }
CellRule grey(Ranges rows, Ranges cols, When w = When::Any) {
    return {std::move(rows), std::move(cols), w, CellLook::GreyValue};
}
// look stays at its default here; nothing reads it from a readOnly list.
CellRule ro(Ranges rows, Ranges cols, When w = When::Any) { return {std::move(rows), std::move(cols), w}; }

// Breakdown grids: "X" for every organisation, grey for carried-over data;
// a column is read-only exactly when its cells are painted.
GridRules breakdown(const char* grid, Ranges xCols, Ranges greyCols) {
    // The rules cover whole columns, so the row range is kAll. In DBGridEh42, column 12 shows "X"
    // and is locked for any organisation, columns 4 to 9 are grey and locked with carried-over
    // data and open otherwise, and column 10 is open in both cases.
    GridRules g{grid, {}, true, {}};
    if (!greyCols.empty()) g.paint.push_back(grey(kAll, std::move(greyCols), When::CarriedOver));
    if (!xCols.empty()) g.paint.push_back(x(kAll, std::move(xCols)));
    return g;
}

const std::vector<GridRules>& gridRules() {
    // The lambda fills the table on the first call and the static keeps it, so pointers from
    // rulesOf stay valid. Entries are found by grid name: if a grid is renamed in makeTabs but not
    // here, it loses its rules and all its cells become plain and unlocked.
    static const std::vector<GridRules> rules = [] {
        // r1 to r7 name single rows, while r14 and r57 are spans: rows 1 to 4 and rows 5 to 7.
        const Ranges r1 = {{1, 1}}, r2 = {{2, 2}}, r3 = {{3, 3}}, r4 = {{4, 4}}, r5 = {{5, 5}}, r6 = {{6, 6}},
                     r7 = {{7, 7}};
        const Ranges r14 = {{1, 4}}, r57 = {{5, 7}};
        // In the total grids a painted "X" does not lock by itself, so its range must stand in
        // both lists. DBGridEh44 with carriedOver false: row 5 column 12 matches no rule and is
        // plain and open; row 5 column 13 shows "X" through the paint list and is locked through
        // the same range in readOnly. With carriedOver true, rows 5 to 7 turn grey and the last
        // rule locks the whole grid.
        std::vector<GridRules> v = {
            breakdown("DBGridEh42", {{12, 12}}, {{4, 9}}),
            breakdown("DBGridEh1", {{12, 12}, {15, 15}, {32, 32}}, {{4, 9}}),
            breakdown("DBGridEh6", {{13, 34}}, {{4, 9}}),
            breakdown("DBGridEh22", {{10, 11}, {18, 18}}, {{5, 9}, {12, 13}, {16, 16}, {19, 20}, {23, 24}}),
            breakdown("DBGridEh23", {{18, 18}}, {{5, 13}, {16, 16}, {19, 20}, {23, 24}}),
            breakdown("DBGridEh25", {{8, 11}}, {{5, 7}, {12, 13}, {16, 16}, {19, 20}, {23, 24}}),
            breakdown("DBGridEh9", {}, {{4, 7}}),
            breakdown("DBGridEh11", {}, {{4, 7}}),
            breakdown("DBGridEh15", {}, {{4, 7}}),
            breakdown("DBGridEh17", {{10, 11}}, {{5, 9}, {12, 13}, {16, 17}, {20, 20}}),
            breakdown("DBGridEh18", {}, {{5, 13}, {16, 17}, {20, 20}}),
            breakdown("DBGridEh19", {{8, 11}}, {{5, 7}, {12, 13}, {16, 17}, {20, 20}}),
            breakdown("DBGridEh7", {}, {{4, 12}}),
            breakdown("DBGridEh8", {}, {{4, 12}}),
            breakdown("DBGridEh13", {{6, 6}, {9, 9}, {12, 12}}, {{4, 5}, {7, 8}, {10, 11}}),
            breakdown("DBGridEh24", {{6, 6}, {9, 9}, {12, 12}}, {{4, 5}, {7, 8}, {10, 11}}),
            // Total grids.
            {"DBGridEh46",
             {grey(r14, kAll), x(r1, {{12, 12}, {23, 34}}), x(r2, {{12, 12}, {15, 15}, {23, 34}}),
              x(r3, {{13, 34}}), x(r4, {{12, 34}})},
             false,
             {ro(kAll, kAll)}},
            {"DBGridEh44",
             {grey(r14, kAll), x(r1, {{10, 11}, {18, 18}}), x(r2, {{18, 18}}), x(r3, {{8, 11}}), x(r4, {{18, 18}}),
              grey(r57, kAll, When::CarriedOver), x(r5, {{10, 11}, {13, 24}}), x(r6, {{13, 24}}),
              x(r7, {{8, 11}, {13, 24}})},
             false,
             {ro(r5, {{10, 11}, {13, 24}}, When::Normal), ro(r6, {{13, 24}}, When::Normal),
              ro(r7, {{8, 11}, {13, 24}}, When::Normal), ro({{0, 4}, {8, 999}}, kAll, When::Normal),
              ro(kAll, kAll, When::CarriedOver)}},
            {"DBGridEh16", {grey(r14, kAll)}, false, {ro(kAll, kAll)}},
            {"DBGridEh20",
             {grey(r14, kAll), x(r1, {{10, 11}}), x(r3, {{8, 11}}), grey(r57, kAll, When::CarriedOver),
              x(r5, {{10, 11}, {13, 20}}), x(r6, {{13, 20}}), x(r7, {{8, 11}, {13, 20}})},
             false,
             {ro(r5, {{10, 11}, {13, 20}}, When::Normal), ro(r6, {{13, 20}}, When::Normal),
              ro(r7, {{8, 11}, {13, 20}}, When::Normal), ro({{0, 4}, {8, 999}}, kAll, When::Normal),
              ro(kAll, kAll, When::CarriedOver)}},
            {"DBGridEh14",
             {grey({{2, 3}, {5, 6}}, kAll, When::Normal), grey({{1, 7}}, kAll, When::CarriedOver),
              x({{5, 7}}, {{6, 6}, {9, 9}, {12, 12}})},
             false,
             {ro(r7, {{6, 6}, {9, 9}, {12, 12}}, When::Normal),
              ro({{0, 0}, {2, 3}, {5, 6}, {8, 999}}, kAll, When::Normal), ro(kAll, kAll, When::CarriedOver)}},
            {"DBGridEh29", {grey(r1, kAll), x(r2, kAll)}, false, {ro({{1, 2}}, kAll)}},
            {"DBGridEh31", {grey(r1, {{5, 12}}), x(r1, {{4, 4}}), x(r2, kAll)}, false, {ro(kAll, kAll)}},
            {"DBGridEh33",
             {grey(r1, kAll), x(r2, kAll), x({{3, 4}}, {{7, 7}, {10, 11}})},
             false,
             {ro({{1, 2}}, kAll), ro({{3, 4}}, {{7, 7}, {10, 11}})}},
            {"DBGridEh5", {x(r1, {{4, 5}}), grey(r1, {{6, 8}})}, false, {ro(r1, kAll)}},
        };
        return v;
    }();
    return rules;
}

// The comparison is exact, including case. A grid without an entry gives nullptr, which
// designedLook answers with Plain and designedReadOnly with false.
const GridRules* rulesOf(const QString& grid) {
    for (const auto& g : gridRules()) {
        if (grid == QLatin1String(g.grid)) return &g;
    }
    return nullptr;
}

bool covers(const CellRule& r, bool carriedOver, int row, int col) {
    return applies(r.when, carriedOver) && inRanges(r.rows, row) && inRanges(r.cols, col);
}

// ---------------------------------------------------------------------------
// Tabs and grids

struct SectionColumns {
    // The first value column differs: sections 9, 11 and 15 start at 5, the others at 4. Both ends
    // are included when addValueColumns runs over them.
    int section;
    int first, last;         // printed value columns
    const char* nameTitle;   // first column of the breakdown grids
};
const SectionColumns kColumns[] = {
    {8, 4, 34, "Код специальности, направления подготовки*| "},
    {9, 5, 24, "Код классификатора*; Код специальности, направления подготовки**|3-4 "},
    {10, 4, 7, "Код направления подготовки, специальности; Наименование направления подготовки, специальности*|3 "},
    {11, 5, 20, "Код классификатора *; Код специальности, направления подготовки**|3-4 "},
    {12, 4, 12, "Наименование государства|1"},
    {15, 5, 23, "Код классификатора**; Индекс направления подготовки, специальности***|3-4"},
    {16, 4, 12, "Индекс отрасли науки| "},
    {17, 4, 14, "Индекс специальности| "},
    {37, 4, 4, "Укрупненная группа направлений подготовки/специальностей| "},
};

// Returns a reference, so it has to name some entry: a section that is not listed gets the columns
// and the name title of section 8, without any error. A further classifier section therefore needs
// its line in kColumns before its grids are built.
const SectionColumns& columnsOf(int section) {
    for (const auto& c : kColumns) {
        if (c.section == section) return c;
    }
    return kColumns[0];
}

ColumnDef column(int number, const QString& field, const QString& title, int width, bool label,
                 Align align = Align::Default) {
    ColumnDef c;
    c.number = number;
    c.field = field;
    c.title = title;
    c.width = width;
    c.label = label;
    c.align = align;
    return c;
}

// Wide enough that the wrapped title levels fit the header's height.
int valueWidth(const QString& title) {
    // The longest single level counts, in characters, since the levels are stacked and not joined:
    // "Подано заявлений|4" has levels of 16 and 1 and gets 80, a level of 31 gets 100, and one
    // above 100 gets 170.
    qsizetype longest = 0;
    for (const QString& level : title.split(QLatin1Char('|'))) longest = std::max(longest, level.size());
    return longest <= 30 ? 80 : longest <= 60 ? 100 : longest <= 100 ? 130 : 170;
}

void addValueColumns(GridDef& g, int section, int first, int last, bool titled = true) {
    // Position and printed number run apart. The position continues after the columns already in
    // the grid, so the label columns must be added first. Section 9 starts with GR5, which takes
    // position 2 behind the one name column of a breakdown grid and position 3 behind the two
    // label columns of a total grid.
    for (int n = first; n <= last; ++n) {
        const QString title = titled ? valueTitle(section, n) : QStringLiteral(" ");
        g.columns.push_back(column(int(g.columns.size()) + 1, QStringLiteral("GR%1").arg(n), title, valueWidth(title), false));
    }
}

// Builds the name column, then the section's value columns, then their formats; the formats must
// come last because applyBreakdownFormats walks the columns already present. footerX lists printed
// columns whose footer shows "X" instead of a sum and is independent of the "X" cells in
// gridRules. In DBGridEh1 the footer has "X" for 23 to 34, average scores by their titles, while
// among these only column 32 has "X" cells.
DesignedGrid breakdownGrid(int section, int subPage, const char* name, std::vector<int> footerX = {}) {
    const SectionColumns& sc = columnsOf(section);
    DesignedGrid d;
    d.kind = GridKind::Breakdown;
    d.subPage = subPage;
    d.grid.objectName = QString::fromLatin1(name);
    d.grid.section = section;
    d.grid.columns.push_back(
        column(1, QStringLiteral("Dic_Val_Name"), QString::fromUtf8(sc.nameTitle), 250, true, Align::Left));
    addValueColumns(d.grid, section, sc.first, sc.last);
    // The name column is frozen in each breakdown grid except those of S2_4_3, so code using the
    // grids cannot count on one frozen column.
    d.grid.frozenColumns = section == section::S2_4_3 ? 0 : 1;
    // Set for sections 2.4.1 to 2.4.5 only. footerValues does not look at this flag, so whoever
    // shows the footer has to.
    d.footer = section >= section::S2_4_1 && section <= section::S2_4_5;
    d.footerX = std::move(footerX);
    applyBreakdownFormats(d.grid, section);
    return d;
}

// Writes inclusive ranges out as single numbers: {{12, 12}, {23, 34}} becomes 12, 23, 24 and so on
// up to 34, thirteen numbers. footerValues searches the result for equal numbers, so ranges would
// not do there.
std::vector<int> span(std::initializer_list<Range> r) {
    std::vector<int> v;
    for (const auto& x : r) {
        for (int i = x.first; i <= x.last; ++i) v.push_back(i);
    }
    return v;
}

// Neither label field starts with "GR", so printedColumn gives 0 for both, and the paint and lock
// rules pass over them. The frozen count of 2 has to match the number of columns added here.
void addRowColumns(GridDef& g, int section) {
    const bool named = section >= section::S2_4_1 && section <= section::S2_4_4;
    g.columns.push_back(column(1, QStringLiteral("ID_ROW_NAME"),
                               named ? QStringLiteral("Наименование показателей|1") : QStringLiteral(" |1"), 300,
                               true, Align::Left));
    g.columns.push_back(
        column(2, QStringLiteral("ID_ROW_NUM_Display"), QStringLiteral("№ строки|2"), 45, true, Align::Center));
    g.frozenColumns = 2;
}

// Serves total and appendix grids alike; both start with the same two label columns. The appendix
// flag set here later decides which layout table applyLayoutFormats reads. Unlike breakdownGrid,
// this fills in no formats, so the columns keep the defaults of ColumnDef until applyLayoutFormats
// has run on the grid.
DesignedGrid totalGrid(int section, int subPage, const char* name, GridKind kind = GridKind::Total) {
    const SectionColumns& sc = columnsOf(section);
    DesignedGrid d;
    d.kind = kind;
    d.subPage = subPage;
    d.grid.objectName = QString::fromLatin1(name);
    d.grid.section = section;
    d.grid.appendix = kind == GridKind::Appendix;
    addRowColumns(d.grid, section);
    if (kind == GridKind::Appendix) {
        // An appendix grid has one value column, GR5 in S2_5_1 and GR4 otherwise. Passing the
        // number as both first and last adds just that column, with a blank title and so the
        // smallest width.
        const int col = section == section::S2_5_1 ? 5 : 4;
        addValueColumns(d.grid, section, col, col, false);
    } else {
        addValueColumns(d.grid, section, sc.first, sc.last);
    }
    return d;
}

// The captions hold Cyrillic letters and have to be decoded with fromUtf8; fromLatin1, used here
// for object names, would turn each byte into a character of its own and suits only ASCII names.
DesignedSubPage page(const char* caption, const char* rowCaption, const char* okei, std::vector<DesignedGrid> grids,
                     const char* footnote = "") {
    DesignedSubPage p;
    p.caption = QString::fromUtf8(caption);
    p.rowCaption = QString::fromUtf8(rowCaption);
    p.okei = QString::fromUtf8(okei);
    p.footnote = QString::fromUtf8(footnote);
    p.grids = std::move(grids);
    return p;
}

const char* const kOkei = "Код по ОКЕИ: человек-792";
const char* const kOkeiScore = "Код по ОКЕИ: человек-792; условная единица - 876 (балл ЕГЭ - с одним десятичным знаком)";
const char* const kRow1 = "Стр.01. Программы бакалавриата";
const char* const kRow2 = "Стр.02. Программы специалитета";
const char* const kRow3 = "Стр.03. Программы магистратуры";

const char* const kFootnote241 =
    "* Код специальности, направления подготовки указывается по перечню направлений подготовки и специальностей "
    "высшего образования.\n"
    "** Принятые на обучение с 01.10.2013 по 30.09.2014 включительно. *** С учетом результатов дополнительных "
    "вступительных испытаний. **** Победители и призеры, принятые без вступительных испытаний. ***** Олимпиады "
    "школьников из перечня, утвержденного на текущий учебный год.";
const char* const kFootnoteCodes =
    "* Код классификатора: 1 - специальности и направления подготовки по перечню высшего образования, 2 - по "
    "прежнему перечню направлений подготовки и специальностей. ** Код специальности, направления подготовки - по "
    "соответствующему перечню.";
const char* const kFootnote243 =
    "* Код и наименование направления подготовки, специальности - по перечню направлений подготовки и "
    "специальностей высшего образования. ** Принятые на обучение с 01.10.2013 по 30.09.2014 включительно.";
const char* const kFootnote251 =
    "** Код классификатора: 1 - по перечню направлений подготовки высшего образования, 2 - по номенклатуре "
    "специальностей научных работников. *** Индекс направления подготовки, специальности - по соответствующему "
    "перечню.";

// Takes the pages in display order. The footnote here belongs to the tab as a whole, while page
// takes one for a single sub-page.
DesignedTab tab(int section, const char* title, std::vector<DesignedSubPage> pages, const char* pc,
                const char* footnote = "") {
    DesignedTab t;
    t.section = section;
    t.title = QString::fromUtf8(title);
    t.formOfStudy = section >= section::S2_4_1 && section <= section::S2_4_5;
    t.pageControl = QString::fromLatin1(pc);
    t.subPages = std::move(pages);
    t.footnote = QString::fromUtf8(footnote);
    for (size_t i = 0; i < t.subPages.size(); ++i) {
        // The place in the list is what counts, and it overwrites the number given to
        // breakdownGrid or totalGrid. totalsPage passes 0, yet DBGridEh46 ends up with 3, the same
        // value totalsSubPage gives for its section.
        for (auto& g : t.subPages[i].grids) g.subPage = int(i);
    }
    return t;
}

DesignedSubPage totalsPage(int section, const char* okei, const char* grid) {
    // The sub-page 0 is only provisional, as tab sets the real index. The row caption stays empty
    // until the last loop of makeTabs fills it.
    return page("Итоговые строки", "", okei, {totalGrid(section, 0, grid)});
}

// Page order is a contract with the lookups by page number: breakdownPage ties page 0 of section
// 2.4.1 to fixed row 1, and totalsSubPage expects the totals after the last breakdown page. Adding
// or moving a page here means changing those two as well, or rows would load and be stored under
// the wrong fixed row.
std::vector<DesignedTab> makeTabs() {
    std::vector<DesignedTab> v;
    auto sectionLabel = [](const char* s) { return QStringLiteral("Раздел %1").arg(QString::fromUtf8(s)); };
    // Бакалавриат and Специалитет hold average scores, so they take kOkeiScore, which names the
    // score unit beside persons. Магистратура has "X" in columns 13 to 34, in cells and footer
    // alike, and takes kOkei. The footnote goes to the two score pages only, so it is passed to
    // page and not to tab.
    v.push_back(tab(section::S2_4_1, "2.4.1 Распределение приема по направлениям подготовки и специальностям",
                    {page("Бакалавриат", kRow1, kOkeiScore, {breakdownGrid(section::S2_4_1, 0, "DBGridEh42", span({{12, 12}, {23, 34}}))},
                          kFootnote241),
                     page("Специалитет", kRow2, kOkeiScore,
                          {breakdownGrid(section::S2_4_1, 1, "DBGridEh1", span({{12, 12}, {15, 15}, {23, 34}}))}, kFootnote241),
                     page("Магистратура", kRow3, kOkei, {breakdownGrid(section::S2_4_1, 2, "DBGridEh6", span({{13, 34}}))}),
                     totalsPage(section::S2_4_1, kOkei, "DBGridEh46")},
                    "PC_2_4_1"));
    // The footer spans repeat the "X" columns that gridRules gives these three grids, for example
    // 8 to 11 in DBGridEh25; a change to one belongs in the other too.
    v.push_back(tab(section::S2_4_2, "2.4.2 Распределение численности студентов и выпуска по направлениям подготовки и специальностям",
                    {page("Бакалавриат", kRow1, kOkei, {breakdownGrid(section::S2_4_2, 0, "DBGridEh22", span({{10, 11}, {18, 18}}))}),
                     page("Специалитет", kRow2, kOkei, {breakdownGrid(section::S2_4_2, 1, "DBGridEh23", span({{18, 18}}))}),
                     page("Магистратура", kRow3, kOkei, {breakdownGrid(section::S2_4_2, 2, "DBGridEh25", span({{8, 11}}))}),
                     totalsPage(section::S2_4_2, kOkei, "DBGridEh44")},
                    "PC_2_4_2", kFootnoteCodes));
    // No footerX is passed, so the footers of these breakdown grids sum each value column, 4 to 7.
    // The grids have no "X" cells either.
    v.push_back(tab(section::S2_4_3,
                    "2.4.3 Распределение приема граждан иностранных государств (в соответствии с международными "
                    "договорами Российской Федерации, с федеральными законами или установленной Правительством "
                    "Российской Федерации квотой) по направлениям подготовки и специальностям",
                    {page("Бакалавриат", kRow1, kOkei, {breakdownGrid(section::S2_4_3, 0, "DBGridEh9")}),
                     page("Специалитет", kRow2, kOkei, {breakdownGrid(section::S2_4_3, 1, "DBGridEh11")}),
                     page("Магистратура", kRow3, kOkei, {breakdownGrid(section::S2_4_3, 2, "DBGridEh15")}),
                     totalsPage(section::S2_4_3, kOkei, "DBGridEh16")},
                    "PC_2_4_3", kFootnote243));
    // DBGridEh18 gets no footerX because its rules hold only grey columns, while DBGridEh17 and
    // DBGridEh19 repeat their "X" columns here.
    v.push_back(tab(section::S2_4_4,
                    "2.4.4. Распределение численности студентов и выпуска граждан иностранных государств (в "
                    "соответствии с международными договорами Российской Федерации, с федеральными законами или "
                    "установленной Правительством Российской Федерации квотой) по направлениям подготовки и "
                    "специальностям",
                    {page("Бакалавриат", kRow1, kOkei, {breakdownGrid(section::S2_4_4, 0, "DBGridEh17", span({{10, 11}}))}),
                     page("Специалитет", kRow2, kOkei, {breakdownGrid(section::S2_4_4, 1, "DBGridEh18")}),
                     page("Магистратура", kRow3, kOkei, {breakdownGrid(section::S2_4_4, 2, "DBGridEh19", span({{8, 11}}))}),
                     totalsPage(section::S2_4_4, kOkei, "DBGridEh20")},
                    "PC_2_4_4", kFootnoteCodes));
    // By their titles, columns 6, 9 and 12 count students who pay the full cost. They show "X" on
    // the two pages for international agreements, rows 5 and 6, and gridRules marks the same
    // columns in DBGridEh13 and DBGridEh24.
    const std::vector<int> x245 = {6, 9, 12};
    v.push_back(tab(
        12, "2.4.5 Распределение численности студентов, приема и выпуска по гражданству",
        {page("На условиях общего приема",
              "Стр.02. Студенты из стран СНГ, Балтии, Грузии, Абхазии и Южной Осетии, обучающиеся на условиях общего "
              "приема ",
              kOkei, {breakdownGrid(section::S2_4_5, 0, "DBGridEh7")}),
         page("На условиях общего приема (др.иностр.гос)",
              "Стр.03. Граждане других иностранных государств (кроме стран СНГ, Балтии, Грузии, Абхазии и Южной "
              "Осетии), обучающиеся на условиях общего приема ",
              kOkei, {breakdownGrid(section::S2_4_5, 1, "DBGridEh8")}),
         page("По международным договорам (бывш. СНГ)",
              "Стр.05. Иностранные граждане из стран СНГ, Балтии, Грузии, Абхазии и Южной Осетии, обучающиеся по "
              "международным договорам",
              kOkei, {breakdownGrid(section::S2_4_5, 2, "DBGridEh13", x245)}),
         page("По международным договорам (др.иностр.гос.)",
              "Стр.06. Граждане других иностранных государств (кроме СНГ, Балтии, Грузии, Абхазии и Южной Осетии), "
              "обучающиеся по международным договорам",
              kOkei, {breakdownGrid(section::S2_4_5, 3, "DBGridEh24", x245)}),
         totalsPage(section::S2_4_5, kOkei, "DBGridEh14")},
        "PC_2_4_5"));
    {
        // This page needs two grids and appendix texts that page does not take, so it is built
        // beforehand and completed before tab gets it. The pair of Total and Appendix grid answers
        // to postPlan, which stores Data and then DataAppendix for the totals page of this
        // section.
        DesignedSubPage totals = page("Итоговые строки", "", kOkei,
                                      {totalGrid(section::S2_5_1, 1, "DBGridEh29"), totalGrid(section::S2_5_1, 1, "DBGridEh36", GridKind::Appendix)},
                                      "* здесь и далее включая обучающихся в адъюнктуре");
        totals.appendixCaption = QStringLiteral("Справка 1.");
        totals.appendixOkei = QString::fromUtf8(kOkei);
        v.push_back(tab(section::S2_5_1, "2.5.1. Численность аспирантов*, прием и выпуск",
                        {page("Направления подготовки, специальности (стр.02)",
                              "Стр.02. Численность аспирантов по направлениям подготовки и специальностям (из стр. 01)",
                              kOkei, {breakdownGrid(section::S2_5_1, 0, "DBGridEh12")}, kFootnote251),
                         totals},
                        "PC_2_5_1"));
    }
    {
        const char* okei = "Код по ОКЕИ: единица-642, человек-792";
        // The same pairing of grids as in 2.5.1. The page counts units and persons, but the
        // appendix counts units alone, so appendixOkei differs from the okei of the page.
        DesignedSubPage totals = page("Итоговые строки", "", okei,
                                      {totalGrid(section::S2_5_2, 1, "DBGridEh31"), totalGrid(section::S2_5_2, 1, "DBGridEh37", GridKind::Appendix)});
        totals.appendixCaption = QStringLiteral("Справка 2.");
        totals.appendixOkei = QStringLiteral("Код по ОКЕИ: единица-642");
        v.push_back(tab(section::S2_5_2,
                        "2.5.2. Защита кандидатских диссертаций в диссертационных советах образовательного учреждения "
                        "высшего профессионального образования в отчетном году ",
                        {page("Отрасли науки (стр.02)", "Стр.02.  По отраслям наук (из  стр. 01)", okei,
                              {breakdownGrid(section::S2_5_2, 0, "DBGridEh2")}),
                         totals},
                        "PC_2_5_2"));
    }
    // One total grid is enough here, so totalsPage can build the page. No footerX is needed for
    // the breakdown grid, since breakdownGrid sets footer to false for this section.
    v.push_back(tab(section::S2_5_3, "2.5.3. Численность докторантов, прием и выпуск",
                    {page("Специальности (стр.02)", "Стр.02.  По специальностям (из  стр. 01)", kOkei,
                          {breakdownGrid(section::S2_5_3, 0, "DBGridEh3")}),
                     totalsPage(section::S2_5_3, kOkei, "DBGridEh33")},
                    "PC_2_5_3"));
    // The caption of the first page names fixed row 1, which is also the row breakdownPage returns
    // for S5_5; the 2.5 sections use row 2 instead.
    v.push_back(tab(section::S5_5, "5.5. Обеспеченность электронными учебными изданиями",
                    {page("Укрупненные группы НП(С)", "Стр.01. Электронных изданий - всего", "Код по ОКЕИ: единица-642",
                          {breakdownGrid(section::S5_5, 0, "DBGridEh21")}),
                     totalsPage(section::S5_5, "Код по ОКЕИ: единица-642", "DBGridEh27")},
                    "PC_5_5"));
    for (auto& t : v) {
        // back() is the totals page only because each tab above lists it last. The caption set
        // here replaces the empty one: the page of DBGridEh46 gets "Раздел 2.4.1". A section
        // missing from this chain would fall through to "5.5".
        DesignedSubPage& last = t.subPages.back();
        last.rowCaption = sectionLabel(t.section == section::S2_4_1 ? "2.4.1"
                                       : t.section == section::S2_4_2 ? "2.4.2"
                                       : t.section == section::S2_4_3 ? "2.4.3"
                                       : t.section == section::S2_4_4 ? "2.4.4"
                                       : t.section == section::S2_4_5 ? "2.4.5"
                                       : t.section == section::S2_5_1 ? "2.5.1"
                                       : t.section == section::S2_5_2 ? "2.5.2"
                                       : t.section == section::S2_5_3 ? "2.5.3"
                                                                       : "5.5");
    }
    return v;
}

}  // namespace

const std::vector<DesignedTab>& classifierTabs() {
    // Built on the first call; the language lets only one caller run the initialisation even when
    // several arrive at once. After that the list is constant, so the pointers from classifierTab
    // and designedGrid stay valid to the end of the program. applyLayoutFormats needs a GridDef it
    // can change, so a caller gives it a copy of a grid from here.
    static const std::vector<DesignedTab> tabs = makeTabs();
    return tabs;
}

// Gives nullptr for a section without a classifier tab. S1_2 and S7_4_DOP are such sections,
// although designedSheets has a sheet for both.
const DesignedTab* classifierTab(int section) {
    for (const auto& t : classifierTabs()) {
        if (t.section == section) return &t;
    }
    return nullptr;
}

const DesignedGrid* designedGrid(const QString& name) {
    // The first match wins, so an object name has to be unique across all tabs, not just within
    // its own.
    for (const auto& t : classifierTabs()) {
        for (const auto& p : t.subPages) {
            for (const auto& g : p.grids) {
                if (g.grid.objectName == name) return &g;
            }
        }
    }
    return nullptr;
}

int printedColumn(const QString& field) {
    // "GR12" and "gr12" both give 12. "ID_ROW_NAME" fails the prefix test and "GRX" the number
    // test, and both give 0. The 0 thus means "no value column", which footerValues relies on and
    // which designedLook and designedReadOnly turn away.
    if (!field.startsWith(QLatin1String("GR"), Qt::CaseInsensitive)) return 0;
    bool ok = false;
    const int n = field.mid(2).toInt(&ok);
    return ok ? n : 0;
}

void applyBreakdownFormats(GridDef& grid, int section) {
    // Every value field of the breakdown rows keeps whole numbers, save the
    // scores of 2.4.1 with one decimal.
    for (auto& c : grid.columns) {
        const int n = printedColumn(c.field);
        // Label columns arrive as 0 and are skipped. In section 2.4.1, GR22 gets "0" and GR23 gets
        // "0.0". The edit format does more than display: numericEntry rounds by it, so "55,25"
        // typed under "0.0" is stored as 55.3.
        if (n < 3 || n > 34) continue;
        c.displayFormat = c.editFormat = defaultFieldFormat(Dataset::DataR, section, n);
    }
}

// Lays the formats kept in the database over a grid that already has its columns. One query reads
// the rows of the form and section, and the columns then pick theirs from a map. A column without
// a row keeps the format it had. A row with empty formats does overwrite, and formatNumber then
// shows the shortest text.
void applyLayoutFormats(db::Connection& c, int form, int section, GridDef& grid) {
    // The appendix grids read their own layout table.
    db::Query q = c.prepare(grid.appendix ? QStringLiteral("SELECT Field, FieldDisplayFormat, FieldEditFormat FROM "
                                                           "T_Form_Col_Appendix WHERE ID_FORM = ?1 AND ID_SECTION = ?2 "
                                                           "AND ID_Type_Col = 2")
                                          : QStringLiteral("SELECT Field, FieldDisplayFormat, FieldEditFormat FROM "
                                                           "T_FORM_COL WHERE ID_FORM = ?1 AND ID_SECTION = ?2 AND "
                                                           "ID_Type_Col = 2"));
    q.bind(1, form).bind(2, section);
    // Upper-case keys on both sides let a stored "gr5" meet the field GR5. If a field occurs in
    // two rows, the one read later wins.
    std::map<QString, std::pair<QString, QString>> formats;
    while (q.next()) formats[q.value(0).toString().toUpper()] = {q.value(1).toString(), q.value(2).toString()};
    for (auto& col : grid.columns) {
        const auto it = formats.find(col.field.toUpper());
        if (it == formats.end()) continue;
        col.displayFormat = it->second.first;
        col.editFormat = it->second.second;
    }
}

CellLook designedLook(const QString& grid, bool carriedOver, int row, int col) {
    // Runs through all paint rules instead of stopping at the first match, because several may
    // cover one cell. DBGridEh46 row 1: column 5 matches only the grey rule and gives GreyValue,
    // while column 12 matches the grey rule and then the "X" rule and gives GreyX. Once GreyX is
    // reached it stays, so the order of the rules in a table does not matter for it.
    const GridRules* g = rulesOf(grid);
    CellLook look = CellLook::Plain;
    // Only value columns are painted.
    if (!g || col <= 0) return look;
    for (const auto& r : g->paint) {
        // A cell both grey and "X" shows "X".
        if (covers(r, carriedOver, row, col) && look != CellLook::GreyX) look = r.look;
    }
    return look;
}

bool designedReadOnly(const QString& grid, bool carriedOver, int row, int col) {
    const GridRules* g = rulesOf(grid);
    // For an unlisted grid or a label column, false says only that no rule here locks the cell,
    // not that the cell is meant for typing.
    if (!g || col <= 0) return false;
    // Breakdown grids have no lock list of their own, so the look decides. DBGridEh42 column 4 is
    // grey with carriedOver true and therefore locked, and plain with carriedOver false and
    // therefore open. A new paint rule in such a grid thus locks its cells as well.
    if (g->paintLocks) return designedLook(grid, carriedOver, row, col) != CellLook::Plain;
    for (const auto& r : g->readOnly) {
        if (covers(r, carriedOver, row, col)) return true;
    }
    return false;
}

// Returns one text for each column of the grid, in grid order, so the result can be matched to the
// columns by index. Each pass of the loop must therefore add exactly one entry, and this is why
// the two early branches push a text before they continue.
std::vector<QString> footerValues(const DesignedGrid& g, const db::RecordSet* rs) {
    std::vector<QString> out;
    for (const auto& c : g.grid.columns) {
        const int n = printedColumn(c.field);
        if (n == 0) {
            // out is empty only at the first column, so the word for the total appears there and
            // any further label column stays blank.
            out.push_back(out.empty() ? kFooterTotal : QString());
            continue;
        }
        // Checked before the summing, so an "X" column shows "X" even when its rows hold figures.
        if (std::find(g.footerX.begin(), g.footerX.end(), n) != g.footerX.end()) {
            out.push_back(QStringLiteral("X"));
            continue;
        }
        double sum = 0;
        // f stays -1 when there is no record set, when it is closed or when it lacks the field.
        // The loop is then skipped and the sum 0 is shown, as "0" under the format "0". NULL
        // values count as 0 in the sum.
        const int f = rs && rs->isOpen() ? rs->fieldIndex(c.field) : -1;
        for (int r = 0; f >= 0 && r < rs->rowCount(); ++r) sum += rs->value(r, f).toDouble();
        // The sum is made of binary doubles and may carry a tiny error: 0.1 + 0.2 gives
        // 0.30000000000000004. formatNumber rounds this away, and the footer shows 0,3 under
        // "0.0".
        out.push_back(formatNumber(sum, c.displayFormat));
    }
    return out;
}

}  // namespace trelon::ws::designed

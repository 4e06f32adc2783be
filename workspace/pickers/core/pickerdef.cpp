/*
 * Turns a section and sub-page into the full definition of a picker: query and values, caption,
 * columns, type filters and explanatory text. The breakdown page supplies the query and the fixed
 * row. The section decides the picker's kind, and the kind in turn selects columns, filters and
 * memo, while the caption and name title are chosen from the section directly. Nothing is cached;
 * each call builds a new definition.
 */
#include "workspace/pickers/core/pickerdef.h"

#include "platform/sections.h"

#include "workspace/core/sections.h"

namespace trelon::pickers {

namespace {

// Both pointers refer to string literals, which live as long as the program, so the struct can be
// returned by value without owning anything. The bytes are decoded as UTF-8 in pickerDef().
struct Texts {
    const char* caption;
    const char* nameTitle;
};

// Caption and name-column title of a section's lists (sub-page matters only
// for the levels of sections 8 to 11).
Texts texts(int section, int subPage) {
    switch (section) {
    case section::S2_4_1:
    case section::S2_4_2:
    case section::S2_4_3:
    case section::S2_4_4:
        // Sub-page 1 of these four sections gets the first pair of texts, any other sub-page the
        // second.
        if (subPage == 1)
            return {"Справочник по специальностям",
                    "Наименование специальности по перечню направлений подготовки (специальностей)"};
        return {"Справочник по направлениям подготовки",
                "Наименование направления подготовки по перечню направлений подготовки (специальностей)"};
    case section::S2_4_5: return {"Справочник по государствам", "Наименование государства"};
    case section::S2_5_1:
        return {"Справочник по направлениям подготовки, специальностям",
                "Наименование направления подготовки, специальности"};
    case section::S2_5_2: return {"Справочник по отраслям науки", "Наименование отрасли науки"};
    case section::S2_5_3: return {"Справочник по отраслям науки и специальностям", "Наименование отрасли науки, специальности"};
    case section::S5_5:
        return {"Справочник по укрупненным группам направлений подготовки/специальностей",
                "Наименование укрупненной группы направлений подготовки/специальностей"};
    // Other sections get empty texts, not null pointers; the picker is still defined, just without
    // a caption or name title.
    default: return {"", ""};
    }
}

// The TYPE values below are those the classifier tables store.
std::vector<TypeFilter> filters(PickerKind kind) {
    // The position in the vector is the item number that Picker::chooseFilter() receives. The
    // first entry has to keep its empty type, since an empty type means no filtering and item 0 is
    // also the fallback for a bad number. The second text is compared with an entry's type
    // character by character, so a changed letter or space would leave the list empty.
    switch (kind) {
    case PickerKind::Spec:
        return {{QStringLiteral("Все НП(С)"), {}},
                {QStringLiteral("1 - ФГОС"), QStringLiteral("ФГОС")},
                {QStringLiteral("2 - ОКСО"), QStringLiteral("ОКСО")},
                {QStringLiteral("3 - по приказу 1061"), QStringLiteral("Перечень по приказу 1061")}};
    case PickerKind::Nauka:
        return {{QStringLiteral("Все НП(С)"), {}},
                {QStringLiteral("1 - Номенклатура по приказу № 59"),
                 QStringLiteral("Перечень по приказу Ордвест России № 59 от 25.02.2009")},
                {QStringLiteral("2 - Перечень по приказу № 1061"),
                 QStringLiteral("Перечень по приказу Ордвест России № 1061 от 12.09.2013")}};
    case PickerKind::Classifier: break;
    }
    // Without filters, chooseFilter() passes an empty type for any item, so the whole list stays
    // visible.
    return {};
}

// The numbers in these texts are those that start the filter labels above; adding or reordering a
// filter means changing both.
QString memo(PickerKind kind) {
    switch (kind) {
    case PickerKind::Spec:
        return QStringLiteral(
            "Классификатор 1 - ФГОС: перечни направлений подготовки и специальностей высшего профессионального "
            "образования, по которым установлены федеральные государственные образовательные стандарты.\n"
            "Классификатор 2 - ОКСО: Общероссийский классификатор специальностей по образованию ОК 009-2003.\n"
            "Классификатор 3 - по приказу 1061: перечни специальностей и направлений подготовки высшего "
            "образования, утвержденные приказом Ордвест России от 12.09.2013 № 1061.");
    case PickerKind::Nauka:
        return QStringLiteral(
            "1 - Номенклатура специальностей научных работников, утвержденная приказом Ордвест России "
            "от 25.02.2009 № 59.\n"
            "2 - Перечень направлений подготовки высшего образования - подготовки кадров высшей квалификации по "
            "программам подготовки научно-педагогических кадров в аспирантуре (адъюнктуре), утвержденный приказом "
            "Ордвест России от 12.09.2013 № 1061.");
    case PickerKind::Classifier: break;
    }
    return {};
}

}  // namespace

// Sections that share captions can still differ in kind: S2_4_1 and S2_4_3 use the same texts as
// S2_4_2 and S2_4_4 but get the plain Classifier.
PickerKind pickerKind(int section) {
    if (section == section::S2_4_2 || section == section::S2_4_4) return PickerKind::Spec;
    if (section == section::S2_5_1) return PickerKind::Nauka;
    return PickerKind::Classifier;
}

QString windowName(PickerKind kind) {
    switch (kind) {
    case PickerKind::Spec: return QStringLiteral("TfrmClassifier_spec");
    case PickerKind::Nauka: return QStringLiteral("TfrmClassifier_nauka");
    case PickerKind::Classifier: break;
    }
    return QStringLiteral("TfrmClassifier");
}

// These are also the column names ClassifierList::load() reads. sortText() puts them in brackets,
// so Kod descending becomes "[KOD] DESC".
QString fieldName(SortField f) {
    switch (f) {
    case SortField::Type: return QStringLiteral("TYPE");
    case SortField::Kod: return QStringLiteral("KOD");
    case SortField::Name: break;
    }
    return QStringLiteral("NAME");
}

std::optional<PickerDef> pickerDef(int section, int subPage) {
    const ws::BreakdownPage page = ws::breakdownPage(section, subPage);
    // A section of 0 in the answer marks a combination that has no breakdown page; the caller then
    // gets an empty optional and must test for it.
    if (page.section == 0) return std::nullopt;
    PickerDef d;
    d.kind = pickerKind(section);
    d.section = section;
    d.subPage = subPage;
    d.query = page.query;
    // The values are bound by position, so they are copied in the page's order.
    for (int v : page.queryValues) d.values << v;
    // Becomes ID_ROW of the figure rows the picker appends.
    d.fixedRow = page.fixedRow;
    const Texts t = texts(section, subPage);
    d.caption = QString::fromUtf8(t.caption);
    // The type column comes first and exists only for the kinds that have filters, which shifts
    // the others: Kod is column 1 with it and column 0 without. Clicks are therefore mapped to a
    // field through this vector, not through fixed numbers.
    if (d.kind != PickerKind::Classifier) d.columns.push_back({SortField::Type, QStringLiteral("Класси- фикатор")});
    d.columns.push_back({SortField::Kod, QStringLiteral("Код")});
    d.columns.push_back({SortField::Name, QString::fromUtf8(t.nameTitle)});
    d.filters = filters(d.kind);
    d.memo = memo(d.kind);
    return d;
}

}  // namespace trelon::pickers

#pragma once
// Which picker a breakdown sub-page opens, what it lists and how it looks:
// the saved query and its values, the fixed row the new rows belong to, the
// window caption, the column titles and the filters by kind of classifier.
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace trelon::pickers {

enum class PickerKind {
    Classifier,  // TfrmClassifier: code and name
    Spec,        // TfrmClassifier_spec: kind, code, name; filter by classifier
    Nauka,       // TfrmClassifier_nauka: kind, code, name; filter by list
};

// The window class a section's breakdown pages open (the row command's choice).
PickerKind pickerKind(int section);
// Object name of the window of a kind.
QString windowName(PickerKind kind);

enum class SortField { Type, Kod, Name };
// Column of the classifier query a sort field stands for.
QString fieldName(SortField f);

struct PickerColumn {
    SortField field;
    QString title;
};

// One item of the "Выбор классификатора" group; an empty type is "no filter".
struct TypeFilter {
    QString caption;
    QString type;
};

struct PickerDef {
    PickerKind kind = PickerKind::Classifier;
    int section = 0;
    int subPage = 0;
    QString query;        // saved query of the entries
    QVariantList values;  // its positional values, in order
    int fixedRow = 0;     // ID_ROW of the rows appended
    QString caption;      // window caption
    std::vector<PickerColumn> columns;
    std::vector<TypeFilter> filters;  // empty: the window has no filter
    QString memo;                     // explanation of the kinds; empty: no memo
};

// The picker of a breakdown sub-page; nullopt where the page has none
// ("Итоговые строки", sections without breakdown rows).
std::optional<PickerDef> pickerDef(int section, int subPage);

inline const QString kSearchHint = QStringLiteral("Для поиска записи в таблице нажмите [Ctrl]+[F] ");
inline const QString kFilterGroupTitle = QStringLiteral("Выбор классификатора");

}  // namespace trelon::pickers

/*
 * Builds a list grid whose titles and widths come from the model's own column list, so a column is
 * described in one place.
 */
#include "workspace/designed/ui/listview.h"

#include "workspace/designed/ui/listmodel.h"

#include <QHeaderView>

namespace trelon::ws::designed {

ListView* listView(QWidget* parent, const QString& name, ListModel* model, bool rowNumbers) {
    auto* v = new ListView(parent);
    v->setObjectName(name);
    v->setModel(model);
    // Room for two lines of wrapped text: a font 16 pixels high gives rows of 38.
    v->verticalHeader()->setDefaultSectionSize(2 * v->fontMetrics().height() + 6);
    QStringList titles;
    std::vector<int> widths;
    for (const ListColumn& c : model->columns()) {
        titles << c.title;
        widths.push_back(c.width);
    }
    v->setTitles(titles, widths);
    if (!rowNumbers) {
        // A row indicator without numbers.
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->verticalHeader()->setFixedWidth(14);
    }
    v->setWordWrap(true);
    // A plain click is no trigger, so selecting a row does not open an editor.
    v->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                       QAbstractItemView::EditKeyPressed);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    return v;
}

}  // namespace trelon::ws::designed

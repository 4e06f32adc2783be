#include "orgtree.h"

namespace trelon::ws {

std::vector<Organisation> readOrganisations(db::Connection& c) {
    std::vector<Organisation> out;
    db::Query q = c.selectFrom(QStringLiteral("Q_INSTITUTION"));
    const int iii = q.columnIndex(QStringLiteral("iii"));
    const int ter = q.columnIndex(QStringLiteral("TER"));
    const int okogu = q.columnIndex(QStringLiteral("OKOGU"));
    while (q.next()) {
        Organisation o;
        o.id = q.value(QStringLiteral("ID")).toInt();
        o.parentId = q.value(QStringLiteral("PARENT_ID")).toInt();
        o.fullName = q.value(QStringLiteral("NAME")).toString();
        o.name = o.fullName.left(50);
        o.okogu = okogu < 0 ? QString() : q.value(okogu).toString();
        o.p1 = q.value(QStringLiteral("P1"));
        o.ter = ter < 0 ? QString() : q.value(ter).toString();
        o.image = iii < 0 ? 0 : q.value(iii).toInt();
        out.push_back(o);
    }
    return out;
}

OrgTree::OrgTree(std::vector<Organisation> list) : list_(std::move(list)) {
    const int n = int(list_.size());
    children_.assign(size_t(n), {});
    parent_.assign(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        const Organisation& o = list_[size_t(i)];
        int parent = -1;
        if (o.parentId != o.id) {
            for (int j = 0; j < n; ++j) {
                if (j != i && list_[size_t(j)].id == o.parentId) {
                    parent = j;
                    break;
                }
            }
        }
        parent_[size_t(i)] = parent;
        if (parent < 0) {
            roots_.push_back(i);
        } else {
            children_[size_t(parent)].push_back(i);
        }
    }
}

QString OrgTree::path(int index) const { return joined(index, &Organisation::name); }

QString OrgTree::fullPath(int index) const { return joined(index, &Organisation::fullName); }

QString OrgTree::joined(int index, QString Organisation::*name) const {
    QStringList names;
    // A cycle of PARENT_IDs cannot hang off a root, so it never reaches here twice.
    for (int i = index, guard = 0; i >= 0 && guard <= int(list_.size()); i = parent_[size_t(i)], ++guard)
        names.prepend(list_[size_t(i)].*name);
    return names.join(QLatin1Char('.'));
}

int OrgTree::indexOfId(int id) const {
    for (size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].id == id) return int(i);
    }
    return -1;
}

}  // namespace trelon::ws

/*
 * Reads the organisations and arranges them as a forest addressed by list index. readOrganisations
 * keeps the order of the query; the OrgTree constructor takes over the list and derives roots,
 * children, parents and the ID lookup from it once, and no other member changes them. Paths are
 * not stored but built on demand by walking parent_ upward.
 */
#include "workspace/core/orgtree.h"

namespace trelon::ws {

std::vector<Organisation> readOrganisations(db::Connection& c) {
    std::vector<Organisation> out;
    db::Query q = c.selectFrom(QStringLiteral("Q_INSTITUTION"));
    const int iii = q.columnIndex(QStringLiteral("iii"));
    const int ter = q.columnIndex(QStringLiteral("TER"));
    const int okogu = q.columnIndex(QStringLiteral("OKOGU"));
    int id = -1, parentId = -1, name = -1, p1 = -1;
    while (q.next()) {
        // Columns found by name at the first organisation, not at every one.
        if (id < 0) {
            id = q.requiredColumn(QStringLiteral("ID"));
            parentId = q.requiredColumn(QStringLiteral("PARENT_ID"));
            name = q.requiredColumn(QStringLiteral("NAME"));
            p1 = q.requiredColumn(QStringLiteral("P1"));
        }
        Organisation o;
        o.id = q.value(id).toInt();
        o.parentId = q.value(parentId).toInt();
        o.fullName = q.value(name).toString();
        o.name = o.fullName.left(50);
        // OKOGU, TER and iii are optional columns: an index of -1 leaves an empty text or 0
        // instead.
        o.okogu = okogu < 0 ? QString() : q.value(okogu).toString();
        o.p1 = q.value(p1);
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
    // The first organisation of each ID, as a search from the top finds it.
    byId_.reserve(list_.size());
    // The whole map must exist before the next loop, since a child may stand before its parent in
    // the list. emplace ignores a repeated ID, so the first index stays.
    for (int i = 0; i < n; ++i) byId_.emplace(list_[size_t(i)].id, i);
    for (int i = 0; i < n; ++i) {
        const Organisation& o = list_[size_t(i)];
        int parent = -1;
        if (o.parentId != o.id) {
            const auto it = byId_.find(o.parentId);
            if (it != byId_.end()) parent = it->second;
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

// An index of -1 gives an empty text. The guard caps the walk at one step more than the list's
// size, so the loop also ends for an entry whose PARENT_IDs form a cycle.
QString OrgTree::joined(int index, QString Organisation::*name) const {
    QStringList names;
    // A cycle of PARENT_IDs cannot hang off a root, so it never reaches here twice.
    for (int i = index, guard = 0; i >= 0 && guard <= int(list_.size()); i = parent_[size_t(i)], ++guard)
        names.prepend(list_[size_t(i)].*name);
    return names.join(QLatin1Char('.'));
}

int OrgTree::indexOfId(int id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? -1 : it->second;
}

}  // namespace trelon::ws

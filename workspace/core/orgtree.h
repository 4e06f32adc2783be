#pragma once
// The organisations of the database as the chooser shows them.
#include "platform/db.h"

#include <QString>

#include <unordered_map>
#include <vector>

namespace trelon::ws {

struct Organisation {
    int id = 0;
    int parentId = 0;
    QString name;      // read as 50 characters, as the main window's list holds it
    QString fullName;  // T_INSTITUTION.NAME whole
    QString okogu;
    QVariant p1;
    QString ter;
    int image = 0;  // iii
    bool isBranch() const { return id != parentId; }
    bool carriedOver() const { return p1.isValid() && !p1.isNull() && p1.toInt() == 1; }
};

// Q_INSTITUTION in its order.
std::vector<Organisation> readOrganisations(db::Connection& c);

struct OrgNode {
    int index = -1;              // into the list
    std::vector<int> children;   // node indices
};

class OrgTree {
public:
    explicit OrgTree(std::vector<Organisation> list);
    const std::vector<Organisation>& list() const { return list_; }
    // Roots: organisations whose PARENT_ID is their own ID or names no listed
    // organisation; children hang under the listed ID; list order is kept.
    const std::vector<int>& roots() const { return roots_; }
    const std::vector<int>& children(int index) const { return children_[size_t(index)]; }
    int parentOf(int index) const { return parent_[size_t(index)]; }
    // Names from the root down, joined by "."; whole names in fullPath.
    QString path(int index) const;
    QString fullPath(int index) const;
    int indexOfId(int id) const;  // -1 when gone

private:
    QString joined(int index, QString Organisation::*name) const;
    std::vector<Organisation> list_;
    std::vector<int> roots_;
    std::vector<std::vector<int>> children_;
    std::vector<int> parent_;
    std::unordered_map<int, int> byId_;  // first index of each ID
};

}  // namespace trelon::ws

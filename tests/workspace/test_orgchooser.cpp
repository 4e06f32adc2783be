// The organisation chooser's tree: the hierarchy of the list, the path of the
// chosen organisation, and one copy of each image however long the list.
#include "workspace/ui/orgchooser.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QTreeView>

using namespace trelon::ws;

namespace {

// The short name is the first 50 characters of the full one. The names used here are shorter than
// that, so both fields hold the same text.
Organisation org(int id, int parent, const QString& name, int image) {
    Organisation o;
    o.id = id;
    o.parentId = parent;
    o.fullName = name;
    o.name = name.left(50);
    o.image = image;
    return o;
}

}  // namespace

TEST(OrgChooser, ShowsTheListAsATreeWithOneCopyOfEachImage) {
    // An organisation that is its own parent is a top-level entry, as 1000 and 2000 are.
    std::vector<Organisation> list = {org(1000, 1000, QStringLiteral("Университет"), 0)};
    for (int i = 1; i <= 300; ++i) list.push_back(org(1000 + i, 1000, QStringLiteral("Филиал %1").arg(i), 1));
    list.push_back(org(2000, 2000, QStringLiteral("Академия"), 0));
    list.push_back(org(2001, 2000, QStringLiteral("Отделение"), 1));
    OrgChooser c;
    QAbstractItemModel* m = c.tree()->model();
    // Attached before the list is set, the tester also sees the signals of that change, and Fatal
    // aborts the run at the first inconsistency.
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    c.setOrganisations(list, 1005);
    EXPECT_EQ(c.text(), "Университет.Филиал 5");

    ASSERT_EQ(m->rowCount(), 2);
    const QModelIndex head = m->index(0, 0);
    EXPECT_EQ(head.data().toString(), "Университет");
    EXPECT_EQ(m->index(1, 0).data().toString(), "Академия");
    ASSERT_EQ(m->rowCount(head), 300);
    const QModelIndex fifth = m->index(4, 0, head);
    EXPECT_EQ(fifth.data().toString(), "Филиал 5");
    EXPECT_EQ(m->parent(fifth), head);
    EXPECT_EQ(m->rowCount(m->index(1, 0)), 1);
    EXPECT_EQ(m->index(0, 0, m->index(1, 0)).parent(), m->index(1, 0));
    EXPECT_TRUE(c.tree()->isExpanded(head));
    EXPECT_TRUE(c.tree()->rootIsDecorated());

    // Every organisation of a kind shows the same image, not a copy of its own.
    const qint64 branchImage = fifth.data(Qt::DecorationRole).value<QIcon>().cacheKey();
    // Copies of a QIcon that share their data have the same cache key, so equal keys over all 300
    // rows prove a single shared image.
    for (int r = 0; r < m->rowCount(head); ++r)
        ASSERT_EQ(m->index(r, 0, head).data(Qt::DecorationRole).value<QIcon>().cacheKey(), branchImage) << r;
    EXPECT_EQ(m->index(1, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
              head.data(Qt::DecorationRole).value<QIcon>().cacheKey());
    EXPECT_NE(head.data(Qt::DecorationRole).value<QIcon>().cacheKey(), branchImage);

    // Opening the list puts the current index on the chosen organisation. Moving that index and
    // closing with true then makes the new entry the choice.
    c.dropDown();
    EXPECT_EQ(c.tree()->currentIndex(), fifth);
    c.tree()->setCurrentIndex(m->index(0, 0, m->index(1, 0)));
    c.closeUp(true);
    EXPECT_EQ(c.text(), "Академия.Отделение");

    // One organisation: no lines, its name alone.
    c.setOrganisations({org(77770000, 0, QStringLiteral("Филиал"), 2)}, 77770000);
    // The parent id 0 is not in the list, and the organisation still appears at the top level.
    // Indexes taken earlier, such as head and fifth, must not be used after this reset.
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_FALSE(c.tree()->rootIsDecorated());
    EXPECT_EQ(c.text(), "Филиал");
}

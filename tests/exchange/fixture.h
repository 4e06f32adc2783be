#pragma once
// The shipped head organisation's database in a program folder, without its
// layout of sections and columns unless a test asks for it.
#include "platform/db.h"
#include "tests/support/programfolder.h"

#include <QVariant>

#include <map>
#include <memory>

class ExchangeDbTest : public trelon::test::ProgramFolderTest {
protected:
    std::unique_ptr<trelon::db::Connection> conn_;
    bool shippedLayout_ = false;  // set before SetUp to keep T_SECTION and the columns

    void SetUp() override;
    trelon::db::Connection& c() { return *conn_; }
    QString dbPath() const { return path(QStringLiteral("DB1TRL.mdb")); }

    // Values by column number (3 for GR3); unlisted ones are 0, an invalid
    // QVariant stores NULL.
    using Values = std::map<int, QVariant>;
    void figure(qint64 id, int vo, int section, int row, qint64 dic, const Values& values, int form = 18);
    void programme(qint64 id, qint64 dic, const QVariant& kod, const QVariant& name, const Values& values,
                   int form = 18);
    void institution(qint64 id, qint64 parent, const QString& name, const QString& okpo = {});
};

#pragma once
// Merging a branch data file (db1trlf.zip) into a head organisation's
// database: the file is read whole into memory, its organisation matched with
// a branch of the database by ID, and on request that branch is replaced, its
// details, figures and programme rows, in one transaction. GUI-free.
#include "db.h"

#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace trelon::service {

// Fields of the file's organisation, in this order (names as the memory
// table of the merge spells them; the file's elements match them regardless of case).
const std::vector<QString>& organisationFields();

struct FileOrganisation {
    std::vector<QVariant> values;  // by organisationFields(); NULL where the file left it empty
    QVariant value(const QString& field) const;
    qint64 id() const { return value(QStringLiteral("ID")).toLongLong(); }
    QString name() const { return value(QStringLiteral("NAME")).toString(); }
};

struct FileRowKey {
    qint64 id = 0;  // INSTITUTION_ID of its Sections
    qint64 vo = 0;
    qint64 section = 0;
    qint64 row = 0;
    qint64 dic = 0;
};

struct FileFigureRow {
    FileRowKey key;
    std::array<std::optional<double>, 32> gr;  // GR3 .. GR34
};

struct FileProgrammeRow {
    FileRowKey key;
    QString kod;
    QString name;
    std::array<std::optional<qint64>, 6> gr;  // GR4 .. GR9
};

struct BranchFile {
    std::vector<FileOrganisation> organisations;
    std::vector<FileFigureRow> figures;
    std::vector<FileProgrammeRow> programmes;
};

// The archive's first entry, read into memory with the archive password and
// parsed. Throws on a damaged or foreign file, naming what is wrong.
BranchFile readBranchFile(const QString& zipPath);
BranchFile parseBranchDocument(const QByteArray& document);

// T_OU_FROM_DB: organisations whose PARENT_ID differs from their ID.
struct Branch {
    qint64 id = 0;
    QVariant parentId;
    QString name;
};
std::vector<Branch> branchesOf(db::Connection& c);

// Whether the organisation has a figure row of any form whose values add up to more than zero.
bool hasFigures(db::Connection& c, qint64 id);

// Deletes organisation `id` (its figures and programme rows go with it) and
// inserts it again from `org` under `headId`, with the file's figure rows of
// that organisation and all its programme rows, in one transaction: on any
// failure the database stays as it was.
void replaceBranch(db::Connection& c, const BranchFile& file, const FileOrganisation& org, qint64 id, qint64 headId);

// The logic of the merge window TfrmLoadData.
class LoadData {
public:
    // headId: the head organisation, PARENT_ID of the main window's selection.
    explicit LoadData(qint64 headId);
    ~LoadData();

    std::function<void()> changed;     // the window shows the state again
    std::function<void()> afterClose;  // the main window reconnects and reloads

    // (Re)connects DBconn2 and reads the branches; a failed connection is reported and the window goes on.
    void FormShow();
    // "Выбрать файл" after the file dialog; an empty path means it was cancelled.
    // Throws on a file that can't be read; nothing stays loaded then.
    void chooseFile(const QString& path);
    // Matches the current organisation of the file; true when found.
    bool FindListFil();
    // "Загрузить данные филиала": asks, replaces, tells. True when replaced.
    bool dxBarButtonReloadDataOUClick();
    void FormClose();

    bool replaceEnabled() const { return replaceEnabled_; }
    bool panelVisible() const { return panelVisible_; }
    const BranchFile& file() const { return file_; }
    const std::vector<Branch>& branches() const { return branches_; }
    db::Connection* DBconn2() const { return conn_.get(); }

private:
    void notify() const;
    qint64 headId_;
    std::unique_ptr<db::Connection> conn_;
    std::vector<Branch> branches_;
    BranchFile file_;
    int current_ = -1;  // row of file_.organisations
    int matched_ = -1;  // row of branches_
    bool replaceEnabled_ = false;
    bool panelVisible_ = false;
    bool closed_ = false;
};

}  // namespace trelon::service

#pragma once
// Merging a branch data file (db1trlf.zip) into a head organisation's
// database: the file is read whole into rows before anything is stored, its
// organisation matched with a branch of the database by ID, and on request
// that branch is replaced, its details, figures and programme rows, in one
// transaction. GUI-free.
#include "platform/db.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace trelon::service {

// Fields of the file's organisation, in this order (names as the memory
// table of the merge spells them; the file's elements match them regardless of case).
const std::vector<QString>& organisationFields();

struct FileOrganisation {
    struct Field {
        int index = 0;  // into organisationFields()
        int line = 0;   // of its element in the document
        QVariant value;
    };
    // The fields the file filled, in field order; a field the file left
    // empty is absent (NULL).
    std::vector<Field> fields;
    int line = 0;  // of its element in the document
    QVariant value(const QString& field) const;
    QVariant value(int field) const;
    qint64 id() const { return value(0).toLongLong(); }
    QString name() const { return value(QStringLiteral("NAME")).toString(); }
};

struct FileRowKey {
    qint64 id = 0;  // INSTITUTION_ID of its Sections
    qint64 vo = 0;
    qint64 section = 0;
    qint64 row = 0;
    qint64 dic = 0;
};

// Rows of one kind read from the file. A large file holds hundreds of
// thousands of them, so each keeps only the values the file gives, and the
// storage grows in blocks rather than by copying.
class FileRows {
public:
    struct Row {
        FileRowKey key;
        std::uint32_t present = 0;  // bit i: the file gives value i
        std::uint32_t line = 0;     // of its element in the document
        std::uint64_t first = 0;    // its first value in the value store
        std::uint64_t text = 0;     // programme rows: KOD, then NAME, in the text store
        std::uint32_t kodLength = 0;
        std::uint32_t nameLength = 0;
    };

    FileRows();
    ~FileRows();
    FileRows(FileRows&&) noexcept;
    FileRows& operator=(FileRows&&) noexcept;

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    const Row& operator[](std::size_t i) const;
    // Value i of the row (0 for GR3 of a figure row, GR4 of a programme row),
    // or nothing where the file left it empty.
    std::optional<double> value(const Row& r, int i) const;
    QString kod(const Row& r) const;
    QString name(const Row& r) const;

    // Appends a row whose value i is values[i] for each bit i of r.present.
    void add(Row r, const double* values, const QString& kod = {}, const QString& name = {});

private:
    struct Store;
    std::unique_ptr<Store> s_;
};

struct BranchFile {
    QString document;  // name of the document read, for messages
    std::vector<FileOrganisation> organisations;
    FileRows figures;     // rows of every section but 44
    FileRows programmes;  // rows of section 44, GR4 .. GR9
};

// Name of the document inside db1trlf.zip.
inline const QString BranchDocument = QStringLiteral("db1trlf.xml");

// Reads the archive's entry named db1trlf.xml (any case), else its first
// entry, with the archive password, then parses it; errors name the entry
// read. Throws on a damaged or foreign file, naming what is wrong.
BranchFile readBranchFile(const QString& zipPath);
// Parses a document into rows, reading it as a stream. `label` names the
// document in errors.
BranchFile parseBranchDocument(const QByteArray& document, const QString& label = BranchDocument);
// Refuses, naming the line, row and field, what the tables could not hold
// when `org` of the file is merged: a value out of range or too long, a
// figure row given twice. Rows of other organisations are never stored and
// pass. Throws.
void checkStorable(const BranchFile& file, const FileOrganisation& org);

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
    void connectAndReadBranches();
    // "Выбрать файл" after the file dialog; an empty path means it was cancelled.
    // Throws on a file that can't be read; nothing stays loaded then.
    void chooseFile(const QString& path);
    // Matches the current organisation of the file; true when found.
    bool matchBranch();
    // "Загрузить данные филиала": asks, replaces, tells. True when replaced.
    bool replaceBranchData();
    // The window closes: lets go of the connection, then runs afterClose (once).
    void finish();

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

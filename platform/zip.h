#pragma once
// Zip archives over libzip: reading entries into memory and writing archives
// whose entries may carry the traditional zip encryption. A written archive
// replaces its target only once it is complete.
#include "platform/error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace trelon::zip {

// libzip's archive and source handles. They stay opaque here: libzip's own
// global name "zip" would make this namespace ambiguous wherever a file says
// "using namespace trelon".
namespace detail {
struct Archive;
struct Source;
}  // namespace detail

class Error : public TextError {
public:
    using TextError::TextError;
};

struct Entry {
    int index = 0;
    QString name;  // as stored, folders included ("/" separators)
    qint64 size = 0;  // uncompressed size the archive claims
    bool encrypted = false;
    quint16 encryptionMethod = 0;  // libzip's ZIP_EM_* code
    bool isFolder = false;  // a folder entry ("name/")
    bool isSymlink = false;
    quint32 unixMode = 0;  // permission bits when made on a Unix system, else 0
    // True when the name holds a folder part ("/" or "\").
    bool inFolder() const;
    // The name after its last "/" or "\".
    QString bareName() const;
};

struct ReadOptions {
    qint64 maxSize = 64ll * 1024 * 1024;  // larger entries are refused
    QString password;                     // for encrypted entries
    bool refuseFolders = false;           // refuse an entry whose name holds a folder
};

class Reader {
public:
    // Opens an archive file; a missing, damaged or foreign file throws Error.
    explicit Reader(const QString& path);
    // An archive held in memory (kept alive by the reader).
    static Reader fromBytes(const QByteArray& bytes, const QString& label);
    ~Reader();
    Reader(Reader&&) noexcept;
    Reader& operator=(Reader&&) noexcept;

    int count() const;
    const std::vector<Entry>& entries() const { return entries_; }
    // Index of the entry named so regardless of case, -1 when absent.
    int indexOf(const QString& name) const;

    // The whole entry, read to its end so that a wrong password or damaged
    // data fails on the checksum. Throws Error.
    QByteArray read(int index, const ReadOptions& options = {}) const;
    QByteArray read(const QString& name, const ReadOptions& options = {}) const;

private:
    Reader() = default;
    void load();
    detail::Archive* z_ = nullptr;
    QString label_;
    std::shared_ptr<QByteArray> memory_;
    std::vector<Entry> entries_;
};

enum class OpenMode { OpenOrCreate, Truncate };

// Deflate level of every entry written: zlib's default balance of time and
// size (level 9 takes about twice as long for an archive some 15 % smaller).
inline constexpr int CompressionLevel = 6;

// An entry deflated while its bytes are still being produced: each piece
// given to write() is compressed on a worker thread, so producing and
// compressing overlap. Give it to Writer::add() after the last piece.
class EntryStream {
public:
    EntryStream();
    ~EntryStream();  // an entry not given to a writer is dropped
    EntryStream(const EntryStream&) = delete;
    EntryStream& operator=(const EntryStream&) = delete;

    void write(QByteArray piece);

    struct State;

private:
    friend class Writer;
    std::shared_ptr<State> s_;  // shared with the archive that reads it
};

// Collects changes to an archive; nothing on disk changes before commit(),
// which writes the whole archive to a temporary file in the target's folder
// and renames it over the target. Without commit() the target stays as it was.
class Writer {
public:
    // OpenOrCreate keeps the entries of an existing archive (a damaged one
    // throws Error); Truncate starts empty.
    explicit Writer(const QString& path, OpenMode mode = OpenMode::OpenOrCreate);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Adds an entry from memory, replacing any entry of the same name
    // (regardless of case) at its place in the archive. A non-empty password encrypts it with the
    // traditional zip encryption.
    void add(const QString& name, const QByteArray& data, const QString& password = {});
    // Adds the streamed entry, replacing as add() does; no piece may follow.
    void add(const QString& name, EntryStream& stream, const QString& password = {});
    // Adds the file at filePath (read during commit), replacing as add() does.
    void addFile(const QString& name, const QString& filePath, const QString& password = {});
    // Names of the entries the archive will hold.
    std::vector<QString> names() const;

    void commit();

private:
    // The index of the entry that `name` replaces, or -1 for a new one.
    std::int64_t prepareSlot(const QString& name);
    // `compress`: deflate the source's bytes; else they already are.
    void addSource(std::int64_t slot, const QString& name, detail::Source* source, const QString& password,
                   bool compress = true);
    QString path_;
    detail::Archive* z_ = nullptr;
    detail::Source* src_ = nullptr;  // the in-memory archive being built
    QByteArray original_;
    std::int64_t stored_ = 0;  // entries the archive held when opened
    std::vector<QByteArray> buffers_;  // entry data alive until commit
    bool committed_ = false;
};

// Unpacking an archive flat over a folder (see extractFlat).
struct FlatOptions {
    QString password;                  // for encrypted entries
    std::vector<QString> skipNames;    // bare names never written (any case)
    int maxEntries = 10000;
    qint64 maxEntrySize = 512ll * 1024 * 1024;
    qint64 maxTotalSize = 2048ll * 1024 * 1024;
};

// Unpacks every file entry of the archive at `archivePath` into `folder`
// under its bare name (the text after the last "/" or ""): folders are not
// recreated and nothing is written outside `folder`. Folder entries and the
// names "." and ".." are skipped; a link entry, a name with control
// characters or longer than 255 bytes, and an archive over the caps are
// refused before anything changes. Every entry is first unpacked into a
// staging folder inside `folder`; then each is renamed over its target (an
// existing file of that name in any case, which keeps its permissions). If one
// rename fails, the files already replaced are put back. Throws Error;
// returns the names written.
std::vector<QString> extractFlat(const QString& archivePath, const QString& folder, const FlatOptions& options = {});

}  // namespace trelon::zip

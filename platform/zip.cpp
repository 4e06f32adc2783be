/*
 * Reads, builds and unpacks zip archives through libzip. Reading lists the entries once at opening
 * and later checks each requested entry against the caller's limits while its bytes come out.
 * Writing works on an in-memory copy of the archive: additions only register sources, commit()
 * makes libzip pull their data and then replaces the file in one step. Streamed entries are
 * deflated by a worker thread that shares a locked state with a libzip callback, which takes the
 * compressed bytes during commit(). Flat unpacking first decides what goes where, stages complete
 * files in a temporary folder, then swaps them in by renaming and undoes the swaps if one fails.
 */
#include "platform/zip.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace trelon::zip {

namespace {

// The header's opaque handles are libzip's own.
zip_t* raw(detail::Archive* a) { return reinterpret_cast<zip_t*>(a); }
zip_source_t* raw(detail::Source* s) { return reinterpret_cast<zip_source_t*>(s); }
detail::Archive* opaque(zip_t* z) { return reinterpret_cast<detail::Archive*>(z); }
detail::Source* opaque(zip_source_t* s) { return reinterpret_cast<detail::Source*>(s); }

// An empty result means there is no Russian text for the code; fail() then shows libzip's own
// message alone.
QString reason(int code) {
    switch (code) {
    case ZIP_ER_NOENT: return QStringLiteral("файл не найден");
    case ZIP_ER_OPEN: return QStringLiteral("файл не удаётся открыть");
    case ZIP_ER_READ: return QStringLiteral("ошибка чтения");
    case ZIP_ER_NOZIP: return QStringLiteral("файл не является zip-архивом");
    case ZIP_ER_INCONS: return QStringLiteral("архив повреждён");
    // Traditional zip encryption checks a password by a single byte, so about one wrong password
    // in 256 gets through and shows up only as data with a bad CRC. The message therefore names
    // both causes.
    case ZIP_ER_CRC: return QStringLiteral("неверный пароль или повреждённые данные");
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("неверный пароль архива");
    case ZIP_ER_NOPASSWD: return QStringLiteral("элемент архива защищён паролем");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("неподдерживаемый метод сжатия");
    case ZIP_ER_ENCRNOTSUPP: return QStringLiteral("неподдерживаемый метод шифрования");
    case ZIP_ER_ZLIB: return QStringLiteral("повреждённые сжатые данные");
    case ZIP_ER_MEMORY: return QStringLiteral("недостаточно памяти");
    default: return {};
    }
}

// Consumes the error: both texts are taken out first, because zip_error_fini() releases what the
// error holds. Callers must not finish `e` again.
[[noreturn]] void fail(const QString& label, zip_error_t* e) {
    const QString lib = QString::fromUtf8(zip_error_strerror(e));
    const QString ru = reason(zip_error_code_zip(e));
    zip_error_fini(e);
    throw Error(ru.isEmpty() ? QStringLiteral("Архив %1: %2").arg(label, lib)
                             : QStringLiteral("Архив %1: %2 (%3)").arg(label, ru, lib));
}

// For libzip calls that return a bare code instead of filling an error object, such as zip_open()
// and zip_fclose().
[[noreturn]] void failCode(const QString& label, int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    fail(label, &e);
}

// Copies the two codes into a local error, because the one zip_get_error() returns belongs to the
// archive and must not be finished by fail().
[[noreturn]] void failArchive(const QString& label, ::zip* z) {
    zip_error_t e;
    zip_error_init(&e);
    zip_error_set(&e, zip_error_code_zip(zip_get_error(z)), zip_error_code_system(zip_get_error(z)));
    fail(label, &e);
}

// The end record of an archive without entries, which libzip would rather
// delete than write.
const QByteArray& emptyArchive() {
    // 4 signature bytes and 18 zero bytes give the 22 bytes of an end record with zero entries and
    // no comment.
    static const QByteArray bytes = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------
// EntryStream

// The worker deflates the pieces in order and queues the compressed bytes;
// libzip reads them as they come while it writes the archive.
struct EntryStream::State {
    // Guards the two queues, the flags, `written` and `crc`. The deflate stream and `runningCrc`
    // are used without it, since after construction the worker alone touches them until it is
    // joined.
    std::mutex m;
    std::condition_variable wake;      // for the worker: a piece, the end of input, or stop
    std::condition_variable produced;  // for the reader: compressed bytes, or the worker's end
    std::deque<QByteArray> pieces;
    std::deque<QByteArray> output;
    bool closed = false;   // no piece follows
    bool stopped = false;  // the result is not wanted
    bool ended = false;    // the worker is done; `failed` says how
    bool failed = false;
    quint64 written = 0;   // bytes given to write()
    quint32 crc = 0;       // of all pieces, once ended
    // The worker's own.
    z_stream z{};
    quint32 runningCrc = 0;
    std::thread worker;

    // `stopped` is set under the lock so that the worker cannot test its condition, miss the
    // change and then sleep through the notification. Pieces still queued are dropped. The join
    // must come before deflateEnd(), as the worker may be inside deflate() until then.
    ~State() {
        {
            std::lock_guard lock(m);
            stopped = true;
        }
        wake.notify_one();
        if (worker.joinable()) worker.join();
        deflateEnd(&z);
    }

    // Compresses one piece into `out` and adds it to the running CRC, which covers the
    // uncompressed bytes as zip requires. deflate() may keep input back for a later call, so `out`
    // can stay empty for a small piece. Only the last piece uses Z_FINISH, which flushes
    // everything and ends the stream. False means that zlib reported an error.
    bool deflatePiece(const QByteArray& in, bool last, QByteArray& out) {
        runningCrc = quint32(crc32_z(runningCrc, reinterpret_cast<const Bytef*>(in.constData()), size_t(in.size())));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        qsizetype used = 0;
        for (;;) {
            // Leaves deflate() at least 16384 bytes of room on each pass. A piece of 1,000,000
            // bytes starts with a buffer of 250,000, one of 100 bytes with 65,536; if that fills
            // up, the next pass grows it by the same step.
            if (out.size() - used < 16384) out.resize(used + std::max<qsizetype>(in.size() / 4, 65536));
            z.next_out = reinterpret_cast<Bytef*>(out.data()) + used;
            z.avail_out = uInt(out.size() - used);
            const int rc = deflate(&z, flush);
            used = out.size() - qsizetype(z.avail_out);
            if (rc == Z_STREAM_END) break;
            // Z_BUF_ERROR only says that no progress was possible with the given buffers; it does
            // not damage the stream.
            if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
            // Input used up with output room left means deflate() has nothing more to hand over
            // for now. A full output buffer would mean the opposite, so the loop then goes round
            // again. The last piece leaves only through Z_STREAM_END.
            if (!last && z.avail_in == 0 && z.avail_out > 0) break;
        }
        out.resize(used);
        return true;
    }

    // The worker's loop: takes one piece under the lock, compresses it unlocked so that write()
    // and the reader are not held up, then publishes the result under the lock. However it leaves,
    // `ended` gets set, or a reader waiting on `produced` would never wake.
    void run() {
        bool ok = true, last = false;
        while (ok && !last) {
            QByteArray piece;
            {
                std::unique_lock lock(m);
                wake.wait(lock, [&] { return stopped || closed || !pieces.empty(); });
                if (stopped) break;
                if (!pieces.empty()) {
                    piece = std::move(pieces.front());
                    pieces.pop_front();
                }
                // With A and B queued and the input closed, A is taken with last = false and B
                // with last = true. If the input is closed after the queue has run dry, `piece`
                // stays empty and is still passed on as the last one, because the deflate stream
                // has to be finished. An entry with no data takes the same path.
                last = closed && pieces.empty();
            }
            QByteArray out;
            try {
                ok = deflatePiece(piece, last, out);
            } catch (...) {
                ok = false;  // out of memory
            }
            // The bytes, the CRC and the end flags change under one lock, so the reader cannot see
            // the end without the final bytes or a CRC that is not yet set.
            std::lock_guard lock(m);
            if (!out.isEmpty()) output.push_back(std::move(out));
            if (!ok) failed = true;
            if (last) crc = runningCrc;
            ended = !ok || last;
            produced.notify_all();
        }
        std::lock_guard lock(m);
        ended = true;
        produced.notify_all();
    }
};

namespace {

// The streamed entry as a libzip source of already deflated data: libzip
// then only encrypts and writes it.
struct DeflatedSource {
    // Shared with the EntryStream, so the caller may destroy the stream after adding it; the state
    // and its worker live until libzip frees the source.
    std::shared_ptr<EntryStream::State> s;
    quint64 size = 0;
    time_t mtime = 0;
    // The block being handed out; `position` is the number of its bytes already given to libzip.
    QByteArray current;
    qsizetype position = 0;
    bool opened = false;
    zip_error_t error;
};

// The callback libzip drives the source with. `state` is the DeflatedSource made in Writer::add();
// libzip owns it from the creation of the source until ZIP_SOURCE_FREE deletes it.
zip_int64_t deflatedSource(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* d = static_cast<DeflatedSource*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        if (d->opened) {  // the stream cannot be read twice
            zip_error_set(&d->error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        d->opened = true;
        return 0;
    case ZIP_SOURCE_READ: {
        // Both values start at 0, so the first read fetches a block. For a block of 10,000 bytes
        // and reads of 8,192, the calls return 8,192 and 1,808, and the third one waits for the
        // next block.
        while (d->position == d->current.size()) {
            std::unique_lock lock(d->s->m);
            d->s->produced.wait(lock, [&] { return !d->s->output.empty() || d->s->ended; });
            // Waiting output is handed out before the end is looked at, so nothing compressed is
            // lost when the worker finishes ahead of the reader. Returning 0 tells libzip that the
            // data is complete, hence a failed worker must give -1 here.
            if (d->s->output.empty()) {
                if (!d->s->failed) return 0;
                zip_error_set(&d->error, ZIP_ER_MEMORY, 0);
                return -1;
            }
            d->current = std::move(d->s->output.front());
            d->s->output.pop_front();
            d->position = 0;
        }
        const zip_uint64_t n = std::min(len, zip_uint64_t(d->current.size() - d->position));
        memcpy(data, d->current.constData() + d->position, size_t(n));
        d->position += qsizetype(n);
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &d->error);
        if (!st) return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
        // The uncompressed size, although the source delivers deflated bytes: naming
        // ZIP_CM_DEFLATE as the method makes libzip take the data as already compressed.
        st->size = d->size;
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        // One fixed time: the encryption header and the entry must agree on it.
        st->mtime = d->mtime;
        // The CRC is known once the last piece has been compressed. Until then it is left out of
        // `valid`, so that libzip does not take a zero for the real value.
        std::lock_guard lock(d->s->m);
        if (d->s->ended && !d->s->failed) {
            st->valid |= ZIP_STAT_CRC;
            st->crc = d->s->crc;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&d->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&d->error);
        delete d;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Seeking is not offered, which marks the data as readable once from front to back. The -1
        // ends the argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&d->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

}  // namespace

EntryStream::EntryStream() : s_(std::make_shared<State>()) {
    // Raw deflate as zip stores it, zlib's default memory level.
    if (deflateInit2(&s_->z, CompressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(QStringLiteral("Архив: недостаточно памяти для сжатия"));
    // The thread gets a plain pointer on purpose: a shared one would keep the state alive from
    // inside its own thread, and the destructor that stops and joins it would not run. The plain
    // pointer stays valid because that destructor waits for the thread.
    s_->worker = std::thread([s = s_.get()] { s->run(); });
}

EntryStream::~EntryStream() = default;

// Queues the piece and returns without waiting for its compression. Empty pieces are ignored. Once
// the stream has been given to Writer::add() its size is fixed, so a later piece is refused. A
// failure of the worker is not reported here but when libzip reads the source during commit().
void EntryStream::write(QByteArray piece) {
    if (piece.isEmpty()) return;
    {
        std::lock_guard lock(s_->m);
        if (s_->closed) throw Error(QStringLiteral("Элемент архива уже передан в архив"));
        s_->written += quint64(piece.size());
        s_->pieces.push_back(std::move(piece));
    }
    s_->wake.notify_one();
}

bool Entry::inFolder() const { return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')); }

// The later of the two separators counts: "a/b\c.txt" has them at 1 and 3 and gives "c.txt".
// Without a separator both searches return -1 and the whole name is kept; a name ending in a
// separator gives an empty string.
QString Entry::bareName() const {
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(cut + 1);
}

// ---------------------------------------------------------------------------
// Reader

Reader::Reader(const QString& path) : label_(QFileInfo(path).fileName()) {
    int code = 0;
    z_ = opaque(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!z_) failCode(label_, code);
    load();
}

Reader Reader::fromBytes(const QByteArray& bytes, const QString& label) {
    Reader r;
    r.label_ = label;
    // libzip reads straight from this buffer and does not free it (the 0 below), so the copy has
    // to live as long as the handle. Behind a shared pointer it also stays at the same address
    // when the Reader is moved.
    r.memory_ = std::make_shared<QByteArray>(bytes);
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* src = zip_source_buffer_create(r.memory_->constData(), zip_uint64_t(r.memory_->size()), 0, &e);
    if (!src) fail(label, &e);
    r.z_ = opaque(zip_open_from_source(src, ZIP_RDONLY, &e));
    if (!r.z_) {
        // zip_open_from_source() takes over the source only when it succeeds.
        zip_source_free(src);
        fail(label, &e);
    }
    zip_error_fini(&e);
    r.load();
    return r;
}

Reader::~Reader() {
    if (z_) zip_discard(raw(z_));
}

Reader::Reader(Reader&& o) noexcept
    : z_(o.z_), label_(std::move(o.label_)), memory_(std::move(o.memory_)), entries_(std::move(o.entries_)) {
    o.z_ = nullptr;
}

Reader& Reader::operator=(Reader&& o) noexcept {
    if (this != &o) {
        // The old handle goes before `memory_` is replaced, because it may still refer to that
        // buffer.
        if (z_) zip_discard(raw(z_));
        z_ = o.z_;
        o.z_ = nullptr;
        label_ = std::move(o.label_);
        memory_ = std::move(o.memory_);
        entries_ = std::move(o.entries_);
    }
    return *this;
}

// Takes down every entry in archive order, so an entry's position in `entries_` equals its libzip
// index; read() relies on this when it uses one number for both.
void Reader::load() {
    const zip_int64_t n = zip_get_num_entries(raw(z_), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(raw(z_), zip_uint64_t(i), 0, &st) != 0) failArchive(label_, raw(z_));
        Entry e;
        e.index = int(i);
        e.name = QString::fromUtf8(st.name ? st.name : "");
        // A size the archive does not state counts as 0 and passes the first check in read(); the
        // count made there while reading still holds the limit.
        e.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        e.encryptionMethod = e.encrypted ? st.encryption_method : ZIP_EM_NONE;
        e.isFolder = e.name.endsWith(QLatin1Char('/'));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // On Unix the upper 16 bits of the attributes are the file's st_mode. For 0x81ED0000 they
        // are 0100755: a regular file with mode 0755. Archives from other systems use these bits
        // differently, so they are not interpreted.
        if (zip_file_get_external_attributes(raw(z_), zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            e.isSymlink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
            e.unixMode = (attributes >> 16) & 07777;
        }
        entries_.push_back(std::move(e));
    }
}

int Reader::count() const { return int(entries_.size()); }

// The first match wins when several names differ only in case, whereas extractFlat() keeps the
// last one.
int Reader::indexOf(const QString& name) const {
    for (const Entry& e : entries_) {
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) return e.index;
    }
    return -1;
}

QByteArray Reader::read(const QString& name, const ReadOptions& options) const {
    const int i = indexOf(name);
    if (i < 0) throw Error(QStringLiteral("Архив %1: нет элемента %2").arg(label_, name));
    return read(i, options);
}

// Returns the whole entry or throws; no partial data comes out. Folder and link refusals and the
// stated size are checked before the entry is opened.
QByteArray Reader::read(int index, const ReadOptions& options) const {
    if (index < 0 || index >= count()) {
        throw Error(QStringLiteral("Архив %1: нет элемента с номером %2").arg(label_).arg(index + 1));
    }
    const Entry& entry = entries_[size_t(index)];
    const QString what = QStringLiteral("%1, элемент %2").arg(label_, entry.name);
    if (options.refuseFolders && entry.inFolder()) {
        throw Error(QStringLiteral("Архив %1: элемент хранится в папке").arg(what));
    }
    if (entry.isSymlink) throw Error(QStringLiteral("Архив %1: элемент является ссылкой").arg(what));
    const QString tooLarge = QStringLiteral("Архив %1: элемент больше допустимых %2 байт").arg(what).arg(options.maxSize);
    if (entry.size > options.maxSize) throw Error(tooLarge);

    // Checked before opening: libzip leaks what it set up for an entry whose
    // method it then refuses.
    if (entry.encrypted && !zip_encryption_method_supported(entry.encryptionMethod, 0)) {
        failCode(what, ZIP_ER_ENCRNOTSUPP);
    }
    const QByteArray pw = options.password.toUtf8();
    zip_t* z = raw(z_);
    zip_file_t* f = options.password.isEmpty() ? zip_fopen_index(z, zip_uint64_t(index), 0)
                                               : zip_fopen_index_encrypted(z, zip_uint64_t(index), 0, pw.constData());
    if (!f) failArchive(what, raw(z_));
    QByteArray out;
    // The stated size only serves as a hint for the allocation and cannot exceed the limit.
    out.reserve(qsizetype(std::min(entry.size, options.maxSize)));
    char chunk[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(f, chunk, sizeof chunk);
        if (got < 0) {
            zip_error_t e;
            zip_error_init(&e);
            zip_error_set(&e, zip_error_code_zip(zip_file_get_error(f)), zip_error_code_system(zip_file_get_error(f)));
            zip_fclose(f);
            fail(what, &e);
        }
        if (got == 0) break;
        // The stored size may lie; count what actually comes out.
        if (out.size() + got > options.maxSize) {
            zip_fclose(f);
            throw Error(tooLarge);
        }
        out.append(chunk, qsizetype(got));
    }
    // Closing can still report an error of the entry, so the data is returned only after it
    // succeeds.
    const int rc = zip_fclose(f);
    if (rc != 0) failCode(what, rc);
    return out;
}

// ---------------------------------------------------------------------------
// Writer

Writer::Writer(const QString& path, OpenMode mode) : path_(path) {
    const QString label = QFileInfo(path).fileName();
    if (mode == OpenMode::OpenOrCreate && QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            throw Error(QStringLiteral("Архив %1: файл не удаётся открыть (%2)").arg(label, f.errorString()));
        }
        original_ = f.readAll();
        if (f.error() != QFile::NoError) {
            throw Error(QStringLiteral("Архив %1: ошибка чтения (%2)").arg(label, f.errorString()));
        }
    }
    zip_error_t e;
    zip_error_init(&e);
    // `original_` is lent to libzip, not given, and must stay unchanged while the source exists.
    // Changes are written into the source's own memory; the file on disk is not touched before
    // commit().
    src_ = opaque(zip_source_buffer_create(original_.isEmpty() ? nullptr : original_.constData(),
                                           zip_uint64_t(original_.size()), 0, &e));
    if (!src_) fail(label, &e);
    // An empty `original_` stands for a new archive, an existing file of zero bytes, or a mode
    // that ignores the old content.
    z_ = opaque(zip_open_from_source(raw(src_), original_.isEmpty() ? ZIP_CREATE | ZIP_TRUNCATE : 0, &e));
    if (!z_) {
        zip_source_free(raw(src_));
        src_ = nullptr;
        fail(label, &e);
    }
    zip_error_fini(&e);
    // The archive handle owns one reference and drops it when closed; this second one belongs to
    // the Writer and is released in its destructor.
    zip_source_keep(raw(src_));  // read back after zip_close
    // Indexes below this number are entries from the opened file; those added later come after
    // them.
    stored_ = zip_get_num_entries(raw(z_), 0);
}

Writer::~Writer() {
    if (z_) zip_discard(raw(z_));
    if (src_) zip_source_free(raw(src_));
}

std::vector<QString> Writer::names() const {
    std::vector<QString> out;
    const zip_int64_t n = zip_get_num_entries(raw(z_), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        // Deleted entries keep their index until the archive is closed but have no name, so they
        // are left out here.
        if (const char* name = zip_get_name(raw(z_), zip_uint64_t(i), 0)) out.push_back(QString::fromUtf8(name));
    }
    return out;
}

// Returns the index to replace, or -1 to append. With "a.txt" at 0 and "A.TXT" at 1 in the opened
// file, adding "a.txt" deletes 1 and returns 0. An entry added at 2 in this session and added
// again is deleted, and -1 puts the new one at the end.
zip_int64_t Writer::prepareSlot(const QString& name) {
    if (committed_) throw Error(QStringLiteral("Архив %1 уже записан").arg(QFileInfo(path_).fileName()));
    if (name.isEmpty() || name.contains(QChar(0))) {
        throw Error(QStringLiteral("Недопустимое имя элемента архива: %1").arg(name));
    }
    // The first stored entry of that name keeps its place; readers that take
    // the first entry find the new data there. Any other one of that name
    // goes (one added since opening is dropped rather than replaced: libzip
    // would leak its password).
    zip_int64_t slot = -1;
    const zip_int64_t n = zip_get_num_entries(raw(z_), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* existing = zip_get_name(raw(z_), zip_uint64_t(i), 0);
        if (!existing || QString::fromUtf8(existing).compare(name, Qt::CaseInsensitive) != 0) continue;
        if (slot < 0 && i < stored_) {
            slot = i;
        } else if (zip_delete(raw(z_), zip_uint64_t(i)) != 0) {
            failArchive(QFileInfo(path_).fileName(), raw(z_));
        }
    }
    return slot;
}

void Writer::add(const QString& name, const QByteArray& data, const QString& password) {
    const zip_int64_t slot = prepareSlot(name);
    // libzip reads the data only when the archive is closed, so the bytes are held in `buffers_`
    // until commit().
    buffers_.push_back(data);
    const QByteArray& kept = buffers_.back();
    addSource(slot, name,
              opaque(zip_source_buffer(raw(z_), kept.isEmpty() ? nullptr : kept.constData(),
                                       zip_uint64_t(kept.size()), 0)),
              password);
}

void Writer::add(const QString& name, EntryStream& stream, const QString& password) {
    // Comes before the stream is closed: a refused name throws while the stream can still be used.
    const zip_int64_t slot = prepareSlot(name);
    auto* d = new DeflatedSource;
    d->s = stream.s_;
    d->mtime = time(nullptr);
    zip_error_init(&d->error);
    {
        std::lock_guard lock(d->s->m);
        if (d->s->closed) {
            zip_error_fini(&d->error);
            delete d;
            throw Error(QStringLiteral("Элемент архива уже передан в архив"));
        }
        // Closing and taking the size under one lock makes `size` final, as write() refuses pieces
        // from here on. The worker is then woken to finish the deflate stream, even if no piece is
        // left.
        d->s->closed = true;
        d->size = d->s->written;
    }
    d->s->wake.notify_one();
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* source = zip_source_function_create(deflatedSource, d, &e);
    if (!source) {
        // Without a source libzip will not send ZIP_SOURCE_FREE, so the state is released by hand.
        zip_error_fini(&d->error);
        delete d;
        fail(QFileInfo(path_).fileName(), &e);
    }
    zip_error_fini(&e);
    addSource(slot, name, opaque(source), password, false);
}

void Writer::addFile(const QString& name, const QString& filePath, const QString& password) {
    const zip_int64_t slot = prepareSlot(name);
    if (!QFileInfo(filePath).isFile()) {
        throw Error(QStringLiteral("Архив %1: нет файла %2").arg(QFileInfo(path_).fileName(), filePath));
    }
    // The start 0 and length 0 mean the whole file. It is read during commit() and has to stay in
    // place until then.
    addSource(slot, name, opaque(zip_source_file(raw(z_), QFile::encodeName(filePath).constData(), 0, 0)), password);
}

// Puts the source into its slot and sets name, compression and encryption. `compress` is false for
// streamed entries, whose data arrives deflated.
void Writer::addSource(zip_int64_t slot, const QString& name, detail::Source* source, const QString& password,
                       bool compress) {
    zip_source_t* s = raw(source);
    if (!s) failArchive(QFileInfo(path_).fileName(), raw(z_));
    const QByteArray utf8 = name.toUtf8();
    zip_int64_t index = slot;
    if (slot < 0) {
        index = zip_file_add(raw(z_), utf8.constData(), s, ZIP_FL_ENC_UTF_8);
    } else if (zip_file_replace(raw(z_), zip_uint64_t(slot), s, 0) != 0) {
        index = -1;
    }
    if (index < 0) {
        // The archive takes over the source only when adding or replacing succeeds; afterwards it
        // must not be freed here.
        zip_source_free(s);
        failArchive(QFileInfo(path_).fileName(), raw(z_));
    }
    // A replaced entry takes the new spelling of its name.
    const char* stored = zip_get_name(raw(z_), zip_uint64_t(index), 0);
    if (slot >= 0 && (!stored || utf8 != stored) &&
        zip_file_rename(raw(z_), zip_uint64_t(index), utf8.constData(), ZIP_FL_ENC_UTF_8) != 0) {
        failArchive(QFileInfo(path_).fileName(), raw(z_));
    }
    if (compress && zip_set_file_compression(raw(z_), zip_uint64_t(index), ZIP_CM_DEFLATE, CompressionLevel) != 0)
        failArchive(QFileInfo(path_).fileName(), raw(z_));
    // No modification time is set on encrypted entries: libzip would then
    // write a password check byte that readers reject.
    const int method = password.isEmpty() ? ZIP_EM_NONE : ZIP_EM_TRAD_PKWARE;
    // A replaced entry may have been encrypted before, so its method is set even without a
    // password. A new entry starts unencrypted and needs no call.
    if ((method != ZIP_EM_NONE || slot >= 0) &&
        zip_file_set_encryption(raw(z_), zip_uint64_t(index), zip_uint16_t(method),
                                method == ZIP_EM_NONE ? nullptr : password.toUtf8().constData()) != 0) {
        failArchive(QFileInfo(path_).fileName(), raw(z_));
    }
}

// Closes the archive into memory, reads the result back from the kept source and writes it through
// QSaveFile, which replaces the target only in its own commit(). An error at any step leaves the
// previous file as it was. A second call after success throws.
void Writer::commit() {
    const QString label = QFileInfo(path_).fileName();
    if (committed_) throw Error(QStringLiteral("Архив %1 уже записан").arg(label));
    zip_t* z = raw(z_);
    if (zip_close(z) != 0) {
        // The codes are copied before zip_discard(), which frees the archive together with its
        // error. A failed zip_close() leaves the handle open, so it has to be discarded here.
        zip_error_t e;
        zip_error_init(&e);
        zip_error_set(&e, zip_error_code_zip(zip_get_error(z)), zip_error_code_system(zip_get_error(z)));
        zip_discard(z);
        z_ = nullptr;
        fail(label, &e);
    }
    z_ = nullptr;
    committed_ = true;
    buffers_.clear();

    QByteArray bytes;
    // Closing an archive that has no entries left marks the source as deleted, and there is
    // nothing to read back.
    if (zip_source_is_deleted(raw(src_))) {
        bytes = emptyArchive();
    } else {
        zip_stat_t st;
        zip_stat_init(&st);
        zip_source_t* src = raw(src_);
        if (zip_source_stat(src, &st) != 0 || zip_source_open(src) != 0) fail(label, zip_source_error(src));
        bytes.resize(qsizetype(st.size));
        const zip_int64_t got = bytes.isEmpty() ? 0 : zip_source_read(src, bytes.data(), st.size);
        zip_source_close(src);
        if (got != zip_int64_t(st.size)) throw Error(QStringLiteral("Архив %1: ошибка записи").arg(label));
        if (bytes.isEmpty()) bytes = emptyArchive();
    }

    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        throw Error(QStringLiteral("Не удалось записать архив %1: %2 (%3)")
                        .arg(QDir::toNativeSeparators(path_), systemReason(), out.errorString()));
    }
}

// ---------------------------------------------------------------------------
// Flat unpacking

namespace {

// Finds control characters anywhere in the stored name, its folder part included.
bool badName(const QString& name) {
    for (QChar ch : name) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) return true;
    }
    return false;
}

// The staging folder and whatever is left in it goes when unpacking ends.
struct Staging {
    QString path;
    ~Staging() {
        // An empty path means the folder was never created, and nothing is removed.
        if (!path.isEmpty()) QDir(path).removeRecursively();
    }
};

// Creates the file and fails if anything, even a dangling link, already has that name. Partial
// writes are continued from where they stopped.
void writeNew(const QString& path, const QByteArray& data, mode_t mode) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) throw Error(QStringLiteral("Не удалось создать файл %1: %2").arg(path, systemReason()));
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Taken before close(), which may change errno.
            const QString why = systemReason();
            ::close(fd);
            throw Error(QStringLiteral("Не удалось записать файл %1: %2").arg(path, why));
        }
        done += n;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        throw Error(QStringLiteral("Не удалось записать файл %1: %2").arg(path, systemReason()));
    }
}

}  // namespace

// Unpacks all files into one folder, ignoring folder names inside the archive. The returned names
// follow the first appearance of each name but carry the spelling of its last entry:
// "docs/Readme.txt" followed by "README.TXT" gives one file, "README.TXT".
std::vector<QString> extractFlat(const QString& archivePath, const QString& folder, const FlatOptions& options) {
    const Reader reader(archivePath);
    const QString label = QFileInfo(archivePath).fileName();

    // What goes where, decided before anything is written.
    std::map<QString, const Entry*> byName;  // lower-case bare name -> the last entry of that name
    std::vector<QString> order;
    if (reader.count() > options.maxEntries) {
        throw Error(QStringLiteral("Архив %1: слишком много элементов (%2)").arg(label).arg(reader.count()));
    }
    qint64 total = 0;
    for (const Entry& e : reader.entries()) {
        if (e.isSymlink) throw Error(QStringLiteral("Архив %1: элемент %2 является ссылкой").arg(label, e.name));
        if (badName(e.name)) throw Error(QStringLiteral("Архив %1: недопустимое имя элемента").arg(label));
        if (e.isFolder) continue;
        const QString bare = e.bareName();
        if (bare.isEmpty() || bare == QLatin1String(".") || bare == QLatin1String("..")) continue;
        // The limit is in bytes, as for file names on Linux: 128 Cyrillic letters take 256 bytes
        // in UTF-8 and are refused.
        if (bare.toUtf8().size() > 255) throw Error(QStringLiteral("Архив %1: слишком длинное имя элемента").arg(label));
        bool skipped = false;
        for (const QString& s : options.skipNames) skipped = skipped || s.compare(bare, Qt::CaseInsensitive) == 0;
        if (skipped) continue;
        // A first check on the stated sizes, before anything is read. Entries later displaced by
        // one of the same name count too; the sizes actually read are added up again below.
        if (e.size > options.maxEntrySize || (total += e.size) > options.maxTotalSize) {
            throw Error(QStringLiteral("Архив %1: элемент %2 больше допустимого").arg(label, e.name));
        }
        const QString key = bare.toLower();
        if (!byName.count(key)) order.push_back(key);
        byName[key] = &e;
    }

    Staging staging;
    // The staging folder lies inside the target folder so that renames between the two stay on one
    // file system.
    QByteArray tmpl = QFile::encodeName(folder + QStringLiteral("/.unpack-XXXXXX"));
    if (!::mkdtemp(tmpl.data())) throw Error(QStringLiteral("Не удалось создать папку в %1: %2").arg(folder, systemReason()));
    staging.path = QFile::decodeName(tmpl);

    struct Item {
        QString bare, staged, target, saved;
        bool hadOld = false, moved = false;
    };
    std::vector<Item> items;
    ReadOptions ro;
    ro.password = options.password;
    ro.maxSize = options.maxEntrySize;
    qint64 read = 0;
    for (const QString& key : order) {
        const Entry& e = *byName[key];
        const QByteArray data = reader.read(e.index, ro);
        if ((read += data.size()) > options.maxTotalSize) {
            throw Error(QStringLiteral("Архив %1: содержимое больше допустимого").arg(label));
        }
        Item it;
        it.bare = e.bareName();
        // Staged files are numbered rather than named after their entries, so the names cannot
        // clash.
        it.staged = staging.path + QStringLiteral("/new%1").arg(items.size());
        it.saved = staging.path + QStringLiteral("/old%1").arg(items.size());
        it.target = paths::resolveInFolder(folder, it.bare);
        struct stat st {};
        // Just the execute bits of the archive matter: 0750 becomes 0755 and 0640 becomes 0644. A
        // regular file being replaced passes on its own mode instead.
        mode_t mode = (e.unixMode & 0111) ? 0755 : 0644;
        // lstat() looks at a link itself: one found at the target is moved aside and replaced like
        // a file, and what it points to stays untouched.
        if (::lstat(QFile::encodeName(it.target).constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) throw Error(QStringLiteral("Не удалось заменить %1: это папка").arg(it.target));
            it.hadOld = true;
            if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
        }
        writeNew(it.staged, data, mode);
        ::chmod(QFile::encodeName(it.staged).constData(), mode);  // umask aside
        items.push_back(std::move(it));
    }

    // Every file is complete on disk; swap them in, keeping the old ones
    // until the last one is in place.
    auto rename = [](const QString& from, const QString& to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        Item& it = items[i];
        // The old file moves aside first, then the new one takes its name. If the first rename
        // fails, the second is not tried.
        const bool ok = (!it.hadOld || rename(it.target, it.saved)) && rename(it.staged, it.target);
        if (ok) {
            it.moved = true;
            continue;
        }
        // Read before the renames below can change errno.
        const QString why = systemReason();
        // Put back what was there before.
        if (it.hadOld && QFileInfo::exists(it.saved)) rename(it.saved, it.target);
        // Undoes the finished swaps in reverse: a failure at i = 2 handles 1, then 0, and one at i
        // = 0 has nothing to undo. Targets that had no old file are deleted.
        for (size_t j = i; j-- > 0;) {
            Item& done = items[j];
            if (done.hadOld) rename(done.saved, done.target);
            else ::unlink(QFile::encodeName(done.target).constData());
        }
        throw Error(QStringLiteral("Не удалось заменить файл %1: %2").arg(it.target, why));
    }
    std::vector<QString> names;
    for (const Item& it : items) names.push_back(it.bare);
    return names;
}

}  // namespace trelon::zip

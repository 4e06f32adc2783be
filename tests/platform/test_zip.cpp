/*
 * Checks the zip writer and reader against each other and against Info-ZIP's zip and unzip and
 * Python's zipfile, so those programs must be on the path. A typical test writes an archive
 * through a Writer, which puts its changes in place on commit, then opens a Reader on the result
 * and compares bytes, names and flags. Input that must be refused is expected to throw Error
 * instead of giving back data. Other tests change an existing archive, and check that an
 * uncommitted or failed write leaves the old file byte for byte.
 */
#include "platform/zip.h"
#include "tests/support/tempdir.h"

#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace trelon::zip;

namespace {

// A file that cannot be opened gives an empty array, so a comparison with the bytes read earlier
// also fails when the archive has vanished.
QByteArray readAll(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a program and returns its standard output; fails the test on a non-zero exit.
QByteArray run(const QString& program, const QStringList& args, const QString& dir = {}) {
    QProcess p;
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    p.start(program, args);
    // EXPECT and not ASSERT: a fatal assertion cannot be used in a function that returns a value.
    // After a failure the output is still returned, so the caller's comparison runs too. A program
    // that cannot be started is caught here, as the wait then returns false.
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Plain ASCII, so the password has the same bytes on a command line as after Python's encode().
const QString kPw = QStringLiteral("kelmotra,vusqineph736");

}  // namespace

class ZipTest : public TempDirTest {
protected:
    // Only names the file. The path stays the same within a test, so a second make() replaces the
    // first archive.
    QString archive() const { return path(QStringLiteral("a.zip")); }
    // Truncate drops whatever the archive held before. An empty pw stores the entries unencrypted,
    // and one password serves all entries of the call.
    void make(std::initializer_list<std::pair<QString, QByteArray>> entries, const QString& pw = {}) {
        Writer w(archive(), OpenMode::Truncate);
        for (const auto& [name, data] : entries) w.add(name, data, pw);
        w.commit();
    }
    // The entry as Info-ZIP's unzip and Python's zipfile read it with the password.
    QByteArray unzipRead(const QString& entry) const {
        // -p sends the bare entry to standard output with no file names around it, so the result
        // can be compared byte for byte. The name must be spelled as stored: unlike our Reader,
        // unzip minds the case here.
        return run(QStringLiteral("unzip"), {QStringLiteral("-P"), kPw, QStringLiteral("-p"), archive(), entry});
    }
    // The script gets the archive, password and entry as argv[1] to argv[3] and writes through
    // stdout.buffer, which neither encodes nor translates the bytes. Python's zipfile decrypts
    // only the traditional zip cipher, so this also ties the Writer to that method.
    QByteArray pythonRead(const QString& entry) const {
        return run(QStringLiteral("python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import sys,zipfile;sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1])"
                                   ".read(sys.argv[3],pwd=sys.argv[2].encode()))"),
                    archive(), kPw, entry});
    }
};

TEST_F(ZipTest, EncryptedRoundTripReadByOtherReaders) {
    QByteArray big;
    // The numbers 0 to 19999 with commas make 88890 + 20000 = 108890 bytes, well past 64 KiB.
    for (int i = 0; i < 20000; ++i) big += QByteArray::number(i) + ',';
    const QByteArray cyr = QStringLiteral("<r>Данные</r>").toUtf8();
    make({{QStringLiteral("Export_Data.xml"), cyr}, {QStringLiteral("big.txt"), big}, {QStringLiteral("empty"), {}}},
         kPw);

    Reader r(archive());
    // Fatal, because the lines below index entries() and a shorter list would be read out of
    // bounds.
    ASSERT_EQ(r.count(), 3);
    EXPECT_TRUE(r.entries()[0].encrypted);
    EXPECT_EQ(r.entries()[0].name, QStringLiteral("Export_Data.xml"));
    ReadOptions o;
    o.password = kPw;
    EXPECT_EQ(r.read(0, o), cyr);
    // Stored as big.txt: a lookup by name ignores case.
    EXPECT_EQ(r.read(QStringLiteral("BIG.TXT"), o), big);
    // Qt compares a null and an empty array as equal, so this checks only that an encrypted entry
    // of no bytes reads without an error.
    EXPECT_EQ(r.read(2, o), QByteArray());

    // Independent readers accept what we write.
    EXPECT_EQ(unzipRead(QStringLiteral("Export_Data.xml")), cyr);
    EXPECT_EQ(pythonRead(QStringLiteral("big.txt")), big);
}

TEST_F(ZipTest, ReadsArchivesOfTheZipTool) {
    writeFile(QStringLiteral("x.xml"), "<r/>");
    ::chmod(QFile::encodeName(path(QStringLiteral("x.xml"))).constData(), 0640);
    // Run inside the temporary directory so that the entry is stored as the bare x.xml, with no
    // folder in its name.
    run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), kPw, archive(), QStringLiteral("x.xml")},
        tmp_.path());
    ReadOptions o;
    o.password = kPw;
    const Reader r(archive());
    EXPECT_EQ(r.read(0, o), QByteArray("<r/>"));
    // The zip tool stores the whole st_mode, file type included; the reader is expected to give
    // the permission bits alone. 0640 is not the common 0644, so a fixed default would not pass.
    EXPECT_EQ(r.entries()[0].unixMode, 0640u);
    // A password given for an entry stored without one is not needed.
    run(QStringLiteral("zip"), {QStringLiteral("-q"), path(QStringLiteral("plain.zip")), QStringLiteral("x.xml")},
        tmp_.path());
    EXPECT_EQ(Reader(path(QStringLiteral("plain.zip"))).read(0, o), QByteArray("<r/>"));
}

TEST_F(ZipTest, WrongOrMissingPasswordIsRefused) {
    QByteArray data;
    for (int i = 0; i < 500; ++i) data += "строка данных " + QByteArray::number(i) + "\n";
    make({{QStringLiteral("d.xml"), data}}, kPw);
    Reader r(archive());
    EXPECT_THROW(r.read(0), Error);  // no password for an encrypted entry
    // About one wrong password in 256 passes the check byte; the checksum
    // must catch those.
    for (int i = 0; i < 600; ++i) {
        ReadOptions o;
        // With 600 passwords, about 600 / 256 = 2.3 are expected to get past the check byte, so a
        // run usually exercises the checksum as well.
        o.password = QStringLiteral("wrong%1").arg(i);
        EXPECT_THROW(r.read(0, o), Error) << i;
    }
    // The same Reader is used after all the refusals: a failed read must not spoil the next one.
    ReadOptions ok;
    ok.password = kPw;
    EXPECT_EQ(r.read(0, ok), data);
}

TEST_F(ZipTest, DamagedOrForeignFilesAreRefused) {
    QByteArray data;
    // 7919 and 10007 are primes, so the 3000 numbers are all different and compress poorly, which
    // keeps the compressed data long enough for the byte changed below.
    for (int i = 0; i < 3000; ++i) data += QByteArray::number(i * 7919 % 10007) + ';';
    make({{QStringLiteral("d.txt"), data}});
    const QByteArray good = readAll(archive());

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray flipped = good;
    // A local header takes 30 bytes and the name d.txt 5, so without an extra field the data
    // begins at offset 35. The XOR always changes the byte.
    flipped[60] = char(flipped[60] ^ 0x55);  // inside the compressed data
    const std::vector<Case> cases = {
        {"truncated", good.left(good.size() / 2)},
        {"not a zip", QByteArray(4000, 'x')},
        {"empty file", {}},
        {"flipped data byte", flipped},
    };
    // Opening and reading stand in one statement because the cases may fail at different points.
    // The truncated file has lost the directory at its end, while the flipped byte leaves the
    // directory whole and can show only when the entry is read.
    for (const Case& c : cases) {
        writeFile(QStringLiteral("bad.zip"), c.bytes);
        EXPECT_THROW(
            {
                Reader r(path(QStringLiteral("bad.zip")));
                r.read(0);
            },
            Error)
            << c.what;
    }
    EXPECT_THROW(Reader(path(QStringLiteral("missing.zip"))), Error);
    // A refused open must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing.zip"))));
}

// An entry flagged with the strong encryption that no reader of ours knows.
TEST_F(ZipTest, AnUnknownEncryptionMethodIsRefusedByName) {
    make({{QStringLiteral("d.xml"), "<r/>"}}, kPw);
    QByteArray bytes = readAll(archive());
    // General purpose bit 6 in the local and the central header.
    const qsizetype local = bytes.indexOf("PK\x03\x04");
    const qsizetype central = bytes.indexOf("PK\x01\x02");
    // indexOf gives -1 for a missing signature, and the offsets below would then hit unrelated
    // bytes.
    ASSERT_TRUE(local >= 0 && central > local);
    // The flags follow the 4-byte signature and one 2-byte version field in the local header,
    // hence 6, but two such fields in the central one, hence 8. OR keeps bit 0, so the entry still
    // counts as encrypted.
    bytes[local + 6] = char(bytes[local + 6] | 0x40);
    bytes[central + 8] = char(bytes[central + 8] | 0x40);
    writeFile(QStringLiteral("a.zip"), bytes);
    Reader r(archive());
    ASSERT_EQ(r.count(), 1);
    EXPECT_TRUE(r.entries()[0].encrypted);
    ReadOptions o;
    o.password = kPw;
    // Repeated to show that every attempt on one Reader gives the same message. The catch is
    // written out because EXPECT_THROW would not look at the text.
    for (int i = 0; i < 3; ++i) {
        try {
            r.read(0, o);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("неподдерживаемый метод шифрования"))) << e.text().toStdString();
        }
    }
}

TEST_F(ZipTest, EntriesInFoldersAndSizeCap) {
    // The second name is win\x.xml: a backslash counts as a folder separator just like a slash.
    make({{QStringLiteral("sub/data.xml"), "abc"}, {QStringLiteral("win\\x.xml"), "def"}});
    Reader r(archive());
    ReadOptions refuse;
    refuse.refuseFolders = true;
    EXPECT_THROW(r.read(0, refuse), Error);
    EXPECT_THROW(r.read(1, refuse), Error);
    // Folders are refused only on request; with default options the entry reads normally.
    EXPECT_EQ(r.read(0), QByteArray("abc"));
    EXPECT_EQ(r.entries()[0].bareName(), QStringLiteral("data.xml"));
    EXPECT_EQ(r.entries()[1].bareName(), QStringLiteral("x.xml"));

    make({{QStringLiteral("big"), QByteArray(1001, 'z')}});
    Reader big(archive());
    ReadOptions cap;
    // The cap is inclusive: 1001 bytes are refused at 1000 and accepted at 1001.
    cap.maxSize = 1000;
    EXPECT_THROW(big.read(0, cap), Error);
    cap.maxSize = 1001;
    EXPECT_EQ(big.read(0, cap).size(), 1001);
    // A bad index or an unknown name throws, so it cannot be mistaken for an empty entry.
    EXPECT_THROW(big.read(5), Error);
    EXPECT_THROW(big.read(QStringLiteral("none")), Error);
}

TEST_F(ZipTest, ReplacesSameNamedEntryAndKeepsOthers) {
    make({{QStringLiteral("Updateinfo.xml"), "old"}, {QStringLiteral("keep.txt"), "keep"}}, kPw);
    {
        // Without Truncate the Writer starts from the entries already in the archive.
        Writer w(archive());
        w.add(QStringLiteral("UPDATEINFO.XML"), "new", kPw);
        w.commit();
    }
    Reader r(archive());
    // An exact comparison of names would leave three entries here.
    ASSERT_EQ(r.count(), 2);
    ReadOptions o;
    o.password = kPw;
    EXPECT_EQ(r.read(QStringLiteral("keep.txt"), o), QByteArray("keep"));
    EXPECT_EQ(r.read(QStringLiteral("updateinfo.xml"), o), QByteArray("new"));
    // Both calls would also agree if neither found the name; the read above has already shown that
    // the entry is there.
    EXPECT_EQ(r.indexOf(QStringLiteral("Updateinfo.xml")), r.indexOf(QStringLiteral("UPDATEINFO.XML")));
}

// Readers that take the first entry must find the new data there.
TEST_F(ZipTest, AReplacedEntryKeepsItsPlace) {
    enum Source { Memory, Stream, File };
    struct Case {
        const char* what;
        Source source;
        // An empty string means an entry without a password.
        QString before, after;  // passwords of the old and the new entry
    } cases[] = {
        {"memory, encrypted", Memory, kPw, kPw},
        {"stream, encrypted", Stream, kPw, kPw},
        {"file, plain", File, {}, {}},
        {"encrypted by a plain one", Memory, kPw, {}},
        {"plain by an encrypted one", Stream, {}, kPw},
    };
    const QByteArray data = QStringLiteral("<Report>новые данные</Report>").toUtf8().repeated(50);
    writeFile(QStringLiteral("entry.bin"), data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Truncate gives each case a fresh archive, with nothing left from the case before.
            Writer w(archive(), OpenMode::Truncate);
            w.add(QStringLiteral("DB1TRLF.XML"), "old", c.before);
            w.add(QStringLiteral("other.xml"), "other", c.before);
            w.commit();
        }
        // A second entry of that name, added by another program.
        run(QStringLiteral("python3"), {QStringLiteral("-c"),
                                        QStringLiteral("import sys,zipfile;"
                                                       "zipfile.ZipFile(sys.argv[1],'a').writestr('db1trlf.Xml','older')"),
                                        archive()});
        {
            // The archive now holds DB1TRLF.XML, other.xml and db1trlf.Xml, in that order. One add
            // must remove both old spellings and put the new entry at index 0, under the new
            // spelling.
            Writer w(archive());
            EntryStream stream;
            switch (c.source) {
            case Memory: w.add(QStringLiteral("db1trlf.xml"), data, c.after); break;
            case Stream:
                stream.write(data);
                w.add(QStringLiteral("db1trlf.xml"), stream, c.after);
                break;
            // Only the path is handed over here; the file must stay in place until commit.
            case File: w.addFile(QStringLiteral("db1trlf.xml"), path(QStringLiteral("entry.bin")), c.after); break;
            }
            w.commit();
        }
        Reader r(archive());
        ASSERT_EQ(r.count(), 2);
        EXPECT_EQ(r.entries()[0].name, QStringLiteral("db1trlf.xml"));
        EXPECT_EQ(r.entries()[1].name, QStringLiteral("other.xml"));
        EXPECT_EQ(r.entries()[0].encrypted, !c.after.isEmpty());
        ReadOptions o;
        o.password = c.after;
        EXPECT_EQ(r.read(0, o), data);
        // Holds for three of the five cases. The outside readers look for the exact new spelling,
        // so they also confirm the rename.
        if (!c.after.isEmpty()) {
            EXPECT_EQ(unzipRead(QStringLiteral("db1trlf.xml")), data);
            EXPECT_EQ(pythonRead(QStringLiteral("db1trlf.xml")), data);
        }
    }
}

TEST_F(ZipTest, StreamedEntryReplacesAndIsReadByOtherReaders) {
    make({{QStringLiteral("REPORT.XML"), "old"}, {QStringLiteral("keep.txt"), "keep"}}, kPw);
    QByteArray expected;
    {
        EntryStream entry;
        // Each line takes 26 bytes plus the number twice, which makes 2011600 bytes in all, handed
        // over in 3000 writes.
        for (int i = 0; i < 3000; ++i) {
            const QByteArray piece = QStringLiteral("<r n=\"%1\">Данные %1</r>\n").arg(i).toUtf8().repeated(20);
            expected += piece;
            entry.write(piece);
        }
        // An empty write in between must neither end the stream nor alter the entry.
        entry.write({});
        Writer w(archive());
        w.add(QStringLiteral("report.xml"), entry, kPw);
        // Adding a stream finishes it, so a later write throws, and the commit that follows must
        // still succeed.
        EXPECT_THROW(entry.write("late"), Error);
        w.commit();
    }
    Reader r(archive());
    ASSERT_EQ(r.count(), 2);
    ReadOptions o;
    o.password = kPw;
    // Exactly the size of the entry, which the inclusive cap lets through.
    o.maxSize = expected.size();
    EXPECT_TRUE(r.entries()[r.indexOf(QStringLiteral("report.xml"))].encrypted);
    EXPECT_EQ(r.read(QStringLiteral("report.xml"), o), expected);
    EXPECT_EQ(r.read(QStringLiteral("keep.txt"), o), QByteArray("keep"));
    // The limit is 201160 bytes for the whole archive, keep.txt included.
    EXPECT_LT(readAll(archive()).size(), expected.size() / 10) << "the entry is compressed";
    EXPECT_EQ(unzipRead(QStringLiteral("report.xml")), expected);
    EXPECT_EQ(pythonRead(QStringLiteral("report.xml")), expected);

    // An empty stream is an empty entry.
    {
        EntryStream empty;
        Writer w(archive(), OpenMode::Truncate);
        w.add(QStringLiteral("empty.xml"), empty, kPw);
        w.commit();
    }
    EXPECT_EQ(Reader(archive()).read(0, o), QByteArray());
    EXPECT_EQ(unzipRead(QStringLiteral("empty.xml")), QByteArray());
}

TEST_F(ZipTest, AbandonedStreamLeavesTargetAsItWas) {
    make({{QStringLiteral("a.txt"), "one"}});
    const QByteArray before = readAll(archive());
    {
        EntryStream entry;
        // One mebibyte goes into a stream that no Writer ever takes; dropping it must leave
        // nothing in the directory.
        entry.write(QByteArray(1 << 20, 'x'));
    }  // the writer of the document failed before the archive was opened
    {
        EntryStream entry;
        entry.write("two");
        Writer w(archive());
        w.add(QStringLiteral("b.txt"), entry);
    }  // never committed
    EXPECT_EQ(readAll(archive()), before);
    // The listing must show the archive alone, after both the unused stream and the uncommitted
    // Writer are gone.
    EXPECT_EQ(QDir(tmp_.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.zip")});
}

TEST_F(ZipTest, FailedOrAbandonedWriteLeavesTargetAsItWas) {
    make({{QStringLiteral("a.txt"), "one"}});
    const QByteArray before = readAll(archive());
    {
        Writer w(archive());
        w.add(QStringLiteral("b.txt"), "two");
    }  // never committed
    EXPECT_EQ(readAll(archive()), before);

    writeFile(QStringLiteral("db.bin"), "database");
    {
        Writer w(archive());
        // addFile succeeds while the file exists, but its contents are needed at commit, so the
        // removal below makes commit throw and not this call.
        w.addFile(QStringLiteral("db1trl.mdb"), path(QStringLiteral("db.bin")));
        QFile::remove(path(QStringLiteral("db.bin")));  // gone before the archive is written
        EXPECT_THROW(w.commit(), Error);
    }
    EXPECT_EQ(readAll(archive()), before);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(tmp_.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.zip")});

    // A damaged archive is not opened for changes.
    writeFile(QStringLiteral("bad.zip"), QByteArray(100, 'q'));
    // The constructor already reads the existing archive, so the refusal comes before anything
    // could be written over it.
    EXPECT_THROW(Writer(path(QStringLiteral("bad.zip"))), Error);
    EXPECT_EQ(readAll(path(QStringLiteral("bad.zip"))), QByteArray(100, 'q'));
}

TEST_F(ZipTest, AddFileAndEmptyArchive) {
    writeFile(QStringLiteral("db.bin"), QByteArray(70000, 'd'));
    {
        Writer w(archive(), OpenMode::Truncate);
        w.addFile(QStringLiteral("db1trl.mdb"), path(QStringLiteral("db.bin")));
        w.commit();
    }
    EXPECT_EQ(Reader(archive()).read(QStringLiteral("DB1TRL.mdb")), QByteArray(70000, 'd'));

    const QString empty = path(QStringLiteral("empty.zip"));
    // A commit without entries still writes a valid archive that opens with a count of 0, unlike
    // the file of zero bytes refused above.
    Writer(empty, OpenMode::Truncate).commit();
    EXPECT_EQ(Reader(empty).count(), 0);
}

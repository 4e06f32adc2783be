/*
 * Checks that a version is found by searching a file's bytes for a marker, both in the built
 * programs and in files made here. A file without a marker and a missing file both give 0.0.0.0.
 */
#include "tests/support/tempdir.h"
#include "platform/version.h"

class VersionTest : public TempDirTest {};

TEST_F(VersionTest, ReadsTheVersionStoredInEachProgram) {
    for (const char* program : {"trelon", "update"}) {
        const QString file = QStringLiteral(TRELON_BUILD_PROGRAM_DIR "/") + QString::fromUtf8(program);
        EXPECT_EQ(trelon::DllVersion(file), QStringLiteral(TRELON_FILE_VERSION)) << program;
    }
}

TEST_F(VersionTest, FileWithoutVersion) {
    writeFile(QStringLiteral("plain.bin"), QByteArray(5000, 'x'));
    EXPECT_EQ(trelon::DllVersion(path(QStringLiteral("plain.bin"))), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(trelon::DllVersion(path(QStringLiteral("missing"))), QStringLiteral("0.0.0.0"));
    // The test program carries no marker of its own.
    EXPECT_EQ(trelon::programVersion(), QStringLiteral("0.0.0.0"));
}

TEST_F(VersionTest, MarkerAcrossChunkBoundary) {
    // The marker begins ten bytes before the 1 MiB mark, so reading in pieces of that size would
    // split it after "TRELON-FI".
    QByteArray bytes((1 << 20) - 10, 'z');
    // Assembled here so that this test program does not carry a marker itself.
    bytes += '\x01';
    bytes += QByteArray("TRELON-FILE-") + "VERSION=4.3.2.1";
    // This byte ends the version; the filler after it must not join the result.
    bytes += '\x02';
    bytes += QByteArray(100, 'z');
    writeFile(QStringLiteral("big.bin"), bytes);
    EXPECT_EQ(trelon::DllVersion(path(QStringLiteral("big.bin"))), QStringLiteral("4.3.2.1"));
}

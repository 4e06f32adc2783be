/*
 * Base fixture whose path() names a file in the test's own folder and whose writeFile() replaces
 * that file's bytes, failing the test if it can't be opened.
 */
#pragma once
// A temporary folder for one test, removed afterwards.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TempDirTest : public ::testing::Test {
protected:
    QTemporaryDir tmp_;
    QString path(const QString& name) const { return tmp_.path() + QLatin1Char('/') + name; }
    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

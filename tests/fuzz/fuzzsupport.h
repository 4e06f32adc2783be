#pragma once
// Shared by the fuzz targets.
#include "platform/db.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace trelon::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A broken promise of the code under test: reported and the run stops, so
// libFuzzer keeps the input.
[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// A head organisation's database in a temporary folder, made on the first
// call with `setupSql` run on it; later calls return the same connection.
// Targets change it only inside a transaction they roll back.
db::Connection& headDatabase(const QString& setupSql = {});

qint64 count(db::Connection& c, const QString& sql, const QVariantList& values = {});

}  // namespace trelon::fuzz

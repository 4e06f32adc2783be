#include "dm.h"

#include "paths.h"

namespace trelon {

TDM* DM = nullptr;

TDM::TDM() { DM = this; }

TDM::~TDM() {
    disconnect();
    if (DM == this) DM = nullptr;
}

void TDM::connect() {
    disconnect();
    conn_ = db::Connection::openProgramDatabase();
}

void TDM::disconnect() { conn_.reset(); }

db::Connection& TDM::DBConn() {
    if (!conn_) throw db::Error(QStringLiteral("Нет подключения к базе данных"));
    return *conn_;
}

namespace {
WindowFactory& factory() {
    static WindowFactory f;
    return f;
}
}  // namespace

void setWindowFactory(WindowFactory f) { factory() = std::move(f); }
const WindowFactory& windowFactory() { return factory(); }

}  // namespace trelon

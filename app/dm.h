#pragma once
// The data module: owns the one database connection of trelon and the
// datasets shared by the windows. GUI-free.
#include "db.h"

#include <functional>
#include <memory>

namespace trelon {

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The program folder's DB1TRL.mdb with the build's password.
    void connect();
    void disconnect();
    bool isConnected() const { return conn_ != nullptr; }
    // The open connection; throws db::Error when disconnected.
    db::Connection& DBConn();

private:
    std::unique_ptr<db::Connection> conn_;
};

// The one instance, set while it lives.
extern TDM* DM;

// Windows that start-up opens. The program's main registers the real ones;
// each creates its window and shows it, and returns false when it could not.
struct WindowFactory {
    std::function<bool()> mainWindow;        // TfrmData
    std::function<bool()> branchNameDialog;  // TfrmAddFil
};
void setWindowFactory(WindowFactory f);
const WindowFactory& windowFactory();

}  // namespace trelon

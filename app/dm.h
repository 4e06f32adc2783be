#pragma once
// The data module: owns the one database connection of trelon and the
// datasets shared by the windows, and decides at start-up which window opens.
// GUI-free.
#include "platform/db.h"
#include "platform/seam.h"

#include <functional>
#include <memory>

namespace trelon {

// Prefix of every failure report of start-up and activation.
inline const QString ConnectErrorPrefix = QStringLiteral("Ошибка подключения к БД - ");

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The program folder's DB1TRL.mdb with the build's password. A reconnect
    // closes every dataset on the old connection.
    void connect();
    // Opens, keys and checks that database on a thread of its own; the next
    // connect() takes the connection and what the check found, or throws
    // what opening it threw. Start-up asks for it before the GUI starts,
    // which takes as long.
    static void connectAhead();
    void disconnect();
    bool isConnected() const { return conn_ != nullptr; }
    // The open connection; throws db::Error when disconnected.
    db::Connection& DBConn();

    // What the engine's quick check found in the file at start; nothing while
    // it is sound. Once damage is known the file is checked again at every
    // reconnect, so a restored backup ends the damaged state.
    bool damaged() const { return !damage_.isEmpty(); }
    // Runs the check on the open connection; false when it found damage.
    bool checkIntegrity();
    // The message to the user about the damage: "База данных повреждена",
    // what to do, and what the check found.
    QString damageMessage() const;

    // Start-up: connects, checks the file and the template version and opens
    // the first window through the registered factories. Failures are shown
    // to the user. A damaged file opens the main window after its message,
    // so that the backup can be restored. Returns true when a window was
    // created; otherwise the program ends.
    bool startUp();

    // First-start imports from the program folder. ImportInstitutionFromXML
    // returns false (after its message) when the organisation list is
    // missing, holds no organisation or more than the caps; other failures
    // throw.
    bool ImportInstitutionFromXML();
    bool ImportDataFromXML();
    // P1 = 1 for every organisation that has figure rows.
    void flagCarriedOverOrganisations();

    // Shared datasets on the current connection, null while disconnected.
    // T_Data_R and T_POV_KVAL take the parameters ID, ID_FORM, ID_VO,
    // ID_SECTION, ID_Row; the section loader sets them and opens the sets,
    // and replaces T_DIC per sub-page.
    std::unique_ptr<db::RecordSet> T_Data_R;
    std::unique_ptr<db::RecordSet> T_DIC;
    std::unique_ptr<db::RecordSet> T_POV_KVAL;
    std::unique_ptr<db::RecordSet> T_LIST_FIL;
    std::unique_ptr<db::RecordSet> T_LIST_UCH;
    std::unique_ptr<db::RecordSet> T_VO;
    std::unique_ptr<db::RecordSet> T_VO_1;
    // Opens T_LIST_FIL (branches only), T_LIST_UCH, T_VO, T_VO_1 and T_DIC.
    void openSharedDatasets();

    // Largest first entry of Export_Data.zip read into memory.
    static constexpr qint64 EarlierDataCap = 256ll * 1024 * 1024;
    // Largest organisation list the first start takes: reading it holds
    // about twenty times its size, and the main window keeps every
    // organisation, so a larger one is refused before anything is stored.
    static constexpr qint64 InstitutionListCap = 32ll * 1024 * 1024;
    static constexpr int InstitutionCountCap = 5000;

private:
    void createDatasets();
    void releaseDatasets();
    std::unique_ptr<db::Connection> conn_;
    QStringList damage_;
    bool checkedAtOpen_ = false;  // the connection came checked from connectAhead()
};

// The one instance, set while it lives.
extern TDM* DM;

// Windows that start-up opens. The program's main registers the real ones;
// each creates its window and shows it, and returns false when it could not.
// A failure they throw is reported by start-up like any other.
struct WindowFactory {
    std::function<bool()> mainWindow;        // TfrmData
    std::function<bool()> branchNameDialog;  // TfrmAddFil
};
Seam<WindowFactory>& windowFactory();

}  // namespace trelon

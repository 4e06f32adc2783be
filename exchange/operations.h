#pragma once
// The toolbar commands that write files (data file for the head organisation,
// output file, its copy posted to the server, backup) and what the folder
// chooser does with the chosen folder. GUI-free: the main window supplies the
// gates, the orientation checks and the windows through hooks.
#include "exchange/outputfile.h"

#include <QString>

#include <functional>

namespace trelon::exchange {

// Tags of the four toolbar buttons.
enum OperationTag : int { DataForHead = 1, OutputFile = 2, OutputFileToServer = 3, Backup = 4 };

// Which file the open chooser writes: 1 data file for the head organisation,
// 2 output file, 4 backup. Written only by runExchangeOperation, before it opens the
// chooser; it keeps its last value after the chooser closes.
extern quint8 PendingOperation;

struct OperationHooks {
    std::function<void()> checkBrowse;           // post the pending edits of the open section
    std::function<bool()> checkOutputXML;        // gate before the output file
    std::function<bool()> checkOutputXMLforFIL;  // gate before the branch data file
    // Orientation checks; until they are wired an empty hook lets the command go on.
    std::function<bool()> specificFind;
    std::function<bool()> specificFindFil;
    std::function<void()> sendXMLtoServer;       // the posting command's upload
    std::function<void()> showChooser;           // opens the folder chooser modally
};

// The dispatcher of the four commands. Gates must be given; throws when a
// needed hook is missing.
void runExchangeOperation(int tag, const OperationHooks& hooks);

// What the chooser's OK button calls.
struct ChooserActions {
    std::function<QString(const QString& folder)> createOutputXMLforFIL;
    std::function<QString(const QString& folder)> createOutputXML;
    std::function<bool(const QString& folder)> makeBackup;
    std::function<void(const QString& folder)> openFolder;  // the desktop's default action
};

// The writers of the two files bound to the working context as it is when OK
// is pressed; makeBackup and openFolder are left to the caller.
ChooserActions writerActions(std::function<WorkContext()> context);

// The chooser's start folder for `pending`: the program folder plus
// SubmitData, Outputdata or Copy, created when missing. Empty for any other value.
QString chooserStartFolder(quint8 pending);

// OK of the chooser for `folder`: runs the writer of `pending`, then calls
// `close`, tells the user where the file is and opens the folder. A failure of
// the writer propagates and nothing else happens (the chooser stays open).
void chooserOk(quint8 pending, const QString& folder, const ChooserActions& actions, const std::function<void()>& close);

}  // namespace trelon::exchange

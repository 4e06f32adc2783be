#pragma once
// The program folder and the fixed file names found in it.
#include <QString>

namespace trelon::paths {

// Fixed names, in the spelling used when a file is created.
namespace names {
inline const QString Database = QStringLiteral("DB1TRL.mdb");
inline const QString DatabaseLock = QStringLiteral("db1trl.ldb");
inline const QString InstitutionList = QStringLiteral("InfoScriptGenerate.xml");
inline const QString EarlierData = QStringLiteral("Export_Data.zip");
inline const QString UpdateInfoZip = QStringLiteral("Updateinfo.zip");
inline const QString UpdateInfoXml = QStringLiteral("Updateinfo.xml");
inline const QString UpdatePackage = QStringLiteral("update.zip");
inline const QString UpdaterProgram = QStringLiteral("update");
inline const QString BranchXml = QStringLiteral("db1trlf.xml");
inline const QString BranchZip = QStringLiteral("db1trlf.zip");
inline const QString BackupZip = QStringLiteral("db1trl.zip");
inline const QString BackupEntry = QStringLiteral("db1trl.mdb");
inline const QString Help = QStringLiteral("help_1-trelon.html");
inline const QString ReportForm = QStringLiteral("1-trelon.fr3");
inline const QString ReportFormDop = QStringLiteral("1-trelon_dop.fr3");
inline const QString ReportSelf = QStringLiteral("SELF.fr3");
inline const QString ReportProtocol = QStringLiteral("RezultProverka.fr3");
inline const QString FolderOutput = QStringLiteral("Outputdata");
inline const QString FolderSubmit = QStringLiteral("SubmitData");
inline const QString FolderCopy = QStringLiteral("Copy");
inline const QString FolderSend = QStringLiteral("SendData");
}  // namespace names

// Folder of the running executable, without a trailing separator.
QString programFolder();
// Tests point the program folder elsewhere; an empty text restores the default.
void setProgramFolderOverride(const QString& folder);

// The existing entry of `folder` named `name` regardless of ASCII case (the
// exact spelling first, then the first match in sorted order); when there is
// none, folder + "/" + name as given, the spelling for creating it.
QString resolveInFolder(const QString& folder, const QString& name);
// resolveInFolder(programFolder(), name).
QString inProgramFolder(const QString& name);

// True when `name` is a bare file name: no separator, not "." or "..", no NUL.
bool isBareFileName(const QString& name);

}  // namespace trelon::paths

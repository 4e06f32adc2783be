#pragma once
// The output file for Ордвест and the branch data file: one XML document
// built in memory, stored as the entry of a password-protected zip archive.
#include "platform/form.h"
#include "platform/db.h"
#include "exchange/figures.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace trelon::exchange {

using trelon::TemplateCode;

// What the writers take from the working context of the main window.
struct WorkContext {
    db::Connection* conn = nullptr;  // DBConn
    int formId = CurFormID;
    QString templateCode = TemplateCode;
    int typeDb = 0;                 // 0 head organisation's database, 1 branch's
    qint64 selectedId = 0;          // ID of the selected organisation
    qint64 selectedParentId = 0;    // its PARENT_ID: the head organisation
};

// Base name of the output file: head organisation's OKPO, the form's OKUD,
// the date as yyyyMMdd and the report year joined with "_". Refused (throws)
// when it would hold "/", "\", NUL or "..".
QString outputBaseName(const WorkContext& ctx, const QDate& today);

// The documents as they are stored in the archives (windows-1251). `now` is
// the one clock reading of the file.
QByteArray outputDocument(const WorkContext& ctx, const QString& baseName, const QDateTime& now);
QByteArray branchDocument(const WorkContext& ctx, const QDateTime& now);

// Writes <base name>.xml into <PathXML>/<base name>.zip and returns the base
// name. An existing archive keeps its other entries; on failure it stays as
// it was. Throws on any failure.
QString CreateOutputXML(const WorkContext& ctx, const QString& PathXML, const QDateTime& now = {});
// Writes db1trlf.xml into <PathXML>/db1trlf.zip for the selected organisation;
// returns "db1trlf".
QString CreateOutputXMLforFIL(const WorkContext& ctx, const QString& PathXML, const QDateTime& now = {});

}  // namespace trelon::exchange

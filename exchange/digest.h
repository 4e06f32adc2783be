#pragma once
// The data digest: a fixed text serialisation of an organisation's figures
// (the data string) and its MD5 digest. The output file and the printouts of
// the form both use it, so their digests agree.
#include "exchange/figures.h"

#include <QString>

namespace trelon::exchange {

// Data string of the rows in memory. Kind 0: the rows of one organisation.
// Any other kind: the rows of a head organisation and its branches, summed.
QString dataString(const FigureRows& rows, int kind);
// MD5(dataString(rows, kind)), without the text in between.
QString dataDigest(const FigureRows& rows, int kind);

// Data string read from the database: kind 0 for organisation `inst`, any
// other kind for `inst` as a head organisation with every organisation whose
// PARENT_ID is `inst`.
QString GetHash(db::Connection& c, qint64 inst, int typeReport, int formId = CurFormID);

// MD5 of the text taken as 7-bit bytes (every UTF-16 code unit of 128 or more
// is "?"), as 32 upper-case hexadecimal digits.
QString MD5(const QString& s);

}  // namespace trelon::exchange

#pragma once
// Small helpers for report tests: a template from a body, the texts of a sheet.
#include "reports/report.h"

#include <QStringList>

#include <ostream>

// Readable QString in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rt {

inline trelon::report::TemplatePtr tpl(const QByteArray& body,
                                        const QByteArray& root = "margins=\"0,0,0,0\" size=\"8\" pad=\"0\"") {
    return trelon::report::parseTemplate("<report-template version=\"1\" " + root + ">" + body + "</report-template>",
                                         "test.fr3");
}

// Texts of one sheet in the order laid out.
inline QStringList texts(const trelon::report::PreparedReport& r, int page = 0) {
    QStringList out;
    for (const auto& it : r.pages.value(page).items)
        if (it.kind == trelon::report::Item::Kind::Text) out << it.text;
    return out;
}

// windows-1251 bytes back to text, through the layer's own table.
inline QString fromCp1251(const QByteArray& bytes) {
    QString out;
    for (char c : bytes) {
        const uchar b = uchar(c);
        char16_t u = b < 0x80 ? b : u'?';
        if (b >= 0x80)
            for (char16_t x = 0x80; x < 0x2200; ++x)
                if (trelon::report::cp1251Byte(x) == b) u = x;
        out += QChar(u);
    }
    return out;
}

inline QStringList allTexts(const trelon::report::PreparedReport& r) {
    QStringList out;
    for (int p = 0; p < r.pages.size(); ++p) out += texts(r, p);
    return out;
}

}  // namespace rt

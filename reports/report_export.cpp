// Plain-text and RTF writers over the prepared sheets.
#include "reports/report_internal.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace trelon::report {

// Gives the cp1251 byte of one UTF-16 unit, or -1 when the code page has none. ASCII maps to
// itself; U+0410..U+044F form one run, from 0xC0 to 0xFF; the rest is searched in the table.
int cp1251Byte(char16_t c) {
    if (c < 0x80) return c;
    if (c >= 0x0410 && c <= 0x044F) return c - 0x0410 + 0xC0;
    static const char16_t high[64] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
        0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
        0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
        0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
        0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
    // An entry's index is added to 0x80. The zero entry never matches, since a zero character has
    // already returned as ASCII.
    for (int i = 0; i < 64; ++i)
        if (high[i] == c) return 0x80 + i;
    return -1;
}

namespace {

// Top of the first line of a text item, mm, as the painter places it.
double textTop(const Item& it) {
    // Two lines of 4 mm centred in a box from 10 to 20 mm make a block of 8 and start at 11 mm.
    const double block = it.lineHeight * it.lines.size();
    switch (it.style.valign) {
    case VAlign::Top: return it.rect.top() + it.style.pad;
    case VAlign::Center: return it.rect.center().y() - block / 2;
    case VAlign::Bottom: return it.rect.bottom() - it.style.pad - block;
    }
    return it.rect.top();
}

// Tabs become one blank and other control characters vanish, so that no stray line break can upset
// the row and column grid.
QString printable(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == u'\t') out += u' ';
        else if (c.unicode() >= 0x20 && c.unicode() != 0x7F) out += c;
    }
    return out;
}

// Each UTF-16 unit gives exactly one byte, so columns stay aligned; a surrogate pair comes out as
// two question marks.
QByteArray toCp1251(const QString& s) {
    QByteArray out;
    out.reserve(s.size());
    for (QChar c : s) {
        const int b = cp1251Byte(c.unicode());
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

// Height of the sheet that one row of text stands for; a text starting at 21 mm lands on row 5.
constexpr double RowPitchMm = 4.2;

struct Piece {
    int row;
    int col;
    QString text;
};

// Projects a page onto a character grid: items become pieces with rows and columns, pieces are
// joined into rows, and blank columns are squeezed. Rotated texts, lines and boxes are left out; a
// barcode contributes its caption. Rows that get no text do not appear in the result.
QStringList pageLines(const Page& page, double pitch) {
    std::vector<const Item*> texts;
    for (const Item& it : page.items) {
        if (it.kind == Item::Kind::Text && it.style.rotate == 0 && !it.lines.isEmpty()) texts.push_back(&it);
        if (it.kind == Item::Kind::Barcode && it.showText) texts.push_back(&it);
    }
    // Going from top to bottom ensures that the items above a text are already in `ends` when its
    // row is found.
    std::stable_sort(texts.begin(), texts.end(), [](const Item* a, const Item* b) {
        return a->rect.top() < b->rect.top() || (a->rect.top() == b->rect.top() && a->rect.left() < b->rect.left());
    });
    // Wrapped text takes successive lines; whatever lies below it moves down with it.
    std::vector<Piece> pieces;
    std::vector<std::pair<double, int>> ends;  // bottom (mm) and first free row after an item
    int shift = 0;
    for (const Item* it : texts) {
        const bool barcode = it->kind == Item::Kind::Barcode;
        const QStringList lines = barcode ? QStringList{it->text} : it->lines;
        const double top = barcode ? it->rect.bottom() - it->lineHeight : textTop(*it);
        int row = int(std::lround(top / RowPitchMm)) + shift;
        // A three-line text at 21 mm takes rows 5 to 7, so its first free row is 8. If its box
        // ends at 30 mm, a text starting there rounds to row 7 and is moved to 8; the shift of 1
        // then applies to later texts too.
        for (const auto& [bottom, freeRow] : ends)
            if (bottom <= it->rect.top() + 0.01 && freeRow > row) {
                shift += freeRow - row;
                row = freeRow;
            }
        const double pad = barcode ? 0 : it->style.pad;
        const int col = int(std::lround((it->rect.left() + pad) / pitch));
        const int field = std::max(1, int(std::lround((it->rect.width() - 2 * pad) / pitch)));
        for (int i = 0; i < lines.size(); ++i) {
            const QString s = printable(lines[i]).trimmed();
            if (s.isEmpty()) continue;
            int offset = 0;
            const int room = field - int(s.size());
            const HAlign align = barcode ? HAlign::Center : it->style.align;
            if (room > 0 && align == HAlign::Right) offset = room;
            if (room > 0 && align == HAlign::Center) offset = room / 2;
            pieces.push_back({row + i, col + offset, s});
        }
        ends.emplace_back(it->rect.bottom(), row + int(lines.size()));
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.row < b.row || (a.row == b.row && a.col < b.col); });
    std::map<int, QString> rows;
    for (const Piece& p : pieces) {
        QString& line = rows[p.row];
        int col = p.col;
        // Never cut a text: an overlapping one goes one blank past its neighbour.
        const int end = int(line.size());
        if (end > 0 && col < end + 1) col = end + 1;
        if (line.size() < col) line += QString(col - line.size(), u' ');
        line += p.text;
    }
    int width = 0;
    for (const auto& [r, line] : rows) width = std::max(width, int(line.size()));
    // A column counts as used when at least one row has a character there. With columns 0-3 and
    // 10-12 used, the six between them shrink to a single blank, so table columns remain aligned.
    std::vector<bool> used(size_t(width), false);
    for (const auto& [r, line] : rows)
        for (int c = 0; c < line.size(); ++c)
            if (line[c] != u' ') used[size_t(c)] = true;
    QStringList out;
    for (const auto& [r, line] : rows) {
        QString s;
        bool inGap = false, started = false;
        for (int c = 0; c < line.size(); ++c) {
            // A used column is copied even where this row is blank in it, which keeps the columns
            // under each other.
            if (used[size_t(c)]) {
                if (inGap && started) s += u' ';
                s += line[c];
                started = true;
                inGap = false;
            } else {
                inGap = true;  // a column blank on the whole page becomes one blank
            }
        }
        while (s.endsWith(u' ')) s.chop(1);
        if (!s.isEmpty()) out << s;
    }
    return out;
}

}  // namespace

// A form feed separates pages, so none follows the last. Without a measured character width,
// columns are counted at 1.8 mm.
QByteArray exportText(const PreparedReport& report) {
    QByteArray out;
    const double pitch = report.charWidthMm > 0 ? report.charWidthMm : 1.8;
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0) out += '\f';
        for (const QString& line : pageLines(report.pages[i], pitch)) {
            out += toCp1251(line);
            out += "\r\n";
        }
    }
    return out;
}

// ---- RTF --------------------------------------------------------------------------

namespace {

// 1440 twips make an inch, so an A4 width of 210 mm becomes 11906.
int twips(double mm) { return int(std::lround(mm * 1440.0 / 25.4)); }
int emu(double mm) { return int(std::lround(mm * 36000.0)); }

// Everything outside printable ASCII is written as \uN plus its cp1251 byte,
// and the RTF specials are escaped, so no text can open a group or a field.
QByteArray rtfText(const QString& s) {
    QByteArray out;
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20 || c == 0x7F) {
            continue;
        } else if (c < 0x80) {
            out += char(c);
        } else {
            out += "\\u" + QByteArray::number(int(int16_t(c)));
            const int b = ch.isSurrogate() ? -1 : cp1251Byte(c);
            if (b < 0) out += '?';
            else out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
        }
    }
    return out;
}

// Places a drawing object relative to the page, in front of the text. `bounds` must be normalized;
// only the flips tell which way a line runs.
QByteArray shape(const QRectF& bounds, int type, double lineWidth, bool flipH, bool flipV, int z) {
    QByteArray s = "{\\shp{\\*\\shpinst";
    s += "\\shpleft" + QByteArray::number(twips(bounds.left())) + "\\shptop" + QByteArray::number(twips(bounds.top()));
    s += "\\shpright" + QByteArray::number(twips(bounds.right())) + "\\shpbottom" +
         QByteArray::number(twips(bounds.bottom()));
    s += "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz" +
         QByteArray::number(z);
    s += "{\\sp{\\sn shapeType}{\\sv " + QByteArray::number(type) + "}}";
    s += "{\\sp{\\sn lineWidth}{\\sv " + QByteArray::number(emu(lineWidth)) + "}}";
    // A rectangle is filled by default and would hide the text it frames.
    if (type == 1) s += "{\\sp{\\sn fFilled}{\\sv 0}}";
    if (flipH) s += "{\\sp{\\sn fFlipH}{\\sv 1}}";
    if (flipV) s += "{\\sp{\\sn fFlipV}{\\sv 1}}";
    s += "}}";
    return s;
}

}  // namespace

QByteArray exportRtf(const PreparedReport& report) {
    QStringList fonts;
    for (const Page& p : report.pages)
        for (const Item& it : p.items)
            if (it.kind == Item::Kind::Text && !fonts.contains(it.style.font)) fonts << it.style.font;
    // \deff0 needs an entry 0 even when the report has no text.
    if (fonts.isEmpty()) fonts << QStringLiteral("DejaVu Sans");
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl";
    // A semicolon ends a font entry, so it is taken out of the name.
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fswiss\\fcharset204 " + rtfText(fonts[i]).replace(';', "") + ";}";
    out += "}\n";
    out += "\\paperw" + QByteArray::number(twips(report.sheetMm.width())) + "\\paperh" +
           QByteArray::number(twips(report.sheetMm.height())) + "\\margl0\\margr0\\margt0\\margb0";
    if (report.orientation == QPageLayout::Landscape) out += "\\landscape";
    out += "\n";
    int z = 0;
    for (int pi = 0; pi < report.pages.size(); ++pi) {
        if (pi > 0) out += "\\pard\\plain\\fs2\\page\\par\n";
        QByteArray shapes;
        for (const Item& it : report.pages[pi].items) {
            if (it.kind == Item::Kind::Line) {
                const QRectF r(it.rect.topLeft(), it.rect.bottomRight());
                // A line from (10, 30) to (50, 10) has height -20, so it is written with vertical
                // bounds 10 to 30 mm and a vertical flip.
                shapes += shape(r.normalized(), 20, it.lineWidth, r.width() < 0, r.height() < 0, ++z);
            } else if (it.kind == Item::Kind::Box) {
                shapes += shape(it.rect.normalized(), 1, it.lineWidth, false, false, ++z);
            } else if (it.kind == Item::Kind::Text) {
                const TextStyle& st = it.style;
                QByteArray f = "{\\pard\\plain\\phpg\\pvpg";
                f += "\\posx" + QByteArray::number(twips(it.rect.left())) + "\\posy" +
                     QByteArray::number(twips(it.rect.top()));
                // A negative \absh fixes the height exactly, so a frame cannot grow over its
                // neighbours. Zero would mean automatic, hence the minimum of 1.
                f += "\\absw" + QByteArray::number(std::max(1, twips(it.rect.width()))) + "\\absh-" +
                     QByteArray::number(std::max(1, twips(it.rect.height())));
                f += "\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0";
                // Border widths stay within 1 to 75 twips; 0.5 mm gives 28.
                const int bw = std::clamp(twips(it.lineWidth), 1, 75);
                static const char* sides[4][2] = {{"l", "\\brdrl"}, {"t", "\\brdrt"}, {"r", "\\brdrr"}, {"b", "\\brdrb"}};
                for (const auto& side : sides)
                    if (st.frame.contains(QLatin1String(side[0])))
                        f += QByteArray(side[1]) + "\\brdrs\\brdrw" + QByteArray::number(bw);
                f += st.align == HAlign::Left ? "\\ql" : st.align == HAlign::Right ? "\\qr" : "\\qc";
                f += "\\f" + QByteArray::number(fonts.indexOf(st.font));
                // RTF sizes are in half points: 10.5 pt becomes 21, and a quarter-point size left
                // by shrinking is rounded, 9.75 to 20.
                f += "\\fs" + QByteArray::number(int(std::lround(st.size * 2)));
                if (st.bold) f += "\\b";
                if (st.italic) f += "\\i";
                f += ' ';
                for (int i = 0; i < it.lines.size(); ++i) {
                    if (i > 0) f += "\\line ";
                    f += rtfText(it.lines[i]);
                }
                f += "\\par}\n";
                out += f;
            }
        }
        // The shapes of a page share one tiny paragraph as their anchor. It must be written before
        // the next page break, or they would land on another sheet.
        if (!shapes.isEmpty()) out += "{\\pard\\plain\\fs2 " + shapes + "\\par}\n";
    }
    out += "}";
    return out;
}

}  // namespace trelon::report

// Painting the prepared sheets on any paged device (PDF writer, printer,
// print preview), and Code 39 through zint.
#include "reports/report_internal.h"

#include <QBuffer>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <zint.h>

#include <cmath>

namespace trelon::report {

namespace detail {

// Bars come back in modules, without a physical size; paintBarcode scales them to the box. On
// failure error is set, modules stays 0 and bars stays empty.
Code39 encodeCode39(const QString& text, bool mod43) {
    Code39 out;
    zint_symbol* s = ZBarcode_Create();
    if (!s) {
        out.error = QStringLiteral("out of memory");
        return out;
    }
    s->symbology = BARCODE_CODE39;
    s->show_hrt = 0;          // the text, when wanted, is ours
    s->whitespace_width = 10; // quiet zones
    // Asks zint to add the modulo 43 check character.
    if (mod43) s->option_2 = 1;
    const QByteArray data = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(s, reinterpret_cast<const unsigned char*>(data.constData()),
                                                     int(data.size()), 0);
    // Result codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (rc >= ZINT_ERROR || !s->vector || s->vector->width <= 0) {
        out.error = QString::fromLatin1(s->errtxt);
        if (out.error.isEmpty()) out.error = QStringLiteral("error %1").arg(rc);
    } else {
        // The quiet zones on both sides count as part of the width: 100 modules plus 2 * 10 give
        // 120. If zint's drawing is 240 units wide, the scale is 0.5 module per unit.
        out.modules = s->width + 2.0 * s->whitespace_width;
        const double scale = out.modules / s->vector->width;
        for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
            out.bars.append(QRectF(r->x * scale, 0, r->width * scale, 1));
    }
    // The rectangles belong to the symbol, so they must be copied into bars before this call.
    ZBarcode_Delete(s);
    return out;
}

}  // namespace detail

namespace {

struct Scale {
    double dpmm;
    double fontScale = 1;  // points of the device per point of the report
    double minPen = 1;     // thinnest line, in painter units
    QRectF r(const QRectF& mm) const { return {mm.x() * dpmm, mm.y() * dpmm, mm.width() * dpmm, mm.height() * dpmm}; }
    QPointF p(const QPointF& mm) const { return mm * dpmm; }
    QFont font(const TextStyle& st) const {
        QFont f = detail::makeFont(st);
        if (fontScale != 1) f.setPointSizeF(st.size * fontScale);
        return f;
    }
};

QPen pen(double widthMm, const Scale& s) {
    QPen p(Qt::black);
    p.setWidthF(std::max(widthMm * s.dpmm, s.minPen));
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

// Lines of a text item drawn in `box` (device units, unrotated).
void drawLines(QPainter& p, const Item& it, const QRectF& box, const Scale& s) {
    const TextStyle& st = it.style;
    const double pad = st.pad * s.dpmm, lh = it.lineHeight * s.dpmm;
    // The block height covers all lines: three lines of 10 units in a box 50 high, centred, start
    // 10 below its top.
    const double block = lh * it.lines.size();
    double top = box.top() + pad;
    if (st.valign == VAlign::Center) top = box.center().y() - block / 2;
    else if (st.valign == VAlign::Bottom) top = box.bottom() - pad - block;
    int a = Qt::AlignTop | Qt::TextSingleLine;
    a |= st.align == HAlign::Left ? Qt::AlignLeft : st.align == HAlign::Right ? Qt::AlignRight : Qt::AlignHCenter;
    for (int i = 0; i < it.lines.size(); ++i) {
        // The line breaks were fixed by the layout, so each line is drawn as a single line and
        // never wrapped again here.
        const QRectF line(box.left() + pad, top + i * lh, std::max(0.0, box.width() - 2 * pad), lh);
        p.drawText(line, a, it.lines[i]);
    }
}

void paintText(QPainter& p, const Item& it, const Scale& s) {
    const QRectF box = s.r(it.rect);
    if (!it.lines.isEmpty()) {
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
        p.setFont(s.font(it.style));
        if (it.style.rotate == 90) {
            p.translate(box.bottomLeft());
            p.rotate(-90);
            drawLines(p, it, QRectF(0, 0, box.height(), box.width()), s);
        } else {
            drawLines(p, it, box, s);
        }
        p.restore();
    }
    const QString& f = it.style.frame;
    if (f.isEmpty()) return;
    p.setPen(pen(it.lineWidth, s));
    if (f.contains(u'l')) p.drawLine(box.topLeft(), box.bottomLeft());
    if (f.contains(u'r')) p.drawLine(box.topRight(), box.bottomRight());
    if (f.contains(u't')) p.drawLine(box.topLeft(), box.topRight());
    if (f.contains(u'b')) p.drawLine(box.bottomLeft(), box.bottomRight());
}

void paintBarcode(QPainter& p, const Item& it, const Scale& s, bool raster) {
    QRectF box = s.r(it.rect);
    if (!it.error.isEmpty() || it.modules <= 0) {
        p.setPen(pen(0.2, s));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        TextStyle st = it.style;
        st.size = std::min(st.size, 7.0);
        p.setFont(s.font(st));
        p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Code 39: ") + it.error);
        return;
    }
    QRectF bars = box;
    if (it.showText) bars.setBottom(box.bottom() - it.lineHeight * s.dpmm);
    double module = bars.width() / it.modules, x0 = bars.left();
    if (raster) {
        // Whole pixels per module, so every bar keeps its width on a bitmap.
        module = std::max(1.0, std::floor(module));
        x0 = std::round(bars.left() + (bars.width() - module * it.modules) / 2);
    }
    p.setPen(Qt::NoPen);
    for (const QRectF& b : it.bars)
        p.fillRect(QRectF(x0 + b.x() * module, bars.top(), b.width() * module, bars.height()), Qt::black);
    if (it.showText) {
        p.setPen(Qt::black);
        p.setFont(s.font(it.style));
        p.drawText(QRectF(box.left(), bars.bottom(), box.width(), box.bottom() - bars.bottom()), Qt::AlignCenter,
                   it.text);
    }
}

}  // namespace

void paintPage(QPainter& painter, const PreparedReport& report, int pageIndex, const QRectF& onlyMm) {
    if (pageIndex < 0 || pageIndex >= report.pages.size()) return;
    const double dpi = painter.device()->logicalDpiX();
    Scale s{dpi / detail::MmPerInch};
    const bool raster = painter.device()->devType() == QInternal::Image;
    painter.save();
    if (!raster && dpi < detail::LayoutDpi) {
        // A screen or a coarse printer: drawn at the layout resolution and
        // scaled down, so every line keeps the width it was broken to.
        const double k = dpi / detail::LayoutDpi;
        painter.scale(k, k);
        s = Scale{detail::LayoutDpi / detail::MmPerInch, 1 / k, 1 / k};
    }
    painter.setRenderHint(QPainter::Antialiasing, !raster);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Item& it : report.pages[pageIndex].items) {
        if (onlyMm.isValid()) {
            const double w = it.lineWidth;
            if (!it.rect.normalized().adjusted(-w, -w, w, w).intersects(onlyMm)) continue;
        }
        switch (it.kind) {
        case Item::Kind::Text:
            painter.setPen(Qt::black);
            paintText(painter, it, s);
            break;
        case Item::Kind::Line:
            painter.setPen(pen(it.lineWidth, s));
            painter.drawLine(s.p(it.rect.topLeft()), s.p(it.rect.bottomRight()));
            break;
        case Item::Kind::Box:
            painter.setPen(pen(it.lineWidth, s));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(s.r(it.rect));
            break;
        case Item::Kind::Barcode: paintBarcode(painter, it, s, raster); break;
        }
    }
    painter.restore();
}

// Page numbers count from 0 and both ends are included; a negative or too large to means the last
// page. The painter must already be active on device, whose first page is used as it is, so
// newPage is called only between pages.
void paintReport(QPagedPaintDevice& device, QPainter& painter, const PreparedReport& report, int from, int to) {
    const int last = int(report.pages.size()) - 1;
    if (to < 0 || to > last) to = last;
    from = std::max(from, 0);
    for (int i = from; i <= to; ++i) {
        if (i > from) device.newPage();
        paintPage(painter, report, i);
    }
}

QByteArray exportPdf(const PreparedReport& report) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope makes sure that painter and writer are finished before the buffer is
        // read.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(int(detail::LayoutDpi));
        pdf.setTitle(report.title);
        pdf.setCreator(QStringLiteral("trelon"));
        // Page margins are zero because item positions already count from the edge of the sheet.
        pdf.setPageLayout(QPageLayout(report.pageSize, report.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter painter(&pdf);
        paintReport(pdf, painter, report);
        painter.end();
    }
    return buffer.data();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves an existing file as it was.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

}  // namespace trelon::report

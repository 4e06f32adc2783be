// Reader of our template format. Strict: an unknown element or attribute, or a
// value that does not parse, refuses the file with its line, so a typo in an
// edited template is reported instead of printing a half-empty report.
#include "reports/report_template.h"

#include "platform/numbers.h"
#include "platform/xml.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace trelon::report {

namespace {

QString templateErrorText(const QString& file, TemplateError::Kind kind, int line, const QString& detail) {
    switch (kind) {
    case TemplateError::Kind::Open: return QStringLiteral("Не удалось открыть шаблон отчета \"%1\": %2").arg(file, detail);
    case TemplateError::Kind::Syntax: return QStringLiteral("Ошибка в шаблоне отчета: %1").arg(detail);
    case TemplateError::Kind::Content: break;
    }
    return QStringLiteral("Ошибка в шаблоне отчета \"%1\" (строка %2): %3").arg(file).arg(line).arg(detail);
}

}  // namespace

TemplateError::TemplateError(QString file, Kind kind, int line, QString detail)
    : TextError(templateErrorText(file, kind, line, detail)),
      file_(std::move(file)),
      kind_(kind),
      line_(line),
      detail_(std::move(detail)) {}

QStringList Template::barcodeNames() const {
    QStringList out;
    auto scan = [&](const std::vector<ObjectTpl>& objects) {
        for (const auto& o : objects)
            if (o.kind == ObjectTpl::Kind::Barcode) out << o.name;
    };
    std::function<void(const std::vector<FlowNode>&)> flow;
    auto bands = [&](const std::vector<BandTpl>& bs) {
        for (const auto& b : bs) scan(b.objects);
    };
    flow = [&](const std::vector<FlowNode>& nodes) {
        for (const auto& n : nodes) {
            if (n.kind == FlowNode::Kind::Band) scan(n.band.objects);
            if (n.kind == FlowNode::Kind::Repeat) {
                bands(n.repeat->header);
                for (const auto& g : n.repeat->groups) bands(g.bands);
                bands(n.repeat->body);
            }
            if (n.kind == FlowNode::Kind::Table) {
                bands(n.table->header);
                flow(n.table->flow);
            }
        }
    };
    for (const auto& p : pages) {
        scan(p.overlay);
        flow(p.flow);
    }
    return out;
}

QStringList Template::datasetNames() const {
    QStringList out;
    std::function<void(const std::vector<FlowNode>&)> flow = [&](const std::vector<FlowNode>& nodes) {
        for (const auto& n : nodes) {
            if (n.kind == FlowNode::Kind::Repeat && !out.contains(n.repeat->dataset, Qt::CaseInsensitive))
                out << n.repeat->dataset;
            if (n.kind == FlowNode::Kind::Table) flow(n.table->flow);
        }
    };
    for (const auto& p : pages) flow(p.flow);
    return out;
}

namespace {

using Node = const xml::Element*;

class Parser {
public:
    explicit Parser(QString file) : file_(std::move(file)) {}

    // `root` owns the whole element tree and has to live until readRoot() returns, since styles_
    // and every Node are plain pointers into it. The returned template holds only values, so it
    // may outlive the tree.
    TemplatePtr parse(const QByteArray& bytes) {
        xml::Element root;
        try {
            root = xml::parse(bytes, file_);
        } catch (const xml::Error& e) {
            // The line is 0 because text() does not print it for Syntax.
            throw TemplateError(file_, TemplateError::Kind::Syntax, 0, e.text());
        }
        auto tpl = std::make_shared<Template>();
        tpl->file = file_;
        readRoot(&root, *tpl);
        return tpl;
    }

private:
    QString file_;
    // Lower-case style name to its element. The element is kept rather than a ready TextStyle, so
    // that styleFor() can tell which attributes the style sets and leave the others as they were.
    QHash<QString, Node> styles_;
    // Filled from the root attributes before any page is read; the starting point of each
    // styleFor() call.
    TextStyle defaults_;

    [[noreturn]] void fail(int line, const QString& detail) const {
        throw TemplateError(file_, TemplateError::Kind::Content, line, detail);
    }
    static int lineOf(Node n) { return n->line; }
    // Lower case makes <Band> and <band> the same element, so names compared with this result must
    // be written in lower case.
    static QString nameOf(Node n) { return n->name.toLower(); }
    // Returns pointers into n->children, not copies; they are good only while the tree exists and
    // is not changed.
    static QList<Node> children(Node n) {
        QList<Node> out;
        for (const xml::Element& c : n->children) out << &c;
        return out;
    }
    // Only the names are lowered, values keep their case. Lookups by attribute name therefore use
    // lower case, and code that wants a caseless value lowers it itself.
    static QHash<QString, QString> attributes(Node n) {
        QHash<QString, QString> out;
        for (const auto& [name, value] : n->attributes) out.insert(name.toLower(), value);
        return out;
    }
    static QString content(Node n) { return n->text; }

    // `allowed` must be in lower case, as the keys from attributes() are. QHash has no fixed
    // order, so when an element has two unknown attributes either one may be the one reported.
    void checkAttributes(Node n, const QHash<QString, QString>& attrs, const QStringList& allowed) const {
        for (auto it = attrs.begin(); it != attrs.end(); ++it)
            if (!allowed.contains(it.key()))
                fail(lineOf(n), QStringLiteral("неизвестный атрибут %1 у <%2>").arg(it.key(), nameOf(n)));
    }
    // The error carries the line of the first child, not of n, because the child is what has to be
    // moved or removed.
    void checkNoChildren(Node n) const {
        if (!children(n).isEmpty())
            fail(lineOf(children(n).first()),
                 QStringLiteral("элемент <%1> не может содержать <%2>")
                     .arg(nameOf(n), nameOf(children(n).first())));
    }
    // Does not return, which is why flag() needs no final return and why the value chains below
    // can end in a badValue() call and leave the field as it was.
    [[noreturn]] void badValue(Node n, const QString& attr, const QString& value) const {
        fail(lineOf(n), QStringLiteral("неверное значение атрибута %1: \"%2\"").arg(attr, value));
    }
    // An absent attribute gives `def` without a range check. A present one must parse and lie
    // within -10000..10000; narrower limits, such as 1..200 for size, are the caller's job.
    double number(Node n, const QHash<QString, QString>& a, const QString& attr, double def,
                  bool required = false) const {
        if (!a.contains(attr)) {
            if (required)
                fail(lineOf(n), QStringLiteral("нет обязательного атрибута %1 у <%2>").arg(attr, nameOf(n)));
            return def;
        }
        auto v = num::parseDecimal(a.value(attr).trimmed(), true);
        if (!v || *v < -10000 || *v > 10000) badValue(n, attr, a.value(attr));
        return *v;
    }
    // Only an absent attribute gives `def`. A present but blank one, such as bold="", matches
    // neither list and is refused.
    bool flag(Node n, const QHash<QString, QString>& a, const QString& attr, bool def) const {
        if (!a.contains(attr)) return def;
        const QString v = a.value(attr).trimmed().toLower();
        if (v == u"1" || v == u"true" || v == u"yes") return true;
        if (v == u"0" || v == u"false" || v == u"no") return false;
        badValue(n, attr, a.value(attr));
    }
    // value() returns an empty string for an absent key, so absent, empty and blank attributes all
    // end in the same error. The result is trimmed but keeps its case.
    QString required(Node n, const QHash<QString, QString>& a, const QString& attr) const {
        QString v = a.value(attr).trimmed();
        if (v.isEmpty())
            fail(lineOf(n), QStringLiteral("нет обязательного атрибута %1 у <%2>").arg(attr, nameOf(n)));
        return v;
    }

    // Must agree with applyStyle(): a name missing here is refused by checkAttributes(), and a
    // name missing there is accepted but has no effect. The root, <style>, <text> and <c> use this
    // list; <barcode> has a shorter one of its own.
    static const QStringList& styleAttributes() {
        static const QStringList s{"font", "size", "bold", "italic", "align", "valign", "frame", "line", "wrap", "rotate", "pad"};
        return s;
    }

    // Applies the style attributes present in `a` over `st`.
    void applyStyle(Node n, const QHash<QString, QString>& a, TextStyle& st) const {
        if (a.contains("font")) {
            st.font = a.value("font").trimmed();
            if (st.font.isEmpty()) badValue(n, "font", a.value("font"));
        }
        if (a.contains("size")) {
            st.size = number(n, a, "size", st.size);
            if (st.size < 1 || st.size > 200) badValue(n, "size", a.value("size"));
        }
        // flag() hands back the current value when the attribute is absent, so these three need no
        // contains() test.
        st.bold = flag(n, a, "bold", st.bold);
        st.italic = flag(n, a, "italic", st.italic);
        st.wrap = flag(n, a, "wrap", st.wrap);
        if (a.contains("align")) {
            const QString v = a.value("align").trimmed().toLower();
            if (v == u"left") st.align = HAlign::Left;
            else if (v == u"center") st.align = HAlign::Center;
            else if (v == u"right") st.align = HAlign::Right;
            else badValue(n, "align", a.value("align"));
        }
        if (a.contains("valign")) {
            const QString v = a.value("valign").trimmed().toLower();
            if (v == u"top") st.valign = VAlign::Top;
            else if (v == u"center") st.valign = VAlign::Center;
            else if (v == u"bottom") st.valign = VAlign::Bottom;
            else badValue(n, "valign", a.value("valign"));
        }
        if (a.contains("frame")) {
            QString v = a.value("frame").trimmed().toLower();
            // The short forms become side letters before the check: "1" turns into "ltrb", "none"
            // into an empty string, and "lb" stays as it is. The letters are tested one by one, so
            // their order is free.
            if (v == u"1" || v == u"all") v = QStringLiteral("ltrb");
            else if (v == u"0" || v == u"none") v.clear();
            for (QChar c : v)
                if (!QStringLiteral("ltrb").contains(c)) badValue(n, "frame", a.value("frame"));
            st.frame = v;
        }
        if (a.contains("line")) {
            st.line = number(n, a, "line", st.line);
            if (st.line < 0 || st.line > 5) badValue(n, "line", a.value("line"));
        }
        if (a.contains("rotate")) {
            // Compared as text, not as a number, so "90.0" is refused.
            const QString v = a.value("rotate").trimmed();
            if (v == u"0") st.rotate = 0;
            else if (v == u"90") st.rotate = 90;
            else badValue(n, "rotate", v);
        }
        if (a.contains("pad")) {
            st.pad = number(n, a, "pad", st.pad);
            if (st.pad < 0 || st.pad > 50) badValue(n, "pad", a.value("pad"));
        }
    }

    // Root defaults, then the named style, then the element's own attributes.
    TextStyle styleFor(Node n, const QHash<QString, QString>& a) const {
        // Works on a copy, so one object's attributes never leak into the next. With size 10 at
        // the root, size 12 in the named style and bold="1" on the element, the result is 12 and
        // bold.
        TextStyle st = defaults_;
        if (a.contains("style")) {
            const QString name = a.value("style").trimmed().toLower();
            auto it = styles_.find(name);
            if (it == styles_.end()) fail(lineOf(n), QStringLiteral("неизвестный стиль %1").arg(a.value("style")));
            // A bad value in the style cannot show up here, as readRoot() has already tried every
            // style. The style's "name" attribute is in the hash too, and applyStyle() ignores it.
            applyStyle(it.value(), attributes(it.value()), st);
        }
        applyStyle(n, a, st);
        return st;
    }

    // Blank or absent text gives a condition without terms. `attr` and the whole `text` are passed
    // along only for the error message.
    Condition condition(Node n, const QString& attr, const QString& text) const {
        Condition c;
        if (text.trimmed().isEmpty()) return c;
        for (const QString& raw : text.split(u';')) {
            const QString t = raw.trimmed();
            Condition::Term term;
            qsizetype eq = t.indexOf(u'=');
            // Refuses a term without '=' as well as one that starts with it. A trailing ';' is
            // refused here too, because it leaves an empty last term.
            if (eq <= 0) badValue(n, attr, text);
            // In "KIND!=1, 2" the first '=' is at 5 and the character at 4 is '!', so the name is
            // the first four characters, "KIND", and the values are "1" and "2". Any later '='
            // belongs to the values.
            term.negate = t[eq - 1] == u'!';
            term.name = t.left(term.negate ? eq - 1 : eq).trimmed();
            // "!=1" passes the test above with '=' at 1 but leaves an empty name, so it is caught
            // here.
            if (term.name.isEmpty() || term.name.contains(u'[')) badValue(n, attr, text);
            // "NAME=" gives one empty value, not an empty list, because split() keeps empty parts.
            for (const QString& v : t.mid(eq + 1).split(u',')) term.values << v.trimmed();
            c.terms.push_back(term);
        }
        return c;
    }

    // The order matters: page setup, then defaults_, then all styles, then sets and pages. Reading
    // a page earlier would give its objects the wrong starting style or an unknown style error.
    void readRoot(Node root, Template& t) {
        if (nameOf(root) != u"report-template")
            fail(lineOf(root), QStringLiteral("корневой элемент должен быть <report-template>, а не <%1>").arg(nameOf(root)));
        auto a = attributes(root);
        checkAttributes(root, a,
                        QStringList{"version", "page", "orientation", "margins", "title"} + styleAttributes());
        // An absent version reads as an empty string and is refused like a wrong one.
        if (a.value("version").trimmed() != u"1")
            fail(lineOf(root), QStringLiteral("неподдерживаемая версия формата: \"%1\"").arg(a.value("version")));
        // The fallback applies only when the attribute is absent; page="" is an error. The same
        // holds for orientation.
        const QString page = a.value("page", "A4").trimmed().toUpper();
        if (page == u"A4") t.pageSize = QPageSize(QPageSize::A4);
        else if (page == u"A3") t.pageSize = QPageSize(QPageSize::A3);
        else badValue(root, "page", a.value("page"));
        const QString orient = a.value("orientation", "portrait").trimmed().toLower();
        if (orient == u"portrait") t.orientation = QPageLayout::Portrait;
        else if (orient == u"landscape") t.orientation = QPageLayout::Landscape;
        else badValue(root, "orientation", a.value("orientation"));
        if (a.contains("margins")) {
            const QStringList parts = a.value("margins").split(u',');
            if (parts.size() != 4) badValue(root, "margins", a.value("margins"));
            double m[4];
            // The four numbers go to QMarginsF in its order left, top, right, bottom: "20,10,5,15"
            // is 20 on the left and 15 at the bottom. Without the attribute the margins set in
            // Template stay.
            for (int i = 0; i < 4; ++i) {
                auto v = num::parseDecimal(parts[i].trimmed(), true);
                if (!v || *v < 0 || *v > 100) badValue(root, "margins", a.value("margins"));
                m[i] = *v;
            }
            t.margins = QMarginsF(m[0], m[1], m[2], m[3]);
        }
        t.title = a.value("title");
        // Has to run before readPage(), since styleFor() copies defaults_ for every object. The
        // template gets its own copy because the parser is gone once parsing ends.
        applyStyle(root, a, defaults_);
        t.defaults = defaults_;

        const auto kids = children(root);
        // Styles first, so that they may be used before the place they are defined.
        for (Node c : kids) {
            if (nameOf(c) != u"style") continue;
            auto sa = attributes(c);
            checkAttributes(c, sa, QStringList{"name"} + styleAttributes());
            checkNoChildren(c);
            const QString name = required(c, sa, "name").toLower();
            // Names are compared in lower case, so "Head" and "head" clash; the message shows the
            // spelling in the file.
            if (styles_.contains(name)) fail(lineOf(c), QStringLiteral("стиль %1 определен дважды").arg(sa.value("name")));
            TextStyle probe;
            applyStyle(c, sa, probe);  // reports a bad value at the style's own line
            styles_.insert(name, c);
        }
        // The second pass keeps sets and pages in file order. Styles are skipped, as they were
        // checked and stored above.
        for (Node c : kids) {
            const QString name = nameOf(c);
            if (name == u"style") continue;
            if (name == u"set") {
                auto sa = attributes(c);
                checkAttributes(c, sa, {"name"});
                checkNoChildren(c);
                t.sets.push_back({required(c, sa, "name"), content(c)});
            } else if (name == u"page") {
                t.pages.push_back(readPage(c));
            } else {
                fail(lineOf(c), QStringLiteral("неизвестный элемент <%1>").arg(name));
            }
        }
        if (t.pages.empty()) fail(lineOf(root), QStringLiteral("в шаблоне нет ни одной страницы <page>"));
    }

    // <overlay> may stand anywhere among the page's children; all other children go to readFlow()
    // and keep their order. A page with no children is accepted.
    PageTpl readPage(Node n) {
        checkAttributes(n, attributes(n), {});
        PageTpl p;
        bool overlaySeen = false;
        for (Node c : children(n)) {
            const QString name = nameOf(c);
            if (name == u"overlay") {
                if (overlaySeen) fail(lineOf(c), QStringLiteral("у страницы может быть только один <overlay>"));
                overlaySeen = true;
                auto a = attributes(c);
                checkAttributes(c, a, {"top", "bottom"});
                p.overlayTop = number(c, a, "top", 0);
                p.overlayBottom = number(c, a, "bottom", 0);
                // The null band tells readObject() that the object lies in an overlay: there is no
                // grid for <c>, and boxes must give their own h.
                for (Node o : children(c)) p.overlay.push_back(readObject(o, nullptr));
            } else {
                p.flow.push_back(readFlow(c));
            }
        }
        return p;
    }

    FlowNode readFlow(Node c, bool inTable = false) {
        const QString name = nameOf(c);
        FlowNode f;
        if (name == u"band") {
            f.kind = FlowNode::Kind::Band;
            f.band = readBand(c);
        } else if (name == u"repeat") {
            f.kind = FlowNode::Kind::Repeat;
            f.repeat = readRepeat(c);
        } else if (name == u"table" && !inTable) {
            f.kind = FlowNode::Kind::Table;
            f.table = readTable(c);
        } else if (inTable) {
            fail(lineOf(c), QStringLiteral("в <table> допускаются только <header>, <band> и <repeat>, а не <%1>").arg(name));
        } else if (name == u"break") {
            checkAttributes(c, attributes(c), {});
            checkNoChildren(c);
            f.kind = FlowNode::Kind::Break;
        } else {
            fail(lineOf(c), QStringLiteral("неизвестный элемент <%1>").arg(name));
        }
        return f;
    }

    // Shared by <header> and <group>. An element without bands gives an empty list, which is no
    // error here; only the body of a repeat must have a band.
    std::vector<BandTpl> readBands(Node n) {
        std::vector<BandTpl> out;
        for (Node c : children(n)) {
            if (nameOf(c) != u"band")
                fail(lineOf(c), QStringLiteral("в <%1> допускаются только <band>, а не <%2>").arg(nameOf(n), nameOf(c)));
            out.push_back(readBand(c));
        }
        return out;
    }

    std::shared_ptr<TableTpl> readTable(Node n) {
        checkAttributes(n, attributes(n), {});
        auto t = std::make_shared<TableTpl>();
        t->line = lineOf(n);
        for (Node c : children(n)) {
            if (nameOf(c) == u"header") {
                if (!t->flow.empty() || !t->header.empty())
                    fail(lineOf(c), QStringLiteral("<header> должен быть один и стоять первым в <table>"));
                checkAttributes(c, attributes(c), {});
                t->header = readBands(c);
            } else {
                t->flow.push_back(readFlow(c, true));
            }
        }
        return t;
    }

    // Enforces the order header, groups, body rows. The groups keep their file order, and that
    // order is what makes the first one the outermost.
    std::shared_ptr<RepeatTpl> readRepeat(Node n) {
        auto a = attributes(n);
        checkAttributes(n, a, {"dataset", "if"});
        auto r = std::make_shared<RepeatTpl>();
        r->line = lineOf(n);
        r->dataset = required(n, a, "dataset");
        r->cond = condition(n, "if", a.value("if"));
        bool bodySeen = false;
        for (Node c : children(n)) {
            const QString name = nameOf(c);
            if (name == u"header") {
                if (bodySeen || !r->groups.empty() || !r->header.empty())
                    fail(lineOf(c), QStringLiteral("<header> должен быть один и стоять первым в <repeat>"));
                checkAttributes(c, attributes(c), {});
                r->header = readBands(c);
            } else if (name == u"group") {
                if (bodySeen) fail(lineOf(c), QStringLiteral("<group> должен стоять перед строками <band>"));
                auto ga = attributes(c);
                checkAttributes(c, ga, {"by", "repeat"});
                // The braces fill GroupTpl by position: by, bands, again. The attribute "repeat"
                // thus lands in `again`, and a change in the order of those members has to be
                // repeated here.
                r->groups.push_back({required(c, ga, "by"), readBands(c), flag(c, ga, "repeat", false)});
            } else if (name == u"band") {
                bodySeen = true;
                r->body.push_back(readBand(c));
            } else {
                fail(lineOf(c), QStringLiteral("неизвестный элемент <%1> в <repeat>").arg(name));
            }
        }
        if (r->body.empty()) fail(lineOf(n), QStringLiteral("в <repeat> нет строки <band>"));
        return r;
    }

    // Height and columns are read before the objects because readObject() looks at both through
    // the band pointer. That pointer is used only during the call, so returning the band by value
    // does no harm.
    BandTpl readBand(Node n) {
        auto a = attributes(n);
        checkAttributes(n, a, {"h", "grow", "if", "cols"});
        BandTpl b;
        b.line = lineOf(n);
        // h must be present, but zero is allowed.
        b.height = number(n, a, "h", 0, true);
        if (b.height < 0) badValue(n, "h", a.value("h"));
        b.grow = flag(n, a, "grow", false);
        b.cond = condition(n, "if", a.value("if"));
        if (a.contains("cols")) {
            // "60,8,10*20": widths in mm; W*N is N columns of W mm.
            for (const QString& part : a.value("cols").split(u',')) {
                const QStringList wn = part.split(u'*');
                auto w = num::parseDecimal(wn.value(0).trimmed(), true);
                // A part without '*' counts once. "60,8,10*20" gives 60, 8 and twenty times 10, 22
                // columns in all. The limit of 200 applies to each part, not to the whole list.
                std::optional<qint64> count = wn.size() == 2 ? num::parseInteger(wn[1].trimmed()) : std::optional<qint64>(1);
                if (!w || *w <= 0 || wn.size() > 2 || !count || *count < 1 || *count > 200) badValue(n, "cols", a.value("cols"));
                for (qint64 i = 0; i < *count; ++i) b.cols << *w;
            }
        }
        for (Node c : children(n)) b.objects.push_back(readObject(c, &b));
        return b;
    }

    // `band` is the band being read, or null in an overlay. No object may have child elements, so
    // that is checked before the name is looked at.
    ObjectTpl readObject(Node n, const BandTpl* band) {
        const QString name = nameOf(n);
        auto a = attributes(n);
        ObjectTpl o;
        o.line = lineOf(n);
        checkNoChildren(n);
        // h is compulsory only without a band. `a` is checked against the allowed names before
        // this is called.
        auto readBox = [&](bool needW) {
            o.box = QRectF(number(n, a, "x", 0), number(n, a, "y", 0), number(n, a, "w", 0, needW),
                           number(n, a, "h", 0, !band));
            // An absent y or h reads as 0, so these flags are the only way to tell it from a
            // written "0".
            o.hasY = a.contains("y");
            o.hasH = a.contains("h");
            if (o.box.width() < 0 || o.box.height() < 0) badValue(n, "w", a.value("w"));
        };
        if (name == u"text" || name == u"c") {
            o.kind = ObjectTpl::Kind::Text;
            QStringList allowed{"style", "if", "else", "stretch", "y", "h"};
            allowed += styleAttributes();
            if (name == u"c") {
                if (!band || band->cols.isEmpty())
                    fail(o.line, QStringLiteral("<c> допускается только в <band> с атрибутом cols"));
                allowed += QStringList{"col", "span"};
                checkAttributes(n, a, allowed);
                auto col = num::parseInteger(required(n, a, "col"));
                auto span = a.contains("span") ? num::parseInteger(a.value("span").trimmed()) : std::optional<qint64>(1);
                if (!col || *col < 1 || *col > band->cols.size()) badValue(n, "col", a.value("col"));
                // `col` counts from 1 in the file and from 0 in ObjectTpl. With 22 columns, col 3
                // and span 20 fit, as 3 - 1 + 20 is 22; col 4 with the same span gives 23 and is
                // refused.
                if (!span || *span < 1 || *col - 1 + *span > band->cols.size()) badValue(n, "span", a.value("span"));
                o.col = int(*col - 1);
                o.span = int(*span);
                // x and width stay 0 because col and span give the cell its horizontal place.
                o.box = QRectF(0, number(n, a, "y", 0), 0, number(n, a, "h", 0));
                o.hasY = a.contains("y");
                o.hasH = a.contains("h");
                // A cell without its own h stretches unless told otherwise, while <text> below
                // stretches only on request.
                o.stretch = flag(n, a, "stretch", !o.hasH);
            } else {
                allowed += QStringList{"x", "w"};
                checkAttributes(n, a, allowed);
                readBox(true);
                o.stretch = flag(n, a, "stretch", false);
            }
            o.style = styleFor(n, a);
            o.text = content(n);
            o.cond = condition(n, "if", a.value("if"));
            // Kept apart from the text so that else="" differs from no else at all.
            o.hasElse = a.contains("else");
            o.elseText = a.value("else");
        } else if (name == u"line") {
            o.kind = ObjectTpl::Kind::Line;
            checkAttributes(n, a, {"x1", "y1", "x2", "y2", "line"});
            // A QRectF made from two points keeps their order: from x 50 to x 10 the width is -40.
            // A negative size is therefore valid for a line, and normalizing the box would turn
            // some diagonals the other way.
            o.box = QRectF(QPointF(number(n, a, "x1", 0, true), number(n, a, "y1", 0, true)),
                           QPointF(number(n, a, "x2", 0, true), number(n, a, "y2", 0, true)));
            o.lineWidth = number(n, a, "line", 0.2);
        } else if (name == u"box") {
            o.kind = ObjectTpl::Kind::Box;
            checkAttributes(n, a, {"x", "y", "w", "h", "line", "stretch"});
            readBox(true);
            o.lineWidth = number(n, a, "line", 0.2);
            o.stretch = flag(n, a, "stretch", false);
        } else if (name == u"barcode") {
            o.kind = ObjectTpl::Kind::Barcode;
            checkAttributes(n, a, {"name", "x", "y", "w", "h", "type", "check", "show-text", "style", "size", "font"});
            o.name = required(n, a, "name");
            readBox(true);
            // Without h the barcode takes the height of its band, while hasH stays false. In an
            // overlay readBox() has already insisted on h.
            if (!o.hasH && band) o.box.setHeight(band->height);
            if (a.value("type", "code39").trimmed().toLower() != u"code39") badValue(n, "type", a.value("type"));
            const QString check = a.value("check", "none").trimmed().toLower();
            if (check == u"mod43") o.mod43 = true;
            else if (check != u"none") badValue(n, "check", a.value("check"));
            o.showText = flag(n, a, "show-text", false);
            o.style = styleFor(n, a);
            // Set after styleFor(), so it wins over an align that comes from the root or the named
            // style.
            o.style.align = HAlign::Center;
        } else {
            fail(o.line, QStringLiteral("неизвестный элемент <%1>").arg(name));
        }
        return o;
    }
};

}  // namespace

// `fileForMessages` is not opened; it only goes into errors and Template::file. Each call gets a
// fresh Parser.
TemplatePtr parseTemplate(const QByteArray& xml, const QString& fileForMessages) {
    return Parser(fileForMessages).parse(xml);
}

TemplatePtr loadTemplate(const QString& path) {
    QFile f(path);
    // isFile() is also false for a folder, so a folder and a missing path give the same message.
    // Other failures, such as denied access, are left to open() and its errorString().
    if (!QFileInfo(path).isFile()) throw TemplateError(path, TemplateError::Kind::Open, 0, QStringLiteral("файл не найден"));
    if (!f.open(QIODevice::ReadOnly)) throw TemplateError(path, TemplateError::Kind::Open, 0, f.errorString());
    const QByteArray bytes = f.readAll();
    return parseTemplate(bytes, path);
}

}  // namespace trelon::report

#include "xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <memory>

namespace trelon::xml {

namespace {

QString fromXml(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

const xmlChar* toXml(const QByteArray& utf8) { return reinterpret_cast<const xmlChar*>(utf8.constData()); }

QString qualifiedName(const xmlNode* n) {
    QString name = fromXml(n->name);
    if (n->ns && n->ns->prefix) name = fromXml(n->ns->prefix) + QLatin1Char(':') + name;
    return name;
}

Element convert(const xmlNode* n) {
    Element e;
    e.name = qualifiedName(n);
    e.line = int(xmlGetLineNo(n));
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        e.attributes.emplace_back(fromXml(a->name), fromXml(v));
        xmlFree(v);
    }
    for (const xmlNode* c = n->children; c; c = c->next) {
        switch (c->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: e.text += fromXml(c->content); break;
        case XML_ELEMENT_NODE: e.children.push_back(convert(c)); break;
        default: break;  // comments, processing instructions
        }
    }
    return e;
}

struct ParseState {
    bool doctype = false;
};

// A document type declaration stops the parser before any of its
// declarations are read.
void refuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<ParseState*>(ctxt->_private)->doctype = true;
    xmlStopParser(ctxt);
}

void silence(void*, xmlErrorPtr) {}

}  // namespace

const Element* Element::child(const QString& childName) const {
    for (const Element& c : children) {
        if (c.name.compare(childName, Qt::CaseInsensitive) == 0) return &c;
    }
    return nullptr;
}

QString Element::attribute(const QString& attributeName) const {
    for (const auto& [k, v] : attributes) {
        if (k.compare(attributeName, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

Element parse(const QByteArray& bytes, const QString& label) {
    if (bytes.size() > INT_MAX) throw Error(QStringLiteral("Документ %1 слишком велик").arg(label));
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) throw Error(QStringLiteral("Документ %1: недостаточно памяти").arg(label));
    ParseState state;
    ctxt->_private = &state;
    ctxt->sax->internalSubset = refuseDoctype;
    ctxt->sax->serror = silence;
    // No NOENT, no DTDLOAD: entities stay unexpanded and nothing is loaded.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlCtxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOCDATA),
        xmlFreeDoc);
    if (state.doctype || (doc && (doc->intSubset || doc->extSubset))) {
        throw Error(QStringLiteral("Документ %1 содержит объявление типа документа (DTD), такие документы не принимаются")
                        .arg(label));
    }
    if (!doc || !ctxt->wellFormed) {
        const xmlError* err = xmlCtxtGetLastError(ctxt.get());
        QString detail = err && err->message ? QString::fromUtf8(err->message).trimmed() : QStringLiteral("ошибка разбора");
        const int line = err ? err->line : 0;
        throw Error(QStringLiteral("Документ %1 не является правильным XML (строка %2): %3").arg(label).arg(line).arg(detail));
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) throw Error(QStringLiteral("Документ %1 не содержит корневого элемента").arg(label));
    return convert(root);
}

// ---------------------------------------------------------------------------
// Writer

QString cleanText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
        } else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            out += QChar(0xFFFD);
        } else if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') {
            out += text[i];
        }
    }
    return out;
}

namespace {
QByteArray checkedName(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    if (name.isEmpty() || xmlValidateName(toXml(utf8), 0) != 0) {
        throw Error(QStringLiteral("Недопустимое имя элемента XML: %1").arg(name));
    }
    return utf8;
}
}  // namespace

Writer::Writer(const QString& rootName) {
    const QByteArray name = checkedName(rootName);
    doc_ = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewDocNode(doc_, nullptr, toXml(name), nullptr);
    xmlDocSetRootElement(doc_, root);
}

Writer::~Writer() { xmlFreeDoc(doc_); }

Writer::Node Writer::root() { return Node(xmlDocGetRootElement(doc_)); }

Writer::Node Writer::Node::add(const QString& name) {
    return Node(xmlNewTextChild(n_, nullptr, toXml(checkedName(name)), nullptr));
}

Writer::Node Writer::Node::add(const QString& name, const QString& text) {
    const QByteArray value = cleanText(text).toUtf8();
    // A text child escapes its content; an empty text gives "<name/>".
    return Node(xmlNewTextChild(n_, nullptr, toXml(checkedName(name)), value.isEmpty() ? nullptr : toXml(value)));
}

Writer::Node& Writer::Node::attribute(const QString& name, const QString& value) {
    const QByteArray v = cleanText(value).toUtf8();
    xmlNewProp(n_, toXml(checkedName(name)), toXml(v));
    return *this;
}

QByteArray Writer::toWindows1251() const {
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc_, &mem, &size, "windows-1251", 1);
    if (!mem) throw Error(QStringLiteral("Не удалось сформировать документ XML"));
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return out;
}

}  // namespace trelon::xml

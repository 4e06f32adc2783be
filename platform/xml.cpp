/*
 * Reads and writes XML on top of libxml2, each in two ways. parse() copies a whole document into
 * Element values, while StreamReader walks it node by node; both refuse a document type
 * declaration. Writer builds a libxml2 tree and serialises it at the end, whereas StreamWriter
 * lays out the text itself and converts it to windows-1251, in pieces if a sink is set. Both
 * writers pass values through cleanText and check names before libxml2 or the output sees them.
 * Failures are thrown as Error.
 */
#include "platform/xml.h"
#include "platform/utf8.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/encoding.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <memory>

namespace trelon::xml {

namespace {

QString fromXml(const xmlChar* s) {
    // Goes through utf8Text so that a leading U+FEFF in a value survives. A null pointer becomes a
    // null QString.
    return s ? utf8Text(reinterpret_cast<const char*>(s), qsizetype(std::strlen(reinterpret_cast<const char*>(s)))) : QString();
}

const xmlChar* toXml(const char* utf8) { return reinterpret_cast<const xmlChar*>(utf8); }
const xmlChar* toXml(const QByteArray& utf8) { return toXml(utf8.constData()); }

QString qualifiedName(const xmlNode* n) {
    QString name = fromXml(n->name);
    // The prefix is kept as written in the document, so a lookup by name has to include it.
    if (n->ns && n->ns->prefix) name = fromXml(n->ns->prefix) + QLatin1Char(':') + name;
    return name;
}

// Copies the node and everything below it, so the result does not depend on the libxml2 document.
// The recursion is as deep as the elements nest.
Element convert(const xmlNode* n) {
    Element e;
    e.name = qualifiedName(n);
    e.line = int(xmlGetLineNo(n));
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        // The string is allocated by libxml2 and has to be freed here. It can be null for an empty
        // value, which fromXml and xmlFree both accept.
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        // Unlike element names, attribute names are stored without their prefix.
        e.attributes.emplace_back(fromXml(a->name), fromXml(v));
        xmlFree(v);
    }
    for (const xmlNode* c = n->children; c; c = c->next) {
        switch (c->type) {
        case XML_TEXT_NODE:
        // Pieces on both sides of a child are joined: "<a>x<b/>y</a>" gives a the text "xy".
        case XML_CDATA_SECTION_NODE: e.text += fromXml(c->content); break;
        case XML_ELEMENT_NODE: e.children.push_back(convert(c)); break;
        default: break;  // comments, processing instructions
        }
    }
    return e;
}

// Reached from the callback through the parser context's _private pointer.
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

// Keeps libxml2 from printing to stderr. parse() still finds the fault, because libxml2 records it
// in the context as well.
void silence(void*, xmlErrorPtr) {}

Error doctypeRefused(const QString& label) {
    return Error(
        QStringLiteral("Документ %1 содержит объявление типа документа (DTD), такие документы не принимаются").arg(label));
}

Error notWellFormed(const QString& label, const xmlError* err) {
    const QString detail =
        err && err->message ? QString::fromUtf8(err->message).trimmed() : QStringLiteral("ошибка разбора");
    return Error(QStringLiteral("Документ %1 не является правильным XML (строка %2): %3")
                     .arg(label)
                     .arg(err ? err->line : 0)
                     .arg(detail));
}

bool sameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Bytes from 0x80 on must be identical. Folding them singly could change parts of a UTF-8
        // sequence.
        if (x != y && !(x < 0x80 && y < 0x80 && std::tolower(x) == std::tolower(y))) return false;
    }
    return true;
}

std::string_view view(const xmlChar* s) { return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view(); }

}  // namespace

// Returns the first match. The pointer goes into the children vector and is lost when that vector
// changes or the element is destroyed.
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
    // An absent attribute and one with an empty value both come back as an empty string.
    return {};
}

Element parse(const QByteArray& bytes, const QString& label) {
    // libxml2 takes the length as an int, so the limit has to be tested before the cast below.
    if (bytes.size() > INT_MAX) throw Error(QStringLiteral("Документ %1 слишком велик").arg(label));
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) throw Error(QStringLiteral("Документ %1: недостаточно памяти").arg(label));
    ParseState state;
    // The callbacks read this during the parse, so it is set, like the handlers, before reading
    // starts.
    ctxt->_private = &state;
    ctxt->sax->internalSubset = refuseDoctype;
    ctxt->sax->serror = silence;
    // No NOENT, no DTDLOAD: entities stay unexpanded and nothing is loaded.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlCtxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOCDATA),
        xmlFreeDoc);
    // Tested first: stopping the parser at a declaration also leaves the document unfinished, and
    // the next check would report it as malformed.
    if (state.doctype || (doc && (doc->intSubset || doc->extSubset))) throw doctypeRefused(label);
    if (!doc || !ctxt->wellFormed) throw notWellFormed(label, xmlCtxtGetLastError(ctxt.get()));
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) throw Error(QStringLiteral("Документ %1 не содержит корневого элемента").arg(label));
    return convert(root);
}

// ---------------------------------------------------------------------------
// StreamReader

namespace {

// The reader parses a document type declaration before it reports it, so a
// first pass over the prolog alone refuses one before the reader starts.
bool declaresDoctype(const QByteArray& bytes) {
    struct Prolog {
        bool doctype = false;
        bool done = false;
    } state;
    xmlSAXHandler sax;
    // With all other callbacks null no tree is built. The SAX2 magic number is what makes libxml2
    // use startElementNs and serror.
    memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.internalSubset = [](void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        auto* c = static_cast<xmlParserCtxtPtr>(ctx);
        auto* p = static_cast<Prolog*>(c->_private);
        p->doctype = p->done = true;
        xmlStopParser(c);
    };
    // A document type declaration can stand only before the root element, so the first start tag
    // ends the search.
    sax.startElementNs = [](void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                            const xmlChar**) {
        auto* c = static_cast<xmlParserCtxtPtr>(ctx);
        static_cast<Prolog*>(c->_private)->done = true;
        xmlStopParser(c);
    };
    sax.serror = silence;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(
        xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr), xmlFreeParserCtxt);
    if (!ctxt) return false;
    ctxt->_private = &state;
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET);
    constexpr qsizetype Piece = 4096;
    // Feeding small pieces means a large document is usually left after its first few kilobytes.
    for (qsizetype at = 0; at < bytes.size() && !state.done; at += Piece) {
        xmlParseChunk(ctxt.get(), bytes.constData() + at, int(std::min(Piece, bytes.size() - at)), 0);
        if (!ctxt->wellFormed || ctxt->disableSAX) break;  // the reader reports the fault
    }
    return state.doctype;
}

}  // namespace

struct StreamReader::State {
    QByteArray bytes;  // kept alive while the reader reads them
    xmlTextReaderPtr reader = nullptr;
    QString label;
    xmlError error{};  // the last error the parser reported
    bool failed = false;

    // xmlResetError frees the strings that xmlCopyError allocated in onError.
    ~State() {
        if (reader) xmlFreeTextReader(reader);
        xmlResetError(&error);
    }
    static void onError(void* arg, xmlErrorPtr e) {
        auto* s = static_cast<State*>(arg);
        if (!e || e->level < XML_ERR_FATAL) return;  // as parse(): namespace errors do not count
        xmlResetError(&s->error);
        // The error passed in belongs to libxml2 and lasts only for the callback, so a copy is
        // kept for fail().
        xmlCopyError(e, &s->error);
        s->failed = true;
    }
};

StreamReader::StreamReader(const QByteArray& bytes, const QString& label) : s_(new State) {
    s_->label = label;
    // Shares the caller's buffer instead of copying it. The reader is given a pointer into that
    // buffer, so this member must stay untouched until the reader is freed.
    s_->bytes = bytes;
    if (bytes.size() > INT_MAX || declaresDoctype(bytes)) {
        // The destructor does not run when a constructor throws, so the state is deleted by hand
        // before each throw.
        delete s_;
        if (bytes.size() > INT_MAX) throw Error(QStringLiteral("Документ %1 слишком велик").arg(label));
        throw doctypeRefused(label);
    }
    // No NOENT, no DTDLOAD: entities stay unexpanded and nothing is loaded.
    s_->reader = xmlReaderForMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_BIG_LINES);
    if (!s_->reader) {
        delete s_;
        throw Error(QStringLiteral("Документ %1: недостаточно памяти").arg(label));
    }
    xmlTextReaderSetStructuredErrorHandler(s_->reader, &State::onError, s_);
}

StreamReader::~StreamReader() { delete s_; }

// Does not return. The message carries the parser's own line and text if onError recorded them.
void StreamReader::fail() { throw notWellFormed(s_->label, s_->failed ? &s_->error : nullptr); }

// One node on; false at the end of the document.
bool StreamReader::read() {
    const int rc = xmlTextReaderRead(s_->reader);
    // An error noted by onError counts even if the reader itself returned a node.
    if (rc < 0 || s_->failed) fail();
    if (rc == 0) return false;
    if (xmlTextReaderNodeType(s_->reader) == XML_READER_TYPE_DOCUMENT_TYPE) throw doctypeRefused(s_->label);
    return true;
}

bool StreamReader::next() {
    for (;;) {
        // After skip() the reader already stands on a node that has not been looked at; reading on
        // would lose it.
        if (pending_) {
            pending_ = false;
        } else if (!read()) {
            start_ = false;
            return false;
        }
        const int type = xmlTextReaderNodeType(s_->reader);
        // An element written "<a/>" is reported once, as a start with no end event, while
        // "<a></a>" gives both. A caller counting starts against ends has to ask isEmpty().
        if (type == XML_READER_TYPE_ELEMENT || type == XML_READER_TYPE_END_ELEMENT) {
            start_ = type == XML_READER_TYPE_ELEMENT;
            return true;
        }
    }
}

bool StreamReader::isEmpty() const { return start_ && xmlTextReaderIsEmptyElement(s_->reader) == 1; }

int StreamReader::depth() const { return xmlTextReaderDepth(s_->reader); }

// The view points at memory owned by the reader; copy it to keep it beyond the reader's life. A
// prefix is part of the name.
std::string_view StreamReader::name() const { return view(xmlTextReaderConstName(s_->reader)); }

bool StreamReader::nameIs(std::string_view ascii) const { return sameAscii(name(), ascii); }

int StreamReader::line() const {
    const xmlNodePtr n = xmlTextReaderCurrentNode(s_->reader);
    const long l = n ? xmlGetLineNo(n) : -1;
    // The node's own line comes first, because the parser may have read ahead of it. The parser's
    // position serves when the node has no usable number.
    return l > 0 && l <= INT_MAX ? int(l) : xmlTextReaderGetParserLineNumber(s_->reader);
}

std::optional<std::string> StreamReader::attribute(std::string_view ascii) const {
    std::optional<std::string> found;
    // Attributes can be read only while standing on a start tag, so before text() or skip().
    // Missing gives nullopt, which differs from an empty value.
    if (!start_) return found;
    xmlTextReaderPtr r = s_->reader;
    for (int rc = xmlTextReaderMoveToFirstAttribute(r); rc == 1; rc = xmlTextReaderMoveToNextAttribute(r)) {
        // For "xmlns:id" the local name is "id", so without this test a namespace declaration
        // could pass for an attribute.
        if (xmlTextReaderIsNamespaceDecl(r) == 1) continue;
        if (sameAscii(view(xmlTextReaderConstLocalName(r)), ascii)) {
            found = std::string(view(xmlTextReaderConstValue(r)));
            break;
        }
    }
    // The search moves the reader's cursor onto the attributes. It must go back to the element, or
    // depth() and name() would answer for an attribute.
    xmlTextReaderMoveToElement(r);
    return found;
}

std::string StreamReader::text() {
    std::string out;
    // An element "<a/>" has no end tag to wait for; reading on would swallow whatever follows it.
    if (!start_ || isEmpty()) return out;
    // Only nodes directly inside the element count. In "<a>x<b>y</b>z</a>" with a at depth 0, x
    // and z are at depth 1 and y at depth 2, so the result is "xz".
    const int inside = depth() + 1;
    while (read()) {
        const int type = xmlTextReaderNodeType(s_->reader);
        const int d = depth();
        if (type == XML_READER_TYPE_END_ELEMENT && d == inside - 1) break;
        if (d != inside) continue;
        if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE ||
            type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)
            out += view(xmlTextReaderConstValue(s_->reader));
    }
    // The end tag has been consumed, so next() goes on with what follows the element and does not
    // report its end.
    start_ = false;
    return out;
}

void StreamReader::skip() {
    if (!start_) return;
    // Jumps over the whole subtree to the node after it, so the skipped element's end is not
    // reported either.
    const int rc = xmlTextReaderNext(s_->reader);
    if (rc < 0 || s_->failed) fail();
    if (rc == 1 && xmlTextReaderNodeType(s_->reader) == XML_READER_TYPE_DOCUMENT_TYPE) throw doctypeRefused(s_->label);
    // The reader has already moved on to that node; next() must look at it before reading further.
    // At the end of the document nothing is pending.
    pending_ = rc == 1;
    start_ = false;
}

// ---------------------------------------------------------------------------
// Writer

QString cleanText(const QString& text) {
    // Keeps to the characters XML 1.0 allows. Surrogate pairs pass as they are, a lone surrogate,
    // U+FFFE and U+FFFF become U+FFFD, and control characters other than tab, newline and carriage
    // return are dropped: "a", U+0001, "b" gives "ab".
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
    // xmlValidateName returns 0 for a valid name; the 0 passed to it forbids surrounding blanks.
    if (name.isEmpty() || xmlValidateName(toXml(utf8), 0) != 0) {
        throw Error(QStringLiteral("Недопустимое имя элемента XML: %1").arg(name));
    }
    return utf8;
}
}  // namespace

Writer::Writer(const QString& rootName) {
    // Checked before the document is allocated, so a throw leaves nothing to free.
    const QByteArray name = checkedName(rootName);
    doc_ = xmlNewDoc(toXml("1.0"));
    xmlNodePtr root = xmlNewDocNode(doc_, nullptr, toXml(name), nullptr);
    xmlDocSetRootElement(doc_, root);
}

// Frees the nodes along with the document, so a Node must not be used after its Writer is gone.
Writer::~Writer() { xmlFreeDoc(doc_); }

Writer::Node Writer::root() { return Node(xmlDocGetRootElement(doc_)); }

Writer::Node Writer::Node::add(const QString& name) {
    // xmlNewTextChild copies the name, so the temporary byte array need only last for this call.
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
    // Returns the node itself so that calls can be chained.
    return *this;
}

QByteArray Writer::toWindows1251() const {
    xmlChar* mem = nullptr;
    int size = 0;
    // The last argument asks for indentation. Characters that windows-1251 lacks are written as
    // numeric references.
    xmlDocDumpFormatMemoryEnc(doc_, &mem, &size, "windows-1251", 1);
    if (!mem) throw Error(QStringLiteral("Не удалось сформировать документ XML"));
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return out;
}

// ---------------------------------------------------------------------------
// StreamWriter

namespace {

bool checkedName(const char* name) {
    // The same few fixed names come again and again: each is checked once.
    static thread_local const char* checked[32] = {};
    // The cache compares addresses, not contents, so names must be string literals or other
    // storage whose text never changes. It is a ring per thread: a 33rd name overwrites the first,
    // which is then simply checked again.
    static thread_local unsigned next = 0;
    for (const char* c : checked)
        if (c == name) return true;
    if (!name || !*name || xmlValidateName(toXml(name), 0) != 0) {
        throw Error(QStringLiteral("Недопустимое имя элемента XML: %1").arg(QString::fromUtf8(name)));
    }
    checked[next++ % 32] = name;
    return true;
}

// Text that needs neither cleaning nor escaping: printable ASCII without
// markup characters, such as numbers and codes.
bool plainAscii(std::string_view s) {
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        // The quote is excluded so that one test serves attributes as well as text. Tabs and line
        // ends also take the slower path.
        if (c < 0x20 || c >= 0x80 || c == '<' || c == '>' || c == '&' || c == '"') return false;
    }
    return true;
}

// Element text escaped as the tree writer escapes it.
void escapeText(const QByteArray& utf8, std::string& out) {
    out.clear();
    for (const char c : utf8) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        // A parser turns a bare carriage return into a newline; as a reference it survives
        // reading.
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
}

}  // namespace

// The document is laid out in UTF-8 exactly as the tree writer lays it out,
// then converted once through libxml2's windows-1251 encoder.
struct StreamWriter::State {
    // An element may have children or text, not both. Indentation is therefore never added beside
    // text, where it would become part of the value. The name is only pointed to and is needed
    // again for the end tag.
    struct Open {
        const char* name;
        bool children = false;
        bool text = false;
    };
    std::string utf8;
    std::vector<Open> open;
    std::function<void(QByteArray)> sink;
    xmlCharEncodingHandlerPtr handler = nullptr;
    bool tagOpen = false;  // the last start tag still takes attributes
    std::string scratch;

    // The ">" is held back after a start tag so that attributes can still follow, and so that an
    // element left empty can end in "/>".
    void closeTag() {
        if (tagOpen) {
            utf8 += '>';
            tagOpen = false;
        }
    }
    void indent(size_t depth) {
        utf8 += '\n';
        utf8.append(2 * depth, ' ');
    }
    ~State() {
        // Found on the first conversion, so it may still be null here.
        if (handler) xmlCharEncCloseFunc(handler);
    }
};

// Laid-out text handed to a sink at a time; large enough that the pieces
// cost nothing, small enough to overlap their storing with the writing.
constexpr size_t SinkPiece = 512 * 1024;

namespace {

void escapeAttribute(std::string_view v, std::string& out) {
    for (const char c : v) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        // Attribute values have their line ends and tabs turned into blanks on reading; references
        // keep them.
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
}

}  // namespace

StreamWriter::StreamWriter(const char* rootName) : s_(new State) {
    // Names the final encoding, although the buffer holds UTF-8 until encoded() converts it.
    s_->utf8 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n";
    try {
        start(rootName);
    } catch (...) {
        // start() throws on a bad name, and the destructor would not run then.
        delete s_;
        throw;
    }
}

StreamWriter::~StreamWriter() { delete s_; }

void StreamWriter::check(int rc) {
    if (rc < 0) throw Error(QStringLiteral("Не удалось сформировать документ XML"));
}

void StreamWriter::start(const char* name) {
    checkedName(name);
    if (!s_->open.empty()) {
        if (s_->open.back().text) throw Error(QStringLiteral("Элемент XML с текстом не может содержать элементы"));
        s_->closeTag();
        s_->open.back().children = true;
        // With only the root open the size is 1, so its child goes on a new line after two blanks.
        s_->indent(s_->open.size());
    }
    s_->utf8 += '<';
    s_->utf8 += name;
    s_->open.push_back({name});
    s_->tagOpen = true;
}

void StreamWriter::attribute(const char* name, const QString& value) {
    // The temporary string lives until the call returns, which is as long as the view is needed.
    attribute(name, std::string_view(cleanText(value).toStdString()));
}

void StreamWriter::attribute(const char* name, std::string_view utf8) {
    if (!s_->tagOpen) throw Error(QStringLiteral("Атрибут XML вне начального тега"));
    if (!plainAscii(utf8)) {
        const std::string clean = cleanText(utf8Text(utf8.data(), qsizetype(utf8.size()))).toStdString();
        // Goes round at most once more: cleaning text that is already clean changes nothing, so
        // the second call falls through to the writing.
        if (clean != utf8) return attribute(name, std::string_view(clean));
    }
    s_->utf8 += ' ';
    checkedName(name);
    s_->utf8 += name;
    s_->utf8 += "=\"";
    escapeAttribute(utf8, s_->utf8);
    s_->utf8 += '"';
}

void StreamWriter::text(const QString& value) {
    escapeText(cleanText(value).toUtf8(), s_->scratch);
    // The scratch buffer keeps its capacity between calls, which saves an allocation for each
    // text.
    appendText(s_->scratch);
}

void StreamWriter::text(std::string_view utf8) {
    if (!plainAscii(utf8)) return text(utf8Text(utf8.data(), qsizetype(utf8.size())));
    appendText(utf8);
}

void StreamWriter::appendText(std::string_view escaped) {
    // Returning before closeTag() leaves the start tag open, so an empty text still ends as
    // "<name/>".
    if (escaped.empty()) return;
    // Several texts in a row are joined, but text after a child element is refused.
    if (s_->open.empty() || s_->open.back().children)
        throw Error(QStringLiteral("Текст XML вне элемента или рядом с вложенными элементами"));
    s_->closeTag();
    s_->open.back().text = true;
    s_->utf8 += escaped;
}

void StreamWriter::element(const char* name, const QString& value) {
    start(name);
    text(value);
    end();
}

void StreamWriter::element(const char* name, std::string_view utf8) {
    start(name);
    text(utf8);
    end();
}

void StreamWriter::end() {
    if (s_->open.empty()) throw Error(QStringLiteral("Нет открытого элемента XML"));
    const State::Open top = s_->open.back();
    s_->open.pop_back();
    // The tag is still open, so neither text nor a child was written and the short form fits.
    if (s_->tagOpen) {
        s_->utf8 += "/>";
        s_->tagOpen = false;
        return;
    }
    // The element is already popped, so the size is its own depth and the end tag lines up with
    // its start tag. After text the end tag follows directly.
    if (top.children) s_->indent(s_->open.size());
    s_->utf8 += "</";
    s_->utf8 += top.name;
    s_->utf8 += '>';
    // After an end tag nothing half-written is pending: the text so far can go.
    if (s_->sink && s_->utf8.size() >= SinkPiece && !s_->open.empty()) s_->sink(encoded());
}

// Without a sink the whole document stays in memory and finish() returns it.
void StreamWriter::setSink(std::function<void(QByteArray)> sink) { s_->sink = std::move(sink); }

QByteArray StreamWriter::finish() {
    while (!s_->open.empty()) end();
    s_->utf8 += '\n';
    QByteArray rest = encoded();
    if (!s_->sink) return rest;
    // With a sink the last piece goes there too, and the caller gets an empty array.
    s_->sink(std::move(rest));
    return {};
}

// Converts what is laid out so far and empties the buffer.
QByteArray StreamWriter::encoded() {
    // Looked up once and kept for later pieces.
    if (!s_->handler) s_->handler = xmlFindCharEncodingHandler("windows-1251");
    xmlCharEncodingHandlerPtr handler = s_->handler;
    if (!handler) throw Error(QStringLiteral("Нет преобразования в кодировку windows-1251"));
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> out(xmlBufferCreateSize(256), xmlBufferFree);
    QByteArray result;
    result.reserve(qsizetype(s_->utf8.size()));
    // windows-1251 keeps ASCII as it is: only the runs of other characters go
    // through the encoder, which writes character references where it must.
    const char* p = s_->utf8.data();
    const char* const e = p + s_->utf8.size();
    int rc = 0;
    while (p < e && rc >= 0) {
        // Runs break only between ASCII and other bytes, so a UTF-8 sequence is never cut in two.
        // In "Код 5" the three letters go through the encoder and " 5" is copied.
        const char* run = p;
        while (p < e && static_cast<unsigned char>(*p) < 0x80) ++p;
        result.append(run, p - run);
        run = p;
        while (p < e && static_cast<unsigned char>(*p) >= 0x80) ++p;
        if (p == run) continue;
        std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> in(xmlBufferCreateStatic(const_cast<char*>(run), size_t(p - run)),
                                                             xmlBufferFree);
        if (!in || !out) {
            rc = -1;
            break;
        }
        // The output buffer is reused for each run and must start empty, or earlier runs would be
        // appended again. A character such as U+2192, absent from windows-1251, arrives here as
        // "&#8594;".
        xmlBufferEmpty(out.get());
        while (xmlBufferLength(in.get()) > 0 && rc >= 0) rc = xmlCharEncOutFunc(handler, out.get(), in.get());
        result.append(reinterpret_cast<const char*>(xmlBufferContent(out.get())), xmlBufferLength(out.get()));
    }
    // Checked before the buffer is cleared, so a failed conversion throws without discarding the
    // laid-out text.
    check(rc);
    s_->utf8.clear();
    return result;
}

}  // namespace trelon::xml

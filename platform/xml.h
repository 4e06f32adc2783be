#pragma once
// XML over libxml2: a safe reader of whole documents held in memory (no
// network, no DTD, no entity expansion) and a small writer that serialises
// in windows-1251 with two-space indentation.
#include "platform/error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace trelon::xml {

class Error : public TextError {
public:
    using TextError::TextError;
};

// One element of a parsed document.
struct Element {
    QString name;
    // Text and CDATA directly inside the element, joined; child elements'
    // text is not included.
    QString text;
    std::vector<std::pair<QString, QString>> attributes;  // in document order
    std::vector<Element> children;                        // element children in document order
    int line = 0;

    // First child element of that name regardless of case, or nullptr.
    const Element* child(const QString& name) const;
    // The attribute's value regardless of case of its name; empty when absent.
    QString attribute(const QString& name) const;
};

// Parses a document in any encoding its declaration names (UTF-8 without
// one). A document type declaration is refused, entities are never loaded or
// expanded and nothing is fetched from the network. `label` names the
// document in errors. Returns the root element. Throws Error.
Element parse(const QByteArray& bytes, const QString& label);

// Reads a document one tag at a time (libxml2's reader), for documents too
// large to hold as a tree, with the safety of parse(): a document type
// declaration is refused, entities are never loaded or expanded, nothing is
// fetched. Names and texts are UTF-8.
class StreamReader {
public:
    StreamReader(const QByteArray& bytes, const QString& label);
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Moves to the next start or end tag; false after the end of the
    // document. Throws Error where the document is not well-formed.
    bool next();
    bool isStart() const { return start_; }
    // A start tag that closes itself (<name/>): no end tag follows.
    bool isEmpty() const;
    // The root element is at depth 0.
    int depth() const;
    // Qualified name of the element.
    std::string_view name() const;
    // Whether the name is `ascii` regardless of case.
    bool nameIs(std::string_view ascii) const;
    // Line of the current start tag.
    int line() const;
    // At a start tag: the value of its first attribute named `ascii`
    // regardless of case (a namespace prefix is not part of the name).
    std::optional<std::string> attribute(std::string_view ascii) const;
    // At a start tag: the text and CDATA directly inside the element, joined,
    // as parse() gives Element::text. Reads on to its end tag.
    std::string text();
    // At a start tag: passes over the element and everything inside it.
    void skip();

private:
    bool read();
    [[noreturn]] void fail();
    struct State;
    State* s_;
    bool start_ = false;
    bool pending_ = false;  // skip() left the reader on a node not yet looked at
};

// Builds one document. Texts are cleaned before they enter the tree: control
// characters that XML 1.0 cannot carry are dropped and unpaired surrogates
// become U+FFFD, so the output is always well-formed.
class Writer {
public:
    class Node {
    public:
        // A child element, empty (written "<name/>") or with text.
        Node add(const QString& name);
        Node add(const QString& name, const QString& text);
        // Attributes are written in the order they are set.
        Node& attribute(const QString& name, const QString& value);

    private:
        friend class Writer;
        explicit Node(_xmlNode* n) : n_(n) {}
        _xmlNode* n_;
    };

    explicit Writer(const QString& rootName);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    Node root();
    // XML 1.0 with the windows-1251 declaration, two-space indentation and
    // LF line ends; characters outside windows-1251 become character references.
    QByteArray toWindows1251() const;

private:
    _xmlDoc* doc_ = nullptr;
};

// Writes one document element by element straight into windows-1251 text,
// for documents too large to hold as a tree. Same output as Writer: the
// declaration, two-space indentation, "<name/>" for an empty element,
// character references outside windows-1251, cleaned texts.
class StreamWriter {
public:
    explicit StreamWriter(const char* rootName);
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // Names are fixed ASCII texts of the program.
    void start(const char* name);
    void attribute(const char* name, const QString& value);
    void attribute(const char* name, std::string_view utf8);
    // Text of the open element (after its attributes).
    void text(const QString& text);
    void text(std::string_view utf8);
    // An element holding only text; an empty text gives "<name/>".
    void element(const char* name, const QString& text);
    void element(const char* name, std::string_view utf8);
    void end();
    // Hands the document out in pieces while it grows, so the caller can
    // store it as it comes; the pieces joined are what finish() would return.
    void setSink(std::function<void(QByteArray)> sink);
    // Closes every open element and returns the document (with a sink: hands
    // out the rest and returns nothing).
    QByteArray finish();

private:
    void check(int rc);
    QByteArray encoded();
    void appendText(std::string_view escaped);
    struct State;
    State* s_;
};

// The text as the writer stores it (see Writer).
QString cleanText(const QString& text);

}  // namespace trelon::xml

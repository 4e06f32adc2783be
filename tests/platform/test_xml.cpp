/*
 * Checks two XML readers and two XML writers against each other. parse() builds a tree and
 * StreamReader walks the tags, and both must see the same names and texts and refuse the same
 * documents. Writer builds a tree and StreamWriter emits as it goes, and both must give the same
 * windows-1251 bytes. Documents shared by the reader tests come from the helpers at the top, and
 * written output is read back to show that nothing was lost.
 */
#include "platform/xml.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

using namespace trelon::xml;

namespace {
QByteArray cp1251(const QString& s) {
    QStringEncoder enc("windows-1251");
    // The encoder returns a lazy result tied to itself; converting it to QByteArray on return does
    // the work while the encoder still exists.
    return enc.encode(s);
}
using Documents = std::vector<std::pair<const char*, QByteArray>>;

// Documents every reader refuses: with a document type declaration, and not well-formed.
const Documents& dtdDocuments() {
    // Built on the first call and kept, so the returned reference stays valid for both readers'
    // tests. The bare doctype declares no entity at all, which shows that the declaration itself
    // is refused, not just the use of an entity.
    static const Documents d = {
        {"internal subset",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"boom\">]><r><a>&e;</a></r>"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>"},
        {"external subset", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>"},
        {"bare doctype", "<!DOCTYPE r><r/>"},
        {"billion laughs",
         "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><r>&c;</r>"},
    };
    return d;
}
const Documents& malformedDocuments() {
    // In the last case the byte C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation
    // byte.
    static const Documents d = {
        {"unclosed", "<r><a>1</r>"},
        {"undefined entity", "<r>&nope;</r>"},
        {"not xml", "hello"},
        {"empty", ""},
        {"two roots", "<a/><b/>"},
        {"bad encoding name", "<?xml version=\"1.0\" encoding=\"no-such-enc\"?><r/>"},
        {"invalid utf-8", "<r>\xC3\x28</r>"},
    };
    return d;
}
}  // namespace

// One document in the encodings the readers take.
std::vector<QByteArray> sampleDocuments() {
    const QString body = QStringLiteral(
        "<Root><Rec a=\"1\"><ID>77</ID><NAME>Университет «Север»</NAME><empty/><Cd><![CDATA[x<y]]></Cd>"
        "<!-- note --></Rec><Other/></Root>");
    // All four carry the same body, so one set of expected values serves every encoding. The last
    // starts with a byte order mark, which must not count as text before the root.
    return {
        cp1251(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n") + body),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").toUtf8() + body.toUtf8(),
        body.toUtf8(),  // no declaration: UTF-8
        QByteArray("\xEF\xBB\xBF") + body.toUtf8(),
    };
}

TEST(XmlParse, ReadsWindows1251AndUtf8Documents) {
    for (const QByteArray& d : sampleDocuments()) {
        const Element root = parse(d, QStringLiteral("t.xml"));
        EXPECT_EQ(root.name, QStringLiteral("Root"));
        ASSERT_EQ(root.children.size(), 2u);
        const Element& rec = root.children[0];
        // Attributes and children are found regardless of case: the document spells this one "a".
        EXPECT_EQ(rec.attribute(QStringLiteral("A")), QStringLiteral("1"));
        // ID, NAME, empty and Cd; the comment makes no child.
        ASSERT_EQ(rec.children.size(), 4u);
        EXPECT_EQ(rec.child(QStringLiteral("name"))->text, QStringLiteral("Университет «Север»"));
        EXPECT_EQ(rec.child(QStringLiteral("id"))->text, QStringLiteral("77"));
        EXPECT_TRUE(rec.child(QStringLiteral("EMPTY"))->text.isEmpty());
        EXPECT_EQ(rec.child(QStringLiteral("cd"))->text, QStringLiteral("x<y"));
        // A missing child is a null pointer, so code that is not sure of the document must test
        // before reading its text.
        EXPECT_EQ(rec.child(QStringLiteral("missing")), nullptr);
    }
}

TEST(XmlParse, KeepsALeadingZeroWidthNoBreakSpace) {
    // U+FEFF inside a document is a character, not a byte order mark.
    const QString t = QChar(0xFEFF) + QStringLiteral("Голова");
    // The character comes in twice, as a reference in the attribute and as raw UTF-8 bytes at the
    // start of the text, where a decoder could take it for a mark and drop it.
    const Element root = parse("<r a=\"&#xFEFF;a\">\xEF\xBB\xBFГолова</r>", QStringLiteral("t.xml"));
    EXPECT_EQ(root.text, t);
    EXPECT_EQ(root.attribute(QStringLiteral("a")), QChar(0xFEFF) + QStringLiteral("a"));
    Writer w(QStringLiteral("r"));
    // windows-1251 has no such character, so it survives only if written as a character reference.
    w.root().add(QStringLiteral("e"), t).attribute(QStringLiteral("a"), t);
    const Element back = parse(w.toWindows1251(), QStringLiteral("w.xml"));
    EXPECT_EQ(back.children.at(0).text, t);
    EXPECT_EQ(back.children.at(0).attribute(QStringLiteral("a")), t);
}

TEST(XmlParse, RefusesDtdAndMalformedDocuments) {
    const auto& dtd = dtdDocuments();
    for (const auto& [what, d] : dtd) {
        // Caught by hand rather than with EXPECT_THROW, because the message is checked too. The
        // failure line is reached only when parse() returned normally.
        try {
            parse(d, QStringLiteral("InfoScriptGenerate.xml"));
            ADD_FAILURE() << what << " accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("DTD"))) << what << ": " << e.text().toStdString();
        }
    }
    const auto& malformed = malformedDocuments();
    for (const auto& [what, d] : malformed) {
        try {
            parse(d, QStringLiteral("doc.xml"));
            ADD_FAILURE() << what << " accepted";
        } catch (const Error& e) {
            // The message must name the document, so that a user can tell which file is broken.
            EXPECT_TRUE(e.text().contains(QStringLiteral("doc.xml"))) << what;
        }
    }
}

// The tags a stream reader passes, as "name@depth" for a start ("/" before
// the name for an end, "/" after it for an empty element) and the text of
// the elements named in `texts`.
std::vector<std::string> walk(const QByteArray& doc, const std::vector<std::string>& texts = {}) {
    StreamReader r(doc, QStringLiteral("doc.xml"));
    std::vector<std::string> out;
    while (r.next()) {
        const std::string name(r.name());
        const std::string at = "@" + std::to_string(r.depth());
        if (!r.isStart()) {
            out.push_back("/" + name + at);
        } else if (r.isEmpty()) {
            // An empty element is reported once, as a start; no end tag follows it.
            out.push_back(name + "/" + at);
        } else if (std::find(texts.begin(), texts.end(), name) != texts.end()) {
            // text() also reads past the end tag, which is why the expected lists have no "/ID"
            // after "ID@2=77".
            out.push_back(name + at + "=" + r.text());
        } else {
            out.push_back(name + at);
        }
    }
    return out;
}

TEST(XmlStreamReader, PassesTheTagsAndTextsParseReads) {
    // A start and its end carry the same depth, with the root at 0.
    const std::vector<std::string> tags = {"Root@0",  "Rec@1",   "ID@2=77", "NAME@2=Университет «Север»",
                                           "empty/@2", "Cd@2=x<y", "/Rec@1", "Other/@1", "/Root@0"};
    for (const QByteArray& d : sampleDocuments()) EXPECT_EQ(walk(d, {"ID", "NAME", "Cd"}), tags);

    // Text directly inside, as parse() joins it: blanks kept, child elements and comments left out.
    for (const char* d : {"<a>1<b>2</b>3<!--c-->4<![CDATA[5]]></a>", "<a>  </a>", "<a><b/></a>", "<a/>",
                          "<a>x&amp;&#1046;</a>", "<p:a xmlns:p=\"urn:x\">t</p:a>"}) {
        StreamReader r(d, QStringLiteral("doc.xml"));
        ASSERT_TRUE(r.next());
        // For the first document both give "1345": the 2 belongs to b.
        EXPECT_EQ(QString::fromStdString(r.text()), parse(d, QStringLiteral("doc.xml")).text) << d;
    }

    // Attributes by name regardless of case, the first of two, without the namespace prefix.
    StreamReader r("<r Id=\"1\" ID=\"2\" p:Vo=\"3\" xmlns:p=\"urn:x\" Empty=\"\"><c Field=\"GR3\">4</c></r>",
                   QStringLiteral("doc.xml"));
    ASSERT_TRUE(r.next());
    // "Id" and "ID" are different names in XML, so the document is well-formed, and a search
    // regardless of case has to choose one: the first.
    EXPECT_EQ(r.attribute("id"), std::optional<std::string>("1"));
    EXPECT_EQ(r.attribute("VO"), std::optional<std::string>("3"));
    EXPECT_EQ(r.attribute("empty"), std::optional<std::string>(""));
    // A namespace declaration is not offered as an attribute, under either half of its name.
    EXPECT_EQ(r.attribute("xmlns"), std::nullopt);
    EXPECT_EQ(r.attribute("p"), std::nullopt);
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.nameIs("C"));
    EXPECT_EQ(r.attribute("field"), std::optional<std::string>("GR3"));
    EXPECT_EQ(r.text(), "4");
}

TEST(XmlStreamReader, SkipsElementsAndCountsLinesPastTheOldLimit) {
    const QByteArray doc = "<r><a>1<b><c/>2</b></a>\n<d x=\"1\"/>" + QByteArray(70000, '\n') + "<e>5</e></r>";
    StreamReader r(doc, QStringLiteral("doc.xml"));
    ASSERT_TRUE(r.next());
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.nameIs("a"));
    EXPECT_EQ(r.line(), 1);
    // Passes everything nested in a, and its end tag, so the next tag is d.
    r.skip();
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.nameIs("d"));
    EXPECT_EQ(r.line(), 2);
    // There is no end tag to look for here, and e must not be swallowed in its place.
    r.skip();  // an empty element
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.nameIs("e"));
    EXPECT_EQ(r.line(), 70002);
    EXPECT_EQ(r.text(), "5");
    ASSERT_TRUE(r.next());
    // text() has already consumed the end of e, so this is the end of the root.
    EXPECT_FALSE(r.isStart());
    EXPECT_FALSE(r.next());
}

TEST(XmlStreamReader, RefusesWhatParseRefuses) {
    for (const auto& [what, d] : dtdDocuments()) {
        try {
            // A stream reader meets a fault only when it gets there, so the whole document has to
            // be walked.
            walk(d);
            ADD_FAILURE() << what << " accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("DTD"))) << what << ": " << e.text().toStdString();
        }
    }
    for (const auto& [what, d] : malformedDocuments()) {
        try {
            walk(d);
            ADD_FAILURE() << what << " accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("doc.xml"))) << what;
        }
    }
    // Skipping over a broken element still finds the fault.
    try {
        // skip() starts on the root and meets the end tag of a while b is still open; passing over
        // content does not relax the nesting check.
        StreamReader r("<r><a><b></a></r>", QStringLiteral("doc.xml"));
        while (r.next()) r.skip();
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("doc.xml")));
    }
}

TEST(XmlWriter, SerialisesWindows1251WithIndentation) {
    Writer w(QStringLiteral("Root"));
    auto org = w.root().add(QStringLiteral("Institution"));
    // Attributes come out in the order they were added, z before a, and calls can be chained on
    // one node.
    org.attribute(QStringLiteral("z"), QStringLiteral("1")).attribute(QStringLiteral("a"), QStringLiteral("x&\"y"));
    org.add(QStringLiteral("NAME"), QStringLiteral("Вуз № 1 <&> \"q\""));
    // An empty text and no text at all are written alike, as a self-closed tag.
    org.add(QStringLiteral("EMPTY"), QString());
    org.add(QStringLiteral("Bare"));
    // The literal is split because a hex escape takes every hex digit after it, so "\x01b" would
    // be one character. The control characters are dropped and the tab stays.
    org.add(QStringLiteral("Ctl"), QStringLiteral("a\x01" "b\x1F" "c\td"));
    // Neither character is in windows-1251. The emoji is a surrogate pair in the QString but must
    // become one reference, 128512, not two.
    org.add(QStringLiteral("Wide"), QStringLiteral("Ω😀"));
    const QByteArray out = w.toWindows1251();
    // Quotes are escaped in attributes only; in text they stay as they are.
    const QByteArray expected = cp1251(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        "<Root>\n"
        "  <Institution z=\"1\" a=\"x&amp;&quot;y\">\n"
        "    <NAME>Вуз № 1 &lt;&amp;&gt; \"q\"</NAME>\n"
        "    <EMPTY/>\n"
        "    <Bare/>\n"
        "    <Ctl>abc\td</Ctl>\n"
        "    <Wide>&#937;&#128512;</Wide>\n"
        "  </Institution>\n"
        "</Root>\n"));
    EXPECT_EQ(out, expected) << out.toStdString();

    // Read back by us and by an independent parser.
    const Element back = parse(out, QStringLiteral("out.xml"));
    EXPECT_EQ(back.children[0].child(QStringLiteral("Wide"))->text, QStringLiteral("Ω😀"));
    EXPECT_EQ(back.children[0].child(QStringLiteral("NAME"))->text, QStringLiteral("Вуз № 1 <&> \"q\""));
    // Needs python3 on the search path; without it the wait below fails.
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                         QStringLiteral("import sys,xml.etree.ElementTree as E;"
                                                        "print(E.fromstring(sys.stdin.buffer.read())[0][0].text)")});
    py.write(out);
    // The script reads its input to the end and would wait forever with the channel open.
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("Вуз № 1 <&> \"q\""));
}

TEST(XmlWriter, CleansTextsAndRefusesBadNames) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QString::fromUtf16(u"a\0z", 3), QStringLiteral("az")},
        {QStringLiteral("\x0B\x0C\x0E"), QString()},
        {QStringLiteral("line\r\nnext"), QStringLiteral("line\r\nnext")},
        {QString(QChar(0xD800)) + QStringLiteral("x"), QString(QChar(0xFFFD)) + QStringLiteral("x")},
        {QString(QChar(0xFFFF)), QString(QChar(0xFFFD))},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(cleanText(in), out);

    // A carriage return survives a round trip as a character reference.
    Writer w(QStringLiteral("r"));
    // XML readers turn a raw "\r\n" into "\n", so without the reference the text would come back
    // changed.
    w.root().add(QStringLiteral("t"), QStringLiteral("a\r\nb"));
    EXPECT_EQ(parse(w.toWindows1251(), QStringLiteral("r.xml")).children[0].text, QStringLiteral("a\r\nb"));

    // Bad names are refused as soon as they are given, not when the document is written.
    EXPECT_THROW(Writer(QStringLiteral("1bad")), Error);
    EXPECT_THROW(w.root().add(QStringLiteral("a b")), Error);
    EXPECT_THROW(w.root().add(QString()), Error);
}

TEST(XmlStreamWriter, WritesWhatTheTreeWriterWrites) {
    // Texts: Cyrillic, outside windows-1251, markup characters, control
    // characters, quotes, carriage return, empty.
    const QString texts[] = {
        QStringLiteral("Голова «А» №5"), QStringLiteral("a😀b"), QStringLiteral("<&>\"'"),
        QStringLiteral("x\x01y\x1fz"), QStringLiteral("line\r\nnext"), QString(), QStringLiteral("12,5"),
        QChar(0xFEFF) + QStringLiteral("Голова"),
    };
    StreamWriter stream("Report");
    stream.start("List");
    // Each text goes in both as an attribute and as content, since the two are escaped
    // differently.
    for (const QString& t : texts) {
        stream.start("Item");
        stream.attribute("Key", t);
        stream.end();  // an element with an attribute and no text
        stream.element("Item", t);
    }
    stream.end();
    stream.start("Empty");
    stream.end();
    stream.start("Row");
    stream.attribute("ID", std::string_view("1"));
    stream.start("Column");
    stream.attribute("Field", std::string_view("GR3"));
    stream.end();
    stream.element("Column", std::string_view("3"));
    // Row is still open here: finish() closes it and the root.
    const QByteArray streamed = stream.finish();
    // The same document through the tree writer.
    Writer same(QStringLiteral("Report"));
    Writer::Node l2 = same.root().add(QStringLiteral("List"));
    for (const QString& t : texts) {
        l2.add(QStringLiteral("Item")).attribute(QStringLiteral("Key"), t);
        l2.add(QStringLiteral("Item"), t);
    }
    same.root().add(QStringLiteral("Empty"));
    Writer::Node r2 = same.root().add(QStringLiteral("Row"));
    r2.attribute(QStringLiteral("ID"), QStringLiteral("1"));
    r2.add(QStringLiteral("Column")).attribute(QStringLiteral("Field"), QStringLiteral("GR3"));
    r2.add(QStringLiteral("Column"), QStringLiteral("3"));
    EXPECT_EQ(streamed, same.toWindows1251());
    EXPECT_TRUE(streamed.contains("&#128512;"));
    EXPECT_THROW(stream.start("bad name"), Error);
}

// A document large enough to be handed out in several pieces.
void writeLarge(StreamWriter& w) {
    for (int i = 0; i < 20000; ++i) {
        w.start("Row");
        // The temporary string lives until the call returns, so the view is valid only during it.
        w.attribute("ID", std::string_view(std::to_string(i)));
        w.element("Name", QStringLiteral("Строка «%1» 😀 <&>").arg(i));
        w.element("Value", std::string_view("12,5"));
        w.end();
    }
}

TEST(XmlStreamWriter, SinkPiecesJoinedAreTheDocument) {
    StreamWriter whole("Report");
    writeLarge(whole);
    const QByteArray expected = whole.finish();

    StreamWriter streamed("Report");
    std::vector<QByteArray> pieces;
    // With a sink set, the document leaves in pieces and finish() sends the rest there, returning
    // nothing itself.
    streamed.setSink([&](QByteArray piece) { pieces.push_back(std::move(piece)); });
    writeLarge(streamed);
    // Checked before finish(), or a writer that held everything back until the end would pass.
    EXPECT_FALSE(pieces.empty()) << "pieces go out before the end";
    EXPECT_EQ(streamed.finish(), QByteArray());
    ASSERT_GT(pieces.size(), 2u);
    QByteArray joined;
    for (const QByteArray& p : pieces) joined += p;
    // Pieces may break anywhere, so only the joined bytes are compared.
    EXPECT_EQ(joined, expected);
    EXPECT_TRUE(joined.contains(cp1251(QStringLiteral("Строка «19999»"))));
    EXPECT_TRUE(joined.contains("&#128512;"));
}

TEST(XmlStreamWriter, RefusesMisplacedAttributesAndText) {
    StreamWriter w("R");
    w.element("A", std::string_view("x"));
    EXPECT_THROW(w.attribute("b", std::string_view("c")), Error);  // the start tag of A is closed
    EXPECT_THROW(w.text(QStringLiteral("beside A")), Error);        // R holds elements
    w.start("B");
    w.text(std::string_view("t"));
    // An element holds either text or other elements, never both.
    EXPECT_THROW(w.start("C"), Error);  // B holds text
    w.end();
    // This closes the root, so the next end() has nothing left to close.
    w.end();
    EXPECT_THROW(w.end(), Error);
    // The refused calls left no trace in the output, and finish() still works after the root was
    // closed by hand.
    EXPECT_EQ(w.finish(), QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<R>\n  <A>x</A>\n  <B>t</B>\n</R>\n"));
}

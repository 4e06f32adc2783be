// The XML reader over any bytes: a document is read or refused with xml::Error,
// never more. Texts read, and the input's bytes as UTF-16, come back cleaned
// through both writers, which promise the same well-formed output.
#include "tests/fuzz/fuzzsupport.h"
#include "platform/xml.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace trelon;

namespace {

// Writes the text as element text and as attribute value with each writer and
// reads it back.
void roundTrip(const QString& text) try {
    xml::Writer tree(QStringLiteral("r"));
    tree.root().add(QStringLiteral("e"), text).attribute(QStringLiteral("a"), text);
    const QByteArray written = tree.toWindows1251();

    xml::StreamWriter stream("r");
    stream.start("e");
    stream.attribute("a", text);
    stream.text(text);
    stream.end();
    fuzz::check(stream.finish() == written, "the stream writer writes what the tree writer writes");

    const xml::Element back = xml::parse(written, QStringLiteral("written.xml"));
    const xml::Element* e = back.child(QStringLiteral("e"));
    fuzz::check(e != nullptr, "the written element is read back");
    const QString clean = xml::cleanText(text);
    fuzz::check(e->text == clean, "the written text is read back");
    fuzz::check(e->attribute(QStringLiteral("a")) == clean, "the written attribute is read back");
} catch (const xml::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    fuzz::fail("the writers write any text as a well-formed document");
}

int visit(const xml::Element& e, int budget) {
    fuzz::check(!e.name.isEmpty(), "every element has a name");
    if (budget > 0) {
        roundTrip(e.text);
        --budget;
        for (const auto& attribute : e.attributes)
            if (budget-- > 0) roundTrip(attribute.second);
    }
    for (const xml::Element& c : e.children) budget = visit(c, budget);
    return budget;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Any code units, unpaired surrogates and control characters included,
    // as the program's own texts may hold them.
    QString units(qsizetype(std::min<size_t>(size, 512) / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size_t(units.size()) * 2);
    roundTrip(units);
    try {
        visit(xml::parse(fuzz::bytes(data, size), QStringLiteral("fuzz.xml")), 8);
    } catch (const xml::Error&) {
    }
    return 0;
}

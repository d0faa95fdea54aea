// Feeds arbitrary bytes to the XML element tree in blocks of every size, checks the links of what it
// builds, and writes the tree back with the XML writer: the written document must parse again into the
// same elements, attributes and texts (a character that XML cannot hold coming back as the writer's '?').

#include "interchange/xml/VLXmlDocument.h"
#include "interchange/xml/VLXmlWriter.h"
#include "platform/core/TextCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "XML tree check failed: %s\n", what);
        std::abort();
    }
}

// Checks the links below `e` and returns the number of nodes there.
std::size_t checkLinks(const CVLXmlElement* e)
{
    std::size_t nodes = 1;
    const CVLXmlAttribute* prevAttribute = nullptr;
    for (const CVLXmlAttribute* a = e->GetFirstAttribute(); a; a = a->GetNextAttribute(), ++nodes) {
        check(a->GetOwner() == e && a->GetPrevAttribute() == prevAttribute, "attribute links");
        prevAttribute = a;
    }
    check(e->GetLastAttribute() == prevAttribute, "last attribute");
    const CVLXmlElement* prev = nullptr;
    int count = 0;
    for (const CVLXmlElement* c = e->GetFirstChild(); c; c = c->GetNextSibling(), ++count) {
        check(c->GetParent() == e && c->GetPrevSibling() == prev, "child links");
        nodes += checkLinks(c);
        prev = c;
    }
    check(e->GetLastChild() == prev && e->GetChildCount() == count, "child count");
    check(e->GetText().str().find('\r') == std::string::npos, "carriage return in text");
    return nodes;
}

// Texts of elements with children are the whitespace of the layout and are not written.
void write(CVLXmlWriter& w, const CVLXmlElement* e)
{
    w.StartElement(e->GetName(), false, true);
    for (const CVLXmlAttribute* a = e->GetFirstAttribute(); a; a = a->GetNextAttribute())
        w.Attribute(a->GetName(), a->GetValue());
    w.CloseStartTag();
    if (!e->GetFirstChild())
        w.WriteText(e->GetText());
    for (const CVLXmlElement* c = e->GetFirstChild(); c; c = c->GetNextSibling())
        write(w, c);
    w.EndElement();
}

// The text as the writer keeps it.
std::string asWritten(const CString& text)
{
    const std::string& in = text.str();
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    std::string out;
    while (p < end) {
        const char32_t c = vl::nextUtf8Char(p, end);
        vl::appendUtf8(out, CVLXmlWriter::CanWrite(c) ? c : U'?');
    }
    return out;
}

void compare(const CVLXmlElement* a, const CVLXmlElement* b)
{
    check(a->GetName() == b->GetName(), "name");
    const CVLXmlAttribute* x = a->GetFirstAttribute();
    const CVLXmlAttribute* y = b->GetFirstAttribute();
    for (; x && y; x = x->GetNextAttribute(), y = y->GetNextAttribute())
        check(x->GetName() == y->GetName() && asWritten(x->GetValue()) == y->GetValue().str(), "attribute");
    check(!x && !y, "attribute count");
    check(a->GetChildCount() == b->GetChildCount(), "child count after writing");
    if (!a->GetFirstChild())
        check(asWritten(a->GetText()) == b->GetText().str(), "text");
    for (const CVLXmlElement *c = a->GetFirstChild(), *d = b->GetFirstChild(); c && d;
         c = c->GetNextSibling(), d = d->GetNextSibling())
        compare(c, d);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the block size, so that tokens and characters are split at every place.
    const std::size_t blockSize = data[0] == 0 ? CVLXmlDocument::kBlockSize : data[0];
    CVLXmlDocument::Limits limits;
    limits.maxNodes = 100000;
    limits.maxBytes = 1u << 20;
    CVLXmlDocument doc(limits);
    const char* text = reinterpret_cast<const char*>(data + 1);
    if (!doc.ParseBuffer(text, size - 1, blockSize)) {
        check(!doc.GetRoot() && doc.GetNodeCount() == 0, "tree left after a failed parse");
        check(doc.GetParseError().kind != CVLXmlParseError::None, "failure without a reason");
        return 0;
    }
    check(doc.GetRoot() != nullptr, "no root after a successful parse");
    check(checkLinks(doc.GetRoot()) == doc.GetNodeCount(), "nodes outside the tree");

    CVLXmlWriter w;
    w.WriteDeclaration(false);
    write(w, doc.GetRoot());
    CVLXmlDocument again;
    if (!again.ParseBuffer(w.GetText().data(), w.GetText().size())) {
        std::fprintf(stderr, "%s at %d:%d\n%s\n", again.GetParseError().message.c_str(),
                     again.GetParseError().line, again.GetParseError().column, w.GetText().c_str());
        check(false, "the writer's document does not parse");
    }
    compare(doc.GetRoot(), again.GetRoot());
    return 0;
}

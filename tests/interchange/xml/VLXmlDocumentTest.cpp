/*
 * Checks the XML reader, which turns a document into a tree of linked elements and attributes with
 * their texts in UTF-8. Documents come from memory through parse or from files in a temporary
 * directory, and some are made by the XML writer to test both sides together. The two dump
 * functions flatten a tree into a string and check its links on the way, so whole trees can be
 * compared at once. A document can be parsed into again and again: a success replaces the tree, a
 * failure leaves none but sets an error with a kind and a position.
 */
#include "interchange/xml/VLXmlDocument.h"
#include "interchange/xml/VLXmlWriter.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// The block size decides how much of the buffer is handed over at a time. Small values cut names,
// references and characters in two, which SmallBlocksGiveTheSameTree makes use of.
bool parse(CVLXmlDocument& doc, const std::string& text, std::size_t blockSize = CVLXmlDocument::kBlockSize)
{
    return doc.ParseBuffer(text.data(), text.size(), blockSize);
}

// The whole tree as one line per node, checking the links on the way.
void dump(const CVLXmlElement* e, int depth, std::string& out)
{
    // One space per level shows the depth. An element's own text is printed as a whole before its
    // children, so the output does not show where between the children a piece of text stood.
    out += std::string(static_cast<std::size_t>(depth), ' ') + e->GetName().str();
    const CVLXmlAttribute* prevAttribute = nullptr;
    for (const CVLXmlAttribute* a = e->GetFirstAttribute(); a; a = a->GetNextAttribute()) {
        EXPECT_EQ(a->GetOwner(), e);
        EXPECT_EQ(a->GetPrevAttribute(), prevAttribute);
        out += " " + a->GetName().str() + "=[" + a->GetValue().str() + "]";
        prevAttribute = a;
    }
    // After the loop the variable holds the last attribute seen, or null if there was none, so
    // this one check covers empty lists too. The last child is checked below in the same way.
    EXPECT_EQ(e->GetLastAttribute(), prevAttribute);
    out += " {" + e->GetText().str() + "}\n";
    const CVLXmlElement* prev = nullptr;
    int count = 0;
    for (const CVLXmlElement* c = e->GetFirstChild(); c; c = c->GetNextSibling()) {
        EXPECT_EQ(c->GetParent(), e);
        EXPECT_EQ(c->GetPrevSibling(), prev);
        dump(c, depth + 1, out);
        prev = c;
        ++count;
    }
    EXPECT_EQ(e->GetLastChild(), prev);
    EXPECT_EQ(e->GetChildCount(), count);
}

// A document without a root gives an empty string.
std::string dump(const CVLXmlDocument& doc)
{
    std::string out;
    if (doc.GetRoot())
        dump(doc.GetRoot(), 0, out);
    return out;
}

TEST(CVLXmlDocument, LinksChildrenAndAttributesInDocumentOrder)
{
    CVLXmlDocument doc;
    ASSERT_TRUE(parse(doc, "<root k='1' l=\"2\"><a/><b m='x'>t</b></root>"));
    const CVLXmlElement* root = doc.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetDocument(), &doc);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(root->GetChildCount(), 2);
    const CVLXmlElement* a = root->GetFirstChild();
    const CVLXmlElement* b = root->GetLastChild();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetName(), "a");
    EXPECT_EQ(a->GetNextSibling(), b);
    EXPECT_EQ(b->GetPrevSibling(), a);
    EXPECT_EQ(a->GetParent(), root);
    EXPECT_EQ(b->GetParent(), root);
    EXPECT_EQ(b->GetNextSibling(), nullptr);
    EXPECT_EQ(a->GetPrevSibling(), nullptr);
    EXPECT_EQ(root->GetFirstAttribute()->GetName(), "k");
    EXPECT_EQ(root->GetFirstAttribute()->GetNextAttribute(), root->GetLastAttribute());
    EXPECT_EQ(root->GetLastAttribute()->GetValue(), "2");
    // Attributes count as nodes and texts do not: three elements and three attributes make 6.
    EXPECT_EQ(doc.GetNodeCount(), 6u);
    EXPECT_EQ(dump(doc), "root k=[1] l=[2] {}\n a {}\n b m=[x] {t}\n");
}

TEST(CVLXmlDocument, KeepsTextsAsTheParserResolvesThem)
{
    const struct
    {
        const char* xml;
        const char* text;
    } cases[] = {
        // References are resolved once: an escaped reference stays a reference.
        {"<a>x &lt; y &amp;lt; z &#x3c;</a>", "x < y &lt; z <"},
        {"<a><![CDATA[&lt;<b>]]></a>", "&lt;<b>"},
        {"<a>&quot;&apos;&gt;</a>", "\"'>"},
        // Line ends: raw ones arrive as line feeds; a referenced carriage return, which earlier versions
        // wrote for every line feed, is a line end too.
        {"<a>1\r\n2\r3\n4</a>", "1\n2\n3\n4"},
        {"<a>1&#xd;2&#13;&#10;3&#xA;4</a>", "1\n2\n3\n4"},
        {"<a>\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E</a>", "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>", "caf\xC3\xA9"},
        // Files saved on Windows may declare its code page.
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80 caf\xE9 \x93x\x94</a>",
         "\xE2\x82\xAC caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D"},
    };
    // A fresh document for each case keeps the encoding declared in one from reaching the next.
    for (const auto& c : cases) {
        CVLXmlDocument doc;
        ASSERT_TRUE(parse(doc, c.xml)) << c.xml;
        EXPECT_EQ(doc.GetRoot()->GetText(), c.text) << c.xml;
    }

    // In attributes, raw whitespace and references part ways: the raw tab becomes a space, as XML
    // demands, while referenced line ends survive as line feeds.
    CVLXmlDocument doc;
    ASSERT_TRUE(parse(doc, "<a v='1&#xd;2&#xA;3\t4' w=\"&amp;lt;\"/>"));
    EXPECT_EQ(doc.GetRoot()->GetFirstAttribute()->GetValue(), "1\n2\n3 4");
    EXPECT_EQ(doc.GetRoot()->GetLastAttribute()->GetValue(), "&lt;");
}

// A document written by the writer, read back from its file, holds what was written: names,
// attributes and texts, with line ends as line feeds and the whitespace of the layout between children.
TEST(CVLXmlDocument, ReadsBackWhatTheWriterWrote)
{
    // The texts include markup characters, the three kinds of line end, text that looks like a
    // reference, characters of two to four bytes and an empty string. Each is written both as an
    // attribute and as element text, since the two are escaped under different rules.
    const char* const texts[] = {
        "C",         "A<B & 'C' \"D\" >", "line 1\nline 2\r\nline 3\rline 4",
        "tab\there", "&lt; &#xd; &amp;",  "\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E",
        "",
    };
    CVLXmlWriter w;
    w.WriteDeclaration(false);
    w.WriteDoctype("score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
                   "\"http://www.musicxml.org/dtds/partwise.dtd\"");
    w.StartElement("score-partwise", false, true);
    w.Attribute("version", "2.0");
    w.CloseStartTag();
    w.WriteSeparatorComment();
    for (const char* text : texts) {
        w.StartElement("item", false, true);
        w.Attribute("value", text);
        w.AttributeInt("n", -7);
        w.CloseStartTag();
        w.TextElement("words", text);
        w.StartElement("rest", true, false);
        w.EndElement();
    }
    w.EndElement();

    vl::test::TempDir dir;
    const std::string path = dir.file("written.xml");
    ASSERT_TRUE(w.SaveToFile(path.c_str()));
    CVLXmlDocument doc;
    ASSERT_TRUE(doc.ParseFile(path.c_str())) << doc.GetParseError().message.str();

    const CVLXmlElement* root = doc.GetRoot();
    EXPECT_EQ(root->GetName(), "score-partwise");
    EXPECT_EQ(root->GetFirstAttribute()->GetValue(), "2.0");
    // The separator comment and the doctype leave no nodes, so the root has just one child per
    // text.
    ASSERT_EQ(root->GetChildCount(), static_cast<int>(std::size(texts)));
    const CVLXmlElement* item = root->GetFirstChild();
    for (const char* text : texts) {
        // Works out what must come back. The CR of each CRLF pair has to go before lone CRs are
        // replaced; the other way round, a pair would turn into two line feeds.
        std::string expected(text);
        for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;)
            expected.erase(at, 1);
        std::replace(expected.begin(), expected.end(), '\r', '\n');
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetFirstAttribute()->GetValue(), expected);
        EXPECT_EQ(item->GetLastAttribute()->GetValue(), "-7");
        ASSERT_EQ(item->GetChildCount(), 2);
        EXPECT_EQ(item->GetFirstChild()->GetName(), "words");
        EXPECT_EQ(item->GetFirstChild()->GetText(), expected);
        EXPECT_EQ(item->GetLastChild()->GetName(), "rest");
        // Three runs of layout whitespace are joined here: before "words", before "rest" and
        // before the closing tag.
        EXPECT_EQ(item->GetText(), "\n\t\t\n\t\t\n\t");
        item = item->GetNextSibling();
    }
    // The root's text is built up in the same way: a line feed for the comment's line, a line feed
    // and tab before each item, and a last line feed before the closing tag.
    std::string rootText = "\n";
    for (std::size_t i = 0; i < std::size(texts); ++i)
        rootText += "\n\t";
    EXPECT_EQ(root->GetText(), rootText + "\n");
}

TEST(CVLXmlDocument, EveryByteTheWriterIsGivenStillMakesAWellFormedDocument)
{
    // Byte 0 is left out because the writer takes C strings and would stop there.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    CVLXmlWriter w;
    w.StartElement("a", false, true);
    w.Attribute("v", all.c_str());
    w.CloseStartTag();
    w.WriteText(all.c_str());
    w.EndElement();
    CVLXmlDocument doc;
    ASSERT_TRUE(parse(doc, w.GetText())) << doc.GetParseError().message.str();
    // Controls became '?', a lone CR a line end, the other bytes Windows-1252 characters in UTF-8.
    const std::string text = doc.GetRoot()->GetText().str();
    // Bytes 1 to 8 give eight question marks, 9 and 10 stay as tab and line feed, 11 and 12 give
    // two more and 13 becomes a line feed: 13 characters. Bytes 14 to 31 are the 18 that follow,
    // so the space, byte 32, is at index 31.
    EXPECT_EQ(text.substr(0, 13), "????????\t\n??\n");
    EXPECT_EQ(text.substr(13, 18), std::string(18, '?'));
    EXPECT_EQ(text.substr(31, 4), " !\"#");
    EXPECT_NE(text.find("\xE2\x82\xAC"), std::string::npos);
    EXPECT_EQ(doc.GetRoot()->GetFirstAttribute()->GetValue().str().substr(0, 13), "????????\t\n??\n");
}

// Lines and columns count from 1 and point at the start of what is wrong, or just past the end if
// the document stops too soon: the 35 characters of the cut score give column 36. A byte order
// mark counts as one column, so the last case fails at 1 + 3 + 1 = 5.
TEST(CVLXmlDocument, ReportsMalformedAndTruncatedDocumentsWithTheirPosition)
{
    const struct
    {
        const char* xml;
        int line;
        int column;
    } cases[] = {
        {"", 1, 1},
        {"<?xml version=\"1.0\"?>\n<!-- no root -->\n", 3, 1},
        {"<a>\n  <b>\n</a>", 3, 3},
        {"<score-partwise><part><measure>text", 1, 36},
        {"<a x='1' x='2'/>", 1, 10},
        {"<a>\n&bogus;</a>", 2, 1},
        {"<a>\x01</a>", 1, 4},
        {"<a>\xFF</a>", 1, 4},
        {"<a/><b/>", 1, 5},
        {"<a b=c/>", 1, 6},
        {"<a>&#0;</a>", 1, 4},
        {"\xEF\xBB\xBF<a>", 1, 5},
    };
    for (const auto& c : cases) {
        CVLXmlDocument doc;
        EXPECT_FALSE(parse(doc, c.xml)) << c.xml;
        const CVLXmlParseError& e = doc.GetParseError();
        EXPECT_EQ(e.kind, CVLXmlParseError::Syntax) << c.xml;
        EXPECT_EQ(e.line, c.line) << c.xml << ": " << e.message.str();
        EXPECT_EQ(e.column, c.column) << c.xml << ": " << e.message.str();
        EXPECT_FALSE(e.message.IsEmpty());
        // A failed parse leaves no half-built tree.
        EXPECT_EQ(doc.GetRoot(), nullptr);
        EXPECT_EQ(doc.GetNodeCount(), 0u);
    }
}

TEST(CVLXmlDocument, BoundsDepthNodesAndSize)
{
    // Builds well-formed documents, so the depth is the only reason for them to be refused.
    const auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i)
            xml += "<e>";
        for (int i = 0; i < depth; ++i)
            xml += "</e>";
        return xml;
    };
    CVLXmlDocument doc;
    EXPECT_TRUE(parse(doc, nested(256)));
    EXPECT_FALSE(parse(doc, nested(257)));
    EXPECT_EQ(doc.GetParseError().kind, CVLXmlParseError::TooDeep);
    EXPECT_EQ(doc.GetParseError().line, 1);
    // The 256 allowed start tags take three characters each, so the tag that goes too deep begins
    // at column 769.
    EXPECT_EQ(doc.GetParseError().column, 256 * 3 + 1);
    EXPECT_EQ(doc.GetRoot(), nullptr);
    EXPECT_FALSE(parse(doc, nested(200000)));
    EXPECT_EQ(doc.GetParseError().kind, CVLXmlParseError::TooDeep);

    CVLXmlDocument::Limits limits;
    // The first small document uses the limit up exactly: elements a, b and c with attributes x
    // and y. The added d is the sixth node, and its tag starts at column 24.
    limits.maxNodes = 5;
    limits.maxBytes = 200;
    CVLXmlDocument small(limits);
    EXPECT_TRUE(parse(small, "<a x='1'><b/><c y='2'/></a>"));
    EXPECT_FALSE(parse(small, "<a x='1'><b/><c y='2'/><d/></a>"));
    EXPECT_EQ(small.GetParseError().kind, CVLXmlParseError::TooManyNodes);
    EXPECT_EQ(small.GetParseError().column, 24);
    EXPECT_FALSE(parse(small, "<a>" + std::string(200, ' ') + "</a>"));
    EXPECT_EQ(small.GetParseError().kind, CVLXmlParseError::TooLarge);
    // Entities can make texts far longer than the document.
    EXPECT_FALSE(
        parse(small, "<!DOCTYPE a [<!ENTITY x '" + std::string(50, 'x') + "'>]><a>&x;&x;&x;&x;&x;</a>"));
    // The document itself is only about 100 bytes long, but its five references expand to 250
    // characters. The size limit therefore has to cover the expanded text as well as the input.
    EXPECT_EQ(small.GetParseError().kind, CVLXmlParseError::TooLarge);
}

TEST(CVLXmlDocument, SmallBlocksGiveTheSameTree)
{
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\r\n"
        "<score-partwise version=\"2.0\">\r\n"
        "\t<movement-title>Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E &amp; &#xd;&#10;x</movement-title>\r\n"
        "\t<part-list><score-part id=\"P1\"><part-name>Piano</part-name></score-part></part-list>\r\n"
        "\t<part id=\"P1\"><measure number=\"1\" width=\"180.0000\">\r\n"
        "\t\t<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note>\r\n"
        "\t\t<direction><direction-type><words><![CDATA[a < b]]> "
        "&lt;c&gt;</words></direction-type></direction>\r\n"
        "\t</measure></part>\r\n"
        "</score-partwise>";
    // Parsed in one block, this tree is the measure for the others. Its title is checked
    // separately, because equal dumps alone would only show that the block sizes agree, not that
    // they are right.
    CVLXmlDocument whole;
    ASSERT_TRUE(parse(whole, xml, xml.size()));
    const std::string expected = dump(whole);
    EXPECT_NE(expected.find("{Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E & \nx}"), std::string::npos);
    // With blocks of one byte, each multi-byte character, reference and CRLF pair is split,
    // including the referenced CR and LF that must still make a single line feed.
    for (std::size_t block : {1u, 2u, 3u, 5u, 7u, 64u, 1024u}) {
        CVLXmlDocument doc;
        ASSERT_TRUE(parse(doc, xml, block)) << block;
        EXPECT_EQ(dump(doc), expected) << block;
    }
}

TEST(CVLXmlDocument, ParsesFilesInBlocks)
{
    vl::test::TempDir dir;
    // Exactly one block: the end of the file is only seen by a second, empty read.
    std::string xml = "<a>" + std::string(CVLXmlDocument::kBlockSize - 7, 'x') + "</a>";
    ASSERT_EQ(xml.size(), CVLXmlDocument::kBlockSize);
    vl::test::writeFile(dir.file("block.xml"), xml);
    CVLXmlDocument doc;
    ASSERT_TRUE(doc.ParseFile(dir.file("block.xml").c_str()));
    EXPECT_EQ(doc.GetRoot()->GetText().GetLength(), static_cast<int>(CVLXmlDocument::kBlockSize) - 7);

    // A later parse replaces the tree.
    vl::test::writeFile(dir.file("small.xml"), "<b><c/></b>");
    ASSERT_TRUE(doc.ParseFile(dir.file("small.xml").c_str()));
    EXPECT_EQ(dump(doc), "b {}\n c {}\n");
    EXPECT_EQ(doc.GetNodeCount(), 2u);

    vl::test::writeFile(dir.file("cut.xml"), xml.substr(0, xml.size() - 2));
    EXPECT_FALSE(doc.ParseFile(dir.file("cut.xml").c_str()));
    EXPECT_EQ(doc.GetParseError().kind, CVLXmlParseError::Syntax);
    // The file ends in "</", and the error points to where that tag starts. With blocks of 1024
    // bytes, 3 + 1017 characters come before it, so the number has to change along with
    // kBlockSize.
    EXPECT_EQ(doc.GetParseError().column, 1021);

    // An empty file can be opened and read, so it fails as a syntax error and not as a file error.
    vl::test::writeFile(dir.file("empty.xml"), "");
    EXPECT_FALSE(doc.ParseFile(dir.file("empty.xml").c_str()));
    EXPECT_EQ(doc.GetParseError().kind, CVLXmlParseError::Syntax);

    EXPECT_FALSE(doc.ParseFile(dir.file("missing.xml").c_str()));
    EXPECT_EQ(doc.GetParseError().kind, CVLXmlParseError::CannotOpen);
    EXPECT_EQ(doc.GetParseError().line, 0);
    // A directory is used to get a path that opens but cannot be read.
    EXPECT_FALSE(doc.ParseFile(dir.path().c_str()));
    EXPECT_EQ(doc.GetParseError().kind, CVLXmlParseError::ReadError);
    EXPECT_EQ(doc.GetRoot(), nullptr);
}

} // namespace

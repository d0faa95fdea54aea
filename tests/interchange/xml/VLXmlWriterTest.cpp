/*
 * Compares the writer's complete output with expected strings, so tabs, CRLF line ends, number
 * formats and escapes are fixed to the byte. A document is built by opening an element, adding
 * attributes while its start tag is still open, closing that tag, then writing text or children;
 * an end call closes the innermost open element. Further tests feed in awkward characters, calls
 * in the wrong order, a text of about 50 KB and paths that cannot be saved to.
 */
#include "interchange/xml/VLXmlWriter.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const char* const kMusicXmlDoctype = "score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
                                     "\"http://www.musicxml.org/dtds/partwise.dtd\"";

TEST(CVLXmlWriter, LaysOutAMusicXmlDocumentWithTabsAndShortForms)
{
    CVLXmlWriter w;
    w.WriteDeclaration(false);
    w.WriteDoctype(kMusicXmlDoctype);
    // The second argument makes the element empty, the third keeps its start tag open for
    // attributes until CloseStartTag. With both false, as for note, the tag is finished at once
    // and children may follow.
    w.StartElement("score-partwise", false, true);
    w.Attribute("version", "2.0");
    w.CloseStartTag();
    w.WriteSeparatorComment();
    w.StartElement("part", false, true);
    w.Attribute("id", "P1");
    w.CloseStartTag();
    w.StartElement("note", false, false);
    w.StartElement("grace", true, true);
    w.Attribute("slash", "yes");
    w.CloseStartTag();
    w.StartElement("pitch", false, false);
    w.TextElement("step", "C");
    w.IntElement("octave", 4);
    w.EndElement();
    // Empty and without attributes, so rest is complete here and must not be ended; the next
    // EndElement belongs to note.
    w.StartElement("rest", true, false);
    w.DoubleElement("duration", 2.0);
    w.EndElement();
    // Opened as non-empty but given no content, forward keeps separate start and end tags on one
    // line, unlike rest.
    w.StartElement("forward", false, false);
    w.EndElement();
    w.EndElement();
    w.EndElement();

    // 4 + 2 + 59 + 2 + 3 + 2 gives the 72 characters. The comment brings its own CRLF and the next
    // start tag begins with another, so an empty line lies between them.
    const std::string separator = "<!--\r\n" + std::string(59, '=') + "\r\n-->\r\n";
    EXPECT_EQ(separator.size(), 72u);
    EXPECT_EQ(w.GetText(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
                           "<!DOCTYPE " +
                               std::string(kMusicXmlDoctype) +
                               ">\r\n"
                               "\r\n<score-partwise version=\"2.0\">" +
                               separator +
                               "\r\n\t<part id=\"P1\">"
                               "\r\n\t\t<note>"
                               "\r\n\t\t\t<grace slash=\"yes\"/>"
                               "\r\n\t\t\t<pitch>"
                               "\r\n\t\t\t\t<step>C</step>"
                               "\r\n\t\t\t\t<octave>4</octave>"
                               "\r\n\t\t\t</pitch>"
                               "\r\n\t\t\t<rest/>"
                               "\r\n\t\t\t<duration>2.00</duration>"
                               "\r\n\t\t</note>"
                               "\r\n\t\t<forward></forward>"
                               "\r\n\t</part>"
                               "\r\n</score-partwise>");
}

TEST(CVLXmlWriter, StandaloneDeclaration)
{
    CVLXmlWriter w;
    w.WriteDeclaration(true);
    EXPECT_EQ(w.GetText(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
}

// An invalid sequence falls back byte by byte: C0 80 becomes U+00C0 and U+20AC. The bytes 81 and
// 90 have no Windows-1252 character and turn into question marks, as do U+FFFE and U+FFFF, which
// XML does not allow.
TEST(CVLXmlWriter, EscapesMarkupLineEndsControlsAndConvertsToUtf8)
{
    // The two expected columns differ just for the tab: a parser turns a literal tab in an
    // attribute value into a space, so there it is written as a reference. A hex escape swallows
    // every hex digit after it, so split the literal where such a character follows.
    const struct
    {
        const char* in;
        const char* text;
        const char* attribute;
    } cases[] = {
        {"A<B & 'C'", "A&lt;B &amp; &apos;C&apos;", "A&lt;B &amp; &apos;C&apos;"},
        {"say \"hi\" >", "say &quot;hi&quot; &gt;", "say &quot;hi&quot; &gt;"},
        // Every kind of line end becomes one line feed that survives parsing.
        {"a\nb", "a&#xA;b", "a&#xA;b"},
        {"a\r\nb", "a&#xA;b", "a&#xA;b"},
        {"a\rb\r", "a&#xA;b&#xA;", "a&#xA;b&#xA;"},
        {"\r\n\r\n", "&#xA;&#xA;", "&#xA;&#xA;"},
        {"a\tb", "a\tb", "a&#x9;b"},
        // Control characters have no place in XML 1.0.
        {"x\x01\x08\x0b\x0c\x1fy", "x?????y", "x?????y"},
        {"\x7f", "\x7f", "\x7f"},
        // UTF-8 passes through, four-byte characters as one sequence.
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"},
        {"\xEF\xBF\xBF\xEF\xBF\xBE\xEF\xBF\xBD", "??\xEF\xBF\xBD", "??\xEF\xBF\xBD"},
        // Bytes that are no UTF-8 are Windows-1252 characters.
        {"caf\xE9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"\x80 \x9F \x81", "\xE2\x82\xAC \xC5\xB8 ?", "\xE2\x82\xAC \xC5\xB8 ?"},
        {"\xC0\x80", "\xC3\x80\xE2\x82\xAC", "\xC3\x80\xE2\x82\xAC"},                     // overlong NUL
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4?\xE2\x82\xAC\xE2\x82\xAC",
         "\xC3\xB4?\xE2\x82\xAC\xE2\x82\xAC"},                                 // above U+10FFFF
        {"end\xE2\x82", "end\xC3\xA2\xE2\x80\x9A", "end\xC3\xA2\xE2\x80\x9A"}, // cut short
    };
    for (const auto& c : cases) {
        CVLXmlWriter text;
        // With no element open, text is written alone, without the line break that a start tag
        // brings.
        text.WriteText(c.in);
        EXPECT_EQ(text.GetText(), c.text) << c.in;

        CVLXmlWriter attribute;
        attribute.StartElement("e", true, true);
        attribute.Attribute("a", c.in);
        attribute.CloseStartTag();
        EXPECT_EQ(attribute.GetText(), std::string("\r\n<e a=\"") + c.attribute + "\"/>") << c.in;
    }
}

TEST(CVLXmlWriter, FormatsNumbersWithoutLocale)
{
    CVLXmlWriter w;
    w.StartElement("e", false, true);
    w.AttributeDouble("d", 0.5);
    w.AttributeDouble("n", -1234.56789);
    // The literal 2147483648 does not fit in an int, so the smallest int is formed by subtraction.
    w.AttributeInt("i", -2147483647 - 1);
    // RGB keeps red in the lowest byte, yet the text puts red first: 255, 0, 128 becomes FF, 00,
    // 80.
    w.AttributeColor("c", RGB(255, 0, 128));
    w.CloseStartTag();
    w.WriteTextInt(42);
    w.EndElement();
    w.DoubleElement("x", 2.0);
    w.DoubleElement("y", 0.125);
    // Attributes get four decimals, elements two. 0.125 is exact in binary, so it is a true tie
    // and goes to the even digit, 0.12.
    EXPECT_EQ(w.GetText(), "\r\n<e d=\"0.5000\" n=\"-1234.5679\" i=\"-2147483648\" c=\"#FF0080\">42</e>"
                           "\r\n<x>2.00</x>\r\n<y>0.12</y>");
}

TEST(CVLXmlWriter, IgnoresCallsOutOfOrderInsteadOfBreakingTheDocument)
{
    CVLXmlWriter w;
    w.EndElement(); // nothing open
    w.CloseStartTag();
    w.StartElement("a", false, false);
    w.Attribute("late", "1"); // start tag already closed
    w.StartElement("b", false, true);
    w.Attribute("k", "v");
    w.EndElement(); // closes the start tag first
    w.StartElement("c", true, true);
    w.EndElement(); // completes the empty element only
    w.EndElement();
    // Nothing is open any more, as the call before this one closed a.
    w.EndElement();
    EXPECT_EQ(w.GetText(), "\r\n<a>\r\n\t<b k=\"v\"></b>\r\n\t<c/>\r\n</a>");
}

TEST(CVLXmlWriter, GrowsPastItsFirstBlock)
{
    CVLXmlWriter w;
    w.StartElement("root", false, false);
    const std::string text(10239, 'x');
    for (int i = 0; i < 5; ++i)
        w.TextElement("t", text.c_str());
    w.EndElement();
    // 8 for the line break and root's start tag, 10249 for each child (line break and tab 3, start
    // tag 3, text 10239, end tag 4) and 9 for the last line: 51262 in all.
    EXPECT_EQ(w.GetText().size(), 8 + 5 * (3 + 10239 + 4 + 3) + 9u);
    EXPECT_EQ(w.GetText().substr(w.GetText().size() - 9), "\r\n</root>");
}

TEST(CVLXmlWriter, SavesExactBytesAndKeepsTheOldFileWhenSavingFails)
{
    vl::test::TempDir dir;
    CVLXmlWriter w;
    w.WriteDeclaration(false);
    // One Windows-1252 byte that becomes two in UTF-8, so the file must hold the converted text.
    w.TextElement("a", "\xE9");
    const std::string path = dir.file("out.xml");
    vl::test::writeFile(path, "old contents that are longer than the new ones, to see truncation");
    ASSERT_TRUE(w.SaveToFile(path.c_str()));
    EXPECT_EQ(vl::test::readFile(path), w.GetText());

    // A folder cannot be replaced by a file; a missing folder cannot take one.
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_FALSE(w.SaveToFile(dir.file("folder").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
    EXPECT_FALSE(w.SaveToFile(dir.file("missing/out.xml").c_str()));
    EXPECT_FALSE(w.SaveToFile(""));
    // No temporary file is left behind.
    int files = 0;
    // The folder made above is no regular file, so out.xml alone is counted.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

} // namespace

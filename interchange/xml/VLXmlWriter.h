#pragma once
// CVLXmlWriter: a streaming XML text writer. The caller opens elements, adds attributes and text and
// closes elements in document order; the writer keeps only the stack of open elements and assembles the
// whole UTF-8 document in memory, written to disk by SaveToFile in one go.
//
// Layout: every start tag begins a new line (CR LF) indented by one tab per open element; an element
// that held only text ends on the line of its start tag. Texts and attribute values are UTF-8; a byte
// that does not start a valid UTF-8 sequence is taken as a Windows-1252 character, so 8-bit texts still
// come out as UTF-8. Element and attribute names are copied as they are.

#include "platform/core/Color.h"

#include <string>
#include <utility>
#include <vector>

class CVLXmlWriter
{
public:
    CVLXmlWriter();

    // <?xml version="1.0" encoding="UTF-8" standalone="no|yes"?> and a line break.
    void WriteDeclaration(bool standalone);
    // <!DOCTYPE text> and a line break; the text is written unchanged.
    void WriteDoctype(const char* text);
    // A comment holding a line of equals signs, used to separate parts of a document.
    void WriteSeparatorComment();

    // Starts an element. An empty element is written in the short form <name/>. Without attributes the
    // start tag is closed at once; with them, CloseStartTag closes it after the Attribute calls.
    void StartElement(const char* name, bool empty, bool withAttributes);
    void Attribute(const char* name, const char* value);
    void AttributeInt(const char* name, int value);
    void AttributeDouble(const char* name, double value);  // four decimals
    void AttributeColor(const char* name, COLORREF color); // #RRGGBB
    // Closes the innermost start tag; an empty element is complete with it.
    void CloseStartTag();
    void WriteText(const char* text);
    void WriteTextInt(int value);
    // Ends the innermost element; its end tag lines up with its start tag when it had children.
    void EndElement();

    void TextElement(const char* name, const char* text);
    void IntElement(const char* name, int value);
    void DoubleElement(const char* name, double value); // two decimals

    // False for a character no XML 1.0 document can hold, not even as a reference, and for the C1
    // controls, where bytes that are neither UTF-8 nor Windows-1252 end up: the writer puts '?' for it.
    static bool CanWrite(char32_t c);

    // The document so far.
    const std::string& GetText() const { return m_buffer; }
    // Hands the document over without copying it; the writer is left empty.
    std::string TakeText() { return std::move(m_buffer); }
    // Writes the document to `path` through a temporary file, so a failed save leaves an existing file as
    // it was. False when the file cannot be written completely.
    bool SaveToFile(const char* path) const;

private:
    struct OpenElement
    {
        std::string name;
        bool startTagClosed = false;
        bool empty = false;
        bool hasChildren = false;
    };

    void newLine();
    void putEscaped(const char* text, bool inAttribute);

    std::string m_buffer;
    std::vector<OpenElement> m_open; // innermost at the back
};

#include "interchange/xml/VLXmlDocument.h"

#include "platform/core/TextCodec.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

int clampToInt(XML_Size value)
{
    return static_cast<int>(std::min<XML_Size>(value, INT_MAX));
}

// The parser turns raw line ends into line feeds but keeps a carriage return written as a reference.
// Files of earlier versions wrote every line feed as "&#xd;", so a carriage return, alone or before a
// line feed, is read back as one line feed.
void normalizeLineEnds(std::string& text)
{
    if (text.find('\r') == std::string::npos)
        return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            c = '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
        text[out++] = c;
    }
    text.resize(out);
}

} // namespace

CVLXmlElement::CVLXmlElement(CVLXmlDocument* document, CVLXmlElement* parent, const char* name)
    : CVLXmlBase(document, name), m_parent(parent)
{
    if (!parent)
        return;
    if (parent->m_lastChild) {
        parent->m_lastChild->m_nextSibling = this;
        m_prevSibling = parent->m_lastChild;
    } else {
        parent->m_firstChild = this;
    }
    parent->m_lastChild = this;
    ++parent->m_childCount;
}

CVLXmlAttribute::CVLXmlAttribute(CVLXmlDocument* document, CVLXmlElement* owner, const char* name,
                                 const char* value)
    : CVLXmlBase(document, name), m_value(value), m_owner(owner)
{
    normalizeLineEnds(m_value.str());
    if (owner->m_lastAttribute) {
        owner->m_lastAttribute->m_nextAttribute = this;
        m_prevAttribute = owner->m_lastAttribute;
    } else {
        owner->m_firstAttribute = this;
    }
    owner->m_lastAttribute = this;
}

// Files written on Windows may declare windows-1252, which expat does not know itself: map its bytes.
static int XMLCALL onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    if (vl::compareNoCase(name, "windows-1252") != 0 && vl::compareNoCase(name, "cp1252") != 0)
        return XML_STATUS_ERROR;
    for (int i = 0; i < 256; ++i)
        info->map[i] = static_cast<int>(vl::windows1252Char(static_cast<unsigned char>(i)));
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// The parser's user data during one parse: the document being filled and the elements open at the
// parser's position (innermost at the back). Nothing is thrown through the parser: running out of
// memory stops the parse with an error.
class CVLXmlParseContext
{
public:
    explicit CVLXmlParseContext(CVLXmlDocument& document)
        : m_document(document), m_parser(XML_ParserCreate(nullptr))
    {
        document.clear();
        document.m_error = CVLXmlParseError();
        if (!m_parser) {
            document.m_error.kind = CVLXmlParseError::OutOfMemory;
            document.m_error.message = "cannot create the XML parser";
            return;
        }
        XML_SetElementHandler(m_parser, &onStartElement, &onEndElement);
        XML_SetCharacterDataHandler(m_parser, &onCharacterData);
        XML_SetUserData(m_parser, this);
        XML_SetUnknownEncodingHandler(m_parser, &onUnknownEncoding, nullptr);
    }
    ~CVLXmlParseContext() { XML_ParserFree(m_parser); }
    CVLXmlParseContext(const CVLXmlParseContext&) = delete;
    CVLXmlParseContext& operator=(const CVLXmlParseContext&) = delete;

    // Passes the next block to the parser; false once the document is known to be bad.
    bool feed(const char* data, std::size_t size, bool final)
    {
        if (m_document.m_error.kind != CVLXmlParseError::None)
            return false;
        m_bytes += size;
        if (m_bytes > m_document.m_limits.maxBytes) {
            fail(CVLXmlParseError::TooLarge, "the document is too large");
            return false;
        }
        if (XML_Parse(m_parser, data, static_cast<int>(size), final ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            // A stop from a handler has already said why.
            if (m_document.m_error.kind == CVLXmlParseError::None)
                fail(CVLXmlParseError::Syntax, XML_ErrorString(XML_GetErrorCode(m_parser)));
            return false;
        }
        return true;
    }

    // Ends the parse: a failed one leaves no half-built tree.
    bool finish(bool ok)
    {
        if (!ok)
            m_document.clear();
        return ok;
    }

    void fail(CVLXmlParseError::Kind kind, const char* message, bool atPosition = true)
    {
        CVLXmlParseError& error = m_document.m_error;
        error.kind = kind;
        error.message = message ? message : "";
        if (atPosition) {
            error.line = clampToInt(XML_GetCurrentLineNumber(m_parser));
            error.column = clampToInt(XML_GetCurrentColumnNumber(m_parser)) + 1;
        }
    }

private:
    // Stops the parser from inside a handler; later calls that expat still makes are ignored.
    void stop(CVLXmlParseError::Kind kind, const char* message)
    {
        fail(kind, message);
        XML_StopParser(m_parser, XML_FALSE);
    }

    bool stopped() const { return m_document.m_error.kind != CVLXmlParseError::None; }

    bool addText(std::size_t bytes)
    {
        m_textBytes += bytes;
        // Entity references can make texts longer than the document itself.
        if (m_textBytes > m_document.m_limits.maxBytes) {
            stop(CVLXmlParseError::TooLarge, "the document's texts are too large");
            return false;
        }
        return true;
    }

    static void XMLCALL onStartElement(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = *static_cast<CVLXmlParseContext*>(data);
        if (self.stopped())
            return;
        const CVLXmlDocument::Limits& limits = self.m_document.m_limits;
        if (self.m_open.size() >= static_cast<std::size_t>(std::max(limits.maxDepth, 0))) {
            self.stop(CVLXmlParseError::TooDeep, "elements are nested too deeply");
            return;
        }
        std::size_t nodes = 1;
        std::size_t valueBytes = 0;
        for (const XML_Char** a = attributes; a[0]; a += 2) {
            ++nodes;
            valueBytes += std::strlen(a[1]);
        }
        if (self.m_document.m_nodes.size() + nodes > limits.maxNodes) {
            self.stop(CVLXmlParseError::TooManyNodes, "the document has too many elements and attributes");
            return;
        }
        if (!self.addText(valueBytes))
            return;
        try {
            CVLXmlElement* parent = self.m_open.empty() ? nullptr : self.m_open.back();
            CVLXmlElement* element = self.m_document.createElement(parent, name);
            self.m_open.push_back(element);
            for (const XML_Char** a = attributes; a[0]; a += 2)
                self.m_document.createAttribute(element, a[0], a[1]);
        } catch (const std::bad_alloc&) {
            self.stop(CVLXmlParseError::OutOfMemory, "out of memory");
        }
    }

    static void XMLCALL onEndElement(void* data, const XML_Char*)
    {
        auto& self = *static_cast<CVLXmlParseContext*>(data);
        if (self.stopped() || self.m_open.empty())
            return;
        normalizeLineEnds(self.m_open.back()->m_text.str());
        self.m_open.pop_back();
    }

    // The parser has resolved every reference already; the text is kept as it comes.
    static void XMLCALL onCharacterData(void* data, const XML_Char* text, int length)
    {
        auto& self = *static_cast<CVLXmlParseContext*>(data);
        if (self.stopped() || self.m_open.empty() || length <= 0)
            return;
        if (!self.addText(static_cast<std::size_t>(length)))
            return;
        try {
            self.m_open.back()->m_text.str().append(text, static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
            self.stop(CVLXmlParseError::OutOfMemory, "out of memory");
        }
    }

    CVLXmlDocument& m_document;
    XML_Parser m_parser;
    std::vector<CVLXmlElement*> m_open;
    std::size_t m_bytes = 0;
    std::size_t m_textBytes = 0;
};

CVLXmlDocument::~CVLXmlDocument() = default;

void CVLXmlDocument::clear()
{
    m_root = nullptr;
    m_nodes.clear();
}

CVLXmlElement* CVLXmlDocument::createElement(CVLXmlElement* parent, const char* name)
{
    // The slot comes first so that a node is never linked into the tree without being owned by it.
    m_nodes.emplace_back();
    auto* element = new CVLXmlElement(this, parent, name);
    m_nodes.back().reset(element);
    if (!parent)
        m_root = element;
    return element;
}

void CVLXmlDocument::createAttribute(CVLXmlElement* owner, const char* name, const char* value)
{
    m_nodes.emplace_back();
    m_nodes.back().reset(new CVLXmlAttribute(this, owner, name, value));
}

bool CVLXmlDocument::ParseFile(const char* path)
{
    CVLXmlParseContext context(*this);
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        context.fail(CVLXmlParseError::CannotOpen, path ? std::strerror(errno) : "no file name", false);
        return context.finish(false);
    }
    char block[kBlockSize];
    bool ok = true;
    for (;;) {
        const std::size_t size = std::fread(block, 1, sizeof block, file);
        if (std::ferror(file)) {
            context.fail(CVLXmlParseError::ReadError, std::strerror(errno), false);
            ok = false;
            break;
        }
        // A file of whole blocks ends with an empty final block.
        const bool final = std::feof(file) != 0;
        ok = context.feed(block, size, final);
        if (!ok || final)
            break;
    }
    std::fclose(file);
    return context.finish(ok);
}

bool CVLXmlDocument::ParseBuffer(const char* data, std::size_t size, std::size_t blockSize)
{
    CVLXmlParseContext context(*this);
    blockSize = std::clamp<std::size_t>(blockSize, 1, 1u << 20);
    std::size_t offset = 0;
    bool ok = true;
    do {
        const std::size_t n = std::min(blockSize, size - offset);
        const bool final = offset + n == size;
        ok = context.feed(data + offset, n, final);
        offset += n;
    } while (ok && offset < size);
    return context.finish(ok);
}

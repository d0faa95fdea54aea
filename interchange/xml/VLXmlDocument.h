#pragma once
// The XML element tree the MusicXML importer reads: a document that owns every node, elements with
// their attributes, children and text, filled by the expat parser. Names, values and texts are the
// parser's UTF-8; line ends in texts and values are line feeds. Nodes are read through their links (first
// child and next sibling, first attribute and next attribute); the tree has no lookups of its own.

#include "platform/core/String.h"

#include <cstddef>
#include <memory>
#include <vector>

class CVLXmlDocument;

class CVLXmlBase
{
public:
    virtual ~CVLXmlBase() = default;
    CVLXmlBase(const CVLXmlBase&) = delete;
    CVLXmlBase& operator=(const CVLXmlBase&) = delete;

    CVLXmlDocument* GetDocument() const { return m_document; }
    const CString& GetName() const { return m_name; }

protected:
    CVLXmlBase(CVLXmlDocument* document, const char* name) : m_document(document), m_name(name) {}

private:
    CVLXmlDocument* m_document;
    CString m_name;
};

class CVLXmlAttribute;

class CVLXmlElement : public CVLXmlBase
{
public:
    CVLXmlElement* GetParent() const { return m_parent; }
    CVLXmlElement* GetNextSibling() const { return m_nextSibling; }
    CVLXmlElement* GetPrevSibling() const { return m_prevSibling; }
    CVLXmlElement* GetFirstChild() const { return m_firstChild; }
    CVLXmlElement* GetLastChild() const { return m_lastChild; }
    CVLXmlAttribute* GetFirstAttribute() const { return m_firstAttribute; }
    CVLXmlAttribute* GetLastAttribute() const { return m_lastAttribute; }
    int GetChildCount() const { return m_childCount; }
    // All character data directly inside the element, the whitespace between its children included.
    const CString& GetText() const { return m_text; }

private:
    friend class CVLXmlDocument;
    friend class CVLXmlAttribute;
    friend class CVLXmlParseContext;
    CVLXmlElement(CVLXmlDocument* document, CVLXmlElement* parent, const char* name);

    CVLXmlElement* m_parent;
    CVLXmlElement* m_nextSibling = nullptr;
    CVLXmlElement* m_prevSibling = nullptr;
    CVLXmlElement* m_firstChild = nullptr;
    CVLXmlElement* m_lastChild = nullptr;
    CVLXmlAttribute* m_firstAttribute = nullptr;
    CVLXmlAttribute* m_lastAttribute = nullptr;
    int m_childCount = 0;
    CString m_text;
};

class CVLXmlAttribute : public CVLXmlBase
{
public:
    const CString& GetValue() const { return m_value; }
    CVLXmlElement* GetOwner() const { return m_owner; }
    CVLXmlAttribute* GetNextAttribute() const { return m_nextAttribute; }
    CVLXmlAttribute* GetPrevAttribute() const { return m_prevAttribute; }

private:
    friend class CVLXmlDocument;
    CVLXmlAttribute(CVLXmlDocument* document, CVLXmlElement* owner, const char* name, const char* value);

    CString m_value;
    CVLXmlElement* m_owner;
    CVLXmlAttribute* m_nextAttribute = nullptr;
    CVLXmlAttribute* m_prevAttribute = nullptr;
};

// Why a parse failed, and where: line and column (both from 1) of the parser's position, 0 when the
// failure is not in the text (a file that cannot be opened or read).
struct CVLXmlParseError
{
    enum Kind {
        None,
        CannotOpen,
        ReadError,
        Syntax,       // the parser's own error; `message` is its description
        TooDeep,      // elements nested deeper than the limit
        TooManyNodes, // more elements and attributes than the limit
        TooLarge,     // more bytes than the limit
        OutOfMemory,
    };
    Kind kind = None;
    int line = 0;
    int column = 0;
    CString message;
};

class CVLXmlDocument
{
public:
    // Bounds on what a parse accepts, so that a damaged or hostile file cannot exhaust memory or the
    // stack of a reader that walks the tree recursively.
    struct Limits
    {
        int maxDepth = 256;
        std::size_t maxNodes = 8'000'000;
        std::size_t maxBytes = 256u << 20;
    };
    static constexpr std::size_t kBlockSize = 1024;

    CVLXmlDocument() = default;
    explicit CVLXmlDocument(const Limits& limits) : m_limits(limits) {}
    CVLXmlDocument(const CVLXmlDocument&) = delete;
    CVLXmlDocument& operator=(const CVLXmlDocument&) = delete;
    ~CVLXmlDocument();

    // Replaces the tree with the file's, read in blocks of kBlockSize bytes. On failure the tree is empty
    // and GetParseError tells why.
    bool ParseFile(const char* path);
    // The same for a document in memory, fed to the parser in blocks of `blockSize` bytes.
    bool ParseBuffer(const char* data, std::size_t size, std::size_t blockSize = kBlockSize);

    // The top element; never null after a successful parse.
    CVLXmlElement* GetRoot() const { return m_root; }
    std::size_t GetNodeCount() const { return m_nodes.size(); }
    const CVLXmlParseError& GetParseError() const { return m_error; }

private:
    friend class CVLXmlParseContext;

    void clear();
    CVLXmlElement* createElement(CVLXmlElement* parent, const char* name);
    void createAttribute(CVLXmlElement* owner, const char* name, const char* value);

    Limits m_limits;
    CVLXmlElement* m_root = nullptr;
    std::vector<std::unique_ptr<CVLXmlBase>> m_nodes; // every node, in creation order
    CVLXmlParseError m_error;
};

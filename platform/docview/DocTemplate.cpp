/*
 * Ties a document class, a frame class and a view class together and builds all three when a file
 * is opened or a new document is made. OpenDocumentFile creates the document first, then the
 * frame, whose creation makes the view from the context passed to it, and loads the contents last.
 * The template keeps a list of its documents; a document and its template point at each other, and
 * AddDocument and RemoveDocument change both sides together. Documents still listed when the
 * template dies are deleted with it.
 */
#include "platform/docview/DocTemplate.h"

#include "platform/core/Log.h"
#include "platform/docview/DocViewIds.h"
#include "platform/docview/Document.h"
#include "platform/docview/FrameWnd.h"

#include <algorithm>
#include <cstdint>
#include <strings.h>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
    // A virtual call in a constructor runs this class's own version, so an override of
    // LoadTemplate in a derived class is not reached from here.
    LoadTemplate();
}

CDocTemplate::~CDocTemplate()
{
    // Works on a copy, and cuts the link back before each delete so that the document's destructor
    // does not call RemoveDocument on a template that is going away.
    const std::vector<CDocument*> docs = m_docList;
    for (CDocument* doc : docs) {
        doc->m_pDocTemplate = nullptr;
        delete doc;
    }
}

void CDocTemplate::LoadTemplate()
{
    if (!m_strDocStrings.LoadString(m_nIDResource))
        m_strDocStrings.Empty();
}

// Counts line feeds up to the wanted part: for filterExt, which is 4, the text after the fourth
// one up to the fifth or the end. A part that is missing and a part that is empty both give FALSE
// and an empty string.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString.Empty();
    int start = 0;
    for (int part = 0;; ++part) {
        const int end = m_strDocStrings.Find('\n', start);
        if (part == index) {
            rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
            return !rString.IsEmpty();
        }
        if (end < 0)
            return FALSE;
        start = end + 1;
    }
}

// A POSITION here is the index plus one, which leaves null free to mean the end. With two
// documents the walk goes 1, 2, null.
POSITION CDocTemplate::GetFirstDocPosition() const
{
    return m_docList.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

CDocument* CDocTemplate::GetNextDoc(POSITION& rPos) const
{
    const auto index = reinterpret_cast<std::uintptr_t>(rPos);
    // A position past the end, as after documents were removed during a walk, ends the walk
    // instead of reading outside the list.
    if (index == 0 || index > m_docList.size()) {
        rPos = nullptr;
        return nullptr;
    }
    CDocument* doc = m_docList[index - 1];
    rPos = index < m_docList.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return doc;
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    // A document already listed is ignored, so one RemoveDocument is enough to take it out.
    if (!pDoc || std::find(m_docList.begin(), m_docList.end(), pDoc) != m_docList.end())
        return;
    m_docList.push_back(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    auto it = std::find(m_docList.begin(), m_docList.end(), pDoc);
    if (it == m_docList.end())
        return;
    m_docList.erase(it);
    pDoc->m_pDocTemplate = nullptr;
}

// An open document wins over the extension test. A path that matches neither still gives
// yesAttemptForeign, so noAttempt is left for a null path.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch)
{
    rpDocMatch = nullptr;
    if (!lpszPathName)
        return noAttempt;
    for (CDocument* doc : m_docList)
        if (doc->GetPathName() == CString(lpszPathName)) {
            rpDocMatch = doc;
            return yesAlreadyOpen;
        }
    CString ext;
    if (GetDocString(ext, filterExt)) {
        const CString path(lpszPathName);
        // The extension part may list several: ".tif;.tiff".
        int start = 0;
        // Compared without regard to case against the end of the path: with ".tif;.tiff",
        // "/a/B.TIFF" fails the first and matches the second. The path must be longer than the
        // extension, so a bare ".tif" does not match.
        for (CString one = ext.Tokenize(";", start); start >= 0; one = ext.Tokenize(";", start)) {
            one.Trim();
            if (one.Left(1) == CString("*"))
                one = one.Mid(1);
            if (!one.IsEmpty() && path.GetLength() > one.GetLength() &&
                strcasecmp(path.Right(one.GetLength()).c_str(), one.c_str()) == 0)
                return yesAttemptNative;
        }
    }
    return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    auto* doc = dynamic_cast<CDocument*>(object);
    // Also reached when CreateObject gave null; deleting null does nothing.
    if (!doc) {
        VL_LOG_ERROR("document class %s cannot be created", m_pDocClass->m_lpszClassName);
        delete object;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    if (!m_pFrameClass)
        return nullptr;
    // The context lives on this stack frame, so it may be used during LoadFrame but must not be
    // kept afterwards.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame) {
        VL_LOG_ERROR("frame class %s cannot be created", m_pFrameClass->m_lpszClassName);
        delete object;
        return nullptr;
    }
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr; // the frame deleted itself when its window went
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    if (pFrame)
        pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified()
{
    // A copy, so that the walk holds even if saving changes the list. The first refusal stops it,
    // and documents saved before that stay saved.
    const std::vector<CDocument*> docs = m_docList;
    for (CDocument* doc : docs)
        if (!doc->SaveModified())
            return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // Takes the front document until the list is empty, since closing one usually removes it
    // through its destructor. Nothing is asked about unsaved changes; SaveAllModified has to come
    // first.
    while (!m_docList.empty()) {
        CDocument* doc = m_docList.front();
        doc->OnCloseDocument();
        if (!m_docList.empty() && m_docList.front() == doc)
            RemoveDocument(doc); // a document that does not delete itself leaves the list anyway
    }
}

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                     const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE; // a failed frame must not delete the document under us
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    // Restored before the contents are loaded, because the failure paths below count on the
    // document deleting itself when its last view goes.
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        // The document's destructor takes it out of the template's list.
        delete doc;
        return nullptr;
    }
    if (!lpszPathName) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            frame->DestroyWindow();
            return nullptr;
        }
        // Counted after success, so the number of a failed new document is used again by the next.
        ++m_nUntitledCount;
    } else {
        if (!doc->OnOpenDocument(lpszPathName)) {
            // Destroying the frame takes the view, and with its last view the document goes too.
            frame->DestroyWindow();
            return nullptr;
        }
        // Set after loading, so a file that failed to open gets neither a title nor a place in the
        // recent-file list.
        doc->SetPathName(lpszPathName);
    }
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString title;
    if (!GetDocString(title, fileNewName))
        title.LoadString(AFX_IDS_UNTITLED);
    // With a new-file name of "Image" the first document is "Image1" and the next "Image2";
    // closing one does not free its number.
    title.AppendFormat("%u", m_nUntitledCount + 1);
    pDocument->SetTitle(title);
}

#pragma once
// Document templates that know their files by a list of extensions (".mid;.midi;.rmi"), compared
// without case; a path that is already open matches its document (paths compare exactly: file names on
// this system are case-sensitive).

#include "platform/docview/DocTemplate.h"

class CMultiExtDocTemplate : public CMultiDocTemplate
{
    DECLARE_DYNAMIC(CMultiExtDocTemplate)
public:
    using CMultiDocTemplate::CMultiDocTemplate;

    Confidence MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch) override;
};

// The template of score documents.
class CVelmoraMultiDocTemplate : public CMultiExtDocTemplate
{
    DECLARE_DYNAMIC(CVelmoraMultiDocTemplate)
public:
    using CMultiExtDocTemplate::CMultiExtDocTemplate;
};

namespace vl {
// The extension of a path's last element, with its dot; empty when it has none.
CString pathExtension(const CString& path);
} // namespace vl

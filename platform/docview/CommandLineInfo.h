#pragma once
// The class library's standard command line: a file to open, "/p file" to print it, "/pt file printer
// driver port" to print it on a given printer; flags start with '-', or with '/' when no other '/' follows
// (an absolute path is a file). Nothing else is accepted.

#include "platform/core/String.h"

#include <vector>

class CCommandLineInfo
{
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileNothing = -1 } m_nShellCommand = FileNew;
    virtual ~CCommandLineInfo() = default;

    // One argument at a time, in order (bFlag: it started with '/' or '-', which is removed).
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
    BOOL m_bShowSplash = TRUE;

private:
    int m_printToArgs = 0;
};

/*
 * Sorts arguments, one per call and in order, into a shell command, a file name and printer
 * details; m_printToArgs carries the progress of a /pt list between calls.
 */
#include "platform/docview/CommandLineInfo.h"

#include <strings.h>

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL)
{
    if (!pszParam)
        return;
    if (bFlag) {
        // Any flag ends a /pt list in progress.
        m_printToArgs = 0;
        if (strcasecmp(pszParam, "p") == 0)
            m_nShellCommand = FilePrint;
        else if (strcasecmp(pszParam, "pt") == 0) {
            m_nShellCommand = FilePrintTo;
            m_printToArgs = 1;
        }
        return;
    }
    // After /pt: the file, then printer, driver and port.
    if (m_printToArgs > 0) {
        // m_printToArgs is 1 for the file up to 4 for the port, then returns to 0.
        CString* fields[] = {&m_strFileName, &m_strPrinterName, &m_strDriverName, &m_strPortName};
        *fields[m_printToArgs - 1] = pszParam;
        m_printToArgs = m_printToArgs < 4 ? m_printToArgs + 1 : 0;
        return;
    }
    // Only the first name counts, and after /p the command stays FilePrint.
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    }
}

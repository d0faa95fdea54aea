#pragma once
// The common dialogs: file open and save (filters as "description|*.ext;*.ext2|...|"), colour (the caller
// keeps 16 custom colours) and folder selection, on Qt's own dialogs. Tests and scripted runs answer them
// through a hook that gets the configured Qt dialog instead of showing it.

#include "platform/core/Color.h"
#include "platform/core/StdIds.h"
#include "platform/core/String.h"
#include "platform/gdi/GdiDefs.h"

#include <functional>
#include <string>
#include <vector>

class CDC;
class CWnd;
class QDialog;
class QWidget;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000

struct OPENFILENAME
{
    DWORD Flags = 0;
    DWORD nFilterIndex = 1; // 1-based
    LPCTSTR lpstrInitialDir = nullptr;
    LPCTSTR lpstrTitle = nullptr;
};

class CFileDialog
{
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    // IDOK or IDCANCEL. A saved name without an extension gets the default one.
    INT_PTR DoModal();
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    // All chosen files (OFN_ALLOWMULTISELECT).
    const std::vector<std::string>& paths() const { return m_paths; }

    OPENFILENAME m_ofn;

private:
    bool m_open;
    std::string m_defExt;
    std::string m_fileName;
    std::string m_filter;
    CWnd* m_pParent;
    std::vector<std::string> m_paths;
};

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002

struct CHOOSECOLOR
{
    COLORREF rgbResult = 0;
    COLORREF* lpCustColors = nullptr; // 16 entries, kept by the caller
    DWORD Flags = 0;
};

class CColorDialog
{
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }
    CHOOSECOLOR m_cc;

private:
    CWnd* m_pParent;
};

#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100
#define CF_FIXEDPITCHONLY 0x00004000
#define CF_TRUETYPEONLY 0x00040000
#define CF_NOSCRIPTSEL 0x00800000

struct CHOOSEFONT
{
    LPLOGFONT lpLogFont = nullptr;
    INT iPointSize = 0; // tenths of a point
    DWORD Flags = 0;
    COLORREF rgbColors = 0;
};

// The chosen font comes back as a LOGFONT whose height is the negative em height in screen pixels
// (96 per inch), the form CFont takes.
class CFontDialog
{
public:
    explicit CFontDialog(const LOGFONT* lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                         CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal();
    void GetCurrentFont(LPLOGFONT lplf) const { *lplf = m_lf; }
    CString GetFaceName() const { return m_lf.lfFaceName; }
    int GetSize() const { return m_cf.iPointSize; }
    int GetWeight() const { return m_lf.lfWeight; }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_SEMIBOLD; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }
    BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
    BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
    COLORREF GetColor() const { return m_cf.rgbColors; }

    CHOOSEFONT m_cf;
    LOGFONT m_lf{};

private:
    CWnd* m_pParent;
};

namespace vl {
// "Scores (*.vel)|*.vel|All Files (*.*)|*.*||" as Qt name filters.
std::vector<std::string> qtNameFilters(const std::string& filter);
// Picks a folder; false when cancelled.
bool chooseFolder(CWnd* parent, const CString& title, CString& folder);
// Runs a configured common dialog (or the hook); true when accepted.
bool runCommonDialog(QDialog& dialog);
// The top-level Qt window a common dialog opened for `parent` belongs to, or null.
QWidget* commonDialogOwner(CWnd* parent);
// While set, common dialogs call the hook with their configured dialog instead of showing it; it
// returns whether the dialog was accepted.
void setCommonDialogHook(std::function<bool(QDialog&)> hook);
} // namespace vl

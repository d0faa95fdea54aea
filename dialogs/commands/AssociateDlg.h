#pragma once
// CAssociateDlg: "Associate Image Files". Every page of the score is a row of the left list with the
// scanned page it stands for; image files loaded into the right list offer their pages, and "Associate"
// gives the selected score page the selected image page. The records stay the dialog's until the caller
// takes them back after OK. An arrow runs from "Associate" to the score page list.

#include "dialogs/commands/AssociateArrow.h"
#include "images/ui/PreviewWnd.h"
#include "platform/dlg/Dialog.h"
#include "platform/dlg/ListBox.h"
#include "score/PageAssociation.h"

#include <vector>

class CAssociateDlg : public CDialog
{
public:
    static constexpr UINT IDD = 207;
    enum : UINT {
        IDC_PAGES = 1000,
        IDC_IMAGES,
        IDC_LOAD,
        IDC_ASSOCIATE,
        IDC_DISASSOCIATE,
        IDC_PREVIEW_CHECK,
        IDC_PREVIEW_PLACE,
        IDC_PREVIEW = 1010,
        IDC_ARROW
    };
    // Setting: the preview is on.
    static constexpr UINT kSettingPreview = 96;

    explicit CAssociateDlg(CWnd* pParent = nullptr);

    // One record per score page, filled by the caller; the score has that many parts.
    std::vector<CPageAssociation> m_pages;
    int m_partCount = 1;

    // "page n", or "part p, page n" in a score of several parts.
    static CString PageLabel(const CPageAssociation& record, int partCount);
    // The file name alone for a file of one page, else with the page; empty without an image.
    static CString ImageLabel(const CPageAssociation& record);
    // The image pages offered, in the right list's order.
    const std::vector<CPageAssociation>& GetOffered() const { return m_offered; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnLoad();
    void OnAssociate();
    void OnDisassociate();
    void OnPreviewChange();
    DECLARE_MESSAGE_MAP()

private:
    CListBox* pages() const;
    CListBox* images() const;
    // Offers every page of the file (a PDF file is converted into a TIFF file beside it first); false,
    // nothing offered, when it cannot be converted or its pages cannot be counted.
    bool addImageFile(const CString& path);
    void relabel(int row);
    void showPreview();

    std::vector<CPageAssociation> m_offered;
    CPreviewWnd m_preview;
    CAssociateArrow m_arrow;
};

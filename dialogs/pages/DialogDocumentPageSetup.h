#pragma once
// CDialogDocumentPageSetup: the "Document Page Setup" dialog. The user chooses the layout mode, paper and
// orientation of a part's page template set and which layouts of the user's page layout library serve as
// front, centered, left and right pages; Add, Edit and Remove maintain the library (pages.vlp in the
// user's "Pages" folder). The dialog changes only its own copy of the set and the library; the caller
// applies the set after IDOK or kApplied.

#include "platform/dlg/Dialog.h"
#include "score/records/PageTemplate.h"

#include <vector>

class CDialogDocumentPageSetup : public CDialog
{
public:
    static constexpr UINT IDD = 24640;
    // The result of Apply.
    static constexpr int kApplied = 20900;
    static constexpr size_t kMaxLibrarySize = CPageTemplate::kMaxLibrarySize;

    explicit CDialogDocumentPageSetup(CWnd* pParent = nullptr);

    // The library file; with `create` its folder is made when missing.
    static CString GetLibraryPath(bool create);
    void LoadLibrary();
    void LoadDefaultLibrary();
    void SaveLibrary();

    CPageTemplateSet m_set;
    std::vector<CPageTemplate> m_library;
    int m_partCount = 0;
    BOOL m_allParts = FALSE;
    BOOL m_minimizeReformatting = TRUE;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnApply();
    void OnLayoutChange();
    void OnPaperOrOrientationChange();
    void OnAvailableChange();
    void OnAdd();
    void OnEdit();
    void OnRemove();
    // Runs the page setup editor on `page`; true on OK with the edited layout in `page`.
    bool editLayout(CPageTemplate& page);
    DECLARE_MESSAGE_MAP()

private:
    // The item data of a list's selected entry (mode, paper kind, orientation), or -1.
    int entryData(int nID) const;
    int layoutEntry() const;
    int paperEntry() const;
    int orientationEntry() const;
    void fillPaper();
    void fillOrientation();
    void showForLayout();
    void fillLists();
    void enableButtons();
    void selectPaperAndOrientation(const CPageTemplate& page);
    // The first library layout whose description is `text`, or -1.
    int findLayout(const CString& text) const;
    CString selectedText(int nID) const;
    void applyToSet();
    void finish(int result);

    // Whether the front, centered, left and right lists are shown.
    bool m_shown[4] = {true, true, true, true};
};

#pragma once
// CRecognitionDlg: "Begin Recognition". The user collects the page images to recognize (a file's pages
// are one entry each), orders them, and sets the recognition options, kept as program settings that the
// recognition stages read. On "Begin Recognition" the pages go to the caller's page list after a part
// item named after the first entry; on Cancel they are dropped. The options are stored either way.

#include "platform/dlg/Dialog.h"

#include <functional>
#include <memory>
#include <vector>

class CPreviewWnd;
class CRecogItem;
class CRecogList;
class IPropertiesOwner;

class CRecognitionDlg : public CDialog
{
public:
    static constexpr UINT IDD = 11007;
    enum : UINT {
        IDC_PAGES = 1120,
        IDC_PREVIEW = 1088,
        IDC_TABS = 1167,
        IDC_ADD = 1024,
        IDC_REMOVE = 1025,
        IDC_UP = 1026,
        IDC_DOWN = 1027,
        IDC_SAVE_AS = 1028,
        IDC_HIDDEN_1 = 1029,
        IDC_HIDDEN_2 = 1030,
        IDC_TEXT = 1041,
        IDC_TUPLETS = 1043,
        IDC_TRIPLETS = 2127,
        IDC_HYMNAL = 1046,
        IDC_PEDALS = 1048,
        IDC_BOWINGS = 1049,
        IDC_HEAVY_BEAMS = 1053,
        IDC_OSSIAS = 1055,
        IDC_TABLATURE = 1158,
        IDC_LYRICS = 1051,
        IDC_LYRICS_KIND = 2123,
        IDC_JOIN_VOICES = 1138,
        IDC_PART_LINKING = 1139,
        IDC_STRINGS = 1140,
        IDC_STRINGS_CAPTION = 1173,
    };
    enum : UINT { kFolderSetting = 269, kStringsSetting = 513 };

    // PDF files become TIFF files beside them before their pages are added (ConvertPdfToTiff unless a
    // test sets another; null sets it back); false when that fails.
    using PdfConverter = std::function<bool(const CString& pdf, const CString& tiff)>;
    static void SetPdfConverter(PdfConverter converter);

    // `list` receives the pages; `settings` keeps the options (may be null); `sourcePath` is added at
    // once when not empty.
    CRecognitionDlg(CRecogList& list, IPropertiesOwner* settings, const CString& sourcePath = CString(),
                    CWnd* pParent = nullptr);
    ~CRecognitionDlg() override;

    // Adds every page of an image file; false (after telling the user) when it cannot be read.
    bool AddImageFile(const CString& path);
    void ExchangeSettings(bool store);
    void UpdateButtons();
    int GetEntryCount() const { return static_cast<int>(m_items.size()); }
    CRecogItem* GetEntryItem(int i) const;
    // The text of an entry: the file name, and " p %2d" for a page of a file of several pages.
    static CString EntryText(const CString& path, int page, int pageCount);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnAddFiles();
    void OnRemoveFiles();
    void OnMoveUp();
    void OnMoveDown();
    void OnSaveAs();
    void OnSelectionChange();
    void OnDoubleClick();
    void OnTuplets();
    void OnTabChange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    std::vector<int> selection() const;
    void swapEntries(int a, int b);
    void showTab(int tab);
    void showPreview();
    void appendEntry(const CString& text, std::unique_ptr<CRecogItem> item);

    CRecogList& m_list;
    IPropertiesOwner* m_settings;
    CString m_sourcePath;
    // The entries' items in list order, owned until they are handed over.
    std::vector<std::unique_ptr<CRecogItem>> m_items;
    std::unique_ptr<CPreviewWnd> m_preview;
};

#pragma once
// CDialogPropertiesManager: the preferences dialog of a property set, for the program ("Program
// Preferences") and for a score document ("Document Preferences"). The set's pages are listed on the left;
// the groups and controls that the catalogues registered make up the page on the right. The dialog works
// on the items' edit copies; OK and Apply commit them, Cancel leaves the values as the last Apply left them.

#include "dialogs/DPMExceptionalBehavior.h"
#include "dialogs/PreferencesSwatch.h"
#include "platform/dlg/Dialog.h"

#include <map>
#include <memory>
#include <vector>

struct CPropertyControl;
class CPropertyItem;
class CPropertySet;
class CScrollBar;
class CView;
class IPropertiesOwner;

class CDialogPropertiesManager : public CDialog
{
public:
    static constexpr UINT IDD = 305;
    static constexpr int kPageList = 2039;
    static constexpr int kCaptionStrip = 2040;
    static constexpr int kRestoreDefault = 4;
    static constexpr int kApply = 3;
    // The printer name of the save-as-PDF option, its driver, and the items that install a driver.
    static constexpr UINT kPdfPrinterName = 8337;
    static constexpr UINT kPdfDriver = 8336;
    static constexpr UINT kPdfDriverOther = 4;
    static constexpr UINT kFirstInstallItem = 8339;
    static constexpr UINT kLastInstallItem = 8341;

    // Every item's edit copy takes its value, the dialog runs modally with the set's title, and the modal
    // result is returned. `view` is the window that opened a document's preferences (null for the
    // program's); `initialPage` a page caption's string id, or -1.
    static INT_PTR ShowPreferencesDialog(IPropertiesOwner& owner, CView* view, BYTE documentMode,
                                         int initialPage, CWnd* parent = nullptr);

    CDialogPropertiesManager(CPropertySet& set, CView* view, BYTE documentMode, int initialPage,
                             CWnd* parent = nullptr);
    ~CDialogPropertiesManager() override;

    // Saves the controls into the edit copies and commits them (written when the set persists), then the
    // active score document re-applies its settings. False, with nothing committed and the focus on the
    // control, when a control holds an invalid number.
    bool Apply();
    // The windows made for the groups and items of the set (tests look at them).
    size_t GetCreatedWindowCount() const;
    // The index of the page shown.
    int GetSelectedPage() const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnPageSelected();
    void OnSpinDelta(UINT id, NMHDR* header, LRESULT* result);
    void OnButtonClicked(UINT id);
    void OnUnitsChanged();
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    void createItemWindows(const CPropertyItem& item, const CPoint& origin);
    std::vector<std::unique_ptr<CWnd>> createControlWindows(const CPropertyItem& item, const CPropertyControl& control,
                                                            const CPoint& origin);
    void showSelectedPage();
    // The texts and colours of the value displays.
    void updateValueDisplays();
    void refill();
    void restoreDefaults();
    bool clickItemButton(CPropertyItem& item, UINT id);
    void updateSliderLabel(const CPropertyItem& item, int controlId);
    void exchangeItem(CDataExchange* pDX, CPropertyItem& item);

    CPropertySet& m_set;
    CView* m_view;
    BYTE m_documentMode;
    int m_initialPage;
    CDPMExceptionalBehavior m_exceptional;
    CPreferencesSwatch m_strip;
    // The windows of each group (its group box) and of each item (its controls), keyed by the group or
    // the item; emptied when the dialog closes.
    std::map<const void*, std::vector<std::unique_ptr<CWnd>>> m_windows;
};

#pragma once
// CImageDoc: the document of page images (a multi-page TIFF or a BMP). It owns up to 32 pages, one
// floating piece lifted or pasted above the current page, one undo and one redo step of image edits,
// and the pen state the view draws with (tool, width, colour, selection mode; program settings 194 to
// 197). Pixel work is the raster library's; the document decides what happens to which page.

#include "platform/core/Color.h"
#include "platform/docview/Document.h"

#include <array>
#include <utility>
#include <vector>

struct RasterImage;
class CBitmap;
class CCmdUI;
class CDC;

class CImageDoc : public CDocument
{
    DECLARE_DYNCREATE(CImageDoc)
public:
    static constexpr int kMaxPages = 32;
    // Selection modes (raster operations of the floating piece over the page).
    static constexpr DWORD kOpaque = 0xCC0020;
    static constexpr DWORD kTransparent = 0x8800C6;
    enum Tool { kNoTool = 0, kSelect = 1, kLine = 2, kBrush = 3, kDeskew = 4, kZoom = 5 };

    CImageDoc();
    ~CImageDoc() override;

    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE) override;
    BOOL SaveModified() override;
    // Before a recognition of changed pages: save them over the file, under a new name, or cancel (FALSE).
    BOOL SaveBeforeRecognition();
    void DeleteContents() override;

    // False (the caller keeps the page) when the document is full or no page is given.
    bool AddPage(RasterImage* page);
    bool SetCurrentPage(int index);
    RasterImage* GetCurrentImage() const;
    // The current page's slot, for operations that replace the page; null without pages.
    RasterImage** GetCurrentImageSlot();
    RasterImage* GetPage(int index) const;
    int GetPageCount() const { return m_pageCount; }
    int GetCurrentPage() const { return m_currentPage; }
    RasterImage* GetFloatingImage() const { return m_floating; }
    int GetTool() const { return m_tool; }
    int GetPenWidth() const { return m_penWidth; }
    COLORREF GetPenColor() const { return m_penColor; }
    DWORD GetSelectionMode() const { return m_selectionMode; }
    DWORD GetSaveFormat() const { return m_saveFormat; }
    void SetSaveFormat(DWORD format) { m_saveFormat = format; }
    // Pages the opened file held (more than kMaxPages when some were left out).
    int GetFilePageCount() const { return m_filePageCount; }
    void SetTool(int tool);
    bool IsCurrentPageBilevel() const;
    bool AreAllPagesBilevel() const;
    bool HasUndo() const { return !m_undo.empty(); }
    bool HasRedo() const { return !m_redo.empty(); }

    bool DropFloatingImage();
    // Starts a new undo step holding a copy of the current page (the redo step goes).
    bool SaveUndoImage();
    bool LiftRect(int x1, int y1, int x2, int y2);
    bool CropToRect(int x1, int y1, int x2, int y2, bool saveUndo);
    bool CopyRectToClipboard(int x1, int y1, int x2, int y2);
    bool PasteFromClipboard(CDC* dc);
    // Turns `image` into the current page's pixel kind (bilevel, else 8-bit grey) through a GDI DIB
    // section; on failure the image is freed and null.
    bool ConvertToPageFormat(CDC* dc, RasterImage*& image);
    // Reads a bitmap that the view drew on back into the page slot (which keeps its page on failure).
    bool ImageFromBitmap(CDC* dc, RasterImage** slot, CBitmap& bitmap, LONG xPelsPerMeter,
                         LONG yPelsPerMeter);
    bool RotatePage(double degrees, int mode, bool saveUndo);
    bool DeskewByLine(int x1, int y1, int x2, int y2);
    bool NormalizeScannedPages();
    void ResetTransientTool();

    // The save format checks of Save; `setDefault` puts the default format in place first.
    bool CheckSaveFormat(bool setDefault, bool showMessages);
    bool PromptSaveAs(CString& path, BOOL replace);
    // The save dialog of page images: filter list `filterId` at `row` (from 1, then the row chosen),
    // starting in the page-image folder, which becomes the chosen file's folder. False when cancelled.
    static bool AskSavePath(UINT filterId, const char* defaultExt, const CString& name, DWORD& row,
                            CString& path);
    // The name to save under for the name chosen in that dialog: one already ending in `dotExt` (any case;
    // ".tiff" too for ".tif") is kept, another extension is replaced by `dotExt`. The dialog asked only
    // about the name chosen, so a different existing file is replaced only after the user says yes.
    // False when the user keeps that file.
    static bool SettleSaveExtension(const CString& chosen, const char* dotExt, CString& path);

    // Command handlers, public so that the view's long commands and tests reach them.
    void OnNextPage();
    void OnPreviousPage();
    void OnDeletePage();
    void OnUndo();
    void OnRedo();
    void OnInvert();
    void OnRotateAny();
    void OnRotateLeft();
    void OnRotateRight();
    void OnConvertToBW();
    void OnImageInfo();

protected:
    void OnUpdateDeletePage(CCmdUI* pCmdUI);
    void OnUpdateNextPage(CCmdUI* pCmdUI);
    void OnUpdatePreviousPage(CCmdUI* pCmdUI);
    void OnUpdateUndo(CCmdUI* pCmdUI);
    void OnUpdateRedo(CCmdUI* pCmdUI);
    void OnUpdateNoFloating(CCmdUI* pCmdUI);
    void OnToolCommand(UINT nID);
    void OnUpdateTool(CCmdUI* pCmdUI);
    void OnUpdateWidthBox(CCmdUI* pCmdUI);
    void OnPenBlack();
    void OnPenWhite();
    void OnPenToggle();
    void OnUpdatePenBlack(CCmdUI* pCmdUI);
    void OnUpdatePenWhite(CCmdUI* pCmdUI);
    void OnUpdatePenToggle(CCmdUI* pCmdUI);
    void OnModeTransparent();
    void OnModeOpaque();
    void OnUpdateModeTransparent(CCmdUI* pCmdUI);
    void OnUpdateModeOpaque(CCmdUI* pCmdUI);
    void OnUpdateConvertToBW(CCmdUI* pCmdUI);
    void OnPenWidth(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    using UndoStep = std::vector<std::pair<int, RasterImage*>>;
    static void freeStep(UndoStep& step);
    // Keeps `original` (now replaced in page `index`) in the undo step, unless the step already holds
    // that page.
    void keepInUndo(int index, RasterImage* original);
    void clearUndo();
    void movePage(int delta);
    void resetSelectionOfViews();
    bool binarizeCurrentPage(int threshold);

    std::array<RasterImage*, kMaxPages> m_pages{};
    RasterImage* m_floating = nullptr;
    UndoStep m_undo;
    UndoStep m_redo;
    int m_pageCount = 0;
    int m_currentPage = 0;
    int m_tool = kSelect;
    int m_penWidth = 1;
    COLORREF m_penColor = 0;
    DWORD m_selectionMode = kOpaque;
    DWORD m_saveFormat = 0;
    int m_filePageCount = 0;
};

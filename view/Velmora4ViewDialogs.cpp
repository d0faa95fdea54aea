// The score view's commands that run a dialog over the score or make a document: transposition, text
// styles, the guitar chord library, a scanned page's image information, the undo and redo lists, and the
// new document of one part that the System Manager's "Apply to New" asks for.

#include "view/Velmora4View.h"

#include "app/JobProgressDlg.h"
#include "app/MainFrame.h"
#include "app/RcDataResource.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "dialogs/chords/GuchMainDlg.h"
#include "dialogs/text/TextStylesCommand.h"
#include "dialogs/transpose/TransposeSheet.h"
#include "elements/UndoTransaction.h"
#include "host/settings/PropertiesOwner.h"
#include "images/ImageFiles.h"
#include "images/RasterImage.h"
#include "images/ui/ImageInfoDlg.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/FrameWnd.h"
#include "platform/msg/CmdUI.h"
#include "platform/shell/Shell.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreSelection.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TransposeJob.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "view/BusyJob.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4ViewCommands.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

constexpr UINT IDS_TRANSPOSE_STEP = 44184, IDS_TRANSPOSITION_FAILED = 24744;
constexpr UINT AFX_IDP_FAILED_TO_CREATE_DOC = 61700;
constexpr UINT kUndoCommand = 57643;
constexpr UINT IDS_UNNAMED = 63527, kMusicXmlFilters = 96;
constexpr DWORD kSaveFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

// The bar numbers the selection's measures span, or nothing without selected measures.
bool selectedBars(CScoreSelection* selection, CTransposeRangePage::Selection& bars)
{
    if (!selection || selection->IsEmpty())
        return false;
    selection->CollectMeasures();
    bool any = false;
    for (const CMeasure* measure : selection->GetMeasures()) {
        const CSystem* system = measure ? measure->GetSystem() : nullptr;
        if (!system)
            continue;
        const int bar = system->GetBarNumber();
        bars.firstBar = any ? std::min(bars.firstBar, bar) : bar;
        bars.lastBar = any ? std::max(bars.lastBar, bar) : bar;
        any = true;
    }
    return any;
}

// The measures the limits page chose: every system of the part, or the bars from first to last, on every
// staff or on the one chosen (entry n is staff n - 1).
std::vector<CMeasure*> measuresInRange(const CSystemManager& grid, bool everyBar, int firstBar, int lastBar,
                                       int staffEntry)
{
    std::vector<CMeasure*> measures;
    for (int y = 0; y < grid.GetSystemCount(); ++y) {
        CSystem* system = grid.GetSystem(y);
        const int bar = system->GetBarNumber();
        if (!everyBar && (bar < firstBar || bar > lastBar))
            continue;
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            if (staffEntry == 0 || staffEntry == s + 1)
                if (CMeasure* measure = system->GetMeasureAt(s))
                    measures.push_back(measure);
    }
    return measures;
}

// The transposition as the job of a progress dialog.
int runTransposeJob(CJobProgressDlg* progress, void* job)
{
    return CTransposeJob::RunJob(progress, job) ? TRUE : FALSE;
}

} // namespace

void CVelmora4View::OnTranspose()
{
    if (CVelmora4View* pane = GetScorePane(); pane != this) {
        pane->OnTranspose();
        return;
    }
    CVelmora4Doc* doc = GetDocument();
    if (!doc || !m_cursor || !m_cursor->ResetPosition() || !m_cursor->GetPart())
        return;
    const CSystemManager& grid = m_cursor->GetPart()->GetSystemManager();
    if (grid.GetSystemCount() == 0 || grid.GetStaffCount() == 0)
        return;
    std::vector<CString> staffNames;
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        staffNames.push_back(grid.GetStaff(s)->GetName());
    const CLineStaff* row = m_cursor->GetCursorRow();
    const CMeasure* start =
        row && !row->GetMeasures().empty() ? row->GetMeasures().front() : grid.GetSystem(0)->GetMeasureAt(0);
    const int staffEntry = row ? row->GetStaffIndex() + 1 : 1;
    CTransposeRangePage::Selection bars;
    const bool selected = selectedBars(m_cursor->GetSelection(), bars);
    CTransposeSheet sheet(this, start, staffEntry, grid.GetSystem(0)->GetBarNumber(),
                          grid.GetLastSystem()->GetBarNumber(), staffNames, selected ? &bars : nullptr);
    if (sheet.DoModal() != IDOK)
        return;
    const CTransposeSettings& settings = sheet.GetSettings();
    const CTransposeTypePage& type = sheet.GetTypePage();
    const CTransposeRangePage& range = sheet.GetRangePage();
    const bool everyBar = range.GetKind() == CTransposeRangePage::kEntireScore;
    CTransposeChoice choice;
    choice.mode = settings.mode;
    choice.oldKey = type.GetStartKey();
    choice.newKey = type.GetKey();
    choice.oldClef = type.GetStartClef();
    choice.voice = range.GetVoiceEntry() - 1;
    choice.adjustStems = settings.adjustStems;
    choice.moveRests = settings.moveRests;
    choice.transposeSymbols = settings.transposeSymbols;
    choice.strategy = settings.strategy;
    int x = std::clamp(settings.semitones, -12, 12), y = 0;
    if (choice.mode == CTransposeContext::kClefMode) {
        x = type.GetClef();
        y = std::clamp(settings.octaves, -2, 2);
    } else if (choice.mode == CTransposeContext::kKeyMode) {
        x = choice.newKey - choice.oldKey;
        y = settings.direction;
    }
    std::vector<CMeasure*> measures;
    if (range.GetKind() == CTransposeRangePage::kSelectedArea && selected) {
        for (CMeasure* measure : m_cursor->GetSelection()->GetMeasures())
            if (measure && (range.GetStaffEntry() == 0 ||
                            measure->GetStaff() == grid.GetStaff(range.GetStaffEntry() - 1)))
                measures.push_back(measure);
    } else {
        measures =
            measuresInRange(grid, everyBar, range.GetFirstBar(), range.GetLastBar(), range.GetStaffEntry());
    }
    CTransposeJob job(measures, choice);
    // The job runs on a worker under a progress dialog: the chord editor it may ask for, and the chord
    // library's questions, go to the main thread.
    if (CVelmora4App* app = GetVelmoraApp())
        job.SetQuestionSink(&app->GetMainThreadRequests());
    CUndoTransaction& transaction = doc->GetTransaction();
    transaction.Begin(IDS_TRANSPOSE_STEP);
    job.SetMode(&transaction, x, y, settings.askForChord);
    const bool ran = vl::view::BusyJob(this).run(&runTransposeJob, &job) != FALSE;
    // A half transposed score is worse than none: a failed run is taken back whole and leaves no step.
    if (ran && !job.HasFailed()) {
        transaction.End();
    } else {
        transaction.Cancel();
        // What the job derived from the moved notes goes back with them.
        for (CMeasure* measure : measures)
            measure->RecomputePitches();
        doc->GetScore()->ComputeEventTimes();
        AfxMessageBox(IDS_TRANSPOSITION_FAILED, MB_OK | MB_ICONEXCLAMATION);
    }
    m_cursor->DropSelection(true);
    m_cursor->SyncWithScore();
    UpdateAllDocumentViews();
}

void CVelmora4View::OnTextStyles()
{
    CVelmora4Doc* doc = GetDocument();
    if (!doc || !doc->GetScore())
        return;
    CTextStylesCommand command;
    command.Init(doc->GetScore(), &doc->GetTransaction());
    command.Run(-1, false);
    RemeasureTexts();
    doc->GetScore()->Repaginate(nullptr);
    Invalidate(TRUE);
}

void CVelmora4View::OnChordLibrary()
{
    CGuchMainDlg dialog(this, GetDocument());
    dialog.DoModal();
}

namespace {

// The image file and page (from 1) of the scanned page behind the cursor's page; false without one or
// when the file is gone.
bool pageImageOf(CScoreCursor* cursor, CString& file, std::int32_t& page)
{
    if (!cursor || !cursor->ResetPosition())
        return false;
    const CLayoutPage* layoutPage = cursor->GetCursorPage();
    const CPart* part = layoutPage ? layoutPage->GetPart() : nullptr;
    return part && part->GetImages().GetImageInfo(layoutPage->GetPageNumber(), file, page) &&
           !file.IsEmpty() && QFileInfo(QString::fromUtf8(file.c_str())).isFile();
}

} // namespace

void CVelmora4View::OnImageInformation()
{
    CString file;
    std::int32_t page = 0;
    if (!pageImageOf(m_cursor.get(), file, page))
        return;
    RasterImage* image = LoadImageFilePage(file.c_str(), page, false, nullptr);
    if (!image)
        return;
    CImageInfoDlg dialog(this);
    dialog.SetImage(image);
    dialog.SetBitsPerPixel(GetImageBitCount(image));
    dialog.SetFileInfo(file, page);
    dialog.DoModal();
    DeleteImage(image);
}

void CVelmora4View::OnUpdateImageInformation(CCmdUI* ui)
{
    // Without a cursor the state is left as it is.
    if (!m_cursor)
        return;
    CString file;
    std::int32_t page = 0;
    ui->Enable(pageImageOf(m_cursor.get(), file, page));
}

namespace {

// The outside program that opens exported MusicXML files, without the quotes and the file placeholders
// a registered command line may hold; empty when none is set.
CString musicXmlProgram()
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    CString command = program ? program->GetPrefString(vl::viewcmd::kSettingMusicXmlProgram) : CString();
    command.Replace("\"", "");
    command.Replace("%1%", "");
    command.Replace("%1", "");
    command.Trim();
    return command;
}

// The proposed file name: the document's title, else the score's, else "Unnamed"; cut before its first
// period and kept to a name (a title may hold a path separator).
CString proposedMusicXmlName(const CVelmora4Doc& doc)
{
    CString name = doc.GetTitle();
    if (name.IsEmpty() && doc.GetScore() && !doc.GetScore()->GetTitle().IsEmpty())
        name = doc.GetScore()->GetTitle() + ".xml";
    if (name.IsEmpty())
        name.LoadString(IDS_UNNAMED);
    if (const int dot = name.Find('.'); dot >= 0)
        name = name.Left(dot);
    name.Replace('/', '_');
    return name;
}

// One argument for the shell's parameter splitting, whatever spaces or quotes the path holds: quoted,
// with each quote written as three.
CString quotedArgument(const CString& path)
{
    CString inner = path;
    inner.Replace("\"", "\"\"\"");
    return "\"" + inner + "\"";
}

} // namespace

void CVelmora4View::OnSaveAndOpenMusicXml()
{
    CVelmora4Doc* doc = GetDocument();
    const CString program = musicXmlProgram();
    if (!doc || !doc->GetScore() || program.IsEmpty())
        return;
    CommitTextEditor();
    const CString proposed = proposedMusicXmlName(*doc);
    const CString filters = vl::rcDataFilterList(kMusicXmlFilters);
    CFileDialog dialog(FALSE, "xml", proposed, kSaveFlags, filters, this);
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    // A failed export starts nothing.
    if (doc->ExportMusicXml(path))
        ShellExecute(nullptr, "open", program, quotedArgument(path), nullptr, SW_SHOWNORMAL);
}

void CVelmora4View::OnUpdateSaveAndOpenMusicXml(CCmdUI* ui)
{
    ui->Enable(!musicXmlProgram().IsEmpty());
}

void CVelmora4View::OnUndoList(UINT id)
{
    // The list opens under the mouse, which is on the tool bar's button.
    CPoint mouse;
    ::GetCursorPos(&mouse);
    if (CMainFrame* frame = GetMainFrame())
        frame->DropDownUndoList(id == vl::viewcmd::kUndoList ? kUndoCommand : kUndoCommand + 1,
                                CRect(mouse, CSize(0, 0)));
}

CVelmora4Doc* CVelmora4View::CreateDocumentForPart(CDocTemplate* docTemplate, CVelmora4Doc& source,
                                                   CPart* part)
{
    auto* document = docTemplate ? dynamic_cast<CVelmora4Doc*>(docTemplate->CreateNewDocument()) : nullptr;
    if (!document) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    const BOOL autoDelete = document->m_bAutoDelete;
    document->m_bAutoDelete = FALSE;
    CFrameWnd* frame = docTemplate->CreateNewFrame(document, nullptr);
    document->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete document;
        return nullptr;
    }
    docTemplate->SetDefaultTitle(document);
    if (!document->InitAsCopyOf(source, part)) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        frame->DestroyWindow();
        return nullptr;
    }
    if (auto* multi = dynamic_cast<CMultiDocTemplate*>(docTemplate))
        ++multi->m_nUntitledCount;
    docTemplate->InitialUpdateFrame(frame, document, TRUE);
    return document;
}

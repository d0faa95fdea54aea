// The score's import hooks: a file of another format read into a new part of the score.
#include "elements/SlurChunkData.h"
#include "elements/UndoTransaction.h"
#include "interchange/musicxml/MusicXmlImport.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/layout/StaffSpaceFit.h"

// A file read whole leaves in the message what the import had to change (empty when nothing), for the
// caller to show once; a refused one leaves the cause.
bool CScore::ImportMusicXml(const CString& path, IProgressSink* progress, CString& message)
{
    // No undo: the score is new, and a refused file throws all of it away.
    CUndoTransaction transaction(GetDocument(), nullptr, GetIdCounter());
    transaction.SetScoreOverride(this);
    CMusicXmlImport importer(this, progress);
    if (!importer.Import(&transaction, path.c_str())) {
        message = importer.GetErrorMessage();
        return false;
    }
    Repaginate(nullptr);
    // The file placed its slurs by their notes alone: laid out, each takes the arch its length asks for.
    for (int p = 0; p < GetPartCount(); ++p) {
        const CSystemManager& grid = GetPart(p)->GetSystemManager();
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            if (const CStaff* staff = grid.GetStaff(s))
                for (CLongChunkData* spanner : staff->GetSpanners())
                    if (auto* slur = dynamic_cast<CSlurChunkData*>(spanner))
                        slur->ShapeByLength(&transaction);
    }
    Repaginate(nullptr);
    // The file's music was engraved elsewhere: its staves make room for what stands above and below them.
    vl::fitScoreStaffSpacesToContent(*this);
    message = importer.GetWarnings().IsEmpty() ? CString() : importer.GetWarnings().Format(path);
    return true;
}

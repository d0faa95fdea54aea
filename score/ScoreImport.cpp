// The score's import hooks: a file of another format read into a new part of the score.
#include "elements/UndoTransaction.h"
#include "interchange/musicxml/MusicXmlImport.h"
#include "score/Score.h"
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
    Repaginate(nullptr);
    // The file's music was engraved elsewhere: its staves make room for what stands above and below them.
    vl::fitScoreStaffSpacesToContent(*this);
    message = importer.GetWarnings().IsEmpty() ? CString() : importer.GetWarnings().Format(path);
    return true;
}

// CScore: inserting and deleting parts, and new scores from the system templates.

#include "score/Score.h"

#include "elements/OpPart.h"
#include "elements/UndoTransaction.h"
#include "host/Paths.h"
#include "host/ProgressSink.h"
#include "host/ScoreHost.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTwinBuilder.h"
#include "platform/core/Log.h"
#include "score/Part.h"
#include "score/ScoreReadStream.h"
#include "score/records/NewScoreSettings.h"
#include "score/records/SystemTemplateTable.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {
constexpr UINT IDS_INSERT_PART = 44120;
constexpr UINT IDS_DELETE_PART = 44124;
} // namespace

// Gives the part its counterpart in the song when the score's peer is a CMidi; without one nothing
// is done. A twin that cannot be built is only logged, and the part stays in the score.
void CScore::addMidiTwin(CPart* part)
{
    auto* song = dynamic_cast<CMidi*>(GetPeer());
    if (!song || !part)
        return;
    if (!CreateMidiPartForPart(*part, *song))
        VL_LOG_WARNING("part %u: its MIDI part could not be built", part->GetId());
}

void CScore::removeMidiTwin(CPart* part)
{
    auto* song = dynamic_cast<CMidi*>(GetPeer());
    if (auto* midiPart = song && part ? dynamic_cast<CMidiPart*>(part->GetPeer()) : nullptr)
        song->RemovePart(midiPart, true);
}

CPart* CScore::InsertPartAt(int index, std::uint32_t partId, const std::array<std::uint32_t, 5>& gridIds)
{
    // Id 0 names no object, and a taken id would make two parts answer to one number, so both are
    // refused before anything is allocated.
    if (partId == 0 || FindPartById(partId))
        return nullptr;
    auto* part = new CPart(partId);
    part->SetScore(this);
    part->CreateGrid(gridIds);
    InsertPartAt(index, part);
    return part;
}

void CScore::InsertPartAt(int index, CPart* part)
{
    if (!part)
        return;
    InsertPart(index, part);
    part->GetSystemManager().SetIdCounter(GetIdCounter());
    Repaginate(nullptr);
    CollectPages();
    addMidiTwin(part);
}

bool CScore::RemovePartAt(int index)
{
    CPart* part = GetPart(index);
    if (!part)
        return false;
    // The twin goes while the part is still alive, since the part's peer is the way to it.
    removeMidiTwin(part);
    delete TakePart(part);
    return true;
}

CPart* CScore::InsertNewPart(CUndoTransaction& transaction, int index)
{
    // The ids are drawn before the insertion, so that the undo operation and the direct way are
    // given the same numbers and the new part can be found by partId afterwards. The result is
    // null when no part with that id came into the score.
    const std::uint32_t partId = transaction.NewObjectId();
    CPart::GridIds ids;
    for (std::uint32_t& id : ids)
        id = transaction.NewObjectId();
    transaction.Begin(IDS_INSERT_PART);
    if (transaction.KeepsUndo())
        transaction.Execute(new COpPartIns(this, index, partId, ids));
    else
        InsertPartAt(index, partId, ids);
    transaction.End();
    return FindPartById(partId);
}

void CScore::DeletePart(CPart* part, CUndoTransaction& transaction)
{
    // A part that is not in this score is turned away before a transaction level is opened, as
    // nothing here would close it.
    if (IndexOfPart(part) < 0)
        return;
    transaction.Begin(IDS_DELETE_PART);
    // The part closes the level it is deleted in.
    part->Delete(transaction);
    RenumberParts();
    Repaginate(nullptr);
    CollectPages();
}

CString CScore::TemplateScorePath(const CString& fileName)
{
    const std::string name = fileName.str();
    // Only a plain name: nothing that reaches out of the folder.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
        return CString();
    const CString path = GetProgramFolderPath(CString("resources/Templates/") + fileName);
    std::error_code error;
    // symlink_status does not follow links, so a symbolic link gives an empty path even when it
    // points to a regular file. With the error code passed in, a missing file is reported by its
    // status and not by an exception.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path.str(), error)))
        return CString();
    return path;
}

bool CScore::CreateFromTemplate(IScoreHost* document, const CNewScoreSettings& settingsIn,
                                CSystemStaffLayout layout, const CPageTemplateSet& templates,
                                const CSystemTemplateTable& table)
{
    m_document = document;
    CNewScoreSettings settings = settingsIn;
    int index = settings.systemType;
    // The table's last entry is the custom one: its score is built, not read.
    const bool built = index >= 0 && index == table.GetCount() - 1;
    // Whether the score is built was settled above from the type asked for, before index may move.
    // In a table of 10, type 9 with one staff is still built while index goes to the solo entry;
    // type 12 with one staff reads the solo entry's template file; type 12 with three staves stays
    // out of range and fails.
    if (index >= table.GetCount() - 1 && layout.staffCount == 1)
        index = table.FindByName("IDR_ST_SYSTEM_SOLO_PART");
    if (index < 0 || index >= table.GetCount())
        return false;
    if (!built) {
        const CString path = TemplateScorePath(table.GetTemplate(index).templateFile);
        if (path.IsEmpty()) {
            VL_LOG_WARNING("system template %d names no template score", index);
            return false;
        }
        CScoreReadStream stream(path, document);
        CString message;
        if (!stream.LoadFile() || !LoadFromStream(document, stream, message)) {
            VL_LOG_WARNING("template score %s could not be read: %s", path.c_str(), message.c_str());
            return false;
        }
    }
    if (built) {
        if (layout.staffCount < 1)
            CopySystemTemplateStaves(layout, table, index,
                                     templates.GetPaperKind() == CPageTemplate::kA4 ? 1 : 0);
        settings.CopyStaffValues(layout);
    }
    // Set after the load, so that the title and composer asked for stand over whatever the
    // template file brought.
    m_title = settings.title;
    m_composer = settings.composer;
    if (built) {
        CUndoTransaction transaction(document, nullptr, GetIdCounter());
        transaction.SetScoreOverride(this);
        InsertPartFromSettings(0, transaction, settings, layout, templates);
    }
    // Clamped before the casts: a tempo of 70000 becomes 65535, where the bare cast to 16 bits
    // would wrap it to 4464.
    SetDefaultTempo(static_cast<std::uint16_t>(std::clamp(settings.tempoBeat, 1, 9)),
                    static_cast<std::uint8_t>(std::clamp(settings.tempoDots, 0, 6)),
                    static_cast<std::uint16_t>(std::clamp(settings.tempo, 1, 65535)));
    RenumberParts();
    Repaginate(nullptr);
    // A built part was handed the page templates in SetUpFromSettings; a score read from a file
    // gets them only here and is then paginated again.
    if (!built) {
        CUndoTransaction transaction(document, nullptr, GetIdCounter());
        transaction.SetScoreOverride(this);
        ApplyPageTemplatesToParts(transaction, templates, true, nullptr);
        Repaginate(nullptr);
    }
    CollectPages();
    return GetPartCount() > 0;
}

CPart* CScore::InsertPartFromSettings(int index, CUndoTransaction& transaction,
                                      const CNewScoreSettings& settings, const CSystemStaffLayout& layout,
                                      const CPageTemplateSet& templates)
{
    const std::uint32_t partId = transaction.NewObjectId();
    CPart::GridIds ids;
    for (std::uint32_t& id : ids)
        id = transaction.NewObjectId();
    transaction.Begin(IDS_INSERT_PART);
    if (transaction.KeepsUndo())
        transaction.Execute(new COpPartIns(this, index, partId, ids));
    else
        InsertPartAt(index, partId, ids);
    CPart* part = FindPartById(partId);
    // Done before the level is closed, so that insertion and setup belong to one transaction
    // level. The insertion paginated the part before it was set up, hence the second pagination
    // below.
    if (part)
        part->SetUpFromSettings(transaction, settings, layout, templates);
    transaction.End();
    Repaginate(nullptr);
    CollectPages();
    return part;
}

void CScore::ApplyPageTemplatesToParts(CUndoTransaction& transaction, const CPageTemplateSet& templates,
                                       bool keepWidths, IProgressSink* progress)
{
    if (progress)
        progress->BeginStage(GetPartCount());
    for (const auto& part : m_parts) {
        // The paper and the fixed templates change; the part's recognized pages stay.
        CPageTemplateSet set = part->GetPageTemplates();
        set.SetPaperKind(templates.GetPaperKind());
        set.SetOrientation(templates.GetOrientation());
        for (int i = 0; i < CPageTemplateSet::kFixedCount; ++i)
            set.SetTemplate(i, templates.GetTemplate(i));
        // The edits above went to a copy; the part itself is changed only by this call. Progress
        // is counted in whole parts, so the call gets no sink of its own.
        part->ChangePageTemplates(transaction, set, keepWidths, nullptr);
        if (progress)
            progress->Step(1);
    }
    if (progress)
        progress->EndStage();
}

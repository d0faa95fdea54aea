#pragma once
// CTransposeJob: rewrites a list of measures for a change of clef, of key or of pitch. Every change goes
// through the elements' undoable change functions inside the transaction the caller opened, so one Undo
// takes the whole transposition back. It runs on the worker thread of a progress dialog; the chord
// editor that a transposed chord symbol may ask for is shown through the question sink's thread.

#include "score/TransposeContext.h"

#include <cstdint>
#include <vector>

class CLongChunkData;
class CMeasure;
class CNoteChunk;
class CStaff;
class CStemChunk;
class CUndoTransaction;
class IProgressSink;
class IQuestionSink;

struct CTransposeChoice
{
    int oldKey = 0; // sharps (positive) or flats (negative) shown when the choice was made
    int newKey = 0;
    int voice = -1; // voice slot 0..3 whose notes move, -1 for all
    bool adjustStems = false;
    bool moveRests = false;
    bool transposeSymbols = false;
    int mode = CTransposeContext::kKeyMode;
    int strategy = CTransposeContext::kKeepLineSpace;
    int oldClef = 1;
};

class CTransposeJob
{
public:
    CTransposeJob(std::vector<CMeasure*> measures, const CTransposeChoice& choice);

    // Arms the job. Clef mode: x the new clef kind, y octaves (-2..2). Key mode: x the key difference,
    // y the direction (CTransposeContext::Direction). Pitch mode: x semitones (-12..12).
    void SetMode(CUndoTransaction* transaction, int x, int y, bool askForChord);
    void SetQuestionSink(IQuestionSink* questions) { m_questions = questions; }
    // False (changing nothing) when not armed. It does not stop on Cancel: a half transposed score would
    // be worse than waiting.
    bool Run(IProgressSink* progress);
    // A note left the range the accidentals are tracked in, or its new position did not fit.
    bool HasFailed() const { return m_failed; }

    // The job function of a progress dialog.
    static bool RunJob(IProgressSink* progress, void* job);

private:
    struct RememberedTie
    {
        CStaff* staff = nullptr;
        std::uint32_t id = 0;
    };

    void TransposeMeasure(CMeasure& measure);
    void StartMeasureContexts(CMeasure& measure);
    void TransposeStem(CMeasure& measure, CStemChunk& stem);
    void TransposeNote(CMeasure& measure, CNoteChunk& note);
    void RememberTie(CStaff* staff, CLongChunkData& tie);
    // Spells a step position word (no accidental); false, leaving it, when the result does not fit.
    bool SpellStep(std::uint32_t step, std::uint32_t& result);
    void ChangeKeySignatures(IProgressSink* progress);
    void ChangeClefs(IProgressSink* progress);
    void DeleteBrokenTies();

    std::vector<CMeasure*> m_measures;
    CTransposeChoice m_choice;
    CUndoTransaction* m_transaction = nullptr;
    IQuestionSink* m_questions = nullptr;
    int m_x = 0;
    int m_y = 0;
    bool m_askForChord = false;
    bool m_armed = false;
    bool m_failed = false;
    int m_measureKey = 0;
    CTransposeContext m_source;
    CTransposeContext m_target;
    std::vector<RememberedTie> m_ties;
    // A stem's heads as they stood before the first moved (a move sorts the chord again); kept between
    // stems so that its room is made once.
    std::vector<CNoteChunk*> m_stemNotes;
};

/*
 * Gives the notes of a stem a shorter or longer played length, reading the percentage from the
 * stem's articulations on each render. Notes are reached from the score side, through the twin of
 * each head, and the results are kept in Generated(), which is emptied when the mark is off.
 */
#include "midi/MidiStaccatoTenuto.h"

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "midi/DurationEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceRender.h"

bool CMidiStaccatoTenuto::RemoveNote(CMidiNote* note)
{
    // What the note's lengthening made in its measure goes with it.
    if (note && note->GetMeasure())
        Generated().DeleteInMeasure(note->GetMeasure());
    return CMidiArticulationNoteAddingGroup::RemoveNote(note);
}

void CMidiStaccatoTenuto::Render(CMidiMeasure* measure)
{
    CStemChunk* stem = GetChunk();
    // A missing stem counts as bit 0x80 set, which here means no effect at all.
    const int amount = stem ? stem->GetArticulations().Get(m_staccato ? CArticulationSet::kStaccatoPercent
                                                                      : CArticulationSet::kTenutoPercent)
                            : 0x80;
    if (!stem || (amount & 0x80) != 0) {
        Generated().DeleteAll();
        return;
    }
    const int percent = amount & 0x7F;
    Generated().BeginRun(measure);
    const bool lastOfTrack = measure->GetTrack() && measure->GetTrack()->GetLastMeasure() == measure;
    for (const CNoteChunk* head : stem->GetNotes()) {
        CMidiNote* note = vl::perf::twinOf(head);
        // In a tied chain only the last note is changed.
        if (!vl::perf::qualifies(note, measure, this) || note->GetTieNext())
            continue;
        const int d = note->GetDuration();
        // With 480 ticks, staccato at 50 gives 240 and tenuto at 20 gives 576.
        int length = m_staccato ? d * percent / 100 : d + d * percent / 100;
        length = std::max(length, 1);
        // In the track's last measure the sound must end by the bar's end; a note starting there
        // or later gets no positive length and is skipped below.
        if (lastOfTrack)
            length = std::min(length, measure->GetLength() - note->GetTime());
        if (length > 0)
            vl::perf::setPlayedLength(note, length, &Generated());
    }
    Generated().EndRun();
    Generated().DeleteUncovered();
}

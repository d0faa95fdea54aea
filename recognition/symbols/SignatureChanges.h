#pragma once
// What can follow a barline at the front of a measure besides notes: naturals that cancel the key in
// force, a new key signature and a time signature; and the one time signature per system that the votes
// of its staves decide, with common and cut time confirmed on every stave by their shapes.

#include "recognition/driver/Rect16.h"

#include <cstdint>
#include <vector>

class CLocMgrTrash;
class CPageLocalizer;
class CPageRecognizer;
struct TStaveRecord;
struct TStaveSlice;
struct TStaveBlock;

constexpr int kSignStaves = 100;

// The boxes of one stave at one measure start: 0 the clef (or the barline), 1 to 7 the key's
// accidentals, 8 the end of the signatures (the time signature when there is one).
struct TSignRecord
{
    TRect16 r[9];
};

// One section of the sign block: the start of every stave (section 0), or the measure after one barline
// slot. Indexed by stave.
struct TSignSection
{
    std::int16_t clef[kSignStaves];
    std::int16_t key[kSignStaves];
    std::int16_t time[kSignStaves];
    TSignRecord records[kSignStaves];
};
static_assert(sizeof(TSignSection) == 7800);

// The staves of one system: the first stave index and the count.
struct TSystemStaves
{
    int first = 0, count = 0;
};

// At barline x of stave s: the key change (section.key[s] in: the key in force; out: the new key or 0),
// the time signature (section.time[s]) and their boxes (section.records[s]). 1 when either was found.
// strokes: the measure's blob list (entries x, width, height, centre row).
int FindSignatureChangeAtBarline(const CPageRecognizer& recognizer, CPageLocalizer& localizer, int s, int x,
                                 TSignSection& section, const TStaveRecord& record,
                                 const std::int16_t* strokes, std::int16_t* P);
// The naturals that cancel `key` after `box` (in: where to start; out: the naturals' box): the number of
// accidentals cancelled, 0 when none.
int FindCancellingNaturals(const CPageRecognizer& recognizer, int clefKind, int key, TRect16& box,
                           const TStaveRecord& record, const std::int16_t* strokes, std::int16_t* P);
// 1 when the shape holds on the stave whose lines the slice gives.
int ConfirmCutTime(const CPageRecognizer& recognizer, const TRect16& box, const TStaveSlice& slice,
                   std::int16_t* P);
int ConfirmCommonTime(const CPageRecognizer& recognizer, const TRect16& box, const TStaveSlice& slice,
                      std::int16_t* P);
// One time signature per system from its staves' votes, recorded in the localizer's time signature
// manager; the staves' time values and boxes of the section are set. Returns 1. A system whose first stave
// `unannounced` marks (a line's start that no courtesy signature announced) shows none.
int DecideSystemTimeSignatures(const CPageRecognizer& recognizer, CPageLocalizer& localizer,
                               const std::vector<TSystemStaves>& systems, TSignSection& section,
                               const TStaveBlock& block, std::int16_t* P,
                               const std::vector<bool>& unannounced = {});
void AddToTrashManager(CLocMgrTrash& trash, int stave, const TRect16& rect);
// Per stave of the page, whether its line follows one on the page where no stave runs on past its last
// barline (`runsOn`, per stave): no courtesy signature there announces a change of key or time, so the
// line starts with the signatures in force.
std::vector<bool> UnannouncedLineStarts(const std::vector<TSystemStaves>& systems,
                                        const std::vector<bool>& runsOn);
// Systems of a page that follow each other with as many staves, unannounced, hold one key on each stave: a
// key read at a line's start (`keys`, one key word per stave of the page, 0 none) becomes the one the same
// stave reads most often over such a run, on a tie the one of more signs, as a poor scan loses a key's
// signs far more often than it adds one where the key's next would stand. A stave that read none keeps
// none, and the key in force goes on; a one-sign key read where at least three lines, and more than twice
// as many as read it, read none becomes none too.
void SettleLineStartKeys(const std::vector<TSystemStaves>& systems, const std::vector<bool>& unannounced,
                         std::vector<int>& keys);

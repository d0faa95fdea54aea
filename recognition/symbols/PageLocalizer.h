#pragma once
// The page symbol localizer of one page recognizer: the per-kind managers that keep what the symbol
// passes find until the page is committed, the stem stores of the staves, and the passes that the symbol
// stage (SymbolStage.h) calls in its order. Managers commit into the page result only in CommitAll, in a
// fixed order; ResetPage clears everything at the end of every page.
//
// Passes whose recognizers are not part of the program yet are kept as passes that find nothing, so that
// the stage runs in its full order; they are virtual, which also lets a test record the order.

#include "platform/core/Dib.h"
#include "recognition/driver/Rect16.h"
#include "recognition/symbols/ArpeggioList.h"
#include "recognition/symbols/BitmapEraser.h"
#include "recognition/symbols/LocMgr.h"
#include "recognition/symbols/LocMgrBeam.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/OttavaFinder.h"
#include "recognition/symbols/SpannerLocalizer.h"
#include "recognition/symbols/StemStore.h"
#include "recognition/symbols/SymbolMatchers.h"
#include "recognition/symbols/TablatureReader.h"
#include "recognition/symbols/WholeNoteRecognizer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CPageRecognizer;
class CRecogPageResult;
class CTextRecognizer;
class IProgressSink;
class TGlyphClassifier;
class TJumpSignSearch;
class TStemCandidateFinder;
struct TBarlineList;
struct TRecogPageJob;
struct CTextLine;
struct TStaveBlock;

// The stem stores a page holds at most.
constexpr int kMaxStemStores = 64;

class CPageLocalizer
{
public:
    explicit CPageLocalizer(CPageRecognizer& recognizer);
    virtual ~CPageLocalizer();
    CPageLocalizer(const CPageLocalizer&) = delete;
    CPageLocalizer& operator=(const CPageLocalizer&) = delete;

    CPageRecognizer& Recognizer() const { return m_recognizer; }

    // The stem store of stave i (0..63), made on first use; CLocExc_BadNumStave outside, CLocExc_NoMemory
    // when it cannot be made.
    CLocStemStore& GetStemStore(int stave);
    // The stem store of stave i when it was made, else none.
    CLocStemStore* FindStemStore(int stave) const;
    CLocStem& GetStemRecord(int stave, int index);
    int StemStoreCount() const;
    // The blobs that the free-symbol passes of the page (this one, or the last one after the reset) tried in
    // pairs.
    int PairLoopBlobs() const { return m_pairLoopBlobs; }
    // The factor the page was enlarged by before recognition and the specks of dirt clear of its print
    // (TRecogPageJob::enlargement, clearSpecks).
    void SetPageScan(double enlargement, int clearSpecks)
    {
        m_enlargement = enlargement;
        m_clearSpecks = clearSpecks;
    }
    bool FindClefAt(TRect32& rect) const;

    // The passes in the symbol stage's order.
    // The clef at the stave's start (its kind, 0 for none) and its box; inside a measure, in a window.
    virtual int LocateStaveStartClef(const TStaveRecord& record, int stave, TRect16& rect);
    virtual int LocateMeasureStartClef(const TStaveRecord& record, int stave, TRect16& window);
    virtual void LocateFretboardDiagrams(const TStaveRefs& staves, std::int16_t* const* buffers, int stave);
    virtual bool TestOssiaMeasure(const TStaveRefs& staves, const std::int16_t* zones, int stave);
    virtual void ScanFreeSymbols(TRecogPageJob& job, TStaveBlock& block, IProgressSink* progress);
    virtual void FindMeasureStemCandidates(const TStaveRefs& staves, std::int16_t* const* buffers,
                                           const std::int16_t* zones, int stave);
    // A multi-measure rest in the measure, its number read from the page image.
    virtual bool TestMultiRestMeasure(const BITMAPINFOHEADER* page, const TStaveRecord& record,
                                      const std::int16_t* zones, TRect32& rest, int& count);
    virtual void FindJumpSigns(const TStaveRecord& record, const std::int16_t* zones,
                               std::int16_t* const* buffers, int stave);
    virtual void SetupStaveContext(int stave, const TStaveRecord& record, int high, int low);
    virtual void CollectStemCandidates(int stave, std::int16_t* const* buffers);
    virtual void MoveStemsToNeighbourStaves();
    virtual void ExamineStems();
    virtual void LocateBeams();
    virtual void RecognizeHeads();
    virtual void LocateBeamedNotes();
    virtual void LocateGraceNotes();
    virtual void ReadTablature(TRecogPageJob& job, TStaveBlock& block, IProgressSink* progress);
    virtual void FindOttavaLines(TRecogPageJob& job, TStaveBlock& block, IProgressSink* progress);
    virtual void EraseRecognizedSymbols(TRecogPageJob& job, TStaveBlock& block);
    virtual void ScanFreeSymbolsAgain(TRecogPageJob& job, TStaveBlock& block, IProgressSink* progress);
    virtual void LocateSpanners(TRecogPageJob& job, TStaveBlock& block, std::int16_t* const* buffers);
    virtual void DropDynamicsInsideWords(CTextRecognizer& text);
    // Keys, times, clefs and the other managers into the result, in that order.
    virtual void CommitAll(CRecogPageResult& result);
    // Clears every manager and the stem stores; called at the end of every page.
    virtual void ResetPage();

    // The page bitmap that the eraser's snapshot holds takes the place of the erased one, or gives it back.
    void SwapSavedBitmap();
    bool HasSavedBitmap() const { return m_saved != nullptr; }
    // The recognition setting "Fretboard Strings" minus one: the spaces between a diagram's strings (-2
    // when the setting is absent).
    int FretboardStringsLess1() const;
    // Rests take their dots and fermatas from the page through the localizer.
    IRestMarks& RestMarks();
    // The first dynamics or pedal mark (pedals first) whose rectangle meets the query: the query becomes it.
    bool IsClaimedByMarks(TRect32& rect) const;
    // Marks found inside recognized words are the words' letters: at most one mark of each kind goes per
    // word, of the kinds as long as the word or shorter (in characters).
    void DropMarksInsideWords(const std::vector<CTextLine>& lines);
    // A dynamics or pedal mark between two staves belongs to the stave whose notes it lies nearer to: it
    // is printed just beyond the notes of its own stave, which may push it nearer to the other stave's
    // lines. Measured from the lines, from the note groups of each stave that stand within a space of the
    // mark across, and from the stave's ties and slurs across the mark's columns.
    void AssignMarksToNearerNotes();
    CSymbol& MarkMatcher(EMark mark);
    // A fermata of a stem, or of a rest (its box grown by half its size), holds both corners of the query.
    bool IsFermataClaimed(const TRect32& rect) const;
    // A stem's fermata zone holds both corners of the query, or a rest's rectangle holds it: an arc there is
    // the fermata's or the rest's.
    bool IsInHeadZoneOrRest(const TRect32& rect) const;
    // The first rest of kind 5 meeting the query: the query becomes its rectangle.
    bool IsClaimedByRestKind5(TRect32& rect) const;
    // A chord symbol over the query: overlapping it across, the query's top from a chord height above the
    // chord to its bottom, the query's bottom lower than half a chord height above it.
    bool IsClaimedByGuitarChord(const TRect32& rect) const;
    // Octave labels and frets are read from the page image: the characters of a page rectangle, left to
    // right, and a rectangle as one digit (read again with its ink thickened where it reads as none). The
    // page is converted for a reader once, at its first read.
    static TGlyphReader PageTextReader(const BITMAPINFOHEADER* page);
    static TNumberReader PageNumberReader(const BITMAPINFOHEADER* page);
    // An octave line's rectangle meets the rectangle.
    bool IsClaimedByOttava(const TRect32& rect) const { return ottavas.IsClaimed(rect); }
    // The two admission values of a stave's beams, both 1 after every reset; CLocExc_BadNumStave outside
    // 0..63.
    std::array<std::int32_t, 2>& GetStavePair(int stave);

    CLocMgrTrash trash;
    CLocMgrGuitar guitars;
    CLocMgrGuitarChord guitarChords;
    CLocMgrText texts;
    CLocMgrClef clefs;
    CLocMgrKeySign keys;
    CLocMgrTimeSign times;
    CLocMgrRest rests;
    CLocMgrBarline barlines;
    CLocMgrJumps jumps;
    CLocMgrMultiMeasureRests multiRests;
    CLocMgrGraceNotes graceNotes;
    CLocMgrOssia ossias;
    CLocMgrMeasureRepeat measureRepeats;
    CLocMgrLongPedal longPedals;
    CLocMgrBeam beams{this};
    CBitmapEraser eraser;
    COttavaFinder ottavas;
    CTablatureReader tablature;
    // Slurs, ties and hairpins, found on the page before erasing.
    CSpannerLocalizer spanners;
    // The wavy strokes the second free-symbol pass finds, committed as the arpeggios of the chords beside.
    TArpeggioList arpeggios{this};
    std::array<CDynamicSymbol, kDynamicMarks> dynamics{
        CDynamicSymbol{EMark::PPPP}, CDynamicSymbol{EMark::PPP},  CDynamicSymbol{EMark::PP},
        CDynamicSymbol{EMark::P},    CDynamicSymbol{EMark::MP},   CDynamicSymbol{EMark::FP},
        CDynamicSymbol{EMark::MF},   CDynamicSymbol{EMark::F},    CDynamicSymbol{EMark::FF},
        CDynamicSymbol{EMark::FFF},  CDynamicSymbol{EMark::FFFF}, CDynamicSymbol{EMark::SF},
        CDynamicSymbol{EMark::SFZ}};
    CPedalSymbol pedalDown{EMark::Ped};
    CPedalSymbol pedalRelease{EMark::Star};
    // Heads without stems that the second free-symbol pass found (each went to the stemless groups too).
    std::vector<TStemlessHead> stemlessHeads;

    // A stem of the stave, with heads or without, ends at or beside the head's rectangle.
    bool TouchesStem(int stave, const TRect32& head) const;
    // A clef, key or time signature or a rest meets the query: the query becomes its rectangle.
    bool IsClaimedBySymbol(TRect32& rect) const;

    // One stem with its heads as a chord of stave `stave` (selected in the result's slot 0), in `beam`
    // when given, whose beams at stem end `end` (0 top, 1 bottom) give the duration; committed = 1.
    void CommitStem(CRecogPageResult& result, CLocStem& stem, int stave, CBeamChunkData* beam, int end,
                    int staveOffset);

    // Repairs under symbols found after the note groups (PageLocalizerRepairs.cpp).
    // A tenuto read on ledger lines, the stem's own or a neighbouring stem's, is the line.
    void DropTenutosOnLedgers(CLocStemStore& store);
    // Dots read right of a note group that an eighth or sixteenth rest covers are the rest's.
    void DropDotsUnderRests();
    // A key signature that is a note's accidental goes; an accidental read inside a key signature and
    // away from its head was one of the key's signs and goes.
    void DropAccidentalsUnderKeys();

    // Marks read at the stems that belong to other symbols (PageLocalizerClaims.cpp).
    // The rectangle spanned by the two ends of a beam meets the query (closed edges): the query becomes it.
    bool IsClaimedByBeam(TRect32& rect) const;
    // A down-bow on a guitar frame or a beam, a fermata on a guitar frame, an up-bow or a strong accent
    // below on an eighth rest, the strong accent also on a dynamics or pedal mark: each is the other
    // symbol and goes. A mark that overlapping groups of a stave both read stays with the nearer group.
    void DropClaimedMarks();
    // A mark between two staves that a group of each read (below the upper group, above the lower one)
    // stays with the group nearer to it.
    void SettleMarksAcrossStaves();

    // The note groups' erase (PageLocalizerRepairs.cpp): every group wiped from the working page, then
    // the accidentals that a second search beside the heads finds on the erased page (duplicates between
    // neighbouring groups dropped first).
    void EraseNoteGroups();
    void FindAccidentalsOnErasedPage();
    // Of two neighbouring groups that meet, the first (the right one) gives up accidentals both hold.
    void DropDuplicateAccidentals(CLocStemStore& store);

private:
    // Every stem of every stave that holds heads, with its store.
    template <class Visit> void forEachNoteGroup(Visit visit)
    {
        for (auto& store : m_stores)
            if (store)
                for (int i = 0; i < store->Count(); ++i)
                    if (store->At(i).headCount > 0)
                        visit(*store, store->At(i));
    }
    // The rests with their dots and fermatas; a rest's dots stand in the middle of a space, as a head's do.
    void CommitRests(CRecogPageResult& result);
    // The stems that hold heads, as chords of the stave they were found on.
    void CommitStems(CRecogPageResult& result);
    int CountHeadDots(const CLocStem& stem, int stave);
    void DropRestsInsideNoteGroups();
    // After the heads: stems of two voices are split, stems whose heads overlap settle them, and
    // implausible note groups go; beams follow every removal and insertion. Stems without heads stay:
    // a whole note is not read beside one (its head is a missed head of the stem).
    void CleanUpStems(int stave, CLocStemStore& store);
    void RemoveStem(int stave, CLocStemStore& store, int i);
    CPageRecognizer& m_recognizer;
    std::array<std::unique_ptr<CLocStemStore>, kMaxStemStores> m_stores;
    std::array<std::array<std::int32_t, 2>, 64> m_stavePairs;
    std::unique_ptr<IRestMarks> m_restMarks;
    std::unique_ptr<TGlyphClassifier> m_jumpClassifier;
    std::unique_ptr<TJumpSignSearch> m_jumpSearch;
    int m_jumpStave = -1;
    int m_pairLoopBlobs = 0;
    double m_enlargement = 1.0;
    int m_clearSpecks = 0;
    // The page before erasing (the eraser's snapshot) and, while swapped in, the bitmap it stands for.
    std::unique_ptr<BYTE[]> m_saved;
    BITMAPINFOHEADER* m_swappedOut = nullptr;
    std::unique_ptr<TStemCandidateFinder> m_finder;
    std::unique_ptr<TStemCandidateList> m_candidates;
    std::vector<TRect32> m_clefRects;
    // The clef changes of each stave on this page, in x order (ClefLocator.h), made on the first search.
    static constexpr int kClefChangeStaves = 64;
    std::vector<std::int16_t> m_clefChanges;
};

#pragma once
// The page symbol localizer of one page recognizer: the per-kind managers that keep what the symbol
// passes find until the page is committed, the stem stores of the staves, and the passes that the symbol
// stage (SymbolStage.h) calls in its order. Managers commit into the page result only in CommitAll, in a
// fixed order; ResetPage clears everything at the end of every page.
//
// Passes whose recognizers are not part of the program yet are kept as passes that find nothing, so that
// the stage runs in its full order; they are virtual, which also lets a test record the order.

#include "recognition/driver/Rect16.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/StemStore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CPageRecognizer;
class CRecogPageResult;
class CTextRecognizer;
class IProgressSink;
class TStemCandidateFinder;
struct TBarlineList;
struct TRecogPageJob;
struct TStaveBlock;

// One located symbol: stave index, rectangle and a value.
struct TLocMgrData
{
    std::int32_t stave = 0;
    TRect32 rect;
    std::int32_t value = 0;
};

// The base of every symbol manager: its own list of records.
class CLocMgr
{
public:
    virtual ~CLocMgr() = default;
    void AddRecord(int stave, const TRect32& rect, int value);
    int Count() const { return int(m_records.size()); }
    const TLocMgrData& At(int i) const { return m_records[std::size_t(i)]; }
    virtual void Clear() { m_records.clear(); }
    // Sorts the records, then commits them in order, selecting each record's stave in slot 0 of the
    // result when it differs from the previous record's.
    virtual void CommitAll(CRecogPageResult& result);

protected:
    virtual void Sort();
    // One record into the result, whose slot 0 has the record's stave selected.
    virtual void Commit(CRecogPageResult& /*result*/, const TLocMgrData& /*record*/) {}
    std::vector<TLocMgrData> m_records;
};

// Clefs: value = clef kind, plus 128 for a clef inside a measure.
class CLocMgrClef : public CLocMgr
{
protected:
    void Commit(CRecogPageResult& result, const TLocMgrData& record) override;
};

// Barlines (kept, never committed): sorted by stave, then by left x.
class CLocMgrBarline : public CLocMgr
{
public:
    void AddSorted(int stave, const TRect32& rect);
    void CommitAll(CRecogPageResult&) override {}
};

// What the trash manager holds is only erased from the working page; it makes nothing in the score.
class CLocMgrTrash : public CLocMgr
{
public:
    void CommitAll(CRecogPageResult&) override {}
};

struct TKeySignRecord
{
    std::int32_t stave = 0;
    bool flats = false;
    TRect32 rect;
    std::int32_t count = 0;
    TRect16 accidentals[8];
};

class CLocMgrKeySign
{
public:
    // Takes at most the first 8 rectangles; a count of 0 (a key cancelled by naturals) is kept too.
    void AddKey(int stave, bool flats, int count, const TRect16* rects);
    int Count() const { return int(m_records.size()); }
    const TKeySignRecord& At(int i) const { return m_records[std::size_t(i)]; }
    void Clear() { m_records.clear(); }
    void CommitAll(CRecogPageResult& result);

private:
    std::vector<TKeySignRecord> m_records;
};

constexpr int kTimeSignRects = 100;

struct TTimeSignRecord
{
    std::int32_t stave = 0;
    TRect32 rect;
    std::int32_t numerator = 0, denominator = 0;
    std::vector<TRect32> rects; // one per stave of the system, at most 100
    std::vector<std::int32_t> staves;
};

class CLocMgrTimeSign
{
public:
    // A new record for the first stave of a system (or when none is held); otherwise the rectangle joins
    // the last record when it has the same numerator and denominator.
    void Add(bool firstOfSystem, int stave, const TRect32& rect, int numerator, int denominator);
    int Count() const { return int(m_records.size()); }
    const TTimeSignRecord& At(int i) const { return m_records[std::size_t(i)]; }
    void Clear() { m_records.clear(); }
    void CommitAll(CRecogPageResult& result);

private:
    std::vector<TTimeSignRecord> m_records;
};

// A stemless head found by the free-symbol pass.
struct TStemlessHead
{
    std::int32_t stave = 0;
    TRect16 rect;
    std::int32_t position = 0;
    std::int32_t ledgers = 0;
};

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
    CLocStem& GetStemRecord(int stave, int index);
    int StemStoreCount() const;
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
    virtual bool TestMultiRestMeasure(const TStaveRecord& record, const std::int16_t* zones, TRect32& rest,
                                      int& count);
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

    CLocMgrTrash trash;
    CLocMgrClef clefs;
    CLocMgrKeySign keys;
    CLocMgrTimeSign times;
    CLocMgrBarline barlines;
    CLocMgr multiRests;
    // Heads without stems found by the free-symbol pass (kept for the stemless groups).
    std::vector<TStemlessHead> stemlessHeads;

private:
    CPageRecognizer& m_recognizer;
    std::array<std::unique_ptr<CLocStemStore>, 64> m_stores;
    std::unique_ptr<TStemCandidateFinder> m_finder;
    std::unique_ptr<TStemCandidateList> m_candidates;
    std::vector<TRect32> m_clefRects;
    // The clef changes of each stave on this page, in x order (ClefLocator.h), made on the first search.
    static constexpr int kClefChangeStaves = 64;
    std::vector<std::int16_t> m_clefChanges;
};

#pragma once
// The symbol managers of the page symbol localizer: one list of located symbols per kind, filled by the
// symbol passes, asked whether a rectangle is already taken, wiped from the working bitmap by the eraser,
// and committed into the page result once at the end of the page, stave by stave and right to left.
//
// Every manager shares the virtual operations of `CLocMgr`; a kind differs in its record (which starts
// with the common head `TLocMgrData`), in how records are added and in the operations it overrides.
// Records are held by value in the manager of their kind, so each is freed as what it is.

#include "recognition/driver/Rect16.h"
#include "score/records/GuitarChunkData.h"

#include <cstdint>
#include <limits>
#include <vector>

class CBitmapEraser;
class CRecogPageResult;

// The head of every record: page-wide stave index, page rectangle, a code of the kind.
struct TLocMgrData
{
    std::int32_t stave = 0;
    TRect32 rect;
    std::int32_t value = 0;
};

class CLocMgr
{
public:
    virtual ~CLocMgr() = default;

    // Records of lower staves first; on one stave the larger left edge first.
    virtual int Compare(int i, int j) const;
    virtual int Swap(int i, int j) = 0;
    virtual int GetCount() const = 0;
    // Record i into the result, whose slot `cursor` has the record's stave selected.
    virtual void Commit(int /*i*/, CRecogPageResult& /*result*/, int /*cursor*/) {}
    virtual void Clear() = 0;
    virtual void Sort();
    // Sorts, then commits every record, selecting a record's stave in the cursor slot when it differs from
    // the previous record's; records of a stave that cannot be selected are skipped. Returns the number of
    // records.
    virtual int CommitAll(CRecogPageResult& result, int cursor);
    // Wipes every record's rectangle from the working bitmap.
    virtual void Erase(CBitmapEraser& eraser) const;
    // The head of record i; CLocExc_BadNum outside 0..count-1.
    virtual const TLocMgrData& Head(int i) const = 0;
    // Removes record i (the later ones move down); CLocExc_BadNum outside the range.
    virtual void RemoveAt(int i) = 0;

    int Count() const { return GetCount(); }
    // The first record whose rectangle meets the query (closed edges): the query becomes that rectangle and
    // the record's index is returned; -1 when none.
    int FindHit(TRect32& query) const;
    bool IsHit(TRect32& query) const { return FindHit(query) >= 0; }
};

// A manager of records of one type.
template <class Record> class TLocMgrOf : public CLocMgr
{
public:
    int Swap(int i, int j) override;
    int GetCount() const override { return int(m_records.size()); }
    void Clear() override { m_records.clear(); }
    const TLocMgrData& Head(int i) const override { return At(i); }
    void RemoveAt(int i) override;
    const Record& At(int i) const;
    Record& At(int i);

protected:
    // False when the record cannot be stored (nothing is stored then).
    bool Append(const Record& record);
    std::vector<Record> m_records;
};

// Records that only their head describes (value as the kind says).
class CLocMgrPlain : public TLocMgrOf<TLocMgrData>
{
public:
    void AddRecord(int stave, const TRect32& rect, int value) { Append(TLocMgrData{stave, rect, value}); }
};

// What the trash manager holds is only erased from the working page; it makes nothing in the score.
class CLocMgrTrash : public CLocMgrPlain
{
public:
    void Sort() override {}
    int CommitAll(CRecogPageResult&, int) override { return Count(); }
};

// Guitar frames: near-duplicates (each edge within 4 pixels) are dropped, the others kept grown by 3 pixels
// to the right and below.
class CLocMgrGuitar : public CLocMgrPlain
{
public:
    void Add(int stave, const TRect32& rect);
    void Sort() override {}
    int CommitAll(CRecogPageResult&, int) override { return Count(); }
    // The intersection hit with each record's top lowered by a sixth of its height.
    bool IsHit(TRect32& query) const;
};

struct TGuitarChordRecord : TLocMgrData
{
    CGuitarChunkData chord;
};

class CLocMgrGuitarChord : public TLocMgrOf<TGuitarChordRecord>
{
public:
    void Add(int stave, const TRect32& rect, const CGuitarChunkData& chord);
    void Commit(int i, CRecogPageResult& result, int cursor) override;
};

// Words are held by the text recognizer; no pass adds records here.
class CLocMgrText : public CLocMgrPlain
{
public:
    void Sort() override {}
    int CommitAll(CRecogPageResult&, int) override { return Count(); }
};

// Clefs: value = clef kind, plus 128 for a clef inside a measure.
class CLocMgrClef : public CLocMgrPlain
{
public:
    void Commit(int i, CRecogPageResult& result, int cursor) override;
    // A clef whose code (read as a signed byte) is not negative and whose low four bits are 1 is erased with
    // a sixth of its height more above and below, for the curl that reaches past its box.
    void Erase(CBitmapEraser& eraser) const override;
};

constexpr int kKeySignRects = 8;

struct TKeySignRecord : TLocMgrData
{
    bool flats = false;
    std::int32_t count = 0; // accidental rectangles stored
    TRect16 accidentals[kKeySignRects];
};

class CLocMgrKeySign : public TLocMgrOf<TKeySignRecord>
{
public:
    // Keeps at most the first 8 rectangles, the record's rectangle their union; a count of 0 (a key
    // cancelled by naturals) is kept too.
    void AddKey(int stave, bool flats, int count, const TRect16* rects);
    void Commit(int i, CRecogPageResult& result, int cursor) override;
    void Erase(CBitmapEraser& eraser) const override;
};

constexpr int kTimeSignRects = 100;

// One time signature of a system: the record's rectangle is the union of one rectangle per stave.
struct TTimeSignRecord : TLocMgrData
{
    std::int32_t numerator = 0, denominator = 0;
    std::vector<TRect32> rects; // at most 100
    std::vector<std::int32_t> staves;
};

class CLocMgrTimeSign : public TLocMgrOf<TTimeSignRecord>
{
public:
    // A new record for the first stave of a system (or when none is held); otherwise the rectangle joins
    // the last record when it has the same numerator and denominator and fewer than 100 rectangles.
    void Add(bool firstOfSystem, int stave, const TRect32& rect, int numerator, int denominator);
    // Each stave's rectangle is committed on its own stave: the converter places the signature per staff.
    void Commit(int i, CRecogPageResult& result, int cursor) override;
    void Erase(CBitmapEraser& eraser) const override;
};

// What the rest commit asks of the page: the fermata over or under a rest (4 above, 8 below, else 0) and
// the next augmentation dot in a window.
class IRestMarks
{
public:
    virtual ~IRestMarks() = default;
    virtual int FindFermata(const TLocMgrData& rest, TRect32& fermata) = 0;
    virtual bool FindDot(const TRect32& window, int minimum, int maximum, TRect32& dot) = 0;
    // The interline of the stave, 0 when unknown.
    virtual int Interline(int stave) = 0;
};

struct TRestRecord : TLocMgrData
{
    TRect32 fermata; // empty until the commit
};

class CLocMgrRest : public TLocMgrOf<TRestRecord>
{
public:
    // Dropped when a held rest of the same kind meets it.
    void Add(int stave, const TRect32& rect, int kind);
    // Without marks, rests are committed without dots and fermatas.
    void SetMarks(IRestMarks* marks) { m_marks = marks; }
    void Commit(int i, CRecogPageResult& result, int cursor) override;
    // Augmentation dots right of the rest, at most 3, none reaching `limit`, each starting within 0.55 of an
    // interline of the rest (or of `after`, where ink the dots are set past reaches beyond the rest's box,
    // such as a flag's tail) or of the dot before it.
    static int CountDots(IRestMarks& marks, const TLocMgrData& rest, int interline,
                         int limit = std::numeric_limits<int>::max(), int after = 0);

private:
    IRestMarks* m_marks = nullptr;
};

// Barlines (kept, never committed): ordered by stave, then by left edge.
class CLocMgrBarline : public CLocMgrPlain
{
public:
    // Inserted after the last record of a lower stave or a smaller left edge.
    void Add(int stave, const TRect32& rect);
    int CommitAll(CRecogPageResult&, int) override { return Count(); }
};

// Jump signs: value = the letter the classifier answered, S for the segno sign, C for the coda sign.
class CLocMgrJumps : public CLocMgrPlain
{
public:
    void Commit(int i, CRecogPageResult& result, int cursor) override;
};

// Multi-measure rests: value = the number of measures.
class CLocMgrMultiMeasureRests : public CLocMgrPlain
{
public:
    void Commit(int i, CRecogPageResult& result, int cursor) override;
};

class CLocMgrGraceNotes : public CLocMgrPlain
{
public:
    // Dropped when any held record meets it.
    void Add(int stave, const TRect32& rect, int value);
    void Commit(int i, CRecogPageResult& result, int cursor) override;
};

class CLocMgrOssia : public CLocMgrPlain
{
public:
    int CommitAll(CRecogPageResult&, int) override { return Count(); }
};

// Measure repeats: value = the repeat's code.
class CLocMgrMeasureRepeat : public CLocMgrPlain
{
public:
    void Sort() override {}
    void Commit(int i, CRecogPageResult& result, int cursor) override;
};

struct TLongPedalRecord : TLocMgrData
{
    std::vector<int> marks; // the x of each pedal change along the line
};

class CLocMgrLongPedal : public TLocMgrOf<TLongPedalRecord>
{
public:
    void Add(int stave, const TRect32& rect, const std::vector<int>& marks);
    void Commit(int i, CRecogPageResult& result, int cursor) override;
    // Open edges: rectangles that only touch do not meet. The query is not changed.
    bool IsHit(const TRect32& query) const;
};

#pragma once
// CRecogPageResult: what one recognized page becomes. It owns a page score of its own with one part
// whose grid holds the page's lines as measure columns and its staves as staves, and keeps what lets the
// recognition passes address that grid by page geometry: the stave layout (a group per line, an entry
// per stave), four cursor slots that select a line and a stave, the page's dpi and page template, and
// the page's statistics. Its converters are the only way recognized symbols become score elements.
//
// A line is one recognized system of the page; in the grid a system (CSystem) is one measure column, so
// a line is one or more consecutive columns. Page x and y are pixels; lengths in the score are 1/9144
// inch (pixels x 9144 / dpi); element positions are 1/32768 of a measure after its content start.
//
// The page score draws provisional ids from a counter of its own, so that the recognition threads share
// no counter; the run gives every object a fresh id from the document's counter when it commits.

#include "elements/UndoTransaction.h"
#include "host/ScoreHost.h"
#include "platform/core/Geometry.h"
#include "recognition/run/RecogStaveLayout.h"
#include "score/records/PageTemplate.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CAccelerandoChunkData;
class CAll8ChunkData;
class CArpeggioChunk;
class CBarlineChunk;
class CBeamChunkData;
class CCrescendoChunkData;
class CGuchLibrary;
class IQuestionSink;
class CGuitarChordChunk;
class CGuitarChunkData;
class CHairpinChunkData;
class CJumpChunk;
class CLongPedalChunkData;
class CPedalChunk;
class CSlurChunkData;
class CTabulatureNoteChunk;
class CTabulatureStemChunk;
class CTextChunk;
class CTieChunkData;
class CTrillChunkData;
class CTupletChunkData;
class CVerticalEventChunk;
class CString;
class CClefChunk;
class CDynaSymbolChunk;
class CKeySignatureChunk;
class CNoteChunk;
class CRestChunk;
class CTempoSymbolChunk;
class CTimeSignatureChunk;
class CMeasure;
class CMeasureChunk;
class CPart;
class CScore;
class CStaff;
class CStemChunk;
class CSystem;
struct TRecogPageJob;
struct TRecogSummary;
struct TStaveBlock;
struct TStaveRecord;

// The page statistics of a result: systems, pages, widest and narrowest line (staves, count, page).
struct TRecogPageStatistics
{
    std::int32_t systems = 0;
    std::int32_t pages = 0;
    std::int32_t widestStaves = 0;
    std::int32_t widestCount = 0;
    std::int32_t widestPage = 0;
    std::int32_t narrowestStaves = 0x7fffffff;
    std::int32_t narrowestCount = 0;
    std::int32_t narrowestPage = 0;
};

class CRecogPageResult
{
public:
    static constexpr int kSlots = 4;
    static constexpr int kNext = 32767;
    // Program setting: part linking (0 pairs staves from the bottom).
    static constexpr UINT kPartLinkingSetting = 524;
    static constexpr UINT kLimitToTripletsSetting = 533;

    // The page score reads the document's settings through `document` (may be null); its ids are its own.
    CRecogPageResult(IScoreHost* document, std::uint32_t runOption);
    ~CRecogPageResult();
    CRecogPageResult(const CRecogPageResult&) = delete;
    CRecogPageResult& operator=(const CRecogPageResult&) = delete;

    CScore* GetPageScore() const { return m_score.get(); }
    CPart* GetPart() const { return m_part; }
    std::uint32_t NewId();
    int GetState() const { return m_state; }
    bool IsNewPart() const { return m_newPart; }
    void SetNewPart(bool newPart) { m_newPart = newPart; }
    // The page's place in the run, from 1 (what the summary names).
    int GetRunPage() const { return m_runPage; }
    void SetRunPage(int page) { m_runPage = page; }
    int GetDpi() const { return m_dpi; }
    int GetPageIndex() const { return m_pageIndex; }
    const CPageTemplate& GetPageTemplate() const { return m_pageTemplate; }
    const TRecogPageStatistics& GetStatistics() const { return m_statistics; }
    CRecogStaveLayout* GetStaveLayout() const { return m_layout.get(); }
    const std::vector<CSystem*>& GetLines() const { return m_lines; }
    std::uint32_t GetRunOption() const { return m_runOption; }

    // Life cycle.
    void BeginPart();
    void ReleasePart();
    void BeginPage(const TRecogPageJob* job, int pageNumber, const CPageTemplate& page, int dpi);
    void AddStaves(const TStaveBlock& block);
    int AddLine(const TStaveBlock& block, int first);
    void SetShownStaves(CSystem* column, int n);
    void SetVerticalDistances();
    void EndPage();
    // Main staves of the part.
    int GetStaveCount() const;

    // Cursor slots 0..3: a line and a stave of it, -1 where not positioned.
    void ResetCursor(int slot);
    void ResetStave(int slot);
    void CopyCursor(int from, int to);
    int GetLineIndex(int slot) const;
    int GetStaveIndex(int slot) const;
    bool SelectSystem(int slot, int index);
    bool SelectStaveInSystem(int slot, int index);
    bool SelectStave(int slot, int n);
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    int GetLineStaveCount(int slot) const;
    TRecogLineGroup* GetLineGroup(int slot) const;
    TRecogStaveEntry* GetStaveEntry(int slot) const;
    // The entry's number over all lines; -1 when not positioned.
    int GetStaveNumber(int slot) const;
    CMeasure* GetCurrentMeasure(int slot) const;
    CStaff* GetCurrentStaff(int slot) const;
    bool SelectStaveNearestY(int slot, int y);
    bool SelectStaveBelowY(int slot, int y);
    bool SelectFirstStaveBelowY(int slot, int y);

    // Geometry. Offsets are 1/9144 inch from the line's (or column's) left edge.
    CSystem* FindColumnAt(int slot, std::int32_t d, std::int32_t& offset) const;
    CMeasure* GetMeasureAtX(int slot, std::int32_t x, std::int32_t& offset) const;
    // Position 0..32768 of an offset in the measure's column, after its content start.
    std::int32_t PageXToPosition(const CMeasure* measure, std::int32_t offset) const;
    std::int32_t GetContentStart(const CMeasure* measure) const;
    void WidenContentStart(CMeasure* measure, std::int32_t offset);
    CBarlineChunk* AddBarline(int slot, int x);
    void CollectLineElements(int slot, std::vector<CMeasureChunk*>& list) const;
    bool IsAtLineStart(const CMeasureChunk* element) const;
    bool IsAtLineEnd(const CMeasureChunk* element) const;
    // Pixels to 1/9144 inch at the page's dpi.
    std::int32_t ToUnits(int pixels) const;
    // The shown measure of a column whose shown index is `n`.
    static CMeasure* ShownMeasure(const CSystem* column, int n);
    // Overlap of a staff with the staff above on this page (1/9144 inch), 0 when none.
    std::int32_t GetStaffOverlap(const CStaff* staff) const;

    // Statistics of the summary.
    void AddToSummary(TRecogSummary& summary) const;

    // Converters: page pixels in, score elements made with fresh ids, placed and attached; none when
    // the symbol lies outside every measure of the slot's line.
    // A clef (kind, bit 128 for a change inside the measure). A start clef stands at 0 and widens the
    // measure's content start to its right edge.
    CClefChunk* AddClef(int slot, int left, int top, int right, int bottom, int kind);
    // Accidental kind 32 flats or 128 sharps.
    CKeySignatureChunk* AddKeySignature(int slot, int left, int top, int right, int bottom, int kind,
                                        int count);
    // A symbol code (4 common, 2 cut time) comes as first value 0. A signature at the line's end is a
    // courtesy signature and makes nothing.
    CTimeSignatureChunk* AddTimeSignature(int slot, int left, int top, int right, int bottom, int first,
                                          int second);
    bool SetMultiRestCount(int slot, int left, int top, int right, int bottom, int count);
    bool SetMeasureRepeat(int slot, int left, int top, int right, int bottom, bool onlyIfEmpty);
    CDynaSymbolChunk* AddDynamicMark(int slot, int left, int top, int right, int bottom, int level);
    // Kind 1 the pedal-down sign, 0 the release.
    CPedalChunk* AddPedalMark(int slot, int left, int top, int right, int bottom, int kind);
    CTempoSymbolChunk* AddTempoMark(int slot, int left, int top, int right, int bottom, int value);
    // Jump kinds: 6 from the segno sign, 8 from the coda sign, others from the text pass. The barline is
    // the column's opening one in the column's left half, else its closing one; a barline carries each
    // kind once, and a to-coda (9) takes the place of a coda (8).
    CJumpChunk* AddJumpMark(int slot, int left, int top, int right, int bottom, int kind);
    // The number (0 becomes 255, "not numbered yet") on the barline where the ending begins; the end flag
    // on the barline where it ends. False when neither barline is found.
    bool AddEnding(int slot, int left, int top, int right, int bottom, bool begins, bool ends, int number);
    // A chord symbol; `value` is its display mode. With `lookUp` (a name read without a diagram) the chord
    // takes the library's record of its name, or loses its diagram when the library lacks the name; then
    // its diagram is matched against the library, preferring the spelling of the key in force.
    CGuitarChordChunk* AddGuitarChord(int slot, int left, int top, int right, int bottom,
                                      const CGuitarChunkData& chord, bool lookUp, int value);
    // The user's chord library (else the program's), loaded on the page's first chord.
    CGuchLibrary& GetChordLibrary();
    // Where the library's load failures are told; none: they are not told.
    void SetQuestionSink(IQuestionSink* questions) { m_questions = questions; }
    // Chord lines seen and the sum of their line heights (pixels), for the chord pass's statistics.
    std::int32_t GetChordLineCount() const { return m_chordLines; }
    std::int32_t GetChordLineHeights() const { return m_chordLineHeights; }
    // A text at page point (x, y) (its bottom; height in pixels) in the page score's recognition style of its
    // size (points) and slant, in the measure of the staff it stands nearest to.
    CTextChunk* AddText(int slot, int x, int y, const CString& text, int height, bool italic);

    // Converters: notes, rests and beams. A stem becomes the current stem; notes join it.
    CStemChunk* AddChordStem(int slot, int x, int code, int dots, bool up, CBeamChunkData* beam);
    void SetStemLength(int slot, CStemChunk* stem, bool up, int top, int bottom);
    CNoteChunk* AddNote(int slot, int code, int accidental, int staffOffset, int left, int top, int right,
                        int bottom);
    CStemChunk* AddGraceNote(int slot, int left, int top, int right, int bottom, int code);
    CRestChunk* AddRest(int slot, int x, int code, int dots, int left, int top, int right, int bottom);
    CBeamChunkData* AddBeam(int slot, int beginY, int endY);
    CStemChunk* GetCurrentStem() const { return m_currentStem; }
    CTabulatureStemChunk* AddTabStem(int slot, int left, int top, int right, int bottom, int code, int dots);
    CTabulatureNoteChunk* AddTabNote(int slot, CTabulatureStemChunk* stem, int string, int fret, int left,
                                     int top, int right, int bottom);
    CArpeggioChunk* AddArpeggio(int slot, CVerticalEventChunk* event, int left, int top, int right,
                                int bottom, CArpeggioChunk* partner);

    // Converters: spanners from the rectangle's left edge to its right edge, at its vertical centre.
    CHairpinChunkData* AddHairpin(int slot, int left, int top, int right, int bottom, bool crescendo);
    CCrescendoChunkData* AddCrescendoWord(int slot, int left, int top, int right, int bottom, int value);
    CAccelerandoChunkData* AddAccelerando(int slot, int left, int top, int right, int bottom, int value);
    CTrillChunkData* AddTrill(int slot, int left, int top, int right, int bottom);
    CAll8ChunkData* AddOttavaLine(int slot, int left, int top, int right, int bottom);
    // A pedal bracket along the rectangle's bottom, as tall as the rectangle, pressed at its left edge and
    // released at its right edge, re-pedalled at each x of `steps` in order up to the first outside the line.
    CLongPedalChunkData* AddLongPedal(int slot, int left, int top, int right, int bottom,
                                      const std::vector<int>& steps);
    // With "Limit to Triplets" on, only number 3. A rectangle given upside down (top below bottom) asks for
    // the bracket below the notes.
    CTupletChunkData* AddTuplet(int slot, int left, int top, int right, int bottom, int number);
    // A tie when the ends meet notes that fit one, else a slur when allowed; `kind` tells which (the
    // palette command of the tie or the legato).
    bool AddSlurOrTie(int slot, int x1, int y1, int x2, int y2, bool below, const RECT& core,
                      const RECT& span, bool allowSlur, int& kind);
    CTieChunkData* AddTie(int slot, int x1, int y1, int x2, int y2, bool below, const RECT& span);
    CSlurChunkData* AddSlur(int slot, int x1, int y1, int x2, int y2, bool below, const RECT& core,
                            const RECT& span);
    static constexpr int kTieCommand = 16414;
    static constexpr int kLegatoCommand = 16436;

private:
    class PageHost;
    int Setting(UINT id) const;
    CSystem* NextColumn(const CSystem* column) const;
    int LineOfColumn(const CSystem* column) const;
    // The measure under page x (pixels) and the offset in its column; null outside the line.
    CMeasure* MeasureAtPixel(int slot, int x, std::int32_t& offset) const;
    // The slot's packed vertical position of page row y with the own-staff selector.
    std::uint32_t PositionWord(int slot, int y) const;
    // The barline of a jump or ending at page x: the column's opening one in its left half, else its
    // closing one; none outside the line.
    CBarlineChunk* BarlineAt(int slot, int x) const;
    // A text of the page as it was read: its staff and id, the line it went to, and its band on the page
    // (position words of its foot and top).
    struct PlacedText
    {
        const CStaff* staff = nullptr;
        std::uint32_t id = 0;
        int line = -1;
        std::uint32_t foot = 0, top = 0;
    };
    // A text printed level with chord names of its row (its band holds a name's foot) stands a step over
    // the highest such foot, from where the line's layout lifts it clear of the names' diagrams.
    void standTextOverChords(const PlacedText& placed) const;
    // Begin and end measures and positions of a spanner's rectangle; false outside the line.
    bool SpanAt(int slot, int left, int right, CMeasure*& begin, std::uint32_t& beginPosition, CMeasure*& end,
                std::uint32_t& endPosition) const;

    std::unique_ptr<PageHost> m_host;
    std::unique_ptr<CScore> m_score;
    CPart* m_part = nullptr;
    CStemChunk* m_currentStem = nullptr;
    std::uint32_t m_idCounter = 0;
    std::unique_ptr<CUndoTransaction> m_transaction;
    std::uint32_t m_runOption = 0;
    std::int32_t m_chordLines = 0;
    std::int32_t m_chordLineHeights = 0;
    std::int32_t m_pageCounter = -1;
    CPageTemplate m_pageTemplate;
    int m_dpi = 300;
    std::int32_t m_pageIndex = -1;
    std::vector<CSystem*> m_lines;
    // The page's texts so far, for the chord names read after them.
    std::vector<PlacedText> m_placedTexts;
    std::unique_ptr<CRecogStaveLayout> m_layout;
    struct Cursor
    {
        int line = -1;
        int stave = -1;
    };
    std::array<Cursor, kSlots> m_cursors;
    int m_state = 0;
    bool m_newPart = true;
    int m_runPage = 0;
    int m_partLinking = 0;
    TRecogPageStatistics m_statistics;
    // Content starts of the page's measures (the room its clefs and signatures take), and overlaps of
    // staves with the staff above; both live while the page is built.
    std::map<const CMeasure*, std::int32_t> m_contentStart;
    std::map<const CStaff*, std::int32_t> m_overlap;
    std::unique_ptr<CGuchLibrary> m_chordLibrary;
    IQuestionSink* m_questions = nullptr;
};

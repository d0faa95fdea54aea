#pragma once
// CNiffImport: turns one NIFF file into a new part of a score. The file is read, indexed and validated
// before the score is touched, so a refused file adds nothing; the first pass makes one measure column
// per NIFF system with the staves' geometry and the page templates, the second splits the columns at
// their barlines and fills the measures staff by staff.

#include "interchange/niff/NiffMatching.h"
#include "interchange/niff/NiffRead.h"
#include "platform/core/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CChunk;
class CDurationChunk;
class CGuitarChordChunk;
class CNoteChunk;
class CPart;
class CScore;
class CStemChunk;
class CUndoTransaction;
class IQuestionSink;
class IScoreHost;
class CNiffScoreBuilder;

class CNiffImport
{
public:
    // The score's import hook: the file as a new part, without undo, ids from the document's counter; the
    // score is laid out again after a successful import. False, nothing added, when the file is refused.
    static bool ImportFile(CScore& score, IScoreHost* document, const CString& path,
                           IQuestionSink* questions);

    explicit CNiffImport(CScore& score, IQuestionSink* questions = nullptr);
    // Finishes the new part when there is one.
    ~CNiffImport();
    CNiffImport(const CNiffImport&) = delete;
    CNiffImport& operator=(const CNiffImport&) = delete;

    // True when the file was read, validated and its part added; false after a failure, shown through the
    // question sink. ImportBytes takes the file's bytes (path only names it in the messages).
    bool Import(CUndoTransaction& transaction, const CString& path);
    bool ImportBytes(CUndoTransaction& transaction, const std::vector<BYTE>& bytes, const CString& path);

    const CNiffRead& GetReader() const { return m_reader; }
    CPart* GetPart() const { return m_part; }
    // The page scale (score units per file unit) of the file's units.
    static int PageScale(int standardUnit, int absoluteUnits);

private:
    bool run(CUndoTransaction& transaction);
    bool validate();
    void readPartsAndInfo();
    void importFonts();
    void convert();
    void readPage(int cursor);
    void readSystemLayout(int cursor);
    void readStaffLayout(int cursor);
    // The staff scale of the cursor's staff (file x to the builder's extent) and its file height.
    struct StaffWalk
    {
        std::int64_t to = 1, from = 1, height = 0;
        std::int64_t scale(std::int64_t v) const { return from == to || from == 0 ? v : v * to / from; }
    };
    StaffWalk staffWalk(int cursor) const;
    // A time-slice moves the running measure start (a measure start) or the slice x (an event).
    void advanceSlice(NiffPos chunk, std::int64_t& measureStart, std::int64_t& slice) const;
    // Visits the staff's chunks other than time-slices with the x of the time-slice they belong to.
    void walkSlices(int cursor, const std::function<void(NiffPos chunk, std::int64_t slice)>& visit);
    bool importBarlines(int cursor);
    void importSignatures(int cursor);
    // A mark chunk met in the marks walk, with its x (scaled and in file units).
    struct MarkAt
    {
        NiffPos chunk = kNiffNone;
        bool hidden = false, placed = false;
        std::int64_t x = 0, fileX = 0;
        StaffWalk walk;
    };
    void importMarks(int cursor);
    CChunk* importBreath(const MarkAt& at);
    CChunk* importRepeat(const MarkAt& at);
    CChunk* importDynamic(const MarkAt& at);
    void importLine(const MarkAt& at);
    CChunk* importFingering(const MarkAt& at);
    CChunk* importPedal(const MarkAt& at);
    CChunk* importTempo(const MarkAt& at);
    CChunk* importText(const MarkAt& at);
    CGuitarChordChunk* importGuitarGrid(const MarkAt& at);
    CChunk* importChordSymbol(const MarkAt& at, CGuitarChordChunk* lastGrid);
    // next: the chunk after the ornament in the staff (an accidental there may belong to it).
    void importOrnament(NiffPos chunk, NiffPos next, CDurationChunk* element);
    void recordTrill(NiffPos chunk, CDurationChunk* element, std::uint8_t accidental, bool hidden);
    void flushTrills();
    // Midway x of each barline but the last from the events and measure starts of every staff of the line.
    std::vector<std::int64_t> adjustBarlines(int cursor, std::size_t count);
    void convertStaff(int cursor);
    // The rhythm of one staff: pass 0 rests and stems but grace notes, pass 1 grace notes only. True when
    // the staff holds grace notes.
    bool importNotes(int cursor, int pass);
    void applyAccidental(NiffPos chunk, CNoteChunk* note);
    void applyArticulation(NiffPos chunk, CDurationChunk* element);
    void importSlur(NiffPos chunk, CStemChunk* stem);
    void readTuplet(NiffPos chunk, CTuplData& tuplets);
    void addTupletMembers(CStemChunk* stem, CTuplData& tuplets);
    void recordTie(NiffPos chunk, CNoteChunk* note, bool hidden);
    void flushSlurs();
    void flushTies();
    NiffRect scaled(const NiffRect& rect) const;
    void report(int code);

    CString m_path;
    CNiffRead m_reader;
    CScore& m_score;
    IQuestionSink* m_questions;
    CPart* m_part = nullptr;
    std::unique_ptr<CNiffScoreBuilder> m_builder;
    std::vector<int> m_fontMap;
    CTieBegs m_tieBegs;
    CSlurData m_slurs;
    CTrilData m_trills;
    int m_cursor = -1; // the cursor of the staff being converted
    int m_pageScale = 1;
};

#pragma once
// CLegacyScoreReader: reads a score file older than version 512, which stores a score as recognised pages
// (parts, staves, pages, lines of music and, per staff and line, blocks of small symbol records in
// scanned-page pixels). It turns them into current objects with fresh ids and pending links in the
// loader's object list, the part ids in the loader's part-id list; the loader then links and finishes them
// as it does for a current file. A damaged file is refused with a message for the user; what was made by
// then stays in the object list for the loader to delete.

#include "platform/core/String.h"
#include "platform/core/Types.h"
#include "score/LegacyRecord.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CArpeggioChunk;
class CBarlineChunk;
class CBeamChunkData;
class CLongChunkData;
class CLongChunkEnd;
class CLongPedalChunkData;
class CMeasure;
class CMeasureChunk;
class CNoteChunk;
class CPart;
class CScore;
class CScoreObject;
class CScoreObjectList;
class CScoreReadStream;
class CStaff;
class CStemChunk;
class CSystem;
class CTieChunkData;
class CVerticalEventChunk;

class CLegacyScoreReader
{
public:
    static constexpr int kMaxStaffSizes = 16;
    // Positions within a measure run from 0 to this.
    static constexpr std::int32_t kPositionEnd = 32768;
    // "An element lies outside its line" (a damaged file).
    static constexpr UINT IDS_OLD_EXTRA_OUTSIDE = 62944;

    CLegacyScoreReader(CScoreReadStream& stream, CScore& score, CScoreObjectList& list,
                       std::vector<std::uint32_t>& partIds);
    ~CLegacyScoreReader();
    CLegacyScoreReader(const CLegacyScoreReader&) = delete;
    CLegacyScoreReader& operator=(const CLegacyScoreReader&) = delete;

    // Reads the whole file. False when it is damaged; the message then says how.
    bool Read(CString& message);

    // Reads the record block of a staff of the current line and converts its records into elements.
    void ConvertStaffRecords(int staffIndex, std::int32_t space, int resolution);

    // The measure of a staff in the current line and the position (0 to 32768) of a line x there; false
    // when the line has no columns.
    bool LocateX(int staffIndex, std::int32_t x, CMeasure*& measure, std::uint32_t& position) const;

private:
    struct Block
    {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        std::vector<std::unique_ptr<CLegacyRecord>> records;
        std::vector<BYTE> extra;
    };
    struct PedalEntry
    {
        CLongPedalChunkData* data = nullptr;
        int steps = 0;
        std::int32_t left = 0;
    };
    struct Cell
    {
        CMeasure* measure = nullptr;
        std::int32_t leading = 0;
    };

    bool Failed() const { return m_failure != 0; }
    void Fail(UINT reason);
    // A stream that ran out marks the file as damaged with the given reason.
    bool CheckStream(UINT reason);
    std::uint32_t NextId();
    void Skip(int n);
    CString ReadCounted(int field);
    std::int32_t Scaled(std::int64_t pixels, int resolution) const;

    void ReadFileHeader();
    void ReadTextStyles();
    void ReadStaffSizes();
    void ReadPart();
    void ReadPage(int pageIndex);
    void ReadLine(int resolution);
    bool ReadBlock(int resolution, Block& block);
    void BuildColumns(const Block& block);
    void SetLink(CBarlineChunk* barline, int k, int columns, std::int32_t x);

    // Element helpers.
    CScoreObject* Create(std::uint32_t tag);
    void PutInMeasure(CMeasureChunk* element, CMeasure* measure, std::uint32_t position);
    void PutInStaff(CLongChunkData* data);
    bool Locate(std::int32_t x, CMeasure*& measure, std::uint32_t& position) const;
    int ColumnAt(std::int32_t x, std::int32_t& offset) const;
    int ColumnOf(const CMeasure* measure) const;
    std::uint32_t VerticalWord(std::int32_t y) const;
    std::uint32_t PitchWord(std::int32_t y) const;
    bool Anchor(CLongChunkData* data, std::int32_t beginX, std::int32_t endX);
    bool ExtraEntry(int index, int& style, const BYTE*& text, int& length, int& joinerAt);

    void ConvertRecord(const CLegacyRecord& record);
    void ConvertSignature(const CLegacyRecord& record);
    void ConvertEvent(const CLegacyRecord& record);
    void ConvertStem(const CLegacyRecord& record);
    void ConvertNote(const CLegacyRecord& record);
    void ConvertTie(const CLegacyRecord& record);
    void ConvertSlur(const CLegacyRecord& record);
    void ConvertLine(const CLegacyRecord& record);
    void ConvertBeam(const CLegacyRecord& record);
    void ConvertTuplet(const CLegacyRecord& record);
    void ConvertPedal(const CLegacyRecord& record);
    void ConvertMark(const CLegacyRecord& record);
    void ConvertJump(const CLegacyRecord& record);
    void ConvertArpeggio(const CLegacyRecord& record);
    void ConvertText(const CLegacyRecord& record);
    void SetLyrics(CVerticalEventChunk* event, int textIndex);

    CScoreReadStream& m_stream;
    CScore& m_score;
    CScoreObjectList& m_list;
    std::vector<std::uint32_t>& m_partIds;
    std::uint32_t m_idCounter = 0;
    UINT m_failure = 0;
    CString m_folder;

    std::vector<std::int16_t> m_staffSizes;

    CPart* m_part = nullptr;
    CBarlineChunk* m_barline = nullptr;
    std::vector<CStaff*> m_staves;
    std::vector<CSystem*> m_columns;
    std::vector<std::int32_t> m_widths;
    std::vector<std::vector<Cell>> m_grid;
    std::vector<std::uint8_t> m_columnHasTime;
    std::vector<CBarlineChunk*> m_columnStart;
    std::vector<CBarlineChunk*> m_columnEnd;
    std::int32_t m_runningX = 0;

    // The block being converted and the staff it belongs to.
    Block m_block;
    int m_staffIndex = 0;
    std::int32_t m_space = 0;
    int m_resolution = 0;
    CVerticalEventChunk* m_event = nullptr;
    CStemChunk* m_stem = nullptr;
    const CLegacyRecord* m_stemRecord = nullptr;
    CNoteChunk* m_note = nullptr;
    CMeasure* m_eventMeasure = nullptr;
    std::uint32_t m_eventPosition = 0;
    std::array<bool, 4> m_eventSlots{};
    int m_stemSlot = 0;
    // Tuplet end anchors with the measure that takes them when the file is read.
    std::vector<std::pair<CLongChunkEnd*, CMeasure*>> m_tupletEndMeasures;

    // Begin and end records of spanners meet through their key, one map per kind, for the whole file.
    std::map<int, CBeamChunkData*> m_beams;
    std::map<int, CTieChunkData*> m_ties;
    std::map<int, CLongChunkEnd*> m_tupletEnds;
    std::map<int, CArpeggioChunk*> m_arpeggios;
    std::map<int, PedalEntry> m_pedals;
};

// After the link pass of an older file: every stem sorts its chord and places its heads.
void FinishLegacyStems(const CScoreObjectList& list);

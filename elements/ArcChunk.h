#pragma once
// The curved spanners (slurs and ties): CArcChunk is the drawable piece of an arc, CArcChunkData keeps the
// four control points of its cubic curve and its pieces. Point 0 and point 3 hold the begin and end
// heights (packed vertical positions) in y; point 3's x is the total length after arranging; points 1 and
// 2 are the controls as offsets from the begin and from the end.

#include "score/LongChunk.h"

#include <array>
#include <cstdint>
#include <vector>

class CArcChunkData;

class CArcChunk : public CLongChunk
{
public:
    CArcChunk(std::uint32_t tag, std::uint32_t id, CArcChunkData* data);
    // Leaves its data's piece list.
    ~CArcChunk() override;

    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    // A piece stands for the whole spanner.
    bool Delete(CUndoTransaction* transaction, int flag) override;

    CLongChunkData* GetData() const override;
    bool IsBegin() const override;
    bool IsEnd() const override;
    // The begin height on the first piece, else the end height.
    std::uint32_t GetVerticalPosition() const override;
    CLongChunkData* GetOffsetsData() const override { return GetData(); }

protected:
    CArcChunkData* GetArcData() const { return m_data; }
    // One area from x1 to x2 over the heights of both ends and both controls.
    void AddCurveArea(CHitAreaPool& pool, LONG x1, LONG x2, CLineStaff& row);

private:
    CArcChunkData* m_data;
};

class CArcChunkData : public CLongChunkData
{
public:
    struct Point
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const Point&) const = default;
    };
    static constexpr int kPointCount = 4;

    CArcChunkData(std::uint32_t tag, std::uint32_t id);
    // Destroys the pieces.
    ~CArcChunkData() override;

    // The spanner body, then the four points.
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void CollectLinked(std::vector<CScoreObject*>& touched) override;
    CChunk* GetFirstElement() const override { return m_pieces.empty() ? nullptr : m_pieces.front(); }
    CChunk* GetLastElement() const override { return m_pieces.empty() ? nullptr : m_pieces.back(); }

    Point GetPoint(int index) const { return index >= 0 && index < kPointCount ? m_points[index] : Point{}; }
    void SetPoint(int index, Point point)
    {
        if (index >= 0 && index < kPointCount)
            m_points[index] = point;
    }

    // How the curve is stroked. Files keep it as one byte after the kind's own fields, written only when
    // the curve is not solid: a file without it reads solid, and readers that do not know it skip it.
    enum LineStyle : std::uint8_t { kSolid = 0, kDashed = 1, kDotted = 2 };
    LineStyle GetLineStyle() const { return m_lineStyle; }
    void SetLineStyle(LineStyle style) { m_lineStyle = style; }

    const std::vector<CLongChunk*>& GetPieces() const { return m_pieces; }
    bool IsFirstPiece(const CLongChunk* piece) const { return piece && GetFirstElement() == piece; }
    bool IsLastPiece(const CLongChunk* piece) const { return piece && GetLastElement() == piece; }
    void ForgetPiece(const CLongChunk* piece) { std::erase(m_pieces, piece); }

protected:
    // The line style byte at the end of the kind's body, when the record holds one.
    void ReadLineStyle(CScoreReadStream& stream);
    void WriteLineStyle(CScoreWriteStream& stream) const;

    std::vector<CLongChunk*> m_pieces;

private:
    std::array<Point, kPointCount> m_points{};
    LineStyle m_lineStyle = kSolid;
};

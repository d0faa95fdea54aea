#pragma once
// The measure-repeat test (`TMeasureRepeatTest`): whether a box in a five-line stave holds a slash rising
// to the right between the second and fourth lines, with a dot at its upper left and one at its lower
// right. The free-symbol scanner runs it in its second pass on boxes nothing else recognized.

#include "recognition/driver/Rect16.h"
#include "recognition/driver/StaveBlock.h"

#include <cstdint>

class CRunLengthImage;
struct TPageBitmapInfo;

class TMeasureRepeatTest
{
public:
    TMeasureRepeatTest(const TPageBitmapInfo* page = nullptr, const CRunLengthImage* runs = nullptr,
                       const TStaveBlock* block = nullptr, const void* owner = nullptr);
    void SetContext(const TPageBitmapInfo* page, const CRunLengthImage* runs, const TStaveBlock* block,
                    const void* owner);
    // True for a measure-repeat sign; the flag is then 0 (a clear sign) or 1 (a doubtful one, taken only
    // where the measure is still empty). The box is narrowed on the way.
    bool Test(int stave, const TRect32& box);
    int GetFlag() const { return m_flag; }
    const TRect32& GetBox() const { return m_box; }

    bool CheckStave();
    bool PreTest();
    void ComputeSizes();
    double ShapeScore();

    struct LongRuns
    {
        int count = 0;
        int firstStart = 0, firstEnd = 0;
        int lastStart = 0, lastEnd = 0;
    };
    // The first run of at least L pixels from x, joined across shorter runs of the other colour;
    // 0 black, 1 white, -1 when none.
    int FindLongRun(int y, int x, int& start, int& end) const;
    LongRuns CountLongBlackRuns(int y, int x1, int x2) const;
    static double SlashRunScore(int count, int p, int q, int a, int b);
    double DotRunScore(int count, int p, int q, int a, int b, int& phase) const;

    int L = 0, K = 0, R = 0;

private:
    std::int32_t m_stave = 0;
    TRect32 m_box;
    const TPageBitmapInfo* m_page;
    const CRunLengthImage* m_runs;
    const TStaveBlock* m_block;
    const void* m_owner;
    TStaveSlice m_slice;
    std::uint8_t m_flag = 0;
    int y2 = 0, y3 = 0, y4 = 0, m = 0;
};

// The name the free-symbol scanner knows it by.
using CMeasureRepeatRecognizer = TMeasureRepeatTest;

#pragma once
// Text glyphs cut from the engraved corpus pages: the title and composer, part names, bar numbers,
// chord names and lyrics of each page, found as lines by the program's component grouper. A line gives
// samples only when its components pair one to one with the characters its truth says it holds.

#include "tools/classifier-trainer/TrainingSample.h"

#include <string>
#include <vector>

class CImage;

namespace trainer {

class CCorpusCrops
{
public:
    struct Stats
    {
        int pages = 0;
        int lines = 0;  // lines that the truth could name
        int paired = 0; // of those, lines whose components paired with the characters
        int glyphs = 0;
    };

    explicit CCorpusCrops(std::string folder) : m_folder(std::move(folder)) {}

    // Every paired glyph of every case; the glyphs of held-out cases are marked so. Nothing for a
    // folder without cases.
    std::vector<Sample> MakeSamples();
    const Stats& GetStats() const { return m_stats; }

    // Whole cases are held out: the third and sixth of each level.
    static bool IsHeldOutCase(const std::string& name);

private:
    struct Band
    {
        int left, top, right, bottom;
        std::vector<std::u32string> texts; // what a line of the band may read
        bool dropDashes = false;           // lyric hyphens and extenders are not characters
    };

    void addPage(const std::string& truthFile, const std::string& imageFile, bool heldOut,
                 std::vector<Sample>& out);
    void addBand(const CImage& page, const Band& band, double interline, bool heldOut,
                 std::vector<Sample>& out);

    std::string m_folder;
    Stats m_stats;
};

} // namespace trainer

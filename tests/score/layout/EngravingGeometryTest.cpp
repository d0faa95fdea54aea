// The geometry of engraved pages of real files: every line of staves keeps clear of its neighbours and of
// the title band above the first, what its elements draw stays inside the page, and clef changes show.
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/NoteChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/StemDirectionRule.h"
#include "elements/VerticalEventChunk.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/BarNumberBox.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "score/layout/StaffSpaceFit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
// Reads a file of tests/data/musicxml, named without its extension, and lays it out as the screen shows it
// unless told not to.
void engravingImport(CScore& score, const std::string& name, bool layOut = true)
{
    CString message;
    const std::string path = vl::test::sourceDir() + "/tests/data/musicxml/" + name + ".musicxml";
    ASSERT_TRUE(score.ImportMusicXml(CString(path), nullptr, message)) << message.str();
    if (!layOut)
        return;
    score.MeasureTextsOnScreen();
    score.Repaginate(nullptr);
}

// The extent of a line's ink on its page, layout units from the page's top and from its content's left.
struct EngravingBox
{
    LONG top = 0, bottom = 0, left = 0, right = 0;
};

// The spanners whose pieces the line's rows drew areas for.
void engravingSpannersOf(CLayoutLine& line, std::set<const CLongChunkData*>& drawn)
{
    for (int r = 0; r < line.GetRowCount(); ++r) {
        CLineStaff* row = line.GetRow(r);
        row->EnsureLaidOut();
        for (int index : row->GetAreas())
            if (const CLayoutArea* area = row->GetAreaPool()->Get(index))
                if (const auto* piece = dynamic_cast<const CLongChunk*>(area->m_owner);
                    piece && piece->GetData())
                    drawn.insert(piece->GetData());
    }
}

EngravingBox engravingBoxOf(CLayoutLine& line)
{
    constexpr LONG kFar = 0x7FFFFFFF;
    EngravingBox box{kFar, -kFar, kFar, -kFar};
    for (int r = 0; r < line.GetRowCount(); ++r) {
        CLineStaff* row = line.GetRow(r);
        row->EnsureLaidOut();
        const LONG topLine = line.GetStaffRowY(row);
        const LONG half = row->GetLineSpacing() / 2;
        LONG high = row->GetTopStep(), low = row->GetBottomStep();
        for (const auto* list : {&row->GetAreas(), &row->GetLineAreas(), &row->GetLyricAreas()})
            for (int index : *list) {
                const CLayoutArea* area = row->GetAreaPool()->Get(index);
                if (!area)
                    continue;
                for (const LONG word : {area->m_rect.top, area->m_rect.bottom}) {
                    // Only words of the row's own staff are steps of this row.
                    if (((word >> 8) & 0x2F0000) != 0x80000)
                        continue;
                    high = std::max(high, (word >> 8) & 0xFFFF);
                    low = std::min(low, (word >> 8) & 0xFFFF);
                }
                box.left = std::min(box.left, line.GetLeftIndent() + area->m_rect.left);
                box.right = std::max(box.right, line.GetLeftIndent() + area->m_rect.right);
            }
        box.top = std::min(box.top, topLine - (high - row->GetTopStep()) * half);
        box.bottom = std::max(box.bottom, topLine + (row->GetTopStep() - low) * half);
    }
    return box;
}

// The names of the engraving collection's files (tests/data/musicxml/engraving), without extension.
std::vector<std::string> engravingCollection()
{
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(vl::test::sourceDir() + "/tests/data/musicxml/engraving"))
        if (entry.path().extension() == ".musicxml")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

namespace {

// How many lines of the score's pages reach into the line above them.
int engravingOverlapsOf(CScore& score)
{
    int overlaps = 0;
    for (int p = 0; p < score.GetPageCount(); ++p) {
        CLayoutPage* page = score.GetPage(p);
        LONG above = -0x7FFFFFFF;
        for (int i = 0; i < page->GetLineCount(); ++i) {
            const EngravingBox box = engravingBoxOf(*page->GetLine(i));
            overlaps += box.top < above ? 1 : 0;
            above = box.bottom;
        }
    }
    return overlaps;
}

// The recognized lead sheet of the test data, its texts measured and laid out once.
std::unique_ptr<CScore> engravingRecognizedLeadSheet()
{
    CString message;
    std::unique_ptr<CScore> score = vl::readScoreFile(
        CString(vl::test::sourceDir() + "/tests/data/recognition/recognized-lead-sheet.zar"), nullptr,
        message);
    EXPECT_TRUE(score) << message.str();
    if (score) {
        score->MeasureTextsOnScreen();
        score->Repaginate(nullptr);
    }
    return score;
}

} // namespace

TEST(EngravingGeometry, ARecognizedPageMakesRoomForItsWordsChordNamesAndDiagrams)
{
    // A lead sheet as recognition leaves it (words, lyrics read as words, chord names with the diagrams
    // added to them), saved before its staves were given room: the lines print over each other.
    const std::unique_ptr<CScore> score = engravingRecognizedLeadSheet();
    ASSERT_TRUE(score);
    score->Repaginate(nullptr);
    ASSERT_GT(engravingOverlapsOf(*score), 0);
    vl::fitScoreStaffSpacesToContent(*score);
    EXPECT_EQ(engravingOverlapsOf(*score), 0);
}

TEST(EngravingGeometry, LinesKeepClearOfEachOtherAndInsideTheirPages)
{
    // Files with ledger lines, stems, spanners (octave lines, trills, glissandi and tremolos too), lyrics
    // and chord names above and below the staves.
    std::vector<std::string> files = {
        "collection/hand/wedges-octave-shifts-pedals",
        "collection/hand/piano-staves-voices-chords",
        "collection/hand/lyrics",
        "collection/hand/harmony",
        "collection/hand/two-parts",
        "collection/hand/four-voices-on-a-staff",
        "collection/hand/tuplets",
        "collection/hand/header-and-credits",
        "collection/hand/ties-and-slurs",
        "collection/hand/pitches-and-accidentals",
        "collection/hand/articulations",
        "collection/hand/directions",
        "collection/hand/barlines-repeats-endings",
    };
    // And every file of the engraving collection.
    for (const std::string& name : engravingCollection())
        files.push_back("engraving/" + name);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        CScore score;
        ASSERT_NO_FATAL_FAILURE(engravingImport(score, name));
        ASSERT_GT(score.GetPageCount(), 0);
        std::set<const CLongChunkData*> drawn;
        for (int p = 0; p < score.GetPageCount(); ++p) {
            CLayoutPage* page = score.GetPage(p);
            const CSize size = page->GetPageSize();
            const LONG margins = size.cx - page->GetContentWidth();
            // The title and composer stand between the top margin and the first line's band.
            LONG above = page->GetLineCount() > 0 ? page->GetLineOffset(page->GetLine(0)) : 0;
            for (int i = 0; i < page->GetLineCount(); ++i) {
                SCOPED_TRACE("page " + std::to_string(p) + " line " + std::to_string(i));
                CLayoutLine* line = page->GetLine(i);
                engravingSpannersOf(*line, drawn);
                const EngravingBox box = engravingBoxOf(*line);
                EXPECT_GE(box.top, above);
                EXPECT_LE(box.bottom, size.cy);
                EXPECT_GE(box.left, -margins);
                EXPECT_LE(box.right, page->GetContentWidth() + margins);
                above = box.bottom;
            }
        }
        // Every spanner the file brought (slurs, ties, tuplets, hairpins, beams, octave lines, trills,
        // glissandi, tremolos) has a piece on a page.
        const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            for (const CLongChunkData* spanner : grid.GetStaff(s)->GetSpanners())
                EXPECT_TRUE(drawn.count(spanner) > 0)
                    << "staff " << s << " spanner " << std::hex << spanner->GetTag();
    }
}

TEST(EngravingGeometry, EveryClefChangeIsDrawnClearOfTheNotes)
{
    // Clef changes of a piano staff at measure starts inside a line, inside a measure and at a line start:
    // each has an area in its row, and no head of the row stands under one.
    CScore score;
    ASSERT_NO_FATAL_FAILURE(engravingImport(score, "engraving/clef-changes"));
    std::map<const CClefChunk*, int> areas;
    for (int p = 0; p < score.GetPageCount(); ++p)
        for (int i = 0; i < score.GetPage(p)->GetLineCount(); ++i) {
            CLayoutLine* line = score.GetPage(p)->GetLine(i);
            for (int r = 0; r < line->GetRowCount(); ++r) {
                CLineStaff* row = line->GetRow(r);
                row->EnsureLaidOut();
                std::vector<const CLayoutArea*> clefs, heads;
                for (int index : row->GetAreas())
                    if (const CLayoutArea* area = row->GetAreaPool()->Get(index)) {
                        if (const auto* clef = dynamic_cast<const CClefChunk*>(area->m_owner)) {
                            ++areas[clef];
                            clefs.push_back(area);
                        } else if (dynamic_cast<const CNoteChunk*>(area->m_owner)) {
                            heads.push_back(area);
                        }
                    }
                for (const CLayoutArea* clef : clefs)
                    for (const CLayoutArea* head : heads)
                        EXPECT_TRUE(head->m_rect.right <= clef->m_rect.left ||
                                    head->m_rect.left >= clef->m_rect.right)
                            << "line " << i << " row " << r << ": a head at " << head->m_rect.left
                            << " under a clef from " << clef->m_rect.left << " to " << clef->m_rect.right;
            }
        }
    // Bass, treble from bar 3, bass in bar 4, tenor in bar 6 and bass again in bar 7.
    const CStaff* bass = score.GetPart(0)->GetSystemManager().GetStaff(1);
    std::string kinds;
    for (int y = 0; y < 8; ++y)
        for (const CMeasureChunk* element : bass->GetMeasureAt(y)->GetChunks())
            if (const auto* clef = dynamic_cast<const CClefChunk*>(element)) {
                kinds += std::to_string(clef->GetKind());
                EXPECT_GT(areas[clef], 0) << "the clef of kind " << clef->GetKind() << " in bar " << y + 1;
            }
    EXPECT_EQ(kinds, "21252");
}

TEST(EngravingGeometry, ARecognizedTitleStandsAboveTheChordDiagramsOfItsStaff)
{
    // The lead sheet's title and composer were read where the page had them, over chord names without
    // diagrams; the diagrams the names were given reach up to them. Each text goes up clear of them.
    const std::unique_ptr<CScore> score = engravingRecognizedLeadSheet();
    ASSERT_TRUE(score);
    vl::fitScoreStaffSpacesToContent(*score);
    int lifted = 0, overlaps = 0;
    for (int p = 0; p < score->GetPageCount(); ++p)
        for (int i = 0; i < score->GetPage(p)->GetLineCount(); ++i) {
            CLayoutLine* line = score->GetPage(p)->GetLine(i);
            for (int r = 0; r < line->GetRowCount(); ++r) {
                CLineStaff* row = line->GetRow(r);
                row->EnsureLaidOut();
                std::vector<const CLayoutArea*> texts, chords;
                for (int index : row->GetAreas())
                    if (const CLayoutArea* area = row->GetAreaPool()->Get(index)) {
                        if (area->m_owner->GetTag() == vl::makeTag("text"))
                            texts.push_back(area);
                        else if (area->m_owner->GetTag() == vl::makeTag("guch"))
                            chords.push_back(area);
                    }
                for (const CLayoutArea* text : texts) {
                    lifted += text->m_words[1] > 0 ? 1 : 0;
                    // A text that starts above a diagram's foot stands wholly above the diagram.
                    for (const CLayoutArea* chord : chords)
                        overlaps += text->m_rect.left < chord->m_rect.right &&
                                    chord->m_rect.left < text->m_rect.right &&
                                    chord->m_rect.top < text->m_rect.top &&
                                    text->m_rect.top < chord->m_rect.bottom;
                }
            }
        }
    EXPECT_GT(lifted, 0);
    EXPECT_EQ(overlaps, 0);
}

namespace {

// What a reader sees of a slur: its curve as drawn in the line of its first piece.
struct EngravingSlurCurve
{
    double lengthSpaces = 0, archSpaces = 0;
    bool clearOfHeads = false;
    std::array<int, 8> points{};
    bool operator==(const EngravingSlurCurve&) const = default;
};

std::vector<EngravingSlurCurve> engravingSlurCurves(CScore& score)
{
    std::vector<EngravingSlurCurve> curves;
    for (int p = 0; p < score.GetPageCount(); ++p)
        for (int i = 0; i < score.GetPage(p)->GetLineCount(); ++i)
            for (int r = 0; r < score.GetPage(p)->GetLine(i)->GetRowCount(); ++r)
                score.GetPage(p)->GetLine(i)->GetRow(r)->EnsureLaidOut();
    const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        for (const CLongChunkData* spanner : grid.GetStaff(s)->GetSpanners()) {
            const auto* slur = dynamic_cast<const CSlurChunkData*>(spanner);
            const auto* piece = slur && !slur->GetPieces().empty()
                                    ? dynamic_cast<const CSlurChunk*>(slur->GetPieces().front())
                                    : nullptr;
            const CLayoutArea* area = piece ? piece->GetFirstLayoutArea() : nullptr;
            if (!area || slur->GetStems().empty())
                continue;
            EngravingSlurCurve curve;
            int* xs = curve.points.data();
            int* ys = xs + 4;
            const int space = area->GetRowLineSpacing();
            piece->CurvePoints(area->m_rect.left, area->m_rect.right, space, true, xs, ys);
            // Heights count 512 a space; a curve's middle stands three quarters of its controls' mean rise
            // off the line between its ends.
            curve.lengthSpaces = double(xs[3] - xs[0]) / space;
            curve.archSpaces = 0.75 * std::abs((ys[1] - ys[0]) + (ys[2] - ys[3])) / 2 / 512.0;
            const CVerticalEventChunk* first = slur->GetStems().front()->GetVerticalEvent();
            const CVerticalEventChunk* last = slur->GetStems().back()->GetVerticalEvent();
            curve.clearOfHeads = slur->IsBelow()
                                     ? ys[0] < first->GetLowerExtent() && ys[3] < last->GetLowerExtent()
                                     : ys[0] > first->GetUpperExtent() && ys[3] > last->GetUpperExtent();
            curves.push_back(curve);
        }
    return curves;
}

} // namespace

TEST(EngravingGeometry, ImportedSlursArchByTheirLength)
{
    // Slurs over two notes, over a measure and across measures, above and below, dashed and solid: each
    // starts and ends clear of its notes, arches 0.7 to 2 spaces high and no lower than a clearly shorter
    // one, and laying the score out again leaves every curve where it was.
    std::vector<EngravingSlurCurve> all;
    for (const char* name : {"engraving/dashed-slurs-and-hairpins", "collection/hand/ties-and-slurs"}) {
        SCOPED_TRACE(name);
        CScore score;
        ASSERT_NO_FATAL_FAILURE(engravingImport(score, name, false));
        const std::vector<EngravingSlurCurve> curves = engravingSlurCurves(score);
        ASSERT_FALSE(curves.empty());
        for (const EngravingSlurCurve& curve : curves) {
            EXPECT_TRUE(curve.clearOfHeads) << "slur of " << curve.lengthSpaces << " spaces";
            EXPECT_GE(curve.archSpaces, 0.7 - 0.01);
            EXPECT_LE(curve.archSpaces, 2.0 + 0.01);
        }
        all.insert(all.end(), curves.begin(), curves.end());
        score.Repaginate(nullptr);
        EXPECT_EQ(engravingSlurCurves(score), curves);
    }
    ASSERT_GE(all.size(), 3u);
    for (const EngravingSlurCurve& longer : all)
        for (const EngravingSlurCurve& shorter : all)
            if (longer.lengthSpaces > shorter.lengthSpaces * 1.25) {
                EXPECT_GE(longer.archSpaces, shorter.archSpaces - 0.01)
                    << longer.lengthSpaces << " against " << shorter.lengthSpaces << " spaces";
            }
}

namespace {

// Whether a slur piece of the row runs through the box: its curve sampled finely where the piece draws.
bool engravingSlurCrosses(const CLayoutArea& area, const vl::BarNumberBox& box)
{
    const auto* piece = dynamic_cast<const CSlurChunk*>(area.m_owner);
    if (!piece)
        return false;
    int xs[4] = {}, ys[4] = {};
    piece->CurvePoints(area.m_rect.left, area.m_rect.right, area.GetRowLineSpacing(), true, xs, ys);
    for (int i = 0; i <= 400; ++i) {
        const double t = i / 400.0, u = 1 - t;
        const double x =
            u * u * u * xs[0] + 3 * u * u * t * xs[1] + 3 * u * t * t * xs[2] + t * t * t * xs[3];
        const double y =
            u * u * u * ys[0] + 3 * u * u * t * ys[1] + 3 * u * t * t * ys[2] + t * t * t * ys[3];
        if (x >= std::max(box.left, area.m_rect.left) && x <= std::min(box.right, area.m_rect.right) &&
            y >= box.bottom && y <= box.top)
            return true;
    }
    return false;
}

} // namespace

TEST(EngravingGeometry, BarNumbersStandClearOfTheSlursCrossingTheirBarlines)
{
    // Slurs over high notes across barlines, one over notes inside the staff and one below it: no slur
    // runs through a bar number over the line's first staff, and the numbers a slur would cross stand
    // higher than the others.
    for (const char* name : {"engraving/slurs-over-bar-numbers", "engraving/dashed-slurs-and-hairpins",
                             "collection/hand/ties-and-slurs"}) {
        SCOPED_TRACE(name);
        CScore score;
        ASSERT_NO_FATAL_FAILURE(engravingImport(score, name));
        int numbers = 0, lifted = 0;
        for (int p = 0; p < score.GetPageCount(); ++p)
            for (int i = 0; i < score.GetPage(p)->GetLineCount(); ++i) {
                CLineStaff* row = score.GetPage(p)->GetLine(i)->GetFirstStaffRow();
                ASSERT_TRUE(row);
                row->EnsureLaidOut();
                // Barlines stand once per line: their areas are the row's line areas.
                for (int index : row->GetLineAreas()) {
                    const CLayoutArea* area = row->GetAreaPool()->Get(index);
                    const auto* barline = area ? dynamic_cast<const CBarlineChunk*>(area->m_owner) : nullptr;
                    if (!barline || barline->GetBarNumber() < 1 ||
                        (area->m_flags & (CBarlineChunk::kAreaRepeatStart | CBarlineChunk::kAreaEndsLine)))
                        continue;
                    const vl::BarNumberBox box =
                        vl::barNumberBox(*row, area->m_kind, barline->GetBarNumber());
                    ++numbers;
                    lifted += box.lift > 0 ? 1 : 0;
                    for (int other : row->GetAreas())
                        if (const CLayoutArea* slur = row->GetAreaPool()->Get(other)) {
                            EXPECT_FALSE(engravingSlurCrosses(*slur, box))
                                << "bar " << barline->GetBarNumber() << " on line " << i;
                        }
                }
            }
        EXPECT_GT(numbers, 0);
        EXPECT_GT(lifted, 0);
    }
}

TEST(EngravingGeometry, TextsDynamicsAndLyricsUnderTheStaffKeepClearOfTheMarksUnderTheNotes)
{
    // "sf" under an accent and "fz" under a tenuto of stem-up notes, "dolce" under a syllable, a fermata
    // under a note with a syllable: each text and dynamic under the staff stands under the lowest mark of
    // the notes above it and clear of the lyrics, and the lyrics stand under every mark of the row.
    CScore score;
    ASSERT_NO_FATAL_FAILURE(engravingImport(score, "engraving/articulations-and-directions"));
    constexpr std::uint32_t kSelector = 0x2F000000;
    int lowered = 0, below = 0;
    LONG lyricDrop = 0;
    for (int p = 0; p < score.GetPageCount(); ++p)
        for (int i = 0; i < score.GetPage(p)->GetLineCount(); ++i) {
            CLineStaff* row = score.GetPage(p)->GetLine(i)->GetFirstStaffRow();
            row->EnsureLaidOut();
            lyricDrop = std::max(lyricDrop, row->GetLyricDrop());
            const LONG middle = LONG(CLineStaff::kOwnStaffBits |
                                     std::uint32_t((row->GetTopStep() + row->GetBottomStep()) / 2) << 8);
            std::vector<const CLayoutArea*> marks, stems, lyrics;
            for (int index : row->GetAreas())
                if (const CLayoutArea* area = row->GetAreaPool()->Get(index)) {
                    const std::uint32_t tag = area->m_owner->GetTag();
                    if ((tag == vl::makeTag("text") || tag == vl::makeTag("expr") ||
                         tag == vl::makeTag("dyns")) &&
                        area->IsBelowMiddle(middle))
                        marks.push_back(area);
                    else if (area->m_flags == 0 && dynamic_cast<const CStemChunk*>(area->m_owner))
                        stems.push_back(area);
                }
            for (int index : row->GetLyricAreas())
                lyrics.push_back(row->GetAreaPool()->Get(index));
            const auto across = [](const CLayoutArea* a, const CLayoutArea* b) {
                return a->m_rect.left < b->m_rect.right && b->m_rect.left < a->m_rect.right;
            };
            const auto lowestOf = [](const CLayoutArea* stem) {
                return static_cast<const CStemChunk*>(stem->m_owner)->GetLowestMarkBelow();
            };
            for (const CLayoutArea* mark : marks) {
                ++below;
                lowered += static_cast<std::int32_t>(mark->m_words[1]) < 0 ? 1 : 0;
                for (const CLayoutArea* stem : stems)
                    if (across(mark, stem) &&
                        (std::uint32_t(lowestOf(stem)) & kSelector) == CLineStaff::kOwnStaffBits) {
                        EXPECT_LT(mark->m_rect.bottom, lowestOf(stem))
                            << "a mark of tag " << std::hex << mark->m_owner->GetTag();
                    }
                for (const CLayoutArea* lyric : lyrics)
                    EXPECT_FALSE(across(mark, lyric) && mark->m_rect.top < lyric->m_rect.bottom &&
                                 lyric->m_rect.top < mark->m_rect.bottom)
                        << "a mark of tag " << std::hex << mark->m_owner->GetTag() << " on a syllable";
            }
            for (const CLayoutArea* lyric : lyrics)
                for (const CLayoutArea* stem : stems)
                    if (across(lyric, stem)) {
                        EXPECT_LE(lyric->m_rect.bottom, lowestOf(stem))
                            << "a syllable under a mark on line " << i;
                    }
        }
    EXPECT_EQ(below, 3);
    EXPECT_EQ(lowered, 3);
    EXPECT_GT(lyricDrop, 0);
}

// Where the texts and dynamics under a row's staff stand: owner, top, bottom and drop of each.
std::vector<std::array<LONG, 4>> engravingMarksUnder(const CLineStaff& row)
{
    const LONG middle =
        LONG(CLineStaff::kOwnStaffBits | std::uint32_t((row.GetTopStep() + row.GetBottomStep()) / 2) << 8);
    std::vector<std::array<LONG, 4>> marks;
    for (int index : row.GetAreas())
        if (const CLayoutArea* area = row.GetAreaPool()->Get(index)) {
            const std::uint32_t tag = area->m_owner->GetTag();
            if ((tag == vl::makeTag("text") || tag == vl::makeTag("expr") || tag == vl::makeTag("dyns")) &&
                area->IsBelowMiddle(middle))
                marks.push_back({LONG(area->m_owner->GetId()), area->m_rect.top, area->m_rect.bottom,
                                 LONG(std::int32_t(area->m_words[1]))});
        }
    std::sort(marks.begin(), marks.end());
    return marks;
}

TEST(EngravingGeometry, MarksUnderTheStaffFollowLyricsLaidOutAlone)
{
    // Typing lyrics lays out only the lyrics of the line: the texts and dynamics under the staff then
    // stand where a whole layout of the line puts them, risen when the syllables they kept clear of go,
    // and lowered again when the syllables come back.
    CScore score;
    ASSERT_NO_FATAL_FAILURE(engravingImport(score, "engraving/articulations-and-directions"));
    CLineStaff* row = nullptr;
    for (int p = 0; p < score.GetPageCount() && !row; ++p)
        for (int i = 0; i < score.GetPage(p)->GetLineCount() && !row; ++i) {
            CLineStaff* candidate = score.GetPage(p)->GetLine(i)->GetFirstStaffRow();
            candidate->EnsureLaidOut();
            if (!candidate->GetLyricAreas().empty() && !engravingMarksUnder(*candidate).empty())
                row = candidate;
        }
    ASSERT_NE(row, nullptr);
    CLayoutLine& line = *row->GetLine();
    const auto laidOutWhole = engravingMarksUnder(*row);
    std::vector<std::pair<CVerticalEventChunk*, std::vector<CLyricEntry>>> syllables;
    for (CMeasure* measure : row->GetMeasures())
        for (CMeasureChunk* element : measure->GetChunks())
            if (auto* column = dynamic_cast<CVerticalEventChunk*>(element);
                column && column->GetLyricCount() > 0) {
                std::vector<CLyricEntry> entries;
                for (int index = 0; index < column->GetLyricCount(); ++index)
                    entries.push_back(column->GetLyric(index));
                syllables.emplace_back(column, entries);
            }
    ASSERT_FALSE(syllables.empty());

    for (auto& [column, entries] : syllables)
        for (int index = static_cast<int>(entries.size()) - 1; index >= 0; --index)
            column->SetLyric(CLyricEntry{}, index);
    line.RelayoutLyrics();
    const auto withoutLyrics = engravingMarksUnder(*row);
    EXPECT_NE(withoutLyrics, laidOutWhole) << "no mark kept clear of a syllable";
    line.Relayout();
    EXPECT_EQ(engravingMarksUnder(*row), withoutLyrics);

    for (auto& [column, entries] : syllables)
        for (std::size_t index = 0; index < entries.size(); ++index)
            column->SetLyric(entries[index], static_cast<int>(index));
    line.RelayoutLyrics();
    EXPECT_EQ(engravingMarksUnder(*row), laidOutWhole);
}

TEST(EngravingGeometry, EveryStemOfTheCollectionPointsByTheRule)
{
    // None of the collection's files gives a stem direction: every stem takes the engraver's rule, a
    // beamed group by its farthest note, and in a measure of several voices the first voice up, the
    // second down.
    for (const std::string& name : engravingCollection()) {
        SCOPED_TRACE(name);
        CScore score;
        ASSERT_NO_FATAL_FAILURE(engravingImport(score, "engraving/" + name, false));
        const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
        int stems = 0;
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            for (int y = 0; y < grid.GetSystemCount(); ++y) {
                const CMeasure* measure = grid.GetStaff(s)->GetMeasureAt(y);
                std::set<int> voices;
                std::vector<const CStemChunk*> measureStems;
                for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
                    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                        if (const CDurationChunk* element = event->GetVoiceElement(slot)) {
                            voices.insert(slot);
                            if (const auto* stem = dynamic_cast<const CStemChunk*>(element);
                                stem && stem->GetDurationCode() >= 3 && !stem->IsGrace())
                                measureStems.push_back(stem);
                        }
                for (const CStemChunk* stem : measureStems) {
                    std::vector<const CStemChunk*> group{stem};
                    if (const CBeamChunkData* beam = stem->GetBeam()) {
                        group.clear();
                        for (const CDurationChunk* member : beam->GetStems())
                            if (const auto* beamed = dynamic_cast<const CStemChunk*>(member))
                                group.push_back(beamed);
                    }
                    const int rule = voices.size() > 1 ? (stem->GetVoiceSlot() % 2 == 0 ? 1 : -1)
                                                       : vl::stemDirectionByRule(group);
                    if (rule == 0)
                        continue;
                    ++stems;
                    EXPECT_EQ(stem->IsStemDown(), rule < 0) << "staff " << s << " bar " << y + 1;
                }
            }
        EXPECT_GT(stems, 0);
    }
}

// A guitar part drawn on a page: a notation staff with a chord symbol over a six-line tablature staff
// whose fret numbers knock the strings out, and whose rhythm marks, rests and time signature follow the
// program's preference.

#include "elements/GuitarChordChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TieChunkData.h"
#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertySet.h"
#include "render/GuitarChordChunkDrawer.h"
#include "score/Staff.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using vl::test::EngravedScore;

namespace {

// The rows of the page inked over most of the longest row's length: the staff lines, top to bottom (the
// first row of each line).
std::vector<int> tabLineRows(const QImage& page)
{
    std::vector<int> ink(static_cast<size_t>(page.height()), 0);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink[static_cast<size_t>(y)] += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    const int longest = *std::max_element(ink.begin(), ink.end());
    std::vector<int> rows;
    for (int y = 0; y < page.height(); ++y)
        if (ink[static_cast<size_t>(y)] > longest * 7 / 10 &&
            (y == 0 || ink[static_cast<size_t>(y - 1)] <= longest * 7 / 10))
            rows.push_back(y);
    return rows;
}

// Dark pixels in the band of rows [top, bottom), leaving out the columns dark all through the band (the
// barlines and brackets that join the staves).
int inkInRows(const QImage& page, int top, int bottom)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, page.height());
    int ink = 0;
    for (int x = 0; x < page.width(); ++x) {
        int column = 0;
        for (int y = top; y < bottom; ++y)
            column += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        if (column < bottom - top)
            ink += column;
    }
    return ink;
}

// Light pixels of the row between its first and last dark one: the gaps in a staff line.
int lineGaps(const QImage& page, int y)
{
    int white = 0;
    int first = page.width(), last = 0;
    for (int x = 0; x < page.width(); ++x)
        if (qGray(page.pixel(x, y)) < 128) {
            first = std::min(first, x);
            last = std::max(last, x);
        }
    for (int x = first; x <= last; ++x)
        white += qGray(page.pixel(x, y)) >= 128 ? 1 : 0;
    return white;
}

// The program's preferences with the tablature rhythm display (72) set as given, for one test.
class ProgramPreference
{
public:
    explicit ProgramPreference(bool showRhythm)
    {
        m_program.CreatePreferencesSet(0);
        m_program.GetBuilder().AddBool(72, 0, showRhythm ? TRUE : FALSE);
        IPropertiesOwner::SetProgramSettings(&m_program);
    }
    ~ProgramPreference() { IPropertiesOwner::SetProgramSettings(nullptr); }

private:
    IPropertiesOwner m_program;
};

struct GuitarPage
{
    EngravedScore s{2, 1};
    CGuitarChordChunk* chord = nullptr;
    std::vector<CTabulatureNoteChunk*> frets;
    std::vector<CTabulatureNoteChunk*> eighths;
    CRestChunk* tabRest = nullptr;

    GuitarPage()
    {
        s.begin();
        s.clef(0, 0, CClefChunk::kTreble);
        EXPECT_TRUE(s.grid().GetStaff(1)->MakeTablatureStaff(&s.transaction(), 6));
        s.time(0, 4, 4);
        const int melody[] = {64, 67, 72};
        for (int k = 0; k < 3; ++k) {
            s.note(0, 0, melody[k], k * 0.25, vl::test::kQuarterMask);
            frets.push_back(s.tabNote(1, 0, melody[k], k * 0.25, vl::test::kQuarterMask));
        }
        // Two beamed eighths, which the strings take over from the notation when the part is finished.
        for (int k = 0; k < 2; ++k) {
            s.note(0, 0, 69, 0.75 + k * 0.125, vl::test::kEighthMask);
            eighths.push_back(s.tabNote(1, 0, 69, 0.75 + k * 0.125, vl::test::kQuarterMask));
        }
        s.measure(0, 0)->AutoBeam(&s.transaction());
        // A rest of the lower voice under the first column.
        tabRest = s.rest(1, 0, 0.0, vl::test::kHalfMask, 1);
        chord = CGuitarChordChunk::CreateInMeasure(&s.transaction(), s.measure(0, 0), 2000);
        if (chord) {
            CGuitarChunkData am = chord->GetChord();
            am.root = 6;
            am.tonality = {'m', 0, 0, 0};
            am.position = 1;
            const std::uint16_t grip[6] = {0x20, 0x10, 0x12, 0x12, 0x11, 0x10};
            std::copy(std::begin(grip), std::end(grip), am.strings.begin());
            chord->ChangeChord(&s.transaction(), am, 0);
            chord->ChangePitchPosition(&s.transaction(), 0x08801000);
        }
        s.end();
        s.grid().AlignTablatureStaves();
        s.layOut();
    }
};

} // namespace

TEST(TablatureDrawing, FretNumbersRhythmAndAChordDiagram)
{
    GuitarPage g;
    ASSERT_TRUE(g.chord);
    ASSERT_EQ(g.frets.size(), 3u);
    for (CTabulatureNoteChunk* note : g.frets)
        ASSERT_TRUE(note);
    ASSERT_TRUE(g.tabRest);
    const QImage page = g.s.drawPage(0, 300);
    page.save(QString::fromStdString(vl::test::picturePath("tablature-page.png")));

    const std::vector<int> lines = tabLineRows(page);
    ASSERT_EQ(lines.size(), 11u) << "five notation lines over six strings";
    const int notationTop = lines[0], notationBottom = lines[4];
    const int stringsTop = lines[5], stringsBottom = lines[10];

    // Each fret number clears its string behind it: the string's line has gaps, the unused strings none.
    auto gaps = [&](int y) { return lineGaps(page, y); };
    std::vector<int> used(6, 0);
    for (CTabulatureNoteChunk* note : g.frets)
        used[static_cast<size_t>(note->GetString())] = 1;
    for (int string = 0; string < 6; ++string) {
        const int y = lines[static_cast<size_t>(10 - string)];
        if (used[static_cast<size_t>(string)])
            EXPECT_GT(gaps(y), 0) << "string " << string;
        else
            EXPECT_EQ(gaps(y), 0) << "string " << string;
    }

    // The chord stands above the notation staff; hidden, it leaves that band empty.
    const int space = (notationBottom - notationTop) / 4;
    const int withChord = inkInRows(page, 0, notationTop - 2 * space);
    EXPECT_GT(withChord, 200);
    g.chord->SetHidden(TRUE);
    const QImage noChord = g.s.drawPage(0, 300);
    EXPECT_EQ(inkInRows(noChord, 0, notationTop - 2 * space), 0);
    g.chord->SetHidden(FALSE);

    // The rhythm marks and the beam of the strings stand between the two staves; the lower voice's rest
    // below the strings.
    EXPECT_GT(inkInRows(page, notationBottom + 3 * space, stringsTop - space / 2), 100);
    EXPECT_GT(inkInRows(page, stringsBottom + space, stringsBottom + 4 * space), 0);
}

TEST(TablatureDrawing, RhythmMarksFollowThePreferenceInPrint)
{
    GuitarPage g;
    const QImage shown = g.s.drawPage(0, 300);
    const std::vector<int> lines = tabLineRows(shown);
    ASSERT_EQ(lines.size(), 11u);
    const int space = (lines[4] - lines[0]) / 4;
    const int top = lines[4] + 3 * space, bottom = lines[5] - space / 2;
    EXPECT_GT(inkInRows(shown, top, bottom), 100);
    {
        ProgramPreference off(false);
        const QImage hidden = g.s.drawPage(0, 300);
        hidden.save(QString::fromStdString(vl::test::picturePath("tablature-page-no-rhythm.png")));
        EXPECT_EQ(inkInRows(hidden, top, bottom), 0);
        // The time signature of the strings goes; the fret numbers stay, clearing their string.
        EXPECT_LT(inkInRows(hidden, lines[5] - space / 2, lines[10] + space / 2),
                  inkInRows(shown, lines[5] - space / 2, lines[10] + space / 2));
        ASSERT_TRUE(!g.frets.empty() && g.frets.front());
        const int fretted = lines[static_cast<size_t>(10 - g.frets.front()->GetString())];
        EXPECT_EQ(lineGaps(hidden, fretted), lineGaps(shown, fretted));
        EXPECT_GT(lineGaps(hidden, fretted), 0);
    }
    ProgramPreference on(true);
    EXPECT_EQ(inkInRows(g.s.drawPage(0, 300), top, bottom), inkInRows(shown, top, bottom));
}

TEST(TablatureDrawing, RowsListTheirAreasAndHandles)
{
    GuitarPage g;
    CLayoutPage* page = g.s.part->GetPage(0);
    ASSERT_TRUE(page);
    CLayoutLine* line = page->GetLine(0);
    ASSERT_TRUE(line);
    CLineStaff* notation = line->GetRow(0);
    CLineStaff* strings = line->GetRow(1);
    ASSERT_TRUE(notation && strings);
    notation->Layout();
    strings->Layout();
    auto listed = [](const CLineStaff* row, const CChunk* owner) {
        int n = 0;
        for (int index : row->GetAreas())
            if (const CLayoutArea* area = row->GetAreaPool()->Get(index))
                n += area->m_owner == owner ? 1 : 0;
        return n;
    };
    // The chord has one area, listed once by its row.
    EXPECT_EQ(g.chord->GetLayoutAreas().size(), 1u);
    EXPECT_EQ(listed(notation, g.chord), 1);
    // Each tablature stem lists its rhythm area and each note its own; a rest on the strings spans them
    // and reaches five steps above them for the upper voice.
    for (CTabulatureNoteChunk* note : g.frets) {
        EXPECT_EQ(listed(strings, note), 1);
        EXPECT_EQ(listed(strings, note->GetStem()), 1);
    }
    const CLayoutArea* rest = g.tabRest->GetFirstLayoutArea();
    ASSERT_TRUE(rest);
    const CMeasure* measure = g.s.measure(1, 0);
    const LONG bottomLine =
        static_cast<LONG>((0x80000u | static_cast<std::uint32_t>(measure->GetParam(5))) << 8);
    EXPECT_EQ(rest->m_rect.top, bottomLine - 1280);
    EXPECT_EQ(rest->m_rect.bottom, bottomLine + 10 * 256);
    EXPECT_EQ(rest->m_rect.right - rest->m_rect.left, strings->GetLineSpacing() / 2 * 2);

    // Handles: one for the chord, of kind 3 at its position word, its first word the diagram's width.
    notation->PrepareHandles();
    int chordHandles = 0;
    for (int index : notation->GetHandles()) {
        const CLayoutNode* node = notation->GetNodePool()->Get(index);
        if (!node || node->m_owner != g.chord)
            continue;
        ++chordHandles;
        EXPECT_EQ(node->m_kind, 3);
        EXPECT_EQ(node->m_handle, CMeasureSimplePosChunk::kPositionHandle);
        EXPECT_EQ(node->m_y, static_cast<LONG>(g.chord->GetPositionWord()));
        EXPECT_EQ(node->m_words[0], 6u * 18u);
        EXPECT_EQ(node->m_x, g.chord->GetFirstLayoutArea()->m_kind);
    }
    EXPECT_EQ(chordHandles, 1);
}

namespace {

const CLineStaff* onlyRow()
{
    static char key;
    return reinterpret_cast<const CLineStaff*>(&key);
}
const CLayoutPage* onlyPage()
{
    static char key;
    return reinterpret_cast<const CLayoutPage*>(&key);
}

} // namespace

// The chord painter at the context's zoom: centred on the x, its lowest fret line at the position, in
// the element colour of the state.
TEST(TablatureDrawing, RenderGuitarChordCentresTheDiagramInTheElementColour)
{
    vl::test::Canvas cv(400, 400);
    CScoreDrawContext ctx(nullptr);
    // Zoom 10: a tenth of a pixel a layout unit; strings 51 pixels apart in points of a centimetre.
    ctx.SetZoom(10.0);
    ctx.Reset(4);
    ctx.AddPage(onlyPage(), 4000, 4000, 0, 0, 0, 0, 0, 0, false);
    ctx.AdvanceRunningY(2000);
    ctx.AddStaff(0, onlyRow(), 0, 200, 100, 200, 1, false, false, true, true, false, {}, 32776, 32768);
    ctx.SelectStaff(onlyRow());
    ctx.UpdateStaffGeometry();
    ctx.BeginDraw(&cv.dc, false, true);

    CGuitarChunkData chord;
    chord.diagramSize = 0x65;
    chord.position = 1;
    chord.strings[1] = CGuitarChunkData::kMarkPlayed | 2;
    LOGFONT font;
    MakeChordDiagramFont(&font, "Arial", false, false, 100, 0);
    CGuitarChordChunkDrawer drawer(&chord, "Am", font, RGB(0, 0, 255));
    drawer.SetUnit(CGuitarChordChunkDrawer::kUnitCentimetre);
    const int position = 0x08800000; // the bottom line
    ctx.RenderGuitarChord(2000, position, 100, drawer, CScoreDrawContext::kStateSelected, 1);
    const COLORREF selected = ctx.GetElementColor(-1, CScoreDrawContext::kStateSelected, 0);
    ctx.EndDraw();
    const QImage picture = cv.done();
    picture.save(QString::fromStdString(vl::test::picturePath("render-guitar-chord.png")));

    const auto ink = vl::test::inked(picture);
    ASSERT_FALSE(ink.empty());
    int left = 400, right = 0, bottom = 0;
    for (auto [x, y] : ink) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        const QRgb pixel = picture.pixel(x, y);
        EXPECT_EQ(RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)), selected) << x << "," << y;
    }
    const int centre = ctx.ToDeviceX(2000);
    const int spacing = static_cast<int>(18 * 28.346456692913385 * 10.0 / 100);
    EXPECT_NEAR(left, centre - 5 * spacing / 2, 2);
    EXPECT_NEAR(right, centre + 5 * spacing / 2, 2);
    EXPECT_NEAR(bottom, ctx.PositionToY(position), 2);
}

TEST(TablatureDrawing, RhythmMarksShowAsThePreferenceAndTheDrawingAsk)
{
    struct Case
    {
        const char* name;
        int preference; // -1: no program settings
        bool clean;
        DWORD flags;
        bool shown;
        bool faded;
    };
    const Case cases[] = {
        {"no settings, print", -1, true, 0, true, false},
        {"shown, print", 1, true, 0, true, false},
        {"shown, inactive row on screen", 1, false, 0, true, false},
        {"hidden, print", 0, true, 8, false, false},
        {"hidden, inactive row on screen", 0, false, 0, false, false},
        {"hidden, active row on screen", 0, false, 8, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ProgramPreference> preference;
        if (c.preference >= 0)
            preference = std::make_unique<ProgramPreference>(c.preference != 0);
        CScoreDrawContext ctx(nullptr);
        ctx.BeginDraw(nullptr, false, c.clean);
        int state = 1;
        EXPECT_EQ(CTabulatureStemChunk::ShowsRhythmMark(ctx, c.flags, state), c.shown);
        EXPECT_EQ(state, c.faded ? 1 | CScoreDrawContext::kStateHidden : 1);
        ctx.EndDraw();
    }
}

TEST(TablatureDrawing, ANoteTakingDigitsIsFramed)
{
    GuitarPage g;
    const QImage plain = g.s.drawPage(0, 300);
    const std::vector<int> lines = tabLineRows(plain);
    ASSERT_EQ(lines.size(), 11u);
    const int space = (lines[4] - lines[0]) / 4;
    const int top = lines[5] - 2 * space, bottom = lines[10] + 2 * space;
    g.frets[0]->SetEntryState(1);
    const QImage framed = g.s.drawPage(0, 300);
    framed.save(QString::fromStdString(vl::test::picturePath("tablature-note-frame.png")));
    EXPECT_GT(inkInRows(framed, top, bottom), inkInRows(plain, top, bottom) + 40);
    // The frame goes with the entry state.
    g.frets[0]->SetEntryState(0);
    EXPECT_EQ(inkInRows(g.s.drawPage(0, 300), top, bottom), inkInRows(plain, top, bottom));
}

// The diagram is drawn inside the chord's hit area, which measures it alike; a name stays within the
// area's width and above its bottom (the area's height allows the name less than its drawn height).
TEST(TablatureDrawing, AChordDrawsInsideItsHitArea)
{
    GuitarPage g;
    CLayoutPage* page = g.s.part->GetPage(0);
    ASSERT_TRUE(page);
    CLineStaff* notation = page->GetLine(0)->GetRow(0);
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        g.chord->SetDisplayMode(mode);
        g.chord->SetHidden(FALSE);
        notation->Layout();
        auto draw = [&](bool hidden, CRect* area) {
            g.chord->SetHidden(hidden ? TRUE : FALSE);
            const double zoom = CScoreDrawContext::PrinterZoom(300);
            const CSize size = page->GetPageSize();
            QImage image(static_cast<int>(size.cx * zoom / 100.0), static_cast<int>(size.cy * zoom / 100.0),
                         QImage::Format_RGB32);
            image.fill(0xffffffff);
            CDC dc;
            dc.attachImage(&image);
            CScoreDrawContext context(&g.s.document.GetScore()->GetTextStyles());
            context.SetZoom(zoom);
            context.Reset(4);
            page->RegisterGeometry(context);
            context.BeginDraw(&dc, true, true);
            page->Draw(context, nullptr, 0);
            if (area) {
                const CLayoutArea* hit = g.chord->GetFirstLayoutArea();
                context.SelectStaff(notation);
                context.UpdateStaffGeometry();
                *area = CRect(context.ToDeviceX(hit->m_rect.left), context.PositionToY(hit->m_rect.bottom),
                              context.ToDeviceX(hit->m_rect.right), context.PositionToY(hit->m_rect.top));
            }
            context.EndDraw();
            dc.detachImage();
            return image;
        };
        CRect area;
        const QImage with = draw(false, &area);
        const QImage without = draw(true, nullptr);
        const bool named = mode != 2;
        int differing = 0, outside = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y)) {
                    ++differing;
                    if (x < area.left - 2 || x > area.right + 2 || (!named && y < area.top - 2) ||
                        y > area.bottom + 2)
                        ++outside;
                }
        EXPECT_GT(differing, 50);
        EXPECT_EQ(outside, 0) << "area " << area.left << "," << area.top << " - " << area.right << ","
                              << area.bottom;
    }
    g.chord->SetHidden(FALSE);
}

namespace {

// Six strings carrying a triplet of quarters and a quarter in a three-four measure, bracketed or not.
QImage drawStringsTriplet(bool bracketed)
{
    EngravedScore s(1, 1);
    s.begin();
    EXPECT_TRUE(s.grid().GetStaff(0)->MakeTablatureStaff(&s.transaction(), 6));
    s.time(0, 3, 4);
    for (int k = 0; k < 3; ++k)
        s.tabNote(0, 0, 52 + 2 * k, k / 3.0 * (2.0 / 3.0), vl::test::kQuarterMask);
    if (bracketed) {
        EXPECT_TRUE(s.tuplet(0, 0, 0, 20000, 3, 2, "3"));
    }
    s.end();
    s.layOut();
    return s.drawPage(0, 200);
}

int inkOf(const QImage& page)
{
    return inkInRows(page, 0, page.height());
}

} // namespace

TEST(TablatureDrawing, TupletBracketsOnStringsPrintWithTheNoteValues)
{
    {
        ProgramPreference on(true);
        EXPECT_GT(inkOf(drawStringsTriplet(true)), inkOf(drawStringsTriplet(false)));
    }
    // Without the note values the bracket stays in the editing view; nothing of it is printed.
    ProgramPreference off(false);
    EXPECT_EQ(inkOf(drawStringsTriplet(true)), inkOf(drawStringsTriplet(false)));
}

// A guitar line of a half note tied to a half and on over the barline to a whole, in notation and on the
// strings: on the strings each tie is a curve from fret number to fret number beside the string's line,
// the tied fret numbers stand in parentheses, and a tie into the next line starts that line.
TEST(TablatureDrawing, TiesJoinFretNumbersAndTheTiedFretsStandInParentheses)
{
    EngravedScore s{2, 2};
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    EXPECT_TRUE(s.grid().GetStaff(1)->MakeTablatureStaff(&s.transaction(), 6));
    s.time(0, 4, 4);
    CNoteChunk* heads[3] = {s.note(0, 0, 67, 0.0, vl::test::kHalfMask),
                            s.note(0, 0, 67, 0.5, vl::test::kHalfMask),
                            s.note(0, 1, 67, 0.0, vl::test::kWholeMask)};
    CTabulatureNoteChunk* frets[3] = {s.tabNote(1, 0, 67, 0.0, vl::test::kHalfMask),
                                      s.tabNote(1, 0, 67, 0.5, vl::test::kHalfMask),
                                      s.tabNote(1, 1, 67, 0.0, vl::test::kWholeMask)};
    s.end();
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(heads[k] && frets[k]) << k;
    s.grid().AlignTablatureStaves();
    s.layOut();
    const QImage untied = s.drawPage(0, 300);
    const std::vector<int> lines = tabLineRows(untied);
    ASSERT_EQ(lines.size(), 11u);
    const int space = (lines[4] - lines[0]) / 4;
    const int string = lines[static_cast<size_t>(10 - frets[0]->GetString())];

    s.begin();
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(s.tie(heads[k], heads[k + 1], heads[k]->TiesBelowByDefault() ? 1 : 0)) << k;
        ASSERT_TRUE(s.tie(frets[k], frets[k + 1], frets[k]->TiesBelowByDefault() ? 1 : 0)) << k;
    }
    s.end();
    s.layOut();
    const QImage tied = s.drawPage(0, 300);
    tied.save(QString::fromStdString(vl::test::picturePath("tablature-ties.png")));
    // The curves lie within a space and a half of the string, on the side the ties take; the
    // parentheses add ink on the string's own rows.
    const bool below = frets[0]->TiesBelowByDefault();
    const int near = below ? string + space / 4 : string - 3 * space / 2;
    const int far = below ? string + 3 * space / 2 : string - space / 4;
    EXPECT_GT(inkInRows(tied, near, far), inkInRows(untied, near, far) + 3 * space) << "the curves";
    EXPECT_GT(inkInRows(tied, string - space / 3, string + space / 3),
              inkInRows(untied, string - space / 3, string + space / 3))
        << "the parentheses";
}

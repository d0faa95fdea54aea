// Signature changes after a barline drawn with the program's music font (none stand in the corpus): cut
// time, 2/2, 6/8, 9/8, 12/8, 12/16, a refused 7/8, a double barline with nothing after it, and keys cancelled
// by naturals; the cancelling-naturals search on a hand-made stroke list; the system decision; the keys and
// times of lines that follow each other unannounced; three tilted low-resolution scans.
#include "recognition/symbols/SignatureChanges.h"
#include "elements/KeySignatureChunk.h"
#include "platform/music_font/MusicFont.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/KeySignatures.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SignProfiles.h"
#include "recognition/symbols/TimeSignatures.h"
#include "recognition/symbols/WorkBuffers.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLd = 20;
constexpr int kSignatureChangesTop = 100;
constexpr int kBarX = 300;

// A page with one stave (lines 100 .. 180), a barline at x 300 and music font codes after it.
struct FontPage
{
    QImage image{1200, 320, QImage::Format_RGB32};
    explicit FontPage(bool doubleBar)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int l = 0; l < 5; ++l)
            painter.fillRect(40, kSignatureChangesTop + kLd * l - 1, 1120, 2, Qt::black);
        painter.fillRect(40, kSignatureChangesTop, 3, 4 * kLd, Qt::black);
        if (doubleBar) {
            painter.fillRect(kBarX - 10, kSignatureChangesTop, 3, 4 * kLd, Qt::black);
            painter.fillRect(kBarX - 3, kSignatureChangesTop, 8, 4 * kLd, Qt::black);
        } else {
            painter.fillRect(kBarX - 3, kSignatureChangesTop, 3, 4 * kLd, Qt::black);
        }
    }
    // Draws a code with its black box centred on row y (or, for accidentals, its baseline on row y, where
    // the font puts the staff position) at pen x; returns the box's right edge.
    int code(BYTE c, int x, int y, bool onBaseline = false)
    {
        const vl::MusicFont& font = vl::MusicFont::instance();
        QRectF box;
        double advance = 0;
        font.glyphMetrics(c, 4.0 * kLd, &box, &advance);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::black);
        const double baseline = onBaseline ? y : y - (box.top() + box.bottom()) / 2;
        font.draw(painter, QPointF(x, baseline), &c, 1, 4.0 * kLd);
        return int(x + box.right()) + 1;
    }
    // Digits centred on the upper or lower half of the stave and around column x, as engraved.
    int digits(const std::string& text, int x, bool upper)
    {
        const int y = upper ? kSignatureChangesTop + kLd : kSignatureChangesTop + 3 * kLd;
        const auto* codes = reinterpret_cast<const BYTE*>(text.data());
        const double width = vl::MusicFont::instance().advance(codes, int(text.size()), 4.0 * kLd);
        int right = int(x - width / 2);
        for (char ch : text)
            right = code(BYTE(ch), right + 1, y);
        return right;
    }
    vl::test::DrawnPage drawn() const
    {
        vl::test::DrawnPage page(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    page.ink(x, y);
        return page;
    }
};

struct ChangeResult
{
    int found = 0, key = 0, time = 0, keyRecords = 0, trash = 0;
};

// The stage's barline step on the page: the measure's blobs, then the change at the barline.
ChangeResult changeAt(const FontPage& font, int clef, int keyInForce)
{
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, font.drawn(), 300);
    const TStaveRecord record = vl::test::staveFromRows(
        std::vector<int>{kSignatureChangesTop, kSignatureChangesTop + kLd, kSignatureChangesTop + 2 * kLd,
                         kSignatureChangesTop + 3 * kLd, kSignatureChangesTop + 4 * kLd},
        40, 1160);
    TBarlineList list;
    vl::test::setNoBarlines(list);
    SetBarlineCount(list, 3);
    vl::test::setBarline(list, 1, 40, kSignatureChangesTop, 43, kSignatureChangesTop + 4 * kLd);
    vl::test::setBarline(list, 2, kBarX - 3, kSignatureChangesTop, kBarX, kSignatureChangesTop + 4 * kLd);
    CSymbolWorkBuffers buffers;
    EXPECT_TRUE(buffers.Allocate(recognizer.GetPageInfo().width, recognizer.GetPageInfo().height));
    const TStaveRefs refs{&record, nullptr, nullptr};
    std::int16_t zones[16] = {};
    if (BuildMeasureZones(recognizer, 3, refs, zones, list))
        SegmentMeasureZones(recognizer, refs, buffers.Data(), zones);

    auto section = std::make_unique<TSignSection>();
    *section = TSignSection{};
    section->clef[0] = std::int16_t(clef);
    section->key[0] = std::int16_t(keyInForce);
    CPageLocalizer localizer(recognizer);
    ChangeResult r;
    r.found = FindSignatureChangeAtBarline(recognizer, localizer, 0, kBarX, *section, record,
                                           buffers.Buffer(0), buffers.Buffer(4));
    r.key = section->key[0];
    r.time = section->time[0];
    r.keyRecords = localizer.keys.Count();
    r.trash = localizer.trash.Count();
    return r;
}

} // namespace

TEST(SignatureChanges, TimeSignaturesAfterABarline)
{
    if (!vl::MusicFont::instance().isLoaded())
        GTEST_SKIP() << "no music font";
    struct Case
    {
        const char* what;
        std::string numerator, denominator;
        BYTE symbol;
        bool doubleBar;
        int time;
    };
    const Case cases[] = {
        {"cut time", "", "", 0x6B, false, kCutTime},
        {"common time", "", "", 0x6A, false, kCommonTime},
        {"2/2", "2", "2", 0, false, 0x202},
        {"3/4", "3", "4", 0, false, 0x304},
        {"6/8", "6", "8", 0, false, 0x608},
        {"9/8", "9", "8", 0, false, 0x908},
        {"12/8: a leading 1 in the numerator", "12", "8", 0, false, 0xC08},
        {"12/16: two-digit numbers in both halves", "12", "16", 0, false, 0xC10},
        {"7/8 is refused", "7", "8", 0, false, 0},
        {"a double barline with nothing after it", "", "", 0, true, 0},
    };
    for (const Case& c : cases) {
        FontPage page(c.doubleBar);
        const int x = kBarX + 2 * kLd;
        if (c.symbol)
            page.code(c.symbol, x, kSignatureChangesTop + 2 * kLd);
        else if (!c.numerator.empty()) {
            page.digits(c.numerator, x, true);
            page.digits(c.denominator, x, false);
        }
        const ChangeResult r = changeAt(page, 1, 0);
        EXPECT_EQ(r.time, c.time) << c.what;
        EXPECT_EQ(r.found, c.time != 0 ? 1 : 0) << c.what;
        EXPECT_EQ(r.keyRecords, 0) << c.what;
    }
}

TEST(SignatureChanges, KeyChangesAfterABarline)
{
    if (!vl::MusicFont::instance().isLoaded())
        GTEST_SKIP() << "no music font";
    // Rows of treble clef positions: 136 the top line (F5), 133 the third space (C5), 137 above (G5).
    const auto row = [](int position) { return kSignatureChangesTop + (136 - position) * kLd / 2; };
    struct Case
    {
        const char* what;
        int inForce;
        std::vector<std::pair<BYTE, int>> signs; // code and staff position
        int key;
        int keyRecords;
    };
    const Case cases[] = {
        {"two sharps, then three", 0x102, {{0x72, 136}, {0x72, 133}, {0x72, 137}}, 0x103, 1},
        {"two sharps cancelled by two naturals", 0x102, {{0x76, 136}, {0x76, 133}}, -2, 1},
        {"one natural does not cancel two sharps", 0x102, {{0x76, 136}}, 0, 0},
        {"three sharps, then one without naturals", 0x103, {{0x72, 136}}, 0, 0},
        {"two flats with no key in force", 0, {{0x74, 132}, {0x74, 135}}, 0x202, 1},
        {"one flat with no key in force", 0, {{0x74, 132}}, 0x201, 1},
        {"two sharps with no key in force", 0, {{0x72, 136}, {0x72, 133}}, 0x102, 1},
    };
    for (const Case& c : cases) {
        FontPage page(false);
        int x = kBarX + kLd;
        for (const auto& [code, position] : c.signs)
            x = page.code(code, x, row(position), true) + kLd / 4;
        const ChangeResult r = changeAt(page, 1, c.inForce);
        EXPECT_EQ(r.key, c.key) << c.what;
        EXPECT_EQ(r.keyRecords, c.keyRecords) << c.what;
    }
}

// The stroke list holds blobs as x, width, height and centre row; the strokes of a natural are cut out of
// its blob.
TEST(SignatureChanges, CancellingNaturalsReadTheBlobsAsRectangles)
{
    vl::test::DrawnPage drawn(600, 300);
    const std::vector<int> rows = drawn.stave(20, 580, 100, 20, 2);
    drawn.fill(210, 70, 213, 114); // a natural centred on the top line (position 136)
    drawn.fill(222, 86, 225, 130);
    drawn.fill(210, 90, 225, 95);
    drawn.fill(210, 105, 225, 110);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, drawn, 300); // u = 4
    const TStaveRecord record = vl::test::staveFromRows(rows, 20, 580);
    std::vector<std::int16_t> P(std::size_t(ProjectionCapacity(recognizer.GetRunLengthImage())));
    std::int16_t strokes[16] = {8, 4, 0, 0, 210, 15, 60, 100};
    const auto run = [&](int key) {
        std::int16_t list[16];
        std::copy(std::begin(strokes), std::end(strokes), list);
        TRect16 box;
        SetRect16(box, 200, 100, 200, 180);
        const int n = FindCancellingNaturals(recognizer, 1, key, box, record, list, P.data());
        // The list is read, never written.
        EXPECT_TRUE(std::equal(std::begin(list), std::end(list), std::begin(strokes)));
        return std::make_pair(n, box);
    };
    const auto [one, box] = run(0x101); // one sharp in force (F5): cancelled
    EXPECT_EQ(one, 1);
    EXPECT_EQ(box.left, 200);
    EXPECT_EQ(box.right, 225);
    // Two sharps: the second natural (C5) is missing, so 1 of 2 is not enough.
    EXPECT_EQ(run(0x102).first, 0);
    // A flat key has no flat at F5.
    EXPECT_EQ(run(0x201).first, 0);
    // Nothing in force, or a clef without key positions.
    EXPECT_EQ(run(0).first, 0);
    std::int16_t empty[8] = {4, 4};
    TRect16 start;
    SetRect16(start, 200, 100, 200, 180);
    EXPECT_EQ(FindCancellingNaturals(recognizer, 6, 0x101, start, record, empty, P.data()), 0);
}

TEST(SignatureChanges, TrashRecordsAndTimeRecordsOfASystem)
{
    CPageRecognizer recognizer;
    CPageLocalizer localizer(recognizer);
    TRect16 r;
    SetRect16(r, 1, 2, 3, 4);
    AddToTrashManager(localizer.trash, 5, r);
    ASSERT_EQ(localizer.trash.Count(), 1);
    EXPECT_EQ(localizer.trash.At(0).stave, 5);
    EXPECT_EQ(localizer.trash.At(0).rect.right, 3);
    // A system's first stave starts a record; the others join it when the value is the same.
    localizer.times.Add(true, 0, TRect32{10, 0, 20, 40}, 3, 4);
    localizer.times.Add(false, 1, TRect32{12, 50, 22, 90}, 3, 4);
    localizer.times.Add(false, 2, TRect32{12, 100, 22, 140}, 6, 8);
    ASSERT_EQ(localizer.times.Count(), 1);
    EXPECT_EQ(localizer.times.At(0).rects.size(), 2u);
    EXPECT_EQ(localizer.times.At(0).rect.bottom, 90);
}

// A line's start announces no change where the line before on the page ends at its last barline on every
// stave: no courtesy signature stands there.
TEST(SignatureChanges, LineStartsAnnouncedByTheLineBefore)
{
    const std::vector<TSystemStaves> systems{{0, 2}, {2, 2}, {4, 1}, {5, 1}};
    // The first system's lower stave runs on (a courtesy key); the third system's stave ends at its barline.
    const std::vector<bool> runsOn{false, true, false, false, false, false};
    EXPECT_EQ(UnannouncedLineStarts(systems, runsOn),
              (std::vector<bool>{false, false, false, false, true, true}));
    EXPECT_EQ(UnannouncedLineStarts({}, {}), std::vector<bool>{});
}

// Lines that follow each other unannounced hold one key per stave: a key that lost signs to a poor scan,
// takes the one read most often, on a tie the one of more signs. A stave that read none, a run broken by a
// courtesy signature or by another stave count, and a lone line keep what they read; a lone sign where at
// least three lines, and more than twice as many as read it, read none is dirt.
TEST(SignatureChanges, LineStartKeysAreSettledOverUnannouncedLines)
{
    constexpr int f1 = 0x201, f2 = 0x202, f3 = 0x203, s2 = 0x102;
    struct Case
    {
        const char* what;
        std::vector<TSystemStaves> systems;
        std::vector<bool> unannounced;
        std::vector<int> keys, settled;
    };
    const Case cases[] = {
        {"one of four lines lost two flats",
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         {false, true, true, true},
         {f3, f3, f1, f3},
         {f3, f3, f3, f3}},
        {"the first line lost one",
         {{0, 1}, {1, 1}, {2, 1}},
         {false, true, true},
         {f1, f3, f3},
         {f3, f3, f3}},
        {"two lines of a grand staff: the tie goes to more signs",
         {{0, 2}, {2, 2}},
         {false, false, true, true},
         {s2, s2, 0, 0x101},
         {s2, s2, 0, s2}},
        {"a courtesy signature announces the change",
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         {false, true, false, true},
         {f3, f3, f1, f1},
         {f3, f3, f1, f1}},
        {"systems of other stave counts are apart",
         {{0, 1}, {1, 2}, {3, 1}},
         {false, true, true, true},
         {f2, f2, f1, f1},
         {f2, f2, f1, f1}},
        {"a stave that read none has no say, as a whole key lost is none read",
         {{0, 1}, {1, 1}, {2, 1}},
         {false, true, true},
         {0, f1, 0},
         {0, f1, 0}},
        {"one sign where three times as many lines read none is none",
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         {false, true, true, true},
         {0, 0x101, 0, 0},
         {0, 0, 0, 0}},
        {"two signs where as many lines read none stay",
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}},
         {false, true, true, true, true},
         {0, s2, 0, 0, 0},
         {0, s2, 0, 0, 0}},
        {"a lone line", {{0, 1}}, {false}, {f2}, {f2}},
    };
    for (const Case& c : cases) {
        std::vector<int> keys = c.keys;
        SettleLineStartKeys(c.systems, c.unannounced, keys);
        EXPECT_EQ(keys, c.settled) << c.what;
    }
}

namespace {

// The signed key of each system's measures of a result, stave by stave, 0 where a measure holds none.
std::vector<std::vector<int>> measureKeys(const CRecogPageResult& result)
{
    std::vector<std::vector<int>> keys;
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    for (int i = 0; i < grid.GetSystemCount(); ++i) {
        std::vector<int>& row = keys.emplace_back();
        for (int staff = 0; staff < grid.GetSystem(i)->GetMeasureCount(); ++staff) {
            const CKeySignatureChunk* key = grid.GetSystem(i)->GetMeasureAt(staff)->GetKeySignature();
            row.push_back(key ? key->GetSignedCount() : 0);
        }
    }
    return keys;
}

} // namespace

// Lines in C of MuseScore pages scanned tilted and noisy at 200 dpi, a half note's stem right after a barline
// read as a lone flat: a stem with its head on a ledger line over the stave runs on far above a flat's
// reach; a stem that ends within a flat's reach has its head on the bottom line left of it, between it and
// the barline, where a lone sign has nothing; on a bass stave turned three degrees and blurred (levelled and
// scaled as the run does it), a half G's stem runs down from its head in the top space to the bottom line,
// the head right of the stroke over the rows above the sign, where a lone flat has nothing either. On two
// lines of a clean MuseScore page in the alto clef, a quarter rest right after a barline, its lower hook on
// a flat's position, reads as a flat; its zigzag above the hook is no flat's thin stem. No key change is
// read there.
TEST(SignatureChanges, AStemOrARestAfterABarlineIsNoKeyChange)
{
    const struct
    {
        const char* name;
        std::size_t measures;
    } cases[] = {{"half-note-stem-after-a-barline-musescore.tif", 16},
                 {"half-note-after-a-barline-200dpi-musescore.tif", 8},
                 {"half-note-stem-down-after-a-barline-200dpi-musescore.tif", 4},
                 {"quarter-rest-after-a-barline-alto-clef-musescore.tif", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeEngravedPage(c.name, result, false, true));
        const std::vector<std::vector<int>> keys = measureKeys(result);
        ASSERT_GE(keys.size(), c.measures);
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(keys[i], std::vector<int>{0}) << "measure " << i;
    }
}

// Two lines of a MuseScore piano page in two flats, scanned tilted and blurred: the second line's treble
// stave reads one flat, its first flat broken. The first line ends at its last barline, so nothing
// announces a change, and the line keeps the two flats on both staves.
TEST(SignatureChanges, ALineThatLostAFlatKeepsTheKeyOfTheLineBefore)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(
        vl::test::recognizeEngravedPage("key-losing-a-flat-on-a-line-musescore.tif", result, false, true));
    int lines = 0;
    for (const std::vector<int>& row : measureKeys(result))
        if (row != std::vector<int>{0, 0}) {
            EXPECT_EQ(row, (std::vector<int>{-2, -2}));
            ++lines;
        }
    EXPECT_EQ(lines, 2);
}

// Four lines of a MuseScore page in A major scanned tilted at 200 dpi with broken staff lines: one line's
// key is lost, and its second sharp reads as cut time. The line before ends at its last barline, so no
// time signature starts the line.
TEST(SignatureChanges, NoTimeSignatureStartsALineThatNothingAnnounced)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("sharps-read-as-cut-time-on-a-line-musescore.tif", result,
                                                false, true));
    const CSystemManager& grid = result.GetPart()->GetSystemManager();
    ASSERT_GE(grid.GetSystemCount(), 12);
    for (int i = 0; i < grid.GetSystemCount(); ++i)
        EXPECT_EQ(grid.GetSystem(i)->GetMeasureAt(0)->GetTimeSignature(), nullptr) << "measure " << i;
}

// Line-start keys engraved by LilyPond at 23 pt, where the key's signs stand more than a quarter of the
// stave's height apart: three flats and then 6/8, whose 6 the walk reaches past a wider gap and which ends
// the key there; four sharps in the bass clef before common time, the last one, on the middle line, at the
// key's own spacing and so not asked whether it is a time signature.
TEST(SignatureChanges, KeysBeforeATimeSignatureAtALargeStaffSize)
{
    struct Case
    {
        const char* file;
        int key;
    };
    for (const Case& c :
         {Case{"flats-before-six-eight-23pt.tif", -3}, Case{"sharps-before-common-time-23pt.tif", 4}}) {
        SCOPED_TRACE(c.file);
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeEngravedPage(c.file, result));
        const std::vector<std::vector<int>> keys = measureKeys(result);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0], std::vector<int>{c.key});
    }
}

// Two lines of a LilyPond page in D major whose strokes grew two pixels on each side, as a heavy copy
// thickens them: the bars of each sharp fill the rows between its strokes but for the gap between them, and
// the key keeps both sharps.
TEST(SignatureChanges, SharpsOfAThickenedCopyStayInTheKey)
{
    struct Case
    {
        const char* file;
        int key, lines;
    };
    for (const Case& c : {Case{"thick-sharps-in-the-key-lilypond.tif", 2, 2}}) {
        SCOPED_TRACE(c.file);
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeEngravedPage(c.file, result, false, true));
        int lines = 0;
        for (const std::vector<int>& row : measureKeys(result))
            if (row != std::vector<int>{0}) {
                EXPECT_EQ(row, std::vector<int>{c.key});
                ++lines;
            }
        EXPECT_EQ(lines, c.lines);
    }
}

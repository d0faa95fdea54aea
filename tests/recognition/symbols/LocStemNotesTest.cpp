// What the note pass gives a stem beyond its heads, on staves of interline 17 and 23 drawn with the music
// font: flags counted on unbeamed stems with filled heads, none on a quarter, a half or a beamed stem;
// accidentals in front of the heads.
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/ChordAccidentals.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemHeads.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/LocalizerStave.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr BYTE kLocStemNotesFlagUp1 = 0x46, kFlagUp2 = 0x47, kLocStemNotesSharp = 0x72,
               kLocStemNotesFlat = 0x74, kHalfHead = 0x4F;

struct NotePage
{
    explicit NotePage(int d) : space(d), glyphs(1000, 160 + 12 * d)
    {
        for (int k = 0; k < 5; ++k)
            glyphs.fill(20, row(k), 960, 2);
    }
    int row(int line) const { return top + line * space; }
    // Staff position (128 the bottom line) to its row.
    int rowOf(int position) const { return row(4) - (position - 128) * space / 2 + 1; }
    double rx() const { return space * 0.62; }

    // A stem up whose head (at `position`) lies left of it, 3.5 spaces long; its rectangle.
    TRect32 up(int x, int position, BYTE flag = 0, bool hollow = false)
    {
        const int y = rowOf(position), t = y - space * 7 / 2;
        head(x + 2 - int(rx()), y, hollow);
        glyphs.fill(x, t, 3, y - t);
        if (flag) {
            const QRectF box = vl::test::GlyphPage::glyphBox(flag, space);
            glyphs.glyph(flag, x + 2 + box.width() / 2, t + box.height() / 2, space);
        }
        return TRect32{x, t, x + 3, y};
    }
    TRect32 down(int x, int position)
    {
        const int y = rowOf(position), b = y + space * 7 / 2;
        head(x + 1 + int(rx()), y, false);
        glyphs.fill(x, y, 3, b - y);
        return TRect32{x, y, x + 3, b};
    }
    // The stem overlaps the head's edge by two pixels, as engraved; a hollow head is the music font's.
    void head(int cx, int cy, bool hollow)
    {
        if (hollow)
            glyphs.glyph(kHalfHead, cx, cy, space);
        else
            glyphs.ellipse(cx, cy, rx(), space * 0.45);
    }

    // Beams, heads, accidentals and flags of the stems through the localizer's passes; `key` is a key
    // signature's box found before them.
    void locate(const std::vector<TRect32>& stems, const TRect16* key = nullptr)
    {
        vl::test::prepare(recognizer, glyphs.drawn(), 300);
        record = vl::test::staveFromRows(std::vector<int>{row(0), row(1), row(2), row(3), row(4)}, 20, 960);
        localizer = vl::test::localizerWithStems(recognizer, record, work, space, stems);
        if (key)
            localizer->keys.AddKey(0, true, 1, key);
        localizer->LocateBeams();
        localizer->RecognizeHeads();
    }
    const CLocStem& stem(int i) { return localizer->GetStemStore(0).At(i); }

    const int top = 120;
    int space;
    vl::test::GlyphPage glyphs;
    CPageRecognizer recognizer;
    TStaveRecord record;
    CSymbolWorkBuffers work;
    std::unique_ptr<CPageLocalizer> localizer;
};

} // namespace

TEST(LocStemNotes, FlagsAreCountedOnUnbeamedStemsWithFilledHeads)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        NotePage p(d);
        std::vector<TRect32> stems{
            p.up(150, 130),                       // a quarter
            p.up(250, 130, kLocStemNotesFlagUp1), // an eighth
            p.up(350, 129, kFlagUp2),             // a sixteenth: two flags
            p.down(450, 134),                     // a quarter, stem down
            p.up(550, 130, 0, true),              // a half
        };
        // Two stems joined by a beam: no flags counted, the beam gives the duration.
        const TRect32 a = p.up(700, 130), b = p.up(700 + 3 * d, 130);
        p.glyphs.fill(700, a.top, 3 * d + 3, d / 2);
        stems.push_back(a);
        stems.push_back(b);
        p.locate(stems);

        const int flags[] = {0, 1, 2, 0, 0, 0, 0};
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(p.stem(i).headCount, 1);
            EXPECT_EQ(p.stem(i).flagCount, flags[i]);
        }
        EXPECT_EQ(p.stem(3).direction, -1);
        EXPECT_EQ(p.stem(4).heads[0].kind, kHeadHollow);
        EXPECT_EQ(p.stem(5).ends[0].right, 1);
        EXPECT_EQ(p.stem(6).ends[0].left, 1);
        if (p.stem(1).flagCount > 0) {
            // The flag box hangs from the stem's top on its right.
            EXPECT_GE(p.stem(1).flagBox.left, p.stem(1).stem.left);
            EXPECT_LT(p.stem(1).flagBox.top, p.stem(1).headBox.top);
        }
    }
}

TEST(LocStemNotes, AccidentalsInFrontOfTheHeads)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        NotePage p(d);
        const struct
        {
            int x, position;
            BYTE sign;
            int code;
        } cases[] = {{200, 131, kLocStemNotesSharp, kAccSharp},
                     {400, 130, kLocStemNotesFlat, kAccFlat},
                     {600, 131, 0, 0}};
        std::vector<TRect32> stems;
        for (const auto& c : cases) {
            stems.push_back(p.up(c.x, c.position));
            if (c.sign) {
                const QRectF box = vl::test::GlyphPage::glyphBox(c.sign, d);
                const int headLeft = c.x - int(2 * p.rx());
                // Flats sit higher on their line than sharps are centred on it.
                const double y = c.sign == kLocStemNotesFlat ? p.rowOf(c.position) - box.height() * 0.2
                                                             : p.rowOf(c.position);
                p.glyphs.glyph(c.sign, headLeft - d / 4 - box.width() / 2, y, d);
            }
        }
        p.locate(stems);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(p.stem(i).headCount, 1);
            EXPECT_EQ(p.stem(i).heads[0].position, cases[i].position);
            EXPECT_EQ(p.stem(i).heads[0].accidental, cases[i].code);
        }
    }
}

TEST(LocStemNotes, StrokesOfASignatureCarryNoNotes)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        NotePage p(d);
        // Inside a key signature's box: a flat's stroke and bowl (a hollow "head") and a stroke with a
        // filled blot; a filled note whose stem lies on the box's edge is a note, a hollow one is not.
        const std::vector<TRect32> stems{p.up(120, 132, 0, true), p.up(160, 131), p.up(200, 130), p.up(400, 130)};
        TRect16 key;
        SetRect16(key, 100, p.row(0) - 2 * d, 200 + 3, p.row(4) + d);
        p.locate(stems, &key);
        EXPECT_EQ(p.stem(0).headCount, 0);
        EXPECT_EQ(p.stem(1).headCount, 0);
        EXPECT_EQ(p.stem(2).headCount, 1); // filled, its stem on the box's right edge
        EXPECT_EQ(p.stem(3).headCount, 1);

        NotePage edge(d);
        const std::vector<TRect32> onEdge{edge.up(200, 130, 0, true), edge.up(300, 130)};
        SetRect16(key, 200, edge.row(0) - 2 * d, 303, edge.row(4) + d);
        edge.locate(onEdge, &key);
        EXPECT_EQ(edge.stem(0).headCount, 0); // hollow: a flat's bowl even on the edge
        EXPECT_EQ(edge.stem(1).headCount, 1);
    }
}

// Marks beside a note group: a staccato dot below a stem-up head is found in the zone below the head; a
// plain note has none.
TEST(LocStemNotes, ArticulationMarksAroundTheNoteGroup)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        NotePage p(d);
        std::vector<TRect32> stems{p.up(200, 131), p.up(700, 131)};
        const int below = p.rowOf(131) + d * 9 / 20 + d * 3 / 10;
        p.glyphs.ellipse(200 - p.rx(), below + d / 5, d * 0.2, d * 0.2);
        p.locate(stems);
        ASSERT_EQ(p.localizer->GetStemStore(0).Count(), 2);
        EXPECT_EQ(p.stem(0).markFlags, kMarkStaccatoBelow);
        EXPECT_GE(p.stem(0).markZones[11].top, p.stem(0).headBox.bottom);
        EXPECT_EQ(p.stem(1).markFlags, 0u);
    }
}

// A MuseScore bass stave engraved with Bravura (tests/data/recognition/heads): a group of sixteenths
// whose two beams rise steeply to the right from its first stem. The beams' corner beside that stem is
// no second head of its chord: every note of the stave is one head.
TEST(LocStemNotes, ARisingBeamBesideTheStemIsNoHead)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeDataPage("heads/musescore-bravura-beam-rising-beside-stem.tif", result));
    std::vector<int> codes;
    std::vector<std::size_t> heads;
    for (const CStemChunk* chord : vl::test::staffChords(result, 0)) {
        codes.push_back(chord->GetDurationCode());
        heads.push_back(chord->GetNotes().size());
    }
    EXPECT_EQ(codes, (std::vector<int>{3, 5, 5, 6, 6, 6, 6}));
    EXPECT_EQ(heads, std::vector<std::size_t>(codes.size(), 1));
}

// A stem with a head on the stave at one end and another beyond the stave at the other: the far head is a
// note only on ledger lines that reach it, one step beyond, in the space next to the stave, it needs none.
// A lone head off the ledger lines stays for the stem copies, which weigh the next stave's lines; three
// ledger lines or more out, a stave alone on its page has no copy to weigh, and the head goes.
TEST(LocStemNotes, HeadsBeyondTheStaveStandOnLedgerLines)
{
    struct Case
    {
        const char* name;
        int position; // of the far head
        bool ledgers;
        int heads;
    };
    const Case cases[] = {
        {"in the space under the stave", 127, false, 2},
        {"under the stave on its ledger lines", 122, true, 2},
        {"under the stave with no ledger line", 122, false, 1},
        {"over the stave on its ledger lines", 140, true, 2},
        {"over the stave with no ledger line", 140, false, 1},
        {"alone under the stave with no ledger line", 124, false, 1},
        {"alone far under the stave with no ledger line", 120, false, 0},
    };
    for (const int d : {17, 23}) {
        NotePage p(d);
        std::vector<TRect32> stems;
        for (int i = 0; i < 7; ++i) {
            const Case& c = cases[i];
            const int x = 120 + 120 * i, far = p.rowOf(c.position);
            if (i >= 5) {
                stems.push_back(p.up(x, c.position));
                continue;
            }
            const bool under = c.position < 132;
            // Heads right of a stem down, left of a stem up, as engraved.
            const int cx = under ? x + 1 + int(p.rx()) : x + 2 - int(p.rx()), half = int(1.6 * p.rx());
            const int step = under ? -2 : 2;
            for (int line = under ? 126 : 138; c.ledgers && (under ? line >= c.position : line <= c.position);
                 line += step)
                p.glyphs.fill(cx - half, p.rowOf(line) - 1, 2 * half, 2);
            const int near = p.rowOf(under ? 134 : 130);
            p.head(cx, far, false);
            p.head(cx, near, false);
            const TRect32 stem = under ? TRect32{x, std::min(near, far), x + 3, std::max(near, far)}
                                       : TRect32{x, far, x + 3, near};
            p.glyphs.fill(stem.left, stem.top, 3, stem.bottom - stem.top);
            stems.push_back(stem);
        }
        p.locate(stems);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(p.stem(i).headCount, cases[i].heads) << cases[i].name << ", interline " << d;
    }
}

// A MuseScore grand stave's first system (engraved with Emmentaler): a p set right under the stem of the
// lower voice's half note, its stroke running on from the stem and its bowl at the stem's end. The bowl
// lies three steps under the stave with no ledger line and is no head: the half note stays.
TEST(LocStemNotes, ADynamicsBowlAtTheStemsEndIsNoHead)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("dynamic-at-a-half-notes-stem-musescore.tif", result));
    std::vector<int> codes;
    for (const CStemChunk* chord : vl::test::staffChords(result, 0))
        for (const CNoteChunk* note : chord->GetNotes())
            if (note->GetMidiPitch(false) == 63)
                codes.push_back(chord->GetDurationCode());
    EXPECT_EQ(codes, (std::vector<int>{3, 4}));
}

// LilyPond pages' titles over their first systems, cut from the pages: a letter of the title stands over
// the stave on a stroke as tall as a stem, its bowl or serif a head eight or nine steps over the stave with
// no ledger line and no stave above to copy it to. It is no note: over a bass stave the system holds its
// thirteen notes (title-over-the-first-stave.tif); on a 14-pt page under a title set as large as on a 20-pt
// page, the violin's fourteen notes reach up to the A flat on the ledger line over the stave
// (title-letters-over-a-14pt-stave-lilypond.tif).
TEST(LocStemNotes, ATitlesLetterOverTheFirstStaveIsNoNote)
{
    struct Case
    {
        const char* page;
        int notes;
        int highest;
    };
    const Case cases[] = {
        {"title-over-the-first-stave.tif", 13, 77},
        {"title-letters-over-a-14pt-stave-lilypond.tif", 14, 81},
    };
    for (const Case& c : cases) {
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeEngravedPage(c.page, result));
        int notes = 0, highest = 0;
        for (const CStemChunk* chord : vl::test::staffChords(result, 0))
            for (const CNoteChunk* note : chord->GetNotes()) {
                ++notes;
                highest = std::max(highest, note->GetMidiPitch(false));
            }
        EXPECT_EQ(notes, c.notes) << c.page;
        EXPECT_EQ(highest, c.highest) << c.page;
    }
}

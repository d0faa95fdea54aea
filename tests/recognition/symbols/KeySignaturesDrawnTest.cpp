// Key signatures on drawn staves at the corpus's interlines against what stands at a key's positions and
// is none: the first note's own sharp or flat right before its head (after the clef), a time signature set
// close behind the key (as MuseScore sets it on first systems, whose digits fill the column after the last
// accidental as a head would, and are the key's end, not a note's accidental), a note's own sharp right
// before its head in the bottom space whose stem goes up to a beam over the top space (ink in both spaces
// as a time signature's, but the beam runs on right of the head's columns; after the clef, where a key is
// the rule, the sign stays the key's), and a note whose
// stem goes down from a head low on the stave right after a barline (on the corpus page dev-l2-001 an
// engraved one was read as a flat: the test for a long stroke below a flat looked no further than the
// bottom line; the drawn head is refused by the flat's shape score either way), while a real flat there
// is still found.
#include "recognition/symbols/KeySignatures.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/StaveBlock.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr BYTE kKeySignaturesDrawnSharp = 0x72, kKeySignaturesDrawnFlat = 0x74;
constexpr int kKeySignaturesDrawnLeft = 100, kKeySignaturesDrawnRight = 1100, kKeySignaturesDrawnTop = 150,
              kStart = 200;

enum class After { Gap, Head, BeamedHead, Digits, Nothing };

struct Case
{
    const char* name;
    BYTE sign;     // 0: none
    int position;  // of the sign (treble clef: 136 the top line)
    After after;   // what follows the sign
    bool stemDown; // a head at `position` right after the start, its stem down past the stave
    int mode;      // 1 after the clef, 0 at a barline
    int clef;      // 1 treble, 4 alto
    int key;
};

int findKey(int space, const Case& c)
{
    vl::test::GlyphPage page(1200, 500);
    const std::vector<int> rows =
        page.stave(kKeySignaturesDrawnLeft, kKeySignaturesDrawnRight, kKeySignaturesDrawnTop, space, 5);
    const auto rowOf = [&](int position) {
        return kKeySignaturesDrawnTop + 4 * space - (position - 128) * space / 2;
    };
    const int y = rowOf(c.position);
    double x = kStart + space;
    if (c.sign != 0) {
        const QRectF box = vl::test::GlyphPage::glyphBox(c.sign, space);
        page.glyph(c.sign, x + box.width() / 2,
                   c.sign == kKeySignaturesDrawnFlat ? y - box.height() * 0.2 : y, space);
        x += box.width();
    }
    const double rx = 0.65 * space, ry = 0.45 * space;
    if (c.after == After::Head || c.after == After::BeamedHead)
        page.ellipse(x + 0.25 * space + rx, y, rx, ry);
    if (c.after == After::BeamedHead) {
        const int stem = int(x + 0.25 * space + 2 * rx) - std::max(2, space / 8), top = y - int(3.5 * space);
        page.fill(stem, top, std::max(2, space / 8), y - top);
        page.fill(stem, top, 3 * space, space / 2);
    }
    if (c.after == After::Gap)
        page.ellipse(x + 1.5 * space + rx, y, rx, ry);
    if (c.after == After::Digits) {
        const double centre = x + 0.4 * space + vl::test::GlyphPage::glyphBox('8', space).width() / 2;
        const int middle = kKeySignaturesDrawnTop + 2 * space;
        page.glyph('6', centre, middle - space, space);
        page.glyph('8', centre, middle + space, space);
    }
    if (c.stemDown) {
        page.ellipse(x + rx, y, rx, ry);
        page.fill(int(x), y, std::max(2, space / 8), int(3.5 * space));
    }
    CPageRecognizer recognizer;
    if (vl::test::prepare(recognizer, page.drawn(), 300) == 0)
        return -1;
    const TStaveRecord record =
        vl::test::staveFromRows(rows, kKeySignaturesDrawnLeft, kKeySignaturesDrawnRight);
    TRect16 entries[kKeyEntries] = {};
    SetRect16(entries[0], kStart, kKeySignaturesDrawnTop, kStart, kKeySignaturesDrawnTop + 4 * space);
    std::vector<std::int16_t> P(4 * 1200);
    return FindKeySignature(recognizer, c.mode, c.clef, entries, record, P.data());
}

} // namespace

TEST(KeySignaturesDrawn, NotesRightAfterTheStartAreNoKey)
{
    const Case cases[] = {
        {"a sharp on the top line, a gap, then its note", kKeySignaturesDrawnSharp, 136, After::Gap, false, 1,
         1, 1 + kKeySharps},
        {"the note's own sharp on the top line", kKeySignaturesDrawnSharp, 136, After::Head, false, 1, 1, 0},
        {"a sharp on the top line, a time signature close behind", kKeySignaturesDrawnSharp, 136,
         After::Digits, false, 1, 1, 1 + kKeySharps},
        {"a flat on the middle line, a time signature close behind", kKeySignaturesDrawnFlat, 132,
         After::Digits, false, 1, 1, 1 + kKeyFlats},
        {"a flat on the middle line, a gap, then its note", kKeySignaturesDrawnFlat, 132, After::Gap, false,
         1, 1, 1 + kKeyFlats},
        {"the note's own flat on the middle line", kKeySignaturesDrawnFlat, 132, After::Head, false, 1, 1, 0},
        {"alto clef: a flat in the second space after a barline", kKeySignaturesDrawnFlat, 131, After::Gap,
         false, 0, 4, 1 + kKeyFlats},
        {"alto clef: a head in the second space, stem down, after a barline", 0, 131, After::Nothing, true, 0,
         4, 0},
        {"alto clef: a sharp on the bottom line, a gap, then its note, after a barline",
         kKeySignaturesDrawnSharp, 128, After::Gap, false, 0, 4, 1 + kKeySharps},
        {"alto clef: the note's own sharp on the bottom line, its stem up to a beam, after a barline",
         kKeySignaturesDrawnSharp, 128, After::BeamedHead, false, 0, 4, 0},
        {"alto clef: a key's sharp on the bottom line, a beamed head close behind, after the clef",
         kKeySignaturesDrawnSharp, 128, After::BeamedHead, false, 1, 4, 1 + kKeySharps},
    };
    for (int space : {17, 23})
        for (const Case& c : cases)
            EXPECT_EQ(findKey(space, c), c.key) << c.name << ", space " << space;
}

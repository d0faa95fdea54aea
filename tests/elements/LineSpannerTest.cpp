/*
 * Tests the lines that run over several notes or measures: hairpins, crescendo and tempo lines,
 * ottavas, trills, glissandi and two-note tremolos. Most kinds hang on a begin and an end anchor
 * placed in measures, while a glissando holds two heads and a tremolo two stems. Arrange rebuilds
 * the drawn pieces from these, together with the links to the covered stems. Edits that skip
 * Arrange may leave that derived state behind. The file tests compare written bytes, and the undo
 * tests compare saves taken before and after each step.
 */
#include "elements/All8ChunkData.h"
#include "elements/DynamicsChunkData.h"
#include "elements/GlissChunkData.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/OpLineValues.h"
#include "elements/OpLongChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TrillChunkData.h"
#include "elements/UndoList.h"
#include "score/ChunkFactory.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "tests/elements/SpannerFixture.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using vl::makeTag;
using vl::test::findSpanner;
using vl::test::SpannerFixture;

namespace {

constexpr UINT kInsertTremoloText = 44192;
constexpr UINT kEditShapeText = 44090;

// The data with its two anchors put in directly.
template <class T>
T* addLine(SpannerFixture& f, T* data, CMeasure* begin, std::uint32_t beginPosition, CMeasure* end,
           std::uint32_t endPosition)
{
    data->SetStaff(f.Staff());
    // The tag's low byte is its last character. Clearing it and putting a bracket there turns
    // "dyn-" into "dyn[" for the begin anchor and "dyn]" for the end anchor.
    const std::uint32_t stem = data->GetTag() & 0xFFFFFF00u;
    for (auto [measure, position, tag] :
         {std::tuple{begin, beginPosition, stem | '['}, std::tuple{end, endPosition, stem | ']'}}) {
        // The begin anchor is made first, so it takes the lower id of the two. Each anchor is tied
        // to both sides, its measure and the spanner's data.
        auto* anchor = new CLongChunkEnd(f.nextId++, tag);
        anchor->SetPosition(position);
        anchor->AttachToMeasure(measure);
        data->AttachAnchor(anchor);
    }
    return data;
}

std::vector<CMeasure*> measuresOf(const std::vector<CLongChunk*>& pieces)
{
    std::vector<CMeasure*> measures;
    for (const CLongChunk* piece : pieces)
        measures.push_back(piece->GetMeasure());
    return measures;
}

// Finds the stem of one voice slot in the column standing exactly at the position. The first
// matching column decides: if its slot holds no stem, the result is null and no later column is
// tried.
CStemChunk* stemAt(const CMeasure* measure, std::uint32_t position, int slot = 0)
{
    for (CMeasureChunk* element : measure->GetChunks())
        if (element->GetTag() == makeTag("vert") && element->GetPosition() == position)
            return dynamic_cast<CStemChunk*>(
                static_cast<CVerticalEventChunk*>(element)->GetVoiceElement(slot));
    return nullptr;
}

// One spanner record written, read back through a stream of the given version and written again.
std::vector<BYTE> recordBytes(CLongChunkData& data)
{
    // Only the writing happens here; callers do the reading and the second write. The result is
    // the whole record, ten header bytes and then the body.
    CScoreWriteStream out;
    data.WriteRecord(out);
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
}

} // namespace

// A tremolo, a hairpin over three measures, an ottava, a glissando across a barline, a trill, a tempo change
// and a crescendo line: the file holds data, anchors and the links of stems and heads; loading rebuilds the
// pieces and the links on both sides, and the loaded score writes the same bytes again.
TEST(LineSpannerFile, EveryKindReloadsWithItsPiecesAndLinks)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 0), 16384);
    CStemChunk* c = f.AddStem(f.at(0, 1), 0);
    f.AddStem(f.at(0, 1), 16384);
    f.AddStem(f.at(0, 2), 0);
    auto* tremolo = new CLongTremoloChunkData(f.nextId++);
    tremolo->SetStaff(f.Staff());
    // The order of these calls decides which stem is number 0 and which is number 1, and the
    // loaded tremolo is checked for the same order.
    tremolo->AddStem(a);
    tremolo->AddStem(b);
    tremolo->SetProperty(CLongTremoloChunkData::kPropertyStrokes, 3);
    // Kind 2 is the decrescendo. The line ends at 8192 in the third measure, after that measure's
    // stem at 0, so it covers all five stems.
    auto* hairpin = addLine(f, new CHairpinChunkData(f.nextId++, 2), f.at(0, 0), 0, f.at(0, 2), 8192);
    hairpin->SetBeginVelocity(90);
    hairpin->SetEndVelocity(40);
    hairpin->SetProperty0(700);
    hairpin->SetVoice(0);
    auto* ottava =
        addLine(f, new CAll8ChunkData(f.nextId++, CAll8ChunkData::kAlta), f.at(0, 1), 0, f.at(0, 1), 20000);
    auto* glissando = new CGlissChunkData(f.nextId++);
    glissando->SetStaff(f.Staff());
    // The glissando goes from the last head of the first measure to the first head of the second,
    // so it needs one piece on each side of the barline.
    glissando->AddNote(SpannerFixture::Head(b));
    glissando->AddNote(SpannerFixture::Head(c));
    // The trill begins at 100, just after the stem at 0, so that stem stays outside. It covers the
    // stem at 16384 and, in the next measure, the one at 0.
    auto* trill = addLine(f, new CTrillChunkData(f.nextId++), f.at(0, 0), 100, f.at(0, 1), 100);
    trill->SetAccidental(32);
    // GetValue gives only the low six bits, while the stored word keeps the rest: 0x47 reads as 7
    // but must reach the file as 0x47.
    trill->SetValue(0x47);
    auto* tempo = addLine(f, new CAccelerandoChunkData(f.nextId++, CAccelerandoChunkData::kRitenuto),
                          f.at(0, 1), 0, f.at(0, 2), 0);
    tempo->SetUncommonName("rall.");
    auto* crescendo = addLine(f, new CCrescendoChunkData(f.nextId++, 1), f.at(0, 2), 0, f.at(0, 2), 100);
    // Pieces and covered stems are derived, so the counts below hold only after this call.
    f.Arrange();
    EXPECT_EQ(tremolo->GetPieces().size(), 1u);
    EXPECT_EQ(glissando->GetPieces().size(), 2u);
    EXPECT_EQ(c->GetOctaveShift(), 1);
    EXPECT_EQ(ottava->GetStems().size(), 2u);
    // The end position counts as covered: the events are those at 0 and 16384 in the second
    // measure and the one at 0 in the third, right under the end anchor.
    EXPECT_EQ(tempo->GetEvents().size(), 3u);
    EXPECT_EQ(crescendo->GetStems().size(), 1u);

    auto loaded = f.Reload();
    ASSERT_TRUE(loaded);
    // Reload left the file it wrote in the fixture's folder, and those bytes are held against the
    // stored reference file.
    const std::string written = vl::test::readFile(f.folder.file("spanners.zar"));
    vl::test::expectGoldenBytes(written, "score/lines.zar");
    CSystemManager& grid = loaded->GetPart(0)->GetSystemManager();
    const CStaff* staff = grid.GetStaff(0);
    // There is one staff, so each system gives a single measure, and the index is the measure's
    // number along the staff.
    const auto measure = [&](int system) { return grid.GetSystem(system)->GetMeasureAt(0); };

    // Spanners are looked up by tag, since writing renumbers the ids and those of the original
    // objects no longer fit.
    auto* t = findSpanner<CLongTremoloChunkData>(staff, "tre-");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetStem(0), stemAt(measure(0), 0));
    EXPECT_EQ(t->GetStem(1), stemAt(measure(0), 16384));
    EXPECT_EQ(stemAt(measure(0), 0)->GetTremoloPartner(), stemAt(measure(0), 16384));
    EXPECT_TRUE(stemAt(measure(0), 0)->IsFirstOfTremolo());
    EXPECT_EQ(t->GetStrokes(), 3);
    EXPECT_TRUE(t->IsComplete());

    auto* h = findSpanner<CHairpinChunkData>(staff, "dyn-");
    ASSERT_TRUE(h);
    EXPECT_EQ(measuresOf(h->GetPieces()), (std::vector<CMeasure*>{measure(0), measure(1), measure(2)}));
    // Pieces between the first and the last carry a tag of their own, ending in a tilde.
    EXPECT_EQ(h->GetPieces()[1]->GetTag(), makeTag("dyn~"));
    EXPECT_EQ(h->GetVariant(), CDynamicsChunkData::kDecrescendo);
    EXPECT_EQ(h->GetBeginVelocity(), 90);
    EXPECT_EQ(h->GetEndVelocity(), 40);
    EXPECT_EQ(h->GetProperty0(), 700);
    EXPECT_EQ(h->GetStems().size(), 5u);
    // The total width is the first piece's own extent plus the length that follows it, so it can
    // be had from the first piece alone.
    EXPECT_EQ(h->GetTotalWidth(), h->GetPieces()[0]->GetLengthAfter() + h->GetPieces()[0]->GetExtentEnd() -
                                      h->GetPieces()[0]->GetExtentBegin());

    auto* o = findSpanner<CAll8ChunkData>(staff, "al8-");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetStems(), (std::vector<CStemChunk*>{stemAt(measure(1), 0), stemAt(measure(1), 16384)}));
    // Both stems were written at the same staff place, so the twelve semitones between them come
    // from the ottava, which was linked again on loading.
    EXPECT_EQ(SpannerFixture::Head(stemAt(measure(1), 0))->GetMidiPitch(false),
              SpannerFixture::Head(stemAt(measure(0), 0))->GetMidiPitch(false) + 12);

    auto* g = findSpanner<CGlissChunkData>(staff, "gli-");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->GetNote(0), SpannerFixture::Head(stemAt(measure(0), 16384)));
    EXPECT_EQ(g->GetNote(1), SpannerFixture::Head(stemAt(measure(1), 0)));
    // A head keeps two glissando links: index 1 is the one that starts at it and index 0 the one
    // that ends at it.
    EXPECT_EQ(g->GetNote(0)->GetGlissando(1), g);
    EXPECT_EQ(g->GetNote(1)->GetGlissando(0), g);
    EXPECT_EQ(measuresOf(g->GetPieces()), (std::vector<CMeasure*>{measure(0), measure(1)}));

    auto* tr = findSpanner<CTrillChunkData>(staff, "tri-");
    ASSERT_TRUE(tr);
    EXPECT_EQ(tr->GetAccidental(), 32);
    EXPECT_EQ(tr->GetValue(), 7);
    EXPECT_EQ(tr->GetStoredValue(), 0x47);
    EXPECT_EQ(tr->GetStems(), (std::vector<CStemChunk*>{stemAt(measure(0), 16384), stemAt(measure(1), 0)}));
    EXPECT_EQ(stemAt(measure(1), 0)->GetTrillByIndex(0), tr);
    EXPECT_EQ(stemAt(measure(1), 0)->GetTrillByIndex(1), nullptr);

    auto* acc = findSpanner<CAccelerandoChunkData>(staff, "acc-");
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->GetVariant(), CAccelerandoChunkData::kRitenuto);
    // Neither tempo value was set above, so 100 and 50 are the defaults that come with the
    // ritenuto kind.
    EXPECT_EQ(acc->GetBeginValue(), 100);
    EXPECT_EQ(acc->GetEndValue(), 50);
    EXPECT_EQ(acc->GetUncommonName(), CString("rall."));
    EXPECT_EQ(acc->GetEvents().size(), 3u);
    EXPECT_EQ(acc->GetFirstEvent(), stemAt(measure(1), 0)->GetVerticalEvent());

    auto* cr = findSpanner<CCrescendoChunkData>(staff, "cre-");
    ASSERT_TRUE(cr);
    EXPECT_EQ(cr->GetStems(), std::vector<CStemChunk*>{stemAt(measure(2), 0)});

    // From the first reload on, writing and reading keep the bytes (the first renumbers the ids).
    CString message;
    const std::string again = f.folder.file("again.zar");
    // The score written here is one that was loaded, so its ids have been renumbered already and a
    // further round must not change a byte.
    ASSERT_TRUE(vl::writeScoreFile(*loaded, again.c_str(), message));
    CVelmora4Doc third;
    auto reloaded = vl::readScoreFile(again.c_str(), &third, message);
    ASSERT_TRUE(reloaded);
    const std::string last = f.folder.file("last.zar");
    ASSERT_TRUE(vl::writeScoreFile(*reloaded, last.c_str(), message));
    EXPECT_EQ(vl::test::readFile(last), vl::test::readFile(again));
}

// Each record written, read through the factory and written again gives the same bytes; older versions
// leave the fields they lack at their defaults.
TEST(LineSpannerFile, RecordsKeepTheirBytesAndOlderVersionsTheirDefaults)
{
    // The spanners get values unlike the defaults where an old version drops the field, so a
    // default read back proves that the reader noticed the version.
    SpannerFixture f;
    auto* hairpin = addLine(f, new CHairpinChunkData(f.nextId++, 1), f.at(0, 0), 0, f.at(0, 1), 100);
    hairpin->SetVoice(2);
    auto* crescendo = addLine(f, new CCrescendoChunkData(f.nextId++, 2), f.at(0, 0), 0, f.at(0, 1), 100);
    crescendo->SetUncommonName("dim.");
    crescendo->SetVoice(1);
    auto* trill = addLine(f, new CTrillChunkData(f.nextId++), f.at(0, 0), 0, f.at(0, 1), 100);
    trill->SetVoice(3);
    trill->SetAccidental(128);
    trill->SetBasePitchEx(0x08801200);
    auto* tempo = addLine(f, new CAccelerandoChunkData(f.nextId++, 4), f.at(0, 0), 0, f.at(0, 1), 100);
    tempo->SetUncommonName("slower");
    auto* ottava = addLine(f, new CAll8ChunkData(f.nextId++, 6), f.at(0, 0), 0, f.at(0, 1), 100);
    ottava->SetVoice(0);

    // One spanner read as one version, with the voice and text expected from it. A voice of -1 or
    // an empty text marks a field that the version lacks or the kind does not hold.
    struct Case
    {
        CLongChunkData* data;
        std::uint16_t version;
        int voice;
        CString text;
    };
    const Case cases[] = {
        {hairpin, CScoreReadStream::kCurrentVersion, 2, ""},
        {hairpin, 523, -1, ""},
        {crescendo, CScoreReadStream::kCurrentVersion, 1, "dim."},
        {crescendo, 576, 1, ""},
        {crescendo, 523, -1, ""},
        {trill, CScoreReadStream::kCurrentVersion, 3, ""},
        {trill, 528, -1, ""},
        {trill, 519, -1, ""},
        {tempo, CScoreReadStream::kCurrentVersion, -1, "slower"},
        {tempo, 576, -1, ""},
        {ottava, 512, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.data->GetTag() >> 8) + " version " + std::to_string(c.version));
        const std::vector<BYTE> bytes = recordBytes(*c.data);
        // Older versions lack fields: the reader sees the record without them.
        std::vector<BYTE> body(bytes.begin() + 10, bytes.end());
        // The ottava counts as current even at 512: its body is the same in that version, so it is
        // neither shortened nor left out of the second write.
        const bool current = c.version == CScoreReadStream::kCurrentVersion || c.data == ottava;
        if (!current) {
            // Four characters and a two-byte count make the six bytes. Version 576 already has the
            // voice, so only this text is cut there.
            if (c.data == crescendo)
                body.resize(body.size() - 6); // "dim." with its count
            if (c.data == hairpin || (c.data == crescendo && c.version < 524))
                body.erase(body.begin() + 13); // the voice
            // The trill grew in two steps. Version 528 has the accidental but neither voice nor
            // base pitch; version 519 lacks the accidental byte too, which is the last one once
            // the base pitch is gone.
            if (c.data == trill) {
                body.erase(body.end() - 4, body.end()); // base pitch
                if (c.version < 520)
                    body.pop_back();           // accidental
                body.erase(body.begin() + 13); // voice
            }
            if (c.data == tempo)
                body.resize(body.size() - 8); // "slower" with its count
        }
        CScoreReadStream in = vl::test::versionedStream(c.version, body);
        // The fresh object has its own id, 77, and default values. Fields that an old record does
        // not hold must keep those defaults after Read.
        std::unique_ptr<CScoreObject> made(CChunkFactory::Standard().Create(c.data->GetTag(), 77));
        auto* read = dynamic_cast<CLongChunkData*>(made.get());
        ASSERT_TRUE(read);
        read->Read(in);
        EXPECT_FALSE(in.HasFailed());
        EXPECT_EQ(read->GetVoice(), c.voice);
        EXPECT_EQ(read->GetUncommonName(), c.text);
        EXPECT_EQ(read->GetVariant(), c.data->GetVariant());
        if (c.data == trill) {
            EXPECT_EQ(read->GetAccidental(), c.version >= 520 ? 128 : 0);
            EXPECT_EQ(read->GetBasePitchEx(),
                      c.version >= 529 ? 0x08801200u : CLineChunkData::kDefaultBasePitch);
        }
        if (current) {
            // Written again: the same bytes after the links, which only a whole load resolves.
            CScoreWriteStream out;
            // The original's id goes into the header, since the object that was read is number 77.
            out.BeginRecord(read->GetTag(), c.data->GetId());
            read->WriteBody(out, false);
            out.EndRecord();
            const std::vector<BYTE> again(out.GetBuffer(), out.GetBuffer() + out.GetLength());
            ASSERT_EQ(again.size(), bytes.size());
            // Twenty-two is the ten header bytes plus twelve bytes of links at the start of the
            // body. From there on the two records must agree.
            EXPECT_TRUE(std::equal(again.begin() + 22, again.end(), bytes.begin() + 22));
        }
    }
}

// A voice byte outside -1..3 reads as -1 for every kind that stores one.
TEST(LineSpannerFile, VoicesOutsideTheSlotsReadAsAllVoices)
{
    for (std::uint32_t tag : {makeTag("cre-"), makeTag("dyn-"), makeTag("al8-"), makeTag("tri-")}) {
        SCOPED_TRACE(tag);
        std::unique_ptr<CScoreObject> made(CChunkFactory::Standard().Create(tag, 1));
        auto* data = dynamic_cast<CLongChunkData*>(made.get());
        ASSERT_TRUE(data);
        CScoreWriteStream out;
        // The body is written with a valid voice first, so the byte patched below is the only
        // thing wrong with it.
        data->SetVoice(2);
        data->WriteBody(out, false);
        std::vector<BYTE> body(out.GetBuffer(), out.GetBuffer() + out.GetLength());
        // The voice follows the spanner body in all but the ottava, where the kind comes first.
        body[tag == makeTag("al8-") ? 15 : 13] = 7;
        CScoreReadStream in = vl::test::versionedStream(CScoreReadStream::kCurrentVersion, body);
        std::unique_ptr<CScoreObject> again(CChunkFactory::Standard().Create(tag, 2));
        auto* read = dynamic_cast<CLongChunkData*>(again.get());
        // The bad voice must not stop the load; it turns into -1, which covers every slot.
        read->Read(in);
        EXPECT_EQ(read->GetVoice(), -1);
    }
}

// Constructor kinds outside the tables take the fall-backs; values stay within what the file stores.
TEST(LineSpannerValues, FallBacksAndRanges)
{
    // An unknown hairpin kind becomes 1 and takes that kind's velocities, 50 rising to 105. Kind 2
    // has the same pair the other way round.
    const CHairpinChunkData hairpin(1, 7);
    EXPECT_EQ(hairpin.GetVariant(), 1);
    EXPECT_EQ(hairpin.GetBeginVelocity(), 50);
    EXPECT_EQ(hairpin.GetEndVelocity(), 105);
    const CHairpinChunkData decrescendo(1, 2);
    EXPECT_EQ(decrescendo.GetBeginVelocity(), 105);
    EXPECT_EQ(decrescendo.GetEndVelocity(), 50);
    // Unknown tempo kinds do not all end alike: 5 becomes kind 3 and speeds up from 100 to 150,
    // while 9 gets the end value 50 of a slowing line.
    const CAccelerandoChunkData tempo(2, 5);
    EXPECT_EQ(tempo.GetVariant(), 3);
    EXPECT_EQ(tempo.GetBeginValue(), 100);
    EXPECT_EQ(tempo.GetEndValue(), 150);
    const CAccelerandoChunkData ritenuto(2, 9);
    EXPECT_EQ(ritenuto.GetEndValue(), 50);
    // An ottava keeps the kind 0 it was given but behaves as the bassa line, down to its palette
    // command.
    const CAll8ChunkData ottava(3, 0);
    EXPECT_EQ(ottava.GetVariant(), 0);
    EXPECT_FALSE(ottava.IsAlta());
    EXPECT_EQ(ottava.GetPaletteCommand(), CAll8ChunkData::kBassaCommand);
    EXPECT_EQ(CAll8ChunkData(3, 6).GetBasePitchEx(), CAll8ChunkData::kBassaBasePitch);
    EXPECT_EQ(CAll8ChunkData(3, 5).GetBasePitchEx(), CLineChunkData::kDefaultBasePitch);

    // Setters clamp instead of wrapping: velocities to 0 through 255, tempo values to at most
    // 65535. Wrapping would have turned 300 into 44 and 70000 into 4464.
    CHairpinChunkData loud(4, 1);
    loud.SetBeginVelocity(300);
    loud.SetEndVelocity(-4);
    EXPECT_EQ(loud.GetBeginVelocity(), 255);
    EXPECT_EQ(loud.GetEndVelocity(), 0);
    CAccelerandoChunkData fast(5, 3);
    fast.SetEndValue(70000);
    EXPECT_EQ(fast.GetEndValue(), 65535);
    CTrillChunkData trill(6);
    EXPECT_EQ(trill.GetValue(), CTrillChunkData::kDefaultValue);
    trill.SetValue(-1);
    EXPECT_EQ(trill.GetStoredValue(), 0);
    // The value is clamped to 0xFFFF for storing, and its low six bits, 0x3F, are what GetValue
    // returns.
    trill.SetValue(0x1FFFF);
    EXPECT_EQ(trill.GetStoredValue(), 0xFFFF);
    EXPECT_EQ(trill.GetValue(), 0x3F);
}

// Voice -1 covers every slot, voice 2 only slot 2; ottava lines add and cancel octaves, and a stem left
// outside by a moved anchor returns to its written pitch.
TEST(LineSpannerBehaviour, VoicesAndOctaveShifts)
{
    SpannerFixture f;
    // Two stems share the column at 0 in slots 0 and 2, so a voice filter can part them. The third
    // stem, at 16384, is in slot 0 again.
    CStemChunk* low = f.AddStem(f.at(0, 0), 0, SpannerFixture::kMiddleLine, 0);
    CStemChunk* high = f.AddStem(f.at(0, 0), 0, SpannerFixture::kMiddleLine, 2);
    CStemChunk* later = f.AddStem(f.at(0, 0), 16384);
    auto* hairpin = addLine(f, new CHairpinChunkData(f.nextId++, 1), f.at(0, 0), 0, f.at(0, 0), 20000);
    f.Arrange();
    EXPECT_EQ(hairpin->GetStems(), (std::vector<CStemChunk*>{low, high, later}));
    hairpin->SetVoice(2);
    // SetVoice only stores the number. This call rebuilds the covered stems and also drops the
    // link on the stem that is no longer covered.
    hairpin->OnVoiceChanged();
    EXPECT_EQ(hairpin->GetStems(), std::vector<CStemChunk*>{high});
    EXPECT_TRUE(low->GetDynamics().empty());

    // Taken before any ottava exists, this is the pitch that the sums below start from.
    const int written = SpannerFixture::Head(low)->GetMidiPitch(false);
    auto* up = addLine(f, new CAll8ChunkData(f.nextId++, 5), f.at(0, 0), 0, f.at(0, 0), 20000);
    auto* up2 = addLine(f, new CAll8ChunkData(f.nextId++, 5), f.at(0, 0), 0, f.at(0, 0), 20000);
    f.Arrange();
    EXPECT_EQ(SpannerFixture::Head(low)->GetMidiPitch(false), written + 24);
    // Changing the kind takes effect without Arrange: one line up and one line down cancel, plus
    // 12 and minus 12.
    up2->SetVariant(6);
    EXPECT_EQ(SpannerFixture::Head(low)->GetMidiPitch(false), written);
    // The begin anchor moved past the first column: its stems return to their written pitch.
    up->GetBeginAnchor()->SetPosition(8192);
    f.Arrange();
    // The first stem is now left with the downward line alone, so it sounds 12 lower. The later
    // stem is still under both lines, and they cancel.
    EXPECT_EQ(SpannerFixture::Head(low)->GetMidiPitch(false), written - 12);
    EXPECT_EQ(SpannerFixture::Head(later)->GetMidiPitch(false), written);
    // A line whose anchor went with its measure's contents covers nothing.
    up2->GetEndAnchor()->DetachFromMeasure(f.at(0, 0), true, nullptr);
    EXPECT_EQ(up2->GetEndAnchor(), nullptr);
    f.Arrange();
    EXPECT_EQ(SpannerFixture::Head(low)->GetMidiPitch(false), written);
    EXPECT_TRUE(up2->GetPieces().empty());
}

// A tremolo missing a stem is hidden and incomplete; the tremolo id rides in the stem's record.
TEST(LineSpannerBehaviour, TremoloMissingAStemIsHiddenAndIncomplete)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 0), 16384);
    // Before a tremolo exists, the search offers the next stem as a partner. Once both stems are
    // in one, it gives null, so a second tremolo is not offered.
    EXPECT_EQ(a->FindTremoloPartner(), b);
    auto* tremolo = new CLongTremoloChunkData(f.nextId++);
    tremolo->SetStaff(f.Staff());
    tremolo->AddStem(a);
    EXPECT_TRUE(tremolo->IsHidden());
    EXPECT_FALSE(tremolo->IsComplete());
    tremolo->AddStem(b);
    EXPECT_FALSE(tremolo->IsHidden());
    EXPECT_EQ(a->FindTremoloPartner(), nullptr);
    // A stem deleted directly leaves the tremolo with one stem.
    b->GetVerticalEvent()->DetachFromMeasure(b->GetMeasure(), true, nullptr);
    EXPECT_EQ(tremolo->GetStem(1), nullptr);
    EXPECT_TRUE(tremolo->IsHidden());
    f.Arrange();
    EXPECT_TRUE(tremolo->GetPieces().empty());
}

TEST(LineSpannerBehaviour, GlissandoInsetsFollowTheHeadSides)
{
    SpannerFixture f;
    CNoteChunk* first = SpannerFixture::Head(f.AddStem(f.at(0, 0), 0));
    CNoteChunk* second = SpannerFixture::Head(f.AddStem(f.at(0, 0), 16384));
    auto* glissando = new CGlissChunkData(f.nextId++);
    glissando->SetStaff(f.Staff());
    glissando->AddNote(first);
    glissando->AddNote(second);
    // A head on the far side of its stem adds 1.0 to the basic inset of 0.3. At the start that is
    // a head right of the stem, at the end one left of it.
    for (auto [firstSide, secondSide, start, end] :
         {std::tuple{CNoteChunk::kRightOfStem, CNoteChunk::kRightOfStem, 1.3, 0.3},
          std::tuple{CNoteChunk::kLeftOfStem, CNoteChunk::kLeftOfStem, 0.3, 1.3}}) {
        first->SetHeadSide(firstSide);
        second->SetHeadSide(secondSide);
        // Insets are worked out in Arrange, so it has to run again after the head sides change.
        glissando->Arrange();
        EXPECT_DOUBLE_EQ(glissando->GetStartInset(), start);
        EXPECT_DOUBLE_EQ(glissando->GetEndInset(), end);
    }
}

// Deleting a head, directly or through undo, leaves no glissando holding it; undo links it again. A third
// head replaces the second, which no longer ends a glissando.
TEST(LineSpannerBehaviour, DeletedHeadsLeaveNoStaleGlissandoLinks)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 1), 0);
    // A second head on the target stem gives the later steps something to swap the glissando's end
    // to.
    b->AddNote(new CNoteChunk(f.nextId++, SpannerFixture::kMiddleLine + 2, 0));
    CNoteChunk* from = SpannerFixture::Head(a);
    CGlissChunkData* glissando = from->CreateGlissando(&f.transaction());
    ASSERT_NE(glissando, nullptr);
    CNoteChunk* to = glissando->GetNote(1);
    // With two heads to choose from, the new glissando ends at the stem's first one.
    EXPECT_EQ(to, b->GetNotes()[0]);
    EXPECT_EQ(glissando->GetPieces().size(), 2u);
    const std::uint32_t id = glissando->GetId();

    CNoteChunk* other = b->GetNotes()[1];
    // Both ends are taken, so a further head replaces the second one. The replaced head has to
    // lose its link as well, or it would point to a glissando that no longer ends there.
    glissando->AddNote(other);
    EXPECT_EQ(glissando->GetNote(1), other);
    EXPECT_EQ(to->GetGlissando(0), nullptr);
    glissando->AddNote(to);
    EXPECT_EQ(other->GetGlissando(0), nullptr);

    // Through undo: the head's delete takes the glissando with it; undo gives both back linked.
    const std::vector<BYTE> before = f.save();
    // No Begin is needed: the deletion opens its own group, which holds the head and the
    // glissando, and so a single undo restores both.
    EXPECT_TRUE(to->Delete(&f.transaction(), 0));
    EXPECT_EQ(f.Staff()->FindSpannerById(id), nullptr);
    EXPECT_EQ(from->GetGlissando(1), nullptr);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);
    auto* again = dynamic_cast<CGlissChunkData*>(f.Staff()->FindSpannerById(id));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetNote(0), from);
    EXPECT_EQ(again->GetNote(1)->GetGlissando(0), again);

    // Directly: the head's destructor releases it.
    CNoteChunk* head = again->GetNote(1);
    // The head must leave its stem before it is freed, otherwise the stem would keep a pointer to
    // freed memory.
    head->GetStem()->RemoveNote(head);
    delete head;
    EXPECT_EQ(again->GetNote(1), nullptr);
    EXPECT_FALSE(again->IsComplete());
    // The record names no freed head.
    const std::vector<BYTE> bytes = recordBytes(*again);
    ASSERT_GE(bytes.size(), 4u);
    // The second head's id is the last field of the record, and four zero bytes mean that there is
    // none.
    EXPECT_EQ(std::vector<BYTE>(bytes.end() - 4, bytes.end()), (std::vector<BYTE>{0, 0, 0, 0}));
    f.Arrange();
    EXPECT_TRUE(again->GetPieces().empty());
}

// Creating and deleting each anchored kind through undo: undo brings back the saved bytes, redo the after
// bytes; the delete groups give back every value.
TEST(LineSpannerOperations, CreateDeleteAndValueChangesUndoToTheSavedBytes)
{
    SpannerFixture f;
    f.AddStem(f.at(0, 0), 0);
    f.AddStem(f.at(0, 1), 0, SpannerFixture::kMiddleLine, 1);
    using Create = std::function<CLongChunkData*(SpannerFixture&)>;
    using Change = std::function<void(SpannerFixture&, CLongChunkData*)>;
    // For each kind, one function creates the spanner and another changes its values. The create
    // functions run inside a transaction opened by the loop; the change functions run without one,
    // so their operations form steps of their own.
    const std::vector<std::tuple<const char*, Create, Change>> kinds = {
        {"hairpin",
         [](SpannerFixture& s) {
             return CHairpinChunkData::CreateInStaff(&s.transaction(), s.at(0, 0), 0, s.at(0, 2), 100, 2);
         },
         [](SpannerFixture& s, CLongChunkData* d) {
             auto* h = static_cast<CHairpinChunkData*>(d);
             h->ChangeVelocities(&s.transaction(), 20, 120);
             h->ChangeProperty0(&s.transaction(), 900);
             h->ChangeVoice(&s.transaction(), 1);
             h->ChangeBasePitchEx(&s.transaction(), 0x08801700);
             h->ChangeVisibility(&s.transaction(), true);
         }},
        {"crescendo",
         [](SpannerFixture& s) {
             return CCrescendoChunkData::CreateInStaff(&s.transaction(), s.at(0, 0), 0, s.at(0, 1), 100, 1);
         },
         [](SpannerFixture& s, CLongChunkData* d) {
             auto* c = static_cast<CCrescendoChunkData*>(d);
             c->ChangeVelocities(&s.transaction(), 30, 33);
             c->ChangeUncommonName(&s.transaction(), "cresc. poco");
             c->ChangeVoice(&s.transaction(), 0);
         }},
        {"tempo",
         [](SpannerFixture& s) {
             return CAccelerandoChunkData::CreateInStaff(&s.transaction(), s.at(0, 0), 0, s.at(0, 1), 100, 4);
         },
         [](SpannerFixture& s, CLongChunkData* d) {
             auto* t = static_cast<CAccelerandoChunkData*>(d);
             t->ChangeTempi(&s.transaction(), 90, 40);
             t->ChangeUncommonName(&s.transaction(), "allarg.");
             t->ChangeBasePitchEx(&s.transaction(), 0x08801800);
         }},
        {"ottava",
         [](SpannerFixture& s) {
             return CAll8ChunkData::CreateInStaff(&s.transaction(), s.at(0, 0), 0, s.at(0, 1), 100, 6);
         },
         [](SpannerFixture& s, CLongChunkData* d) {
             d->ChangeVoice(&s.transaction(), 1);
             d->ChangeBasePitchEx(&s.transaction(), 0x087FF000);
         }},
        {"trill",
         [](SpannerFixture& s) {
             return CTrillChunkData::CreateInStaff(&s.transaction(), s.at(0, 0), 0, s.at(0, 1), 100);
         },
         [](SpannerFixture& s, CLongChunkData* d) {
             auto* t = static_cast<CTrillChunkData*>(d);
             t->ChangeValue(&s.transaction(), 12);
             t->ChangeAccidental(&s.transaction(), 8);
             t->ChangeVoice(&s.transaction(), 1);
         }},
    };
    for (const auto& [name, create, change] : kinds) {
        SCOPED_TRACE(name);
        // All kinds share one score. Each round ends with the spanner deleted, so the next one
        // starts from the same empty bytes.
        const std::vector<BYTE> empty = f.save();
        f.transaction().Begin(44000);
        CLongChunkData* data = create(f);
        f.transaction().End();
        ASSERT_NE(data, nullptr);
        const std::uint32_t id = data->GetId();
        // Arrange runs before the snapshot is taken, so that the save shows the settled state.
        f.Arrange();
        const std::vector<BYTE> created = f.save();
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), empty);
        ASSERT_TRUE(f.undo().Redo());
        EXPECT_EQ(f.save(), created);

        // Every value change undoes to the bytes before it and redoes to those after it.
        data = f.Staff()->FindSpannerById(id);
        ASSERT_NE(data, nullptr);
        const int stepsBefore = f.undo().GetUndoCount();
        change(f, data);
        // The number of steps is measured, not written down, since it differs from kind to kind.
        const int changes = f.undo().GetUndoCount() - stepsBefore;
        const std::vector<BYTE> changed = f.save();
        for (int i = 0; i < changes; ++i)
            ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), created);
        for (int i = 0; i < changes; ++i)
            ASSERT_TRUE(f.undo().Redo());
        EXPECT_EQ(f.save(), changed);

        // Deleting and undoing gives back every value.
        data = f.Staff()->FindSpannerById(id);
        // Deleting either anchor is meant to remove the whole spanner; here it is done from the
        // begin anchor, and the spanner must be gone from the staff.
        ASSERT_TRUE(data->GetBeginAnchor()->Delete(&f.transaction(), 0));
        EXPECT_EQ(f.Staff()->FindSpannerById(id), nullptr);
        ASSERT_TRUE(f.undo().Undo());
        f.Arrange();
        EXPECT_EQ(f.save(), changed);
        ASSERT_TRUE(f.undo().Redo());
        EXPECT_EQ(f.Staff()->FindSpannerById(id), nullptr);
        // After the redo the score must match the one from before the creation, so no anchor may
        // be left behind in a measure.
        EXPECT_EQ(f.save(), empty);
    }
}

// An anchor that stood before a column at its position comes back there when its deletion is undone,
// at the start and at the end of a measure.
TEST(LineSpannerOperations, UndoneDeletionPutsTheAnchorsBackBeforeTheColumnsAtTheirPositions)
{
    SpannerFixture f;
    // The anchors go in before the stems on purpose: they then stand ahead of the columns that
    // share their positions, 0 in the first measure and 8192 in the second.
    auto* hairpin = addLine(f, new CHairpinChunkData(f.nextId++, 1), f.at(0, 0), 0, f.at(0, 1), 8192);
    f.AddStem(f.at(0, 0), 0);
    f.AddStem(f.at(0, 1), 8192);
    f.Arrange();
    const std::uint32_t id = hairpin->GetId();
    // If this order did not hold at the start, the check after the undo would prove nothing.
    ASSERT_EQ(f.at(0, 0)->GetChunks().front(), hairpin->GetBeginAnchor());
    const std::vector<BYTE> before = f.save();
    ASSERT_TRUE(hairpin->GetBeginAnchor()->Delete(&f.transaction(), 0));
    ASSERT_EQ(f.Staff()->FindSpannerById(id), nullptr);
    ASSERT_TRUE(f.undo().Undo());
    f.Arrange();
    ASSERT_NE(f.Staff()->FindSpannerById(id), nullptr);
    EXPECT_EQ(f.at(0, 0)->GetChunks().front(), f.Staff()->FindSpannerById(id)->GetBeginAnchor());
    // The order at the second measure is checked only through these bytes.
    EXPECT_EQ(f.save(), before);
}

TEST(LineSpannerOperations, DeleteGroupsCarryTheirNames)
{
    SpannerFixture f;
    struct Case
    {
        std::function<CLongChunkData*()> create;
        CString name;
    };
    const Case cases[] = {
        {[&] { return CAccelerandoChunkData::CreateInStaff(nullptr, f.at(0, 0), 0, f.at(0, 1), 0, 9); },
         "Delete descelerando"},
        {[&] { return CHairpinChunkData::CreateInStaff(nullptr, f.at(0, 0), 0, f.at(0, 1), 0, 2); },
         "Delete decrescendo"},
        {[&] { return CAll8ChunkData::CreateInStaff(nullptr, f.at(0, 0), 0, f.at(0, 1), 0, 0); },
         "Delete ottava baso"},
        {[&] { return CTrillChunkData::CreateInStaff(nullptr, f.at(0, 0), 0, f.at(0, 1), 0); },
         "Delete trill"},
    };
    for (const Case& c : cases) {
        CLongChunkData* data = c.create();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(data->Delete(&f.transaction(), 0));
        EXPECT_EQ(f.undo().GetStepNames(CUndoList::kUndoCommand).front(), c.name);
    }
}

// The opening handle dragged onto the base pitch gives the least opening; a hairpin's stroke-less kinds
// refuse another kind's value operation.
TEST(LineSpannerOperations, OpeningHandleAndForeignOperations)
{
    SpannerFixture f;
    CHairpinChunkData* hairpin = CHairpinChunkData::CreateInStaff(nullptr, f.at(0, 0), 0, f.at(0, 1), 0, 1);
    ASSERT_NE(hairpin, nullptr);
    // The handle is put exactly at the base pitch, a distance of 0, and the opening stops at its
    // minimum of 128. At 1000 from the base pitch the opening is 1000.
    hairpin->MoveHandle(CHairpinChunkData::kMovesEnd | CHairpinChunkData::kChangesOpening, 0,
                        static_cast<LONG>(hairpin->GetBasePitchEx()), nullptr, nullptr);
    EXPECT_EQ(hairpin->GetProperty0(), 128);
    hairpin->MoveHandle(CHairpinChunkData::kChangesOpening, 0,
                        static_cast<LONG>(hairpin->GetBasePitchEx()) - 1000, nullptr, nullptr);
    EXPECT_EQ(hairpin->GetProperty0(), 1000);
    // An operation meant for another kind returns false and does not treat the hairpin as that
    // kind.
    EXPECT_FALSE(COpTrillChangeValue::Apply(hairpin, 0, 3));
    EXPECT_FALSE(COpAccelBeginEndValues::Apply(hairpin, 0, {1, 2}));
}

TEST(LineSpannerBehaviour, TrillSnapsToTheNearestEventWithinTheMeasure)
{
    SpannerFixture f;
    f.AddStem(f.at(0, 0), 0);
    f.AddStem(f.at(0, 0), 16384);
    const int unit = f.at(0, 0)->GetSpacingUnitPos();
    // The trill begins half a spacing unit before the event at 16384, near enough to be drawn to
    // it.
    auto* near = addLine(f, new CTrillChunkData(f.nextId++), f.at(0, 0), 16384 - unit / 2, f.at(0, 0), 20000);
    near->SnapToEvent();
    // The anchors end up one position before and one after the event, so the event lies strictly
    // between them.
    EXPECT_EQ(near->GetBeginAnchor()->GetPosition(), 16383u);
    EXPECT_EQ(near->GetEndAnchor()->GetPosition(), 16385u);
    // An event at 0 keeps the begin anchor at 0.
    auto* start = addLine(f, new CTrillChunkData(f.nextId++), f.at(0, 0), 1, f.at(0, 1), 100);
    start->SnapToEvent();
    // One before the event would be -1, which a position cannot hold, so the begin stays at 0. The
    // end anchor is in another measure and is not moved.
    EXPECT_EQ(start->GetBeginAnchor()->GetPosition(), 0u);
    EXPECT_EQ(start->GetEndAnchor()->GetPosition(), 100u);
    auto* far = addLine(f, new CTrillChunkData(f.nextId++), f.at(0, 0), 8192, f.at(0, 0), 9000);
    far->SnapToEvent();
    // Position 8192 lies midway between the events at 0 and 16384, too far from both, so nothing
    // snaps.
    EXPECT_EQ(far->GetBeginAnchor()->GetPosition(), 8192u);
}

// A stem deleted through undo takes its tremolo along; undo gives both back linked with the stroke value.
TEST(LineSpannerOperations, DeletingAStemDeletesItsTremoloAndUndoRestoresIt)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 0), 16384);
    f.transaction().Begin(kInsertTremoloText);
    CLongTremoloChunkData* tremolo = CLongTremoloChunkData::CreateForStems(&f.transaction(), a, b);
    ASSERT_NE(tremolo, nullptr);
    // The stroke count is set in the same step as the creation, so the undo after the deletion
    // must bring back 3 and not a default.
    tremolo->ChangeProperty(&f.transaction(), CLongTremoloChunkData::kPropertyStrokes, 3);
    f.transaction().End();
    f.Arrange();
    const std::uint32_t id = tremolo->GetId();
    const std::uint32_t stemId = b->GetId();
    EXPECT_EQ(a->GetTremoloPartner(), b);
    const std::vector<BYTE> before = f.save();

    EXPECT_TRUE(b->Delete(&f.transaction(), 0));
    EXPECT_EQ(f.Staff()->FindSpannerById(id), nullptr);
    EXPECT_EQ(a->GetTremolo(), nullptr);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);
    auto* again = dynamic_cast<CLongTremoloChunkData*>(f.Staff()->FindSpannerById(id));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetStrokes(), 3);
    // The first stem was never deleted, so its old pointer still holds. The second was made anew
    // and can be compared by id only.
    EXPECT_EQ(again->GetStem(0), a);
    ASSERT_NE(again->GetStem(1), nullptr);
    EXPECT_EQ(again->GetStem(1)->GetId(), stemId);
    EXPECT_EQ(a->GetTremoloPartner(), again->GetStem(1));
}

// An anchor moved before the start of its measure lands in the previous one and shows it; within one
// measure the begin stays before the end; past the row's last measure it stays at the edge.
TEST(LineSpannerOperations, AnchorsMoveAcrossMeasuresAndKeepTheirOrder)
{
    SpannerFixture f;
    f.AddStem(f.at(0, 0), 8192);
    auto* hairpin = addLine(f, new CHairpinChunkData(f.nextId++, 1), f.at(0, 1), 4096, f.at(0, 1), 20000);
    f.at(0, 0)->SetShown(false);
    CLongChunkEnd* begin = hairpin->GetBeginAnchor();
    f.transaction().Begin(kEditShapeText);
    // The end anchor stands at 20000 in the same measure, so the begin stops one before it, at
    // 19999.
    begin->MoveAnchor(nullptr, 30000, &f.transaction());
    EXPECT_EQ(begin->GetPosition(), 19999u);
    // No row: the staff's neighbours decide.
    CLineStaff* none = nullptr;
    // A measure is 32768 positions long. Going 8192 before its start means 32768 - 8192 = 24576 in
    // the measure before, which was hidden and has to be shown to hold the anchor.
    begin->MoveAnchor(none, -8192, &f.transaction());
    EXPECT_EQ(begin->GetMeasure(), f.at(0, 0));
    EXPECT_EQ(begin->GetPosition(), 24576u);
    EXPECT_TRUE(f.at(0, 0)->IsShown());
    f.Arrange();
    EXPECT_EQ(hairpin->GetPieces().size(), 2u);
    CLongChunkEnd* end = hairpin->GetEndAnchor();
    end->MoveAnchor(nullptr, 40000, &f.transaction());
    EXPECT_EQ(end->GetMeasure(), f.at(0, 2));
    // The move counts from the start of the second measure, so 40000 lies 7232 into the third.
    EXPECT_EQ(end->GetPosition(), 40000u - 32768u);
    // There is no measure after the third, so the anchor stays in it at the right edge, 32768.
    end->MoveAnchor(nullptr, 70000, &f.transaction());
    f.transaction().End();
    EXPECT_EQ(end->GetMeasure(), f.at(0, 2));
    EXPECT_EQ(end->GetPosition(), 32768u);
    // One step takes all the moves back.
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(begin->GetMeasure(), f.at(0, 1));
    EXPECT_EQ(begin->GetPosition(), 4096u);
    EXPECT_FALSE(f.at(0, 0)->IsShown());
}

// A beam and a two-note tremolo hidden by their own flag are hidden, as a tie is; shown again they follow
// their stems.
TEST(LineSpannerOperations, BeamsAndTremolosHideByTheirOwnFlag)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 0), 16384);
    CLongChunkData* beam = f.AddBeam({a, b});
    f.transaction().Begin(kInsertTremoloText);
    CLongChunkData* tremolo = CLongTremoloChunkData::CreateForStems(&f.transaction(), a, b);
    f.transaction().End();
    ASSERT_NE(tremolo, nullptr);
    for (CLongChunkData* data : {beam, tremolo}) {
        EXPECT_FALSE(data->IsHidden()) << data->GetTag();
        data->SetHidden(TRUE);
        EXPECT_TRUE(data->IsHidden()) << data->GetTag();
        data->SetHidden(FALSE);
        EXPECT_FALSE(data->IsHidden()) << data->GetTag();
        // A hidden stem hides what is attached to it even when the spanner's own flag is off. The
        // stem is shown again afterwards, so the next spanner in the loop starts out visible.
        a->SetHidden(TRUE);
        EXPECT_TRUE(data->IsHidden()) << data->GetTag();
        a->SetHidden(FALSE);
    }
}

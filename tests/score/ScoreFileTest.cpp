/*
 * Builds small scores in memory, writes them to byte vectors or temporary files, loads them back
 * and compares the model, the record order or the raw bytes. The helpers at the top carry most
 * tests: one fills a score with varied content, one writes it, one reads it into a fresh document,
 * and one walks the written records without loading them. Loading hands out new ids in file order,
 * so tests that compare bytes first renumber the source score, while others compare tags, counts
 * or values. Further tests feed in changed, cut, old-version or stored damaged files, and the last
 * groups check cloning, defaults and staff kinds.
 */
#include "score/ScoreFile.h"
#include "app/Velmora4Doc.h"
#include "app/settings/DocumentCatalogue.h"
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/Midi.h"
#include "midi/MidiTwinBuilder.h"
#include "score/ChunkFactory.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/records/PaletteStateRecord.h"
#include "tests/render/EngravedScore.h"
#include "tests/score/GridFixture.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <type_traits>
#include <unordered_map>

using vl::makeTag;
using vl::test::bytesOf;

namespace {

// A score document with its settings built as a score file carries them.
struct NoBase
{
};
using PropertiesBase =
    std::conditional_t<std::is_base_of_v<IPropertiesOwner, CVelmora4Doc>, NoBase, IPropertiesOwner>;

// Works whether or not CVelmora4Doc itself derives from IPropertiesOwner. If it does, the second
// base is the empty NoBase, which avoids inheriting the interface twice; if not, this class adds
// the interface.
class FileDocument : public CVelmora4Doc, public PropertiesBase
{
public:
    // Both bases are complete when this body runs, so the dynamic cast inside properties() already
    // finds the whole object.
    FileDocument() { BuildDocumentPreferences(properties(), {}); }
    IPropertiesOwner& properties()
    {
        // Starting from the document pointer lets one expression serve both layouts: it is an
        // upcast when the document has the interface and a sideways cast to the second base when
        // it has not.
        return *dynamic_cast<IPropertiesOwner*>(static_cast<CVelmora4Doc*>(this));
    }
};

// The parts of a record's header that tests compare. In the file a 16-bit length stands between
// the two fields, so a header takes 4 + 2 + 4 = 10 bytes.
struct RecordHead
{
    std::uint32_t tag;
    std::uint32_t id;
};

// The records after the score record, in file order.
std::vector<RecordHead> recordsOf(const std::vector<BYTE>& file)
{
    CScoreReadStream in(file, nullptr);
    // Moves past the file header of a 4-byte tag and a 2-byte version, so that the first record
    // starts at offset 6.
    in.ReadHeader();
    std::vector<RecordHead> heads;
    bool first = true;
    while (!in.AtEnd() && !in.HasFailed()) {
        // The position is taken before the tag because a record's length counts from there and
        // includes its own header.
        const int start = in.GetPosition();
        const std::uint32_t tag = in.ReadU32();
        const int length = in.ReadU16();
        const std::uint32_t id = in.ReadU32();
        // The first record is the score itself. It is left out so that the heads match, one for
        // one, the objects that objectsOf() collects from the parts.
        if (!first)
            heads.push_back({tag, id});
        first = false;
        // Jumps over the body without interpreting it, so record types need not be known here. A
        // record at offset 6 with length 40 puts the next one at 46.
        in.SetPosition(start + length);
    }
    return heads;
}

// A failed write is reported with EXPECT because the ASSERT macros cannot be used in a function
// that returns a value. The caller still gets the bytes written up to then.
std::vector<BYTE> write(const CScore& score)
{
    CScoreWriteStream out;
    EXPECT_TRUE(score.Write(out));
    return bytesOf(out);
}

// Every object of the score's parts by id.
std::unordered_map<std::uint32_t, CScoreObject*> objectsOf(CScore& score)
{
    std::unordered_map<std::uint32_t, CScoreObject*> objects;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CScoreObjectList list;
        score.GetPart(p)->AppendToList(list);
        for (CScoreObject* object : list)
            objects[object->GetId()] = object;
        // Clearing the list lets go of the pointers only. The objects stay alive in their parts,
        // and callers go on using them through the returned map.
        list.Clear();
    }
    return objects;
}

// Gives every object the number of its record in the file, as loading does, so that the first write is
// already in the form that every later one takes.
void numberInFileOrder(CScore& score)
{
    // The size is read before the insertion, so numbering starts at 1: records with ids 12, 40, 31
    // in file order get 1, 2, 3. An id met again would keep its first number.
    std::map<std::uint32_t, std::uint32_t> number;
    for (const RecordHead& head : recordsOf(write(score)))
        number.emplace(head.id, static_cast<std::uint32_t>(number.size() + 1));
    // The loop runs over a separate map of pointers, so changing ids does not disturb it. The at()
    // call throws if an object of the score had no record in the write, which ends the test
    // instead of leaving a stale id.
    for (auto [id, object] : objectsOf(score))
        object->SetId(number.at(id));
    // The staves and grid refer to their part by id, so the part id is set again once the part has
    // its new number. The counter then continues after the last number in use.
    for (int p = 0; p < score.GetPartCount(); ++p)
        score.GetPart(p)->SetPartId(score.GetPart(p)->GetId());
    *score.GetIdCounter() = static_cast<std::uint32_t>(number.size());
}

CPart* addPart(CScore& score, std::uint32_t& id, int staves, int systems)
{
    // Ids are taken from the caller's variable in creation order: part, staves, then each system
    // followed by its measures, then a clef and a key per staff. With 3 staves and 4 systems
    // starting at 1, the part is 1, the staves 2 to 4, the first system 5, and the next free id is
    // 27.
    auto* part = new CPart(id++);
    CSystemManager& grid = part->GetSystemManager();
    // Staves go in before systems, because each measure is attached to a system and to a staff
    // that the grid must already hold.
    for (int s = 0; s < staves; ++s) {
        auto* staff = new CStaff(id++);
        grid.InsertStaff(s, staff);
        staff->Init(&grid, s, 0);
    }
    for (int y = 0; y < systems; ++y) {
        auto* system = new CSystem(id++);
        grid.InsertSystem(y, system);
        for (int s = 0; s < staves; ++s) {
            auto* measure = new CMeasure(id++);
            // Attaching makes the measure reachable from its system by staff index, which the clef
            // and key code below relies on.
            measure->AttachToGrid(system, grid.GetStaff(s));
            measure->SetShown(true);
        }
    }
    for (int s = 0; s < staves; ++s) {
        auto* clef = new CClefChunk(id++);
        // Even staves get treble clefs and sharps, odd ones bass clefs and flats. The key count is
        // the index plus one, so staff 1 has two flats and staff 2 three sharps, and a mix-up
        // between staves would show.
        clef->SetKind(s % 2 ? CClefChunk::kBass : CClefChunk::kTreble);
        grid.GetSystem(0)->GetMeasureAt(s)->InsertChunk(clef);
        auto* key = new CKeySignatureChunk(id++);
        key->SetKey(static_cast<std::uint8_t>(s + 1),
                    s % 2 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps, 0);
        // The key goes into the second system when there is one, so that not all signatures sit in
        // the first measure. A part of one system falls back to system 0.
        key->AddMeasure(grid.GetSystem(systems > 1 ? 1 : 0)->GetMeasureAt(s));
    }
    // From here the score holds the part; the returned pointer is only for further setup.
    score.AddPart(part);
    return part;
}

// Two parts, signatures in every staff, and every score-wide record the file carries.
void buildRichScore(FileDocument& document, CScore& score, std::uint32_t firstId)
{
    // The starting id is a parameter so that a test can choose ids far from those that loading
    // hands out, as the one that starts at 5000 does.
    std::uint32_t id = firstId;
    score.SetDocument(&document);
    CPart* strings = addPart(score, id, 3, 4);
    strings->SetName("Strings");
    strings->SetParam(0, 1);
    strings->SetParam(3, 2540);
    strings->GetPageTemplates().SetLayoutMode(4);
    // This default page template and the image below give the part's page and image tables
    // content, so the round trip compares more than empty tables.
    strings->GetPageTemplates().AddRecognizedPage(CPageTemplate());
    strings->GetImages().SetImage(1, "/scans/page2.tif", 3);
    strings->GetSystemManager().GetStaff(1)->SetName("Viola");
    strings->GetSystemManager().GetSystem(2)->SetParam(4, 7);
    CPart* solo = addPart(score, id, 1, 2);
    solo->SetName("Solo \xc3\xa9tude");
    score.SetCurrentPart(solo);

    // Time signatures are made by operations. The score is not the document's, so the edit runs in it
    // through the transaction's score override.
    CUndoList history;
    // The transaction gets the document and the score's own id counter, while the history is local
    // and ends with this function. The signatures stay in the score after that.
    CUndoTransaction transaction(&document, &history, score.GetIdCounter());
    transaction.SetScoreOverride(&score);
    transaction.Begin(0);
    // A signature holds for later systems until another one starts. The one made in system 0
    // therefore gives system 1 its 3/4, and the one made in system 2 gives system 3 its numerator
    // of 2.
    CTimeSignatureChunk::CreateInSystem(&transaction, strings->GetSystemManager().GetSystem(0), id++)
        ->Change(&transaction, 3, 4, 1);
    CTimeSignatureChunk::CreateInSystem(&transaction, strings->GetSystemManager().GetSystem(2), id++)
        ->Change(&transaction, 2, 0, 0);
    CTimeSignatureChunk::CreateInSystem(&transaction, solo->GetSystemManager().GetSystem(0), id++)
        ->Change(&transaction, 6, 8, 1);
    transaction.End();
    // Undone and done again, the operations find their targets by id in this score.
    EXPECT_TRUE(history.Undo());
    // The signature checked here was the first edit of the transaction. Its absence after a single
    // undo shows that the whole Begin to End span is one step.
    EXPECT_EQ(strings->GetSystemManager().GetSystem(0)->GetTimeSignature(), nullptr);
    EXPECT_TRUE(history.Redo());

    score.SetTitle("Quartet");
    score.SetComposer("Anonymous");
    score.SetDefaultTempo(8, 1, 72);
    score.SetParam(0, 1);
    score.SetVolumes(3, 100, 200);
    score.SetPercussionPanAndVolume(64, 90);
    CInstrumentTemplateTable& templates = score.GetInstrumentTemplates();
    templates.AddNew();
    // The first new template keeps its default name and the second is named, so both forms get
    // written.
    templates.SetName(templates.AddNew(), "Viola");
    // This is a copy of the first style, so renaming and resizing it leaves the original entry as
    // it was and adds a second, different one.
    tagETextStyle style = score.GetTextStyles().GetAt(0);
    std::strcpy(style.name, "Rehearsal");
    // In a Windows LOGFONT a negative height asks for a character height instead of a cell height,
    // so this also puts a negative number through the file.
    style.font.lfHeight = -20;
    score.GetTextStyles().Add(style);
    score.GetDrumAssignments().AddRange("Swing", 4, 11);

    // Preferences and palette state belong to the document, not the score, yet they travel in the
    // score record. They are set here so that loading into another document can be checked.
    document.properties().SetPrefInt(8201, 77);
    CPaletteStateRecord& palette = document.GetPaletteState();
    palette.m_valid = 1;
    palette.m_modeWord = 0x10;
    palette.m_checked[5] = 1;
    palette.m_bars[2] = {1, 40, 50};
}

std::unique_ptr<CScore> read(const std::vector<BYTE>& file, CVelmora4Doc* document, CString& message)
{
    // The stream and the loader receive the same document, which may be null when a test needs
    // none. On failure the partly built score is destroyed, null is returned and the message tells
    // why.
    CScoreReadStream in(file, document);
    auto score = std::make_unique<CScore>();
    if (!score->LoadFromStream(document, in, message))
        return nullptr;
    return score;
}

} // namespace

TEST(ScoreFile, ARichScoreWrittenReadAndWrittenAgainGivesTheSameBytes)
{
    FileDocument document;
    CScore score;
    buildRichScore(document, score, 1);
    numberInFileOrder(score);
    const std::vector<BYTE> first = write(score);

    // A second document receives the load, so settings found in it afterwards must have come from
    // the file and not from the document that built the score.
    FileDocument loadedDocument;
    CString message;
    auto loaded = read(first, &loadedDocument, message);
    ASSERT_TRUE(loaded) << message.c_str();
    EXPECT_EQ(write(*loaded), first);

    // What was read is the model that was written, down to the document's records.
    ASSERT_EQ(loaded->GetPartCount(), 2);
    EXPECT_EQ(loaded->GetTitle(), CString("Quartet"));
    EXPECT_EQ(loaded->GetCurrentPart(), loaded->GetPart(1));
    EXPECT_EQ(loaded->GetPart(1)->GetName(), CString("Solo \xc3\xa9tude"));
    EXPECT_EQ(loaded->GetPart(1)->GetIndex(), 1u);
    EXPECT_EQ(loaded->GetPart(0)->GetParam(3), 2540u);
    EXPECT_EQ(loaded->GetPart(0)->GetPageTemplates(), score.GetPart(0)->GetPageTemplates());
    EXPECT_EQ(loaded->GetPart(0)->GetImages(), score.GetPart(0)->GetImages());
    const CSystemManager& grid = loaded->GetPart(0)->GetSystemManager();
    // These are assertions because the lines below index staves and systems up to these counts.
    ASSERT_EQ(grid.GetStaffCount(), 3);
    ASSERT_EQ(grid.GetSystemCount(), 4);
    EXPECT_EQ(grid.GetStaff(1)->GetName(), CString("Viola"));
    EXPECT_EQ(grid.GetSystem(2)->GetParam(4), 7);
    // System 1 has no signature of its own; the one created in system 0 must be linked to it again
    // after loading.
    ASSERT_NE(grid.GetSystem(1)->GetTimeSignature(), nullptr);
    EXPECT_EQ(grid.GetSystem(1)->GetTimeSignature()->GetNumerator(), 3u);
    EXPECT_EQ(grid.GetSystem(3)->GetTimeSignature()->GetNumerator(), 2u);
    EXPECT_EQ(loaded->GetPart(1)->GetSystemManager().GetSystem(1)->GetTimeSignature()->GetDenominator(), 8u);
    for (int s = 0; s < 3; ++s) {
        // A measure hangs in the grid twice, under its staff and under its system. Both routes
        // must lead to the same object, not to two equal ones.
        EXPECT_EQ(grid.GetStaff(s)->GetMeasureAt(3), grid.GetSystem(3)->GetMeasureAt(s));
        EXPECT_EQ(grid.GetStaff(s)->GetSystemManager(), &grid);
    }
    EXPECT_EQ(loaded->GetInstrumentTemplates(), score.GetInstrumentTemplates());
    EXPECT_EQ(loaded->GetTextStyles(), score.GetTextStyles());
    EXPECT_EQ(loaded->GetDrumAssignments(), score.GetDrumAssignments());
    EXPECT_EQ(loaded->GetVolumeRight(3), 200);
    EXPECT_EQ(loaded->GetParam(0), 1u);
    EXPECT_EQ(loadedDocument.GetPaletteState(), document.GetPaletteState());
    EXPECT_EQ(loadedDocument.properties().GetPrefInt(8201), 77);
}

// The barlines between systems are the part's own records: kinds, endings and repeat counts come back.
TEST(ScoreFile, BarlinesKeepTheirKindsEndingsAndRepeatCounts)
{
    FileDocument document;
    CScore score;
    // The part takes the first id from the score's counter and the grid is given the same counter,
    // so the objects that growGrid makes cannot repeat the part's id.
    auto* part = new CPart(++*score.GetIdCounter());
    CSystemManager& grid = part->GetSystemManager();
    grid.SetIdCounter(score.GetIdCounter());
    vl::test::growGrid(grid, 2, 3);
    score.AddPart(part);
    score.SetCurrentPart(part);
    CBarlineChunk* repeat = grid.GetSystem(1)->GetEndBarline();
    ASSERT_NE(repeat, nullptr);
    repeat->SetParamDirect(CBarlineChunk::kParamKind, CBarlineChunk::kRightRepeat);
    repeat->SetParamDirect(CBarlineChunk::kParamRepeatCount, 3);
    // Two separate bits, giving the value 5, show that the mask returns whole; a field that kept
    // only one ending number would fail.
    repeat->SetEndingMask(0b101);
    repeat->SetEndingEnd(true);
    grid.GetSystem(2)->GetEndBarline()->SetParamDirect(CBarlineChunk::kParamKind, CBarlineChunk::kFinal);
    grid.GetSystem(0)->GetStartBarline()->SetParamDirect(CBarlineChunk::kParamKind,
                                                         CBarlineChunk::kLeftRepeat);
    const std::vector<BYTE> bytes = write(score);

    FileDocument loadedDocument;
    CString message;
    auto loaded = read(bytes, &loadedDocument, message);
    ASSERT_TRUE(loaded) << message.c_str();
    const CSystemManager& back = loaded->GetPart(0)->GetSystemManager();
    ASSERT_EQ(back.GetSystemCount(), 3);
    ASSERT_NE(back.GetSystem(0)->GetStartBarline(), nullptr);
    EXPECT_EQ(back.GetSystem(0)->GetStartBarline()->GetKind(), CBarlineChunk::kLeftRepeat);
    for (int j = 0; j < 3; ++j)
        ASSERT_NE(back.GetSystem(j)->GetEndBarline(), nullptr) << "system " << j;
    // Neighbouring systems share one barline object: the end of system 0 is the start of system 1.
    // Loading must restore that sharing and not make two barlines.
    EXPECT_EQ(back.GetSystem(0)->GetEndBarline(), back.GetSystem(1)->GetStartBarline());
    const CBarlineChunk* repeatBack = back.GetSystem(1)->GetEndBarline();
    EXPECT_EQ(repeatBack->GetKind(), CBarlineChunk::kRightRepeat);
    EXPECT_EQ(repeatBack->GetRepeatCount(), 3);
    EXPECT_EQ(repeatBack->GetEndingMask(), 0b101u);
    EXPECT_EQ(back.GetSystem(2)->GetEndBarline()->GetKind(), CBarlineChunk::kFinal);
}

// Files written today must read the same tomorrow: the rich score keeps its stored bytes.
TEST(ScoreFile, ARichScoreKeepsItsStoredBytes)
{
    FileDocument document;
    CScore score;
    buildRichScore(document, score, 1);
    numberInFileOrder(score);
    const std::vector<BYTE> bytes = write(score);
    // The string is built from a pair of iterators, so zero bytes inside the binary data do not
    // cut it short.
    vl::test::expectGoldenBytes(std::string(bytes.begin(), bytes.end()), "score/rich.zar");
}

TEST(ScoreFile, LoadedObjectsAreNumberedInFileOrderFromTheDocumentsCounter)
{
    FileDocument document;
    CScore score;
    // Ids from 5000 up cannot be confused with the ones given on loading, which start at 1 in a
    // fresh document.
    buildRichScore(document, score, 5000);
    const std::vector<BYTE> file = write(score);
    const auto heads = recordsOf(file);

    FileDocument loadedDocument;
    CString message;
    auto loaded = read(file, &loadedDocument, message);
    ASSERT_TRUE(loaded);
    const auto objects = objectsOf(*loaded);
    ASSERT_EQ(objects.size(), heads.size());
    for (size_t k = 0; k < heads.size(); ++k) {
        // The record at index 0 must have become id 1, the next id 2 and so on. Comparing tags
        // then shows that each number went to the right kind of object.
        auto found = objects.find(static_cast<std::uint32_t>(k + 1));
        ASSERT_NE(found, objects.end()) << k;
        EXPECT_EQ(found->second->GetTag(), heads[k].tag) << k;
    }
    // The counter stands at the last id handed out, so the next object made in this document does
    // not collide with a loaded one.
    EXPECT_EQ(*loadedDocument.GetIdCounter(), heads.size());
    // The staff records name their part by its new id.
    CScoreWriteStream again;
    ASSERT_TRUE(loaded->Write(again));
    // An id carried over from the file, 5000 or above, would exceed the record count here.
    for (const RecordHead& head : recordsOf(bytesOf(again)))
        EXPECT_LE(head.id, heads.size());
}

TEST(ScoreFile, HeaderTagsAndVersions)
{
    FileDocument document;
    CScore score;
    buildRichScore(document, score, 1);
    const std::vector<BYTE> file = write(score);
    const auto withHeader = [&](const char* tag, std::uint16_t version) {
        std::vector<BYTE> bytes = file;
        // The tag is four characters, which is why the short one is padded with a space. The
        // version follows with its high byte first: 582 is 0x0246 and is stored as 02 46.
        std::memcpy(bytes.data(), tag, 4);
        bytes[4] = static_cast<BYTE>(version >> 8);
        bytes[5] = static_cast<BYTE>(version);
        return bytes;
    };
    const struct
    {
        const char* tag;
        std::uint16_t version;
        const char* message; // null: loads
    } cases[] = {
        {"VLMF", 582, nullptr},
        {"ZAR ", 582, nullptr},
        {"ZAR ", 583, "Incorrect file version"},
        {"ZAR ", 65535, "Incorrect file version"},
        {"MThd", 582, "This file is not a score file."},
    };
    for (const auto& c : cases) {
        FileDocument target;
        CString message;
        auto loaded = read(withHeader(c.tag, c.version), &target, message);
        if (!c.message) {
            EXPECT_TRUE(loaded) << c.tag << message.c_str();
            // Success must also leave the message empty, so a caller can show it without looking
            // at the result first.
            EXPECT_TRUE(message.IsEmpty());
        } else {
            EXPECT_FALSE(loaded) << c.tag << " " << c.version;
            EXPECT_EQ(message, CString(c.message));
        }
    }
    CString message;
    // Three bytes cannot hold even the tag, so the answer is the same as for a foreign file.
    EXPECT_FALSE(read({'Z', 'A', 'R'}, nullptr, message));
    EXPECT_EQ(message, CString("This file is not a score file."));
}

TEST(ScoreFile, DamagedFilesAreRefusedWithAMessage)
{
    FileDocument document;
    CScore score;
    buildRichScore(document, score, 1);
    const std::vector<BYTE> file = write(score);

    // The score names a part whose record is not in the file: the first part id follows the header, the
    // score record's header and the part count.
    std::vector<BYTE> missingPart = file;
    // The offset is 6 for the file header, 10 for the record header and 2 for the part count. Ids
    // are stored high byte first, so part id 1 becomes 0x7E000001, which no record here has.
    missingPart[18] = 0x7E;
    CString message;
    EXPECT_FALSE(read(missingPart, nullptr, message));
    EXPECT_EQ(message,
              CString("The score file is damaged: its score names a part that the file does not hold."));

    // The same part named twice.
    std::vector<BYTE> twice = file;
    // Offset 22 holds the second part id. With it equal to the first, the list still has two
    // entries, but they name one part between them.
    std::memcpy(&twice[22], &twice[18], 4);
    EXPECT_FALSE(read(twice, nullptr, message));
    EXPECT_EQ(message,
              CString("The score file is damaged: its score names a part that the file does not hold."));

    // A file cut anywhere is damaged, never half loaded.
    for (size_t cut : {size_t(7), size_t(30), file.size() / 2, file.size() - 1}) {
        std::vector<BYTE> shorter(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        // Emptied each time so that the text of an earlier case cannot satisfy the check.
        message.Empty();
        EXPECT_FALSE(read(shorter, nullptr, message)) << cut;
        EXPECT_EQ(message, CString("The score file is damaged and cannot be opened.")) << cut;
    }

    // A part whose staff list names a system: no grid can be made of it.
    CScore broken;
    std::uint32_t id = 1;
    // With one staff and one system the ids are small and known: part 1, staff 2, system 3.
    // Changing the last byte of a stored id is then enough to turn one into the other.
    CPart* part = addPart(broken, id, 1, 1);
    const std::uint32_t systemId = part->GetSystemManager().GetSystem(0)->GetId();
    std::vector<BYTE> bytes = write(broken);
    const auto heads = recordsOf(bytes);
    ASSERT_EQ(heads[1].tag, makeTag("staf"));
    // Starts at 2 because the test looks back at the two count bytes. The wanted bytes are 00 01
    // 00 00 00 02. The score record has a similar count and id, but that id is the part's, so it
    // does not match.
    for (size_t i = 2; i + 4 <= bytes.size(); ++i) {
        const std::uint32_t word =
            (std::uint32_t(bytes[i]) << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3];
        // The part record's staff list: a count of 1 and the staff's id.
        if (word == heads[1].id && bytes[i - 1] == 1 && bytes[i - 2] == 0) {
            bytes[i + 3] = static_cast<BYTE>(systemId);
            break;
        }
    }
    EXPECT_FALSE(read(bytes, nullptr, message));
    EXPECT_EQ(message, CString("The score file is damaged and cannot be opened."));
}

TEST(ScoreFile, SavingReplacesTheFileOnlyWhenComplete)
{
    vl::test::TempDir folder;
    FileDocument document;
    CScore score;
    buildRichScore(document, score, 1);
    const CString path = folder.file("quartet.zar").c_str();
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(score, path, message)) << message.c_str();
    // What a save killed earlier left beside the file goes when the file is opened.
    const std::string killed = path.str() + ".tmp-K1lled";
    vl::test::writeFile(killed, "half a score");
    FileDocument loadedDocument;
    auto loaded = vl::readScoreFile(path, &loadedDocument, message);
    ASSERT_TRUE(loaded) << message.c_str();
    EXPECT_EQ(loaded->GetPart(0)->GetSystemManager().GetSystemCount(), 4);
    EXPECT_FALSE(std::filesystem::exists(killed));

    // A title the record cannot frame: the save fails and the old file stays.
    const std::string before = vl::test::readFile(path.str());
    // A record's length is a 16-bit field and can say at most 65535, so 70000 characters cannot be
    // framed.
    score.SetTitle(CString(std::string(70000, 't')));
    EXPECT_FALSE(vl::writeScoreFile(score, path, message));
    EXPECT_EQ(message, CString("The score cannot be saved: some of it does not fit the score file format."));
    // The comparison covers the whole content, so a failed save that had truncated or partly
    // rewritten the old file would be noticed.
    EXPECT_EQ(vl::test::readFile(path.str()), before);

    EXPECT_FALSE(vl::readScoreFile(folder.file("missing.zar").c_str(), nullptr, message));
    EXPECT_EQ(message, CString("The score file cannot be read."));
}

TEST(CPart, ACloneHasNewIdsAndNoScoreUntilAdded)
{
    FileDocument document;
    CScore score;
    buildRichScore(document, score, 1);
    CPart* original = score.GetPart(0);
    CScoreObjectList originalObjects;
    original->AppendToList(originalObjects);
    const int objectCount = originalObjects.GetCount();
    originalObjects.Clear();

    FileDocument targetDocument;
    CScore target;
    target.SetDocument(&targetDocument);
    *targetDocument.GetIdCounter() = 100000;
    // The clone belongs to the caller until it is added. Its ids come from the target document's
    // counter, which was set to 100000 just before so that they stand apart from the original's.
    std::unique_ptr<CPart> clone(original->Clone(&target));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetScore(), nullptr);
    EXPECT_EQ(clone->GetName(), original->GetName());
    EXPECT_EQ(clone->GetPageTemplates(), original->GetPageTemplates());
    ASSERT_EQ(clone->GetSystemManager().GetStaffCount(), 3);
    ASSERT_EQ(clone->GetSystemManager().GetSystemCount(), 4);
    EXPECT_EQ(clone->GetSystemManager().GetPartId(), clone->GetId());

    target.AddPart(clone.release());
    CPart* added = target.GetPart(0);
    EXPECT_EQ(added->GetScore(), &target);
    const auto cloned = objectsOf(target);
    // The map is keyed by id, so two cloned objects sharing an id would make it smaller than the
    // original's object count.
    EXPECT_EQ(cloned.size(), static_cast<size_t>(objectCount));
    for (auto [id, object] : cloned)
        EXPECT_GT(id, 100000u) << vl::tagText(object->GetTag());
    // Written, the copy is the original under other ids.
    CScoreWriteStream a, b;
    ASSERT_TRUE(original->WriteRecord(a));
    ASSERT_TRUE(added->WriteRecord(b));
    // Only lengths are compared, because the ids inside the records differ while each takes the
    // same four bytes.
    EXPECT_EQ(a.GetLength(), b.GetLength());
}

namespace {

// A file of the given version holding only a score record without parts, with every field in the form
// of that version.
std::vector<BYTE> emptyScoreFile(std::uint16_t version, const CDrumSetMap& drumSet)
{
    // The fields follow their order in the record, not the order in which versions introduced
    // them, which is why the version tests below do not rise steadily. A field out of place would
    // shift everything after it.
    CScoreWriteStream out;
    out.Write(makeTag("ZAR "));
    out.Write(version);
    out.BeginRecord(makeTag("scor"), 0);
    out.Write(std::uint16_t{0});
    out.WriteString("Old");
    out.WriteString("");
    out.Write(std::uint16_t{4});
    out.Write(std::uint8_t{0});
    out.Write(std::uint16_t{90});
    CInstrumentTemplateTable().Write(out);
    CETextStyleMgr().Write(out);
    IPropertiesOwner().WriteProperties(out);
    if (version >= 581)
        CPaletteStateRecord().Write(out);
    CDrumStyleAssignments assignments;
    assignments.Clear();
    assignments.Write(out);
    if (version >= 513)
        out.Write(std::uint32_t{0});
    if (version < 576) // one row then, for five-line staves
        for (std::uint8_t note : drumSet.GetRow(5))
            out.Write(note);
    // Two volumes for each device, all alike, so either side can be checked against 1000.
    if (version >= 528)
        for (int i = 0; i < 2 * CScore::kDevices; ++i)
            out.Write(std::uint16_t{1000});
    if (version >= 525) {
        out.Write(std::uint32_t{11});
        out.Write(std::uint32_t{22});
    }
    if (version >= 516)
        out.Write(std::uint8_t{1});
    out.EndRecord();
    return bytesOf(out);
}

} // namespace

TEST(ScoreFile, OlderScoreRecordsLackTheFieldsOfLaterVersions)
{
    CDrumSetMap drumSet;
    // One changed note makes this map differ from a default one. Without it the map comparison at
    // the end could not tell a loaded map from an untouched one.
    drumSet.SetDrumNote(5, CDrumSetMap::kFirstPosition + 2, 42);
    const struct
    {
        std::uint16_t version;
        bool param;
        std::uint16_t volume;
        std::uint32_t pan;
    } cases[] = {
        {582, true, 1000, 11}, {580, true, 1000, 11},  {575, true, 1000, 11},  {527, true, 65535, 11},
        {524, true, 65535, 0}, {515, false, 65535, 0}, {512, false, 65535, 0},
    };
    // A field missing from an old version must keep its default. Version 527 has the pan but no
    // device volumes, so it gives 11 and 65535; 524 lacks the pan too and gives 0; 515 also lacks
    // the parameter.
    for (const auto& c : cases) {
        CScoreReadStream in(emptyScoreFile(c.version, drumSet), nullptr);
        CScore score;
        CString message;
        ASSERT_TRUE(score.LoadFromStream(nullptr, in, message)) << c.version << message.c_str();
        // Ending exactly at the end shows that the loader took the same set of fields for this
        // version as the writer put in.
        EXPECT_TRUE(in.AtEnd()) << c.version;
        EXPECT_EQ(score.GetTitle(), CString("Old"));
        EXPECT_EQ(score.GetParam(0), c.param ? 1u : 0u) << c.version;
        EXPECT_EQ(score.GetVolumeLeft(31), c.volume) << c.version;
        EXPECT_EQ(score.GetPercussionPan(), c.pan) << c.version;
        // The staves of files before 576 take the drum-set map of the score record.
        EXPECT_EQ(in.GetDrumSetMap() == drumSet, c.version < 576) << c.version;
    }
}

TEST(ScoreFile, EveryChangedByteLoadsOrIsRefusedCleanly)
{
    FileDocument document;
    CScore score;
    std::uint32_t id = 1;
    score.SetDocument(&document);
    addPart(score, id, 2, 2);
    score.SetTitle("T");
    const std::vector<BYTE> file = write(score);
    int loaded = 0;
    // Every byte of the headers and the score record's start, then a sample of the rest.
    for (size_t i = 0; i < file.size(); i += i < 200 ? 1 : 7) {
        // One value flips only the lowest bit, a near miss for counts and ids; the other makes the
        // byte as large as it can be, which pushes lengths and counts out of range.
        for (BYTE value : {BYTE(file[i] ^ 0x01), BYTE(0xFF)}) {
            std::vector<BYTE> changed = file;
            changed[i] = value;
            CString message;
            auto copy = read(changed, nullptr, message);
            if (!copy) {
                EXPECT_FALSE(message.IsEmpty()) << i;
                continue;
            }
            ++loaded;
            // What loaded is saved, and what was saved loads again.
            CScoreWriteStream out;
            // A changed file may load into a score that does not fit the format any more. Refusing
            // to save it is accepted; saving something that cannot be loaded is not.
            if (!copy->Write(out))
                continue;
            EXPECT_TRUE(read(bytesOf(out), nullptr, message)) << i << " " << message.c_str();
        }
    }
    // Guards against a loop in which every change is refused, since the save and reload part would
    // then never have run.
    EXPECT_GT(loaded, 0);
}

// A damaged file that loads is saved in a settled form. This one lists a column under no measure, and a
// tie runs from that column's head to a head that stays: the column is dropped on loading, and the tie
// with it in the same load. Only the first load may renumber; later saves give the same bytes again.
TEST(ScoreFile, SavingALoadedDamagedFileSettles)
{
    const std::string stored =
        vl::test::readFile(vl::test::sourceDir() + "/tests/data/score/regress/fixed-point.zar");
    ASSERT_FALSE(stored.empty());
    std::vector<BYTE> saves[3];
    std::vector<BYTE> bytes(stored.begin(), stored.end());
    // Each round loads what the round before saved, so the first starts from the damaged file and
    // the other two from files written here.
    for (auto& save : saves) {
        CString message;
        auto loaded = read(bytes, nullptr, message);
        ASSERT_TRUE(loaded) << message.c_str();
        save = write(*loaded);
        bytes = save;
    }
    const auto tagsOf = [](const std::vector<BYTE>& file) {
        std::vector<std::uint32_t> tags;
        for (const RecordHead& head : recordsOf(file))
            tags.push_back(head.tag);
        return tags;
    };
    const auto first = tagsOf(saves[0]);
    EXPECT_EQ(std::count(first.begin(), first.end(), makeTag("tie-")), 1);
    // The first two saves need only agree in their tags, because ids may still change once. From
    // the second to the third the bytes themselves must be equal.
    EXPECT_EQ(first, tagsOf(saves[1]));
    EXPECT_EQ(saves[1], saves[2]);
}

// A damaged file that loads also plays: here a measure starts near the largest tick, and the times of its
// events are held to the range instead of overflowing.
TEST(ScoreFile, ADamagedFileWithAHugeTickLoadsAndPlays)
{
    const std::string text =
        vl::test::readFile(vl::test::sourceDir() + "/tests/data/score/regress/tick-overflow.zar");
    ASSERT_FALSE(text.empty());
    CString message;
    auto loaded = read(std::vector<BYTE>(text.begin(), text.end()), nullptr, message);
    ASSERT_TRUE(loaded) << message.c_str();
    CMidi song;
    EXPECT_TRUE(BuildMidiSong(*loaded, song));
}

// The records of a damaged file, read and finished on their own as a paste or a part's load does: a
// beam's ends lie far from its stems' heads, or its stems' tips at both ends of the int range, and the
// stem lengths and the tip span the beam works out stay in range.
TEST(ScoreFile, BeamEndsFarFromTheirStemsGiveLengthsInRange)
{
    const std::pair<const char*, bool> files[] = {{"stemtip-overflow.zar", true}, {"tipspan-overflow.zar", false}};
    for (const auto& [name, hasBeamedStems] : files) {
        SCOPED_TRACE(name);
        const std::string text = vl::test::readFile(vl::test::sourceDir() + "/tests/data/score/regress/" + name);
        ASSERT_FALSE(text.empty());
        CScoreReadStream in(std::vector<BYTE>(text.begin(), text.end()), nullptr);
        ASSERT_TRUE(in.ReadHeader());
        CScoreObjectList list;
        list.ReadRecords(in, CChunkFactory::Standard());
        // The order matters: the map needs the objects read, links are resolved through the map,
        // and AfterLoad runs once the links of the whole list are in place.
        vl::ScoreIdMap map;
        list.BuildIdMap(map);
        list.ResolveLinks(map);
        for (CScoreObject* object : list)
            object->AfterLoad();
        int beamed = 0;
        for (CScoreObject* object : list)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(object); stem && stem->GetBeam()) {
                ++beamed;
                // A length that still has the unset value would mean the beam never worked it out
                // for this stem.
                EXPECT_NE(stem->GetBeamLength(), CStemChunk::kUnsetLength);
            }
        // Tells whether the length check above was reached at all. The second file is expected to
        // have no stem that reports a beam, so for it the check does not run.
        EXPECT_EQ(beamed > 0, hasBeamedStems);
        // No score has taken these objects, so the list has to delete them itself.
        list.DeleteAll();
    }
}

TEST(CScore, ACloneCopiesPartsAndStylesForAnotherDocument)
{
    FileDocument document;
    CScore score;
    buildRichScore(document, score, 1);
    FileDocument copyDocument;
    // A null part means that all parts are copied, and the current part is carried over as the
    // matching copy, not as a pointer into the source.
    auto copy = score.Clone(&copyDocument, nullptr);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->GetPartCount(), 2);
    EXPECT_EQ(copy->GetCurrentPart(), copy->GetPart(1));
    EXPECT_EQ(copy->GetPart(1)->GetScore(), copy.get());
    EXPECT_EQ(copy->GetTextStyles(), score.GetTextStyles());
    EXPECT_EQ(copy->GetInstrumentTemplates(), score.GetInstrumentTemplates());
    EXPECT_EQ(copy->GetDrumAssignments(), score.GetDrumAssignments());
    // The counter started at zero, so it equals the number of objects when each of them took
    // exactly one id.
    EXPECT_EQ(*copyDocument.GetIdCounter(), objectsOf(*copy).size());

    auto one = score.Clone(&copyDocument, score.GetPart(0));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->GetPartCount(), 1);
    EXPECT_EQ(one->GetPart(0)->GetName(), CString("Strings"));
    // The current part of the source is the second one, which this copy does not contain, so no
    // part is current.
    EXPECT_EQ(one->GetCurrentPart(), nullptr);
}

TEST(CScore, ANewScoreAndItsCounters)
{
    CScore score;
    EXPECT_EQ(score.GetPageViewMode(), CScore::kVertical);
    EXPECT_EQ(score.GetLayoutGeneration(), 1u);
    std::uint16_t beat = 0, bpm = 0;
    // Starts at 9 so that the zero expected below must have been stored by the call.
    std::uint8_t dots = 9;
    score.GetDefaultTempo(beat, dots, bpm);
    EXPECT_EQ(beat, 4);
    EXPECT_EQ(dots, 0);
    EXPECT_EQ(bpm, 120);
    for (int device = 0; device < CScore::kDevices; ++device) {
        EXPECT_EQ(score.GetVolumeLeft(device), 65535);
        EXPECT_EQ(score.GetVolumeRight(device), 65535);
    }
    EXPECT_EQ(score.GetPartCount(), 0);
    EXPECT_EQ(score.FindPartById(0), nullptr);
    EXPECT_EQ(score.GetDrumAssignments().GetCount(), 1);

    score.AdvanceLayoutGeneration();
    EXPECT_EQ(score.GetLayoutGeneration(), 2u);
}

TEST(CPart, HeaderParameters)
{
    CPart part(1);
    part.SetParam(1, 7);
    part.SetParam(2, 3000);
    part.SetParam(4, 9);
    // Parameter 1 is held as a yes or no value, so 7 reads back as 1. Parameter 2 keeps its
    // number, and setting parameter 4 leaves nothing behind.
    EXPECT_EQ(part.GetParam(1), 1u);
    EXPECT_EQ(part.GetParam(2), 3000u);
    EXPECT_EQ(part.GetParam(4), 0u);
}

// Staves made normal, percussion or tablature by the editing operations, with elements entered through the
// transaction, keep their kind, their lines and every element through a save to a file and a reload; the
// saved file names each object once.
TEST(ScoreFile, StaffKindsAndTheirElementsSurviveASaveAndReload)
{
    enum Kind { kNormal, kPercussion, kTablature };
    struct Case
    {
        const char* name;
        Kind kind;
        int strings;
    };
    const Case cases[] = {{"normal", kNormal, 0},
                          {"percussion", kPercussion, 0},
                          {"four-strings", kTablature, 4},
                          {"six-strings", kTablature, 6}};
    vl::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vl::test::EngravedScore s(2, 4);
        s.begin();
        s.clef(0, 0, CClefChunk::kTreble);
        // The kind of the second staff is changed before notes are entered, so the elements below
        // are created on a staff that already has its final kind. The first staff stays normal in
        // each case.
        CStaff* staff = s.grid().GetStaff(1);
        if (c.kind == kPercussion) {
            ASSERT_TRUE(staff->MakePercussionStaff(&s.transaction()));
        } else if (c.kind == kTablature) {
            ASSERT_TRUE(staff->MakeTablatureStaff(&s.transaction(), c.strings));
        }
        s.time(0, 4, 4);
        for (int bar = 0; bar < 4; ++bar) {
            ASSERT_TRUE(s.note(0, bar, 60 + bar, 0.0, vl::test::kQuarterMask));
            if (c.kind == kTablature) {
                s.tabChord(1, bar, 0.25, vl::test::kQuarterMask, {40, 45});
            } else {
                ASSERT_TRUE(s.note(1, bar, 48, 0.25, vl::test::kQuarterMask));
            }
        }
        s.end();
        s.respace();
        // Remembered before saving so that the reloaded staff can be compared with it. For
        // tablature the line count must equal the number of strings.
        const std::int32_t lines = s.measure(1, 0)->GetParam(4);
        if (c.kind == kTablature) {
            EXPECT_EQ(lines, c.strings);
        }

        const std::string path = dir.file(std::string(c.name) + ".zar");
        CString message;
        ASSERT_TRUE(vl::writeScoreFile(*s.document.GetScore(), path.c_str(), message)) << message.c_str();
        const std::string stored = vl::test::readFile(path);
        const auto heads = recordsOf(std::vector<BYTE>(stored.begin(), stored.end()));
        std::set<std::uint32_t> ids;
        // Insertion reports false for an id seen before. Id 0 is exempt and may stand on several
        // records.
        for (const RecordHead& head : heads)
            EXPECT_TRUE(head.id == 0 || ids.insert(head.id).second)
                << "id " << head.id << " repeats on '" << vl::tagText(head.tag) << "'";

        FileDocument document;
        auto loaded = vl::readScoreFile(path.c_str(), &document, message);
        ASSERT_TRUE(loaded) << message.c_str();
        const CStaff* back = loaded->GetPart(0)->GetSystemManager().GetStaff(1);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->IsTablatureStaff(), c.kind == kTablature);
        EXPECT_EQ(back->IsPercussionStaff(), c.kind == kPercussion);
        EXPECT_EQ(back->GetMeasureAt(0)->GetParam(4), lines);
        std::vector<std::uint32_t> written, reloaded;
        for (const RecordHead& head : heads)
            written.push_back(head.tag);
        // Only the tags are compared, because loading renumbers the objects. An element lost,
        // added or moved in the file would change this sequence.
        for (const RecordHead& head : recordsOf(write(*loaded)))
            reloaded.push_back(head.tag);
        EXPECT_EQ(reloaded, written);
    }
}

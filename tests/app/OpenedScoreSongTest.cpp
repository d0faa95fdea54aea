// An opened score file's song is built when something first needs it, not while the file opens. Asked for
// at once after opening it is the song the open used to build; built later, by a first edit, it has the
// same events under the same ids, and the files saved before and after it and after the edit are the
// bytes of a document that built its song at once.

#include "app/Velmora4Doc.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace vl::test {
namespace {

// Every event of the song as "part/track/measure: id time2 time messages", in tree order.
std::string describeSong(CMidi& song)
{
    std::ostringstream out;
    for (int p = 0; p < song.GetPartCount(); ++p) {
        CMidiPart* part = song.GetPart(p);
        out << "part " << part->GetId() << '\n';
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            out << " track " << track->GetId() << '\n';
            for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = track->GetNextMeasure(m)) {
                out << "  measure " << m->GetId() << ':';
                for (const CMidiTrackEvent* event : m->GetEvents()) {
                    out << ' ' << event->GetId() << '@' << event->GetTime() << '/' << event->GetTime2();
                    for (int k = 0; k < event->GetMessageCount(); ++k)
                        out << (k ? ',' : '=') << std::hex << event->GetMessage(k) << std::dec;
                }
                out << '\n';
            }
        }
    }
    return out.str();
}

// A saved copy of the document's score.
std::string savedBytes(CVelmora4Doc& document, const TempDir& dir)
{
    const std::string path = dir.file("saved.zar");
    EXPECT_TRUE(document.OnSaveDocument(path.c_str()));
    return readFile(path);
}

// The edit: a system appended to the first part, new score objects and their MIDI twins.
void appendSystem(CVelmora4Doc& document)
{
    CSystemManager& grid = document.GetScore()->GetPart(0)->GetSystemManager();
    CUndoTransaction& transaction = document.GetTransaction();
    transaction.Begin(0);
    grid.CreateSystem(&transaction, grid.GetSystemCount(), false);
    transaction.End();
}

const char* const kScores[] = {"rich.zar", "pedals-midi.zar", "spanners.zar", "tablature.zar", "ossia.zar"};

TEST(OpenedScoreSong, IsBuiltWhenFirstAskedForAsTheOpenBuiltIt)
{
    for (const char* name : kScores) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string path = dir.file(name);
        std::filesystem::copy_file(sourceDir() + "/tests/data/score/" + name, path);

        CVelmora4Doc owed;
        ASSERT_TRUE(owed.OnOpenDocument(path.c_str()));
        EXPECT_EQ(owed.GetScore()->GetPeer(), nullptr) << "opening builds no song";
        const std::string unbuilt = savedBytes(owed, dir);
        EXPECT_EQ(owed.GetScore()->GetPeer(), nullptr) << "saving needs no song";

        CVelmora4Doc atOnce;
        ASSERT_TRUE(atOnce.OnOpenDocument(path.c_str()));
        CMidi* song = atOnce.GetMidi();
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(atOnce.GetScore()->GetPeer(), song);
        EXPECT_NE(describeSong(*song).find('@'), std::string::npos) << "the song has events";
        EXPECT_FALSE(atOnce.IsModified());
        EXPECT_EQ(savedBytes(atOnce, dir), unbuilt);

        // The first edit builds the owed song before it draws an id.
        appendSystem(owed);
        appendSystem(atOnce);
        EXPECT_EQ(owed.GetScore()->GetPeer(), owed.GetMidi());
        EXPECT_EQ(describeSong(*owed.GetMidi()), describeSong(*song));
        EXPECT_EQ(*owed.GetIdCounter(), *atOnce.GetIdCounter());
        EXPECT_EQ(savedBytes(owed, dir), savedBytes(atOnce, dir));
    }
}

TEST(OpenedScoreSong, IsBuiltBeforeANewIdOrAnEdit)
{
    TempDir dir;
    const std::string path = dir.file("rich.zar");
    std::filesystem::copy_file(sourceDir() + "/tests/data/score/rich.zar", path);
    CVelmora4Doc reference;
    ASSERT_TRUE(reference.OnOpenDocument(path.c_str()));
    const std::string song = describeSong(*reference.GetMidi());
    const std::uint32_t counter = *reference.GetIdCounter();

    using Ask = void (*)(CVelmora4Doc&);
    const Ask asks[] = {
        [](CVelmora4Doc& d) { d.GetIdCounter(); },
        [](CVelmora4Doc& d) { static_cast<IMidiSongHost&>(d).GetNextIdCounter(); },
        [](CVelmora4Doc& d) {
            CUndoTransaction* transaction = static_cast<IMidiSongHost&>(d).GetUndoTransaction();
            transaction->Begin(0);
            transaction->End();
        },
        // The score view keeps the transaction from its start and edits through it later.
        [](CVelmora4Doc& d) {
            CUndoTransaction& transaction = d.GetTransaction();
            EXPECT_EQ(d.GetScore()->GetPeer(), nullptr) << "handing out the transaction builds nothing";
            transaction.Begin(0);
            transaction.End();
        },
    };
    for (Ask ask : asks) {
        CVelmora4Doc document;
        ASSERT_TRUE(document.OnOpenDocument(path.c_str()));
        ASSERT_EQ(document.GetScore()->GetPeer(), nullptr);
        ask(document);
        ASSERT_NE(document.GetScore()->GetPeer(), nullptr);
        EXPECT_EQ(*document.GetIdCounter(), counter);
        EXPECT_EQ(describeSong(*document.GetMidi()), song);
    }
}

} // namespace
} // namespace vl::test

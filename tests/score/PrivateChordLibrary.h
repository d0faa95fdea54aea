#pragma once
// The user's chord library in a private data folder for the object's lifetime, holding one G major chord:
// XDG_DATA_HOME points there and is given back afterwards. The chord editor that a symbol asks from the
// library can be stood in for: it notes the thread and the chord it was asked about and answers the G.

#include "elements/GuitarChordChunk.h"
#include "score/records/GuchLibrary.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace vl::test {

class PrivateChordLibrary
{
public:
    PrivateChordLibrary()
    {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_old = old;
        setenv("XDG_DATA_HOME", m_data.path().c_str(), 1);
        CGuitarChunkData g;
        g.root = 5;
        g.diagramSize = 0x65;
        g.position = 1;
        CGuchLibrary library;
        library.Add(g);
        m_written = library.Write(CGuchLibrary::GetUserLibraryPath());
        EXPECT_TRUE(m_written);
    }
    ~PrivateChordLibrary()
    {
        CGuitarChordChunk::SetLibraryDialogRunner(nullptr);
        if (m_old.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_old.c_str(), 1);
    }
    PrivateChordLibrary(const PrivateChordLibrary&) = delete;
    PrivateChordLibrary& operator=(const PrivateChordLibrary&) = delete;
    bool IsWritten() const { return m_written; }

    // Until the object goes, the editor is this stand-in.
    void StandInForTheEditor()
    {
        CGuitarChordChunk::SetLibraryDialogRunner(
            [this](CGuitarChordChunk& asked, const CGuchLibrary& shown) {
                askedFrom = std::this_thread::get_id();
                askedRoot = asked.GetChord().root;
                asked.SetChord(shown.GetAt(0));
                return 0;
            });
    }
    std::thread::id askedFrom;
    std::uint8_t askedRoot = 0;

private:
    TempDir m_data;
    std::string m_old;
    bool m_written = false;
};

} // namespace vl::test

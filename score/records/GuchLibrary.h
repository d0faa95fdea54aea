#pragma once
// CGuchLibrary: the guitar chord library, chord records in order. The chord editor keeps one for its
// dialog, recognition one for its run, and chord symbols look up diagrams in it. Files: the user's
// Velmora.GCL, the program's chords.dat and exported .GCL files ("glib", version 3 written, 0 to 3 read);
// the built-in list is a packed program resource.

#include "platform/core/String.h"
#include "score/records/GuitarChunkData.h"

#include <string>
#include <vector>

class IQuestionSink;

class CGuchLibrary
{
public:
    static constexpr int kRecordSize = 56;
    static constexpr int kOldBlockSize = 70;
    static constexpr std::uint32_t kVersion = 3;
    static constexpr int kBuiltInList = 300;
    static constexpr std::uint8_t kPrimary = 0x80;

    int GetCount() const { return static_cast<int>(m_chords.size()); }
    // Record i; an empty record outside the library.
    const CGuitarChunkData& GetAt(int index) const;
    // i, or -1 (nothing copied) for an index outside the library.
    int GetChordData(int index, CGuitarChunkData& chord) const;
    int SetChordData(int index, const CGuitarChunkData& chord);
    int Add(const CGuitarChunkData& chord);
    void RemoveAt(int index);
    void RemoveAll() { m_chords.clear(); }

    // The first index from `start` whose record has the chord's name; -1 when none.
    int FindName(const CGuitarChunkData& chord, int start = 0) const;
    // The first index with the chord's name and diagram; -1 when none.
    int FindChord(const CGuitarChunkData& chord) const;
    // The number of records named like record i, and record i's place among them; 0 and -1 outside.
    int CountSameName(int index, int& position) const;
    // Record i becomes the primary one of its name; the number of records of that name.
    int SetPrimary(int index);
    // Name, primary first, diagram; records that compare equal keep their order.
    void Sort();
    // Every barre row one row down (direction < 0, never below row 0) or up (never past the last row).
    void ShiftBarreRows(int direction);

    // The number of records, or -1 (library unchanged, or the built-in list after a wrong magic or
    // version); a version-3 file shorter than its count gives an empty library and 0.
    int Read(const CString& path, IQuestionSink* questions = nullptr);
    // Beside the file, then renamed over it; false on any failure.
    bool Write(const CString& path) const;
    // The built-in list; its number of records, 0 when the resource is missing or damaged.
    int LoadFromResource(int id);
    static CString GetResourcePath(int id);
    static CString GetUserLibraryPath();
    static CString GetProgramLibraryPath();
    // The user's library, else the program's; -1 (and "Can't load resource") when neither reads.
    int LoadDefault(IQuestionSink* questions = nullptr);
    int LoadProgramLibrary(IQuestionSink* questions = nullptr);

    // Orders: negative, 0 or positive.
    static int CompareChordNames(const CGuitarChunkData& a, const CGuitarChunkData& b);
    // The same chord whatever the spelling of its notes (C sharp and D flat sound the same).
    static bool SoundSame(const CGuitarChunkData& a, const CGuitarChunkData& b);
    static int CompareChordDiagrams(const CGuitarChunkData& a, const CGuitarChunkData& b);
    static int CompareChords(const CGuitarChunkData& a, const CGuitarChunkData& b);

    // The 56-byte little-endian record, and back (texts always terminated).
    static std::string ToRecord(const CGuitarChunkData& chord);
    static CGuitarChunkData FromRecord(const unsigned char* record);
    // The packed form of the built-in list; false when it is damaged.
    static bool ReadPacked(const std::string& bytes, std::vector<CGuitarChunkData>& chords);
    static std::string WritePacked(const std::vector<CGuitarChunkData>& chords);

private:
    std::vector<CGuitarChunkData> m_chords;
};

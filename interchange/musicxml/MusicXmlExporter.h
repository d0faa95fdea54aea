#pragma once
// CMusicXmlExporter: writes one score part of a score as a MusicXML partwise document (declared 1.1,
// version "2.0") through CVLXmlWriter. Each grand-staff group of the part becomes one MusicXML part with
// several staves, every other staff a part of its own; ossia staves are left out. Durations count in
// divisions per quarter note chosen so every rest and chord of the part lasts a whole number of them.
//
// The output stays valid MusicXML: a spanner that no number is free for is left out at both ends, every
// note's instrument names a declared score-instrument, and values outside what MusicXML allows leave their
// element out. The exporter owns everything it makes, so a failed save or an exception frees it all.

#include "interchange/musicxml/MusicXmlNumberPool.h"
#include "interchange/musicxml/MusicXmlPartEntry.h"
#include "platform/core/String.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CBarlineChunk;
class CDurationChunk;
class CGuitarChordChunk;
class CGuitarChunkData;
class CLayoutLine;
class CLongChunkData;
class CLyricEntry;
class CMeasure;
class CMeasureChunk;
class CNoteBaseChunk;
class CPageTemplate;
class CPart;
class CRestChunk;
class CScore;
class CStaff;
class CStemChunk;
class CSystem;
class CTabulatureStemChunk;
class CTextChunk;
class CVLXmlWriter;
class CVerticalEventChunk;
class IProgressSink;

// Page units (1/9144 inch) per MusicXML tenth: 40 tenths are 6 mm.
constexpr double kMusicXmlUnitsPerTenth = 54.0;

class CMusicXmlExporter
{
public:
    // Has every page of the score lay out again what a change left not laid out, so the layout is current.
    CMusicXmlExporter(CScore* score, const CString& path);
    ~CMusicXmlExporter();
    CMusicXmlExporter(const CMusicXmlExporter&) = delete;
    CMusicXmlExporter& operator=(const CMusicXmlExporter&) = delete;

    // Writes score part partIndex and saves it (to the per-part name when the score has several parts).
    // One progress stage of one step; the result is the save's.
    bool ExportPart(IProgressSink* job, int partIndex);
    // The document of the last ExportPart (tests).
    const std::string& GetText() const { return m_text; }

    // "_part<n>" (n = index + 1) before the extension of the file name, or at its end without one.
    static CString MakePartFileName(const CString& path, int partIndex);
    // The least common multiple of what every rest and chord of the part needs (1 for none).
    static int GetDivisionsPerQuarter(const CPart& part);
    // Whether a text names one of the format's dynamics marks.
    static bool IsDynamicsName(const CString& text);
    // The MusicXML kind of a chord record's tonality and extension.
    static const char* HarmonyKind(const CGuitarChunkData& chord);
    // The "frame" element of a chord record's diagram; nothing for no diagram or no sounding string.
    static void WriteFrame(CVLXmlWriter& writer, const CGuitarChunkData& chord, const double* defaultY);
    // Beam levels shared with the previous (a) and next (b) element, and with the hooks counted (c, d).
    static void GetBeamLinks(const CDurationChunk& element, int& a, int& b, int& c, int& d);
    static void WriteBeams(CVLXmlWriter& writer, const CDurationChunk& element);
    static void WriteClef(CVLXmlWriter& writer, std::int32_t kind, bool present, int staffIndex,
                          bool hidden = false);
    static void WriteNoteType(CVLXmlWriter& writer, const char* name, int code);
    // The ending number list of a mask: bit i is ending i + 1 ("1, 3" for 5).
    static CString FormatEndingNumbers(std::uint32_t mask);
    // MIDI volume 0..127 as a percentage in integers (127 gives 100).
    static int VolumePercent(int volume) { return volume * 100 / 127; }

private:
    struct StaffCursor
    {
        int cursor = 0;
        std::array<int, 4> voiceEnds{};
    };

    // Frame and part list.
    void buildPartEntries(const CPart& part);
    void writeHeader(CVLXmlWriter& writer, const CPart& part);
    void writePageLayout(CVLXmlWriter& writer, const CPart& part);
    static void writePageLayoutOfPage(CVLXmlWriter& writer, const CPageTemplate& page);
    void writePartList(CVLXmlWriter& writer);
    void writeScoreInstruments(CVLXmlWriter& writer, CMusicXmlPartEntry& entry);
    void writePercussionInstruments(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry);
    void writePart(CVLXmlWriter& writer, CMusicXmlPartEntry& entry);

    // Measures and attributes.
    void writeMeasure(CVLXmlWriter& writer, CMusicXmlPartEntry& entry, int m);
    void writeFirstAttributes(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry);
    void writeAttributeChanges(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry, int m);
    void writeKeys(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry, int m, bool changesOnly);
    void writeTimes(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry, int m);
    void writeStaffDetails(CVLXmlWriter& writer, const CMeasure* measure, int staffIndex);
    void writeTranspose(CVLXmlWriter& writer, const CStaff* staff);
    bool writeMeasureStyle(CVLXmlWriter& writer, const CMeasure* measure, int staffIndex, bool opening);
    void writeMeasureRepeatStops(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry, int m);
    void writeStaffContent(CVLXmlWriter& writer, CMusicXmlPartEntry& entry, int s, int m, StaffCursor& staff,
                           int length);
    void writeBarline(CVLXmlWriter& writer, const CBarlineChunk* barline, bool left);
    void writeBarlineJumps(CVLXmlWriter& writer, const CBarlineChunk* barline);
    void writeJump(CVLXmlWriter& writer, int kind);
    void writePrint(CVLXmlWriter& writer, const CLayoutLine* line, const CMusicXmlPartEntry& entry);
    int measureLength(const CSystem* system) const;

    // Notes.
    void writeVerticalEvent(CVLXmlWriter& writer, const CVerticalEventChunk* event, StaffCursor& staff, int s,
                            int n, const CMusicXmlPartEntry& entry, bool measureRest, int length);
    void writeChord(CVLXmlWriter& writer, const CStemChunk* stem, int s, int n, bool firstVoice,
                    const CMusicXmlPartEntry& entry);
    void writeTablatureChord(CVLXmlWriter& writer, const CTabulatureStemChunk* stem, int s, bool firstVoice);
    void writeRest(CVLXmlWriter& writer, const CRestChunk* rest, int s, bool firstVoice, int measureLength);
    void writeNoteBody(CVLXmlWriter& writer, const CDurationChunk* element, bool tieStop, bool tieStart,
                       std::uint8_t accidental, int staffIndex, bool grace, const CString& instrument,
                       int duration);
    void writeLyrics(CVLXmlWriter& writer, const CVerticalEventChunk* event);
    void writeSyllable(CVLXmlWriter& writer, const CLyricEntry& lyric, int verse);
    void writeLyricText(CVLXmlWriter& writer, const std::string& text);
    void writeNotations(CVLXmlWriter& writer, const CNoteBaseChunk* note, const CDurationChunk* element,
                        bool spanners);
    static void writeForwardBackup(CVLXmlWriter& writer, int difference);
    CString instrumentOf(const CMusicXmlPartEntry& entry, int s, int voice) const;

    // Directions and harmony.
    void writeStaffElement(CVLXmlWriter& writer, const CMeasureChunk* element, int s, int cursor, int length);
    void writeTextDirection(CVLXmlWriter& writer, const CTextChunk* text, int s, int cursor, int length);
    void writeSpannerDirection(CVLXmlWriter& writer, const CLongChunkData* data, bool begin, int s);
    void writeHarmony(CVLXmlWriter& writer, const CGuitarChordChunk* symbol, int s, int cursor, int length);
    std::map<const CVerticalEventChunk*, std::vector<const CGuitarChordChunk*>>
    mapChordSymbols(const CMeasure* measure) const;

    CScore* m_score;
    CString m_path;
    int m_divisions = 1;
    std::vector<CMusicXmlPartEntry> m_entries;
    std::map<int, bool> m_lyricContinues;
    // The declared score-instrument of each (entry, staff, voice) that plays.
    std::map<std::pair<const CMusicXmlPartEntry*, int>, CString> m_instrumentIds;
    // The layout line that each system begins.
    std::map<const CSystem*, const CLayoutLine*> m_lineStarts;
    const CPart* m_part = nullptr;
    CMusicXmlNumberPool m_tuplets, m_slurs, m_ties, m_glissandi, m_wavyLines, m_octaveShifts, m_wedges;
    std::string m_text;
};

/*
 * Turns one part of a score into a MusicXML document and saves it, either as plain text or as a
 * compressed archive depending on the file name. ExportPart drives the work: it writes the header,
 * works out the divisions, groups staves into entries, indexes the layout lines, then writes the
 * part list and the body of each entry. These steps share member state, so their order matters:
 * the entries come before the instrument ids, and the ids before the notes that refer to them.
 * Instrument ids are keyed by the address of an entry, so the entry list must not grow or move
 * once the part list is being written.
 */
#include "interchange/musicxml/MusicXmlExporter.h"

#include "elements/DurationChunk.h"
#include "elements/VerticalEventChunk.h"
#include "host/ProgressSink.h"
#include "interchange/musicxml/MusicXmlArchive.h"
#include "interchange/xml/VLXmlWriter.h"
#include "midi/MidiInstrument.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/records/PageTemplate.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>

namespace {

// Divisions above this would let a measure's durations leave the int range.
constexpr std::int64_t kMaxDivisions = 1 << 20;

} // namespace

// The score is borrowed, not owned, and must outlive the exporter. A null score is accepted;
// ExportPart then writes nothing and returns false.
CMusicXmlExporter::CMusicXmlExporter(CScore* score, const CString& path) : m_score(score), m_path(path)
{
    if (m_score)
        m_score->UpdateAllPages();
}

CMusicXmlExporter::~CMusicXmlExporter() = default;

// Index 1 turns "a/song.xml" into "a/song_part2.xml", and "a/song" into "a/song_part2".
CString CMusicXmlExporter::MakePartFileName(const CString& path, int partIndex)
{
    const std::string& text = path.str();
    // The extension is what follows the last period of the file name (not of a folder).
    const std::size_t slash = text.find_last_of('/');
    const std::size_t dot = text.find_last_of('.');
    // In "v1.2/song" the period lies before the slash, so it belongs to the folder. In "a/.song"
    // it opens the file name and in "song." nothing follows it; neither counts as an extension,
    // and the number goes at the end.
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) && dot + 1 < text.size();
    const std::size_t at = hasExtension ? dot : text.size();
    char number[32];
    std::snprintf(number, sizeof number, "_part%d", partIndex + 1);
    return CString(text.substr(0, at) + number + text.substr(at));
}

// Walks the whole staff grid, including the ossia staves that buildPartEntries leaves out, so
// their rhythms count towards the result too.
int CMusicXmlExporter::GetDivisionsPerQuarter(const CPart& part)
{
    const CSystemManager& grid = part.GetSystemManager();
    std::int64_t divisions = 1;
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        const CStaff* staff = grid.GetStaff(s);
        for (int m = 0; staff && m < staff->GetMeasureCount(); ++m) {
            const CMeasure* measure = staff->GetMeasureAt(m);
            if (!measure)
                continue;
            for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                    if (const CDurationChunk* element = event->GetVoiceElement(slot)) {
                        // The floor of 1 keeps a zero or negative need from making the result zero
                        // or the divisor invalid.
                        const std::int64_t need = std::max<std::int64_t>(element->GetRequiredDivisions(), 1);
                        // Running least common multiple: 4 and then 6 have the common divisor 2,
                        // so 4 / 2 * 6 gives 12. Dividing first is exact and keeps the product
                        // small, and the 64-bit type holds it until the cap is applied.
                        divisions = std::min(divisions / std::gcd(divisions, need) * need, kMaxDivisions);
                    }
        }
    }
    return static_cast<int>(divisions);
}

// The progress sink may be null. With a null score or an index out of range the stage still
// begins, steps and ends, the text stays empty and the result is false.
bool CMusicXmlExporter::ExportPart(IProgressSink* job, int partIndex)
{
    if (job)
        job->BeginStage(1);
    bool ok = false;
    m_text.clear();
    const CPart* part = m_score && partIndex >= 0 && partIndex < m_score->GetPartCount()
                            ? m_score->GetPart(partIndex)
                            : nullptr;
    if (part) {
        // Set just while the document is being written and cleared at the end, so no pointer into
        // the score is kept between calls.
        m_part = part;
        auto writer = std::make_unique<CVLXmlWriter>();
        const bool severalFiles = m_score->GetPartCount() > 1;
        writer->WriteDeclaration(false);
        writer->WriteDoctype("score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
                             "\"http://www.musicxml.org/dtds/partwise.dtd\"");
        writer->StartElement("score-partwise", false, true);
        writer->Attribute("version", "2.0");
        writer->CloseStartTag();
        writeHeader(*writer, *part);
        // Must be known before any measure is written, since one value serves all entries of the
        // part.
        m_divisions = GetDivisionsPerQuarter(*part);
        buildPartEntries(*part);
        // Rebuilt on each call because the keys and values point into the layout of this one part.
        // Lines without a first system are skipped, and emplace keeps the earlier line if a system
        // were to turn up twice.
        m_lineStarts.clear();
        for (int p = 0; p < part->GetPageCount(); ++p)
            if (const CLayoutPage* page = part->GetPage(p))
                for (int l = 0; l < page->GetLineCount(); ++l)
                    if (const CLayoutLine* line = page->GetLine(l); line && line->GetFirstSystem())
                        m_lineStarts.emplace(line->GetFirstSystem(), line);
        // Must come before writePart: this call fills m_instrumentIds, which instrumentOf reads
        // for the notes.
        writePartList(*writer);
        for (CMusicXmlPartEntry& entry : m_entries)
            writePart(*writer, entry);
        writer->EndElement();
        const CString target = severalFiles ? MakePartFileName(m_path, partIndex) : m_path;
        // A ".mxl" name asks for the compressed form.
        CString error;
        ok = CMusicXmlArchive::IsArchiveName(target)
                 ? CMusicXmlArchive::WriteScore(target, writer->GetText(), error)
                 : writer->SaveToFile(target.c_str());
        // Taken after the save, which still reads the text from the writer. It is kept even when
        // the save fails, so GetText shows what was produced.
        m_text = writer->TakeText();
        m_part = nullptr;
    }
    if (job) {
        job->Step(1);
        job->EndStage();
    }
    return ok;
}

void CMusicXmlExporter::writeHeader(CVLXmlWriter& writer, const CPart& part)
{
    writer.TextElement("movement-title", m_score->GetTitle().c_str());
    writer.StartElement("identification", false, false);
    writer.StartElement("creator", false, true);
    writer.Attribute("type", "composer");
    writer.CloseStartTag();
    writer.WriteText(m_score->GetComposer().c_str());
    writer.EndElement();
    writer.StartElement("encoding", false, false);
    writer.TextElement("software", "Velmora");
    int year = 0, month = 0, day = 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now != std::time_t(-1) && localtime_r(&now, &local)) {
        // The C library counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
        // If the clock cannot be read, year stays 0, which selects the fallback date below.
        year = local.tm_year + 1900;
        month = local.tm_mon + 1;
        day = local.tm_mday;
    }
    char date[32];
    std::snprintf(date, sizeof date, "%04i-%02i-%02i", year, month, day);
    // The schema wants a real date; a clock that cannot be read gives the epoch's.
    writer.TextElement("encoding-date", year > 0 ? date : "1970-01-01");
    writer.EndElement();
    writer.EndElement();
    writer.StartElement("defaults", false, false);
    writer.StartElement("scaling", false, false);
    // Must agree with kMusicXmlUnitsPerTenth: 9144 units per inch are 360 per millimetre, so 6 mm
    // are 2160 units, and 2160 / 40 gives 54. Changing one without the other would rescale every
    // page size and margin.
    writer.DoubleElement("millimeters", 6.0);
    writer.IntElement("tenths", 40);
    writer.EndElement();
    writePageLayout(writer, part);
    writer.EndElement();
}

namespace {

// Converts page units to tenths, so a margin of 540 units becomes 10. A null type leaves the
// attribute out.
void writeMargins(CVLXmlWriter& writer, const CPageTemplate& page, const char* type)
{
    // The last argument keeps the start tag open for an attribute, so CloseStartTag is called just
    // in that case.
    writer.StartElement("page-margins", false, type != nullptr);
    if (type) {
        writer.Attribute("type", type);
        writer.CloseStartTag();
    }
    writer.DoubleElement("left-margin", page.m_left / kMusicXmlUnitsPerTenth);
    writer.DoubleElement("right-margin", page.m_right / kMusicXmlUnitsPerTenth);
    writer.DoubleElement("top-margin", page.m_top / kMusicXmlUnitsPerTenth);
    writer.DoubleElement("bottom-margin", page.m_bottom / kMusicXmlUnitsPerTenth);
    writer.EndElement();
}

} // namespace

// Writes the page size and margins for the whole document. Mode 0 writes nothing, leaving the
// layout to the reader.
void CMusicXmlExporter::writePageLayout(CVLXmlWriter& writer, const CPart& part)
{
    const CPageTemplateSet& set = part.GetPageTemplates();
    const int mode = set.GetLayoutMode();
    if (mode == 0)
        return;
    CPageTemplate page;
    if (mode == 1 || mode == 2)
        page = set.GetTemplate(CPageTemplateSet::kCentered);
    else if (mode == 3 || mode == 4)
        page = set.GetTemplate(CPageTemplateSet::kLeft);
    else if (mode == 5)
        page = set.GetPageTemplate(0);
    writer.StartElement("page-layout", false, false);
    writer.DoubleElement("page-height", page.m_height / kMusicXmlUnitsPerTenth);
    writer.DoubleElement("page-width", page.m_width / kMusicXmlUnitsPerTenth);
    if (mode == 1 || mode == 2 || mode == 5) {
        writeMargins(writer, page, "both");
    } else if (mode == 3 || mode == 4) {
        // In modes 3 and 4 the size comes from the kLeft template, but odd and even pages each
        // take margins from a template of their own.
        writeMargins(writer, set.GetPageTemplate(2), "odd");
        writeMargins(writer, set.GetPageTemplate(1), "even");
    }
    writer.EndElement();
}

// Describes a single given template, so its margins carry no odd, even or both type, unlike those
// in the document defaults.
void CMusicXmlExporter::writePageLayoutOfPage(CVLXmlWriter& writer, const CPageTemplate& page)
{
    writer.StartElement("page-layout", false, false);
    writer.DoubleElement("page-height", page.m_height / kMusicXmlUnitsPerTenth);
    writer.DoubleElement("page-width", page.m_width / kMusicXmlUnitsPerTenth);
    writeMargins(writer, page, nullptr);
    writer.EndElement();
}

// Groups staves from top to bottom. A plain staff, a grand-begin staff, a grand staff and another
// plain staff give P1 with one staff, P2 with two and P3 with one.
void CMusicXmlExporter::buildPartEntries(const CPart& part)
{
    m_entries.clear();
    // The old keys hold addresses of the entries just cleared, so they must go as well.
    m_instrumentIds.clear();
    const CSystemManager& grid = part.GetSystemManager();
    bool startNew = true;
    for (int i = 0; i < grid.GetStaffCount(); ++i) {
        CStaff* staff = grid.GetStaff(i);
        if (!staff)
            continue;
        const std::uint32_t flags = staff->GetGroupingFlags();
        // A staff outside a grand group, or one that begins such a group, opens a new entry; other
        // grand staves join the current one.
        if (!(flags & CStaff::kGrand) || (flags & CStaff::kGrandBegin))
            startNew = true;
        // Tested after the flag is set, so when a left-out staff was due to open an entry, the
        // next kept staff opens it instead.
        if (staff->GetOssiaKind() != 0)
            continue;
        if (startNew || m_entries.empty()) {
            m_entries.emplace_back();
            char id[32];
            std::snprintf(id, sizeof id, "P%d", static_cast<int>(m_entries.size()));
            m_entries.back().id = id;
        }
        // A new entry gets its first staff at once, so staves is never empty and later calls to
        // front() are valid.
        m_entries.back().staves.push_back(staff);
        startNew = false;
    }
}

void CMusicXmlExporter::writePartList(CVLXmlWriter& writer)
{
    writer.StartElement("part-list", false, false);
    for (CMusicXmlPartEntry& entry : m_entries) {
        writer.StartElement("score-part", false, true);
        writer.Attribute("id", entry.id.c_str());
        writer.CloseStartTag();
        // The top staff speaks for the whole entry: it gives the name and abbreviation and decides
        // whether the entry is percussion.
        const CStaff* first = entry.staves.front();
        CString name = first->GetName(), abbreviation = first->GetAbbreviation();
        // These names denote one hand of a piano, while the entry may hold both staves, so the
        // plain instrument name is written.
        if (name == "PianoR" || name == "PianoL") {
            name = "Piano";
            abbreviation = "Pno";
        }
        writer.TextElement("part-name", name.c_str());
        writer.TextElement("part-abbreviation", abbreviation.c_str());
        if (first->IsPercussionStaff())
            writePercussionInstruments(writer, entry);
        else
            writeScoreInstruments(writer, entry);
        writer.EndElement();
    }
    writer.EndElement();
}

// Declares the sounds while collecting them, then writes their MIDI settings in a second loop,
// because MusicXML wants the score-instrument elements ahead of the midi-instrument ones.
void CMusicXmlExporter::writeScoreInstruments(CVLXmlWriter& writer, CMusicXmlPartEntry& entry)
{
    // One entry per distinct sound (name, channel, program, volume, pan), named by the first voice that
    // plays it; the voices that share it name that entry in their notes too, so every reference is
    // declared, and readers see no change of instrument between voices that sound alike.
    struct Sound
    {
        CString name;
        int channel = 0, program = 0, volume = 100, pan = 64;
        CString id;
        // The id is left out of the comparison: a freshly built sound has none yet and must still
        // match its declared twin.
        bool operator==(const Sound& other) const
        {
            return name == other.name && channel == other.channel && program == other.program &&
                   volume == other.volume && pan == other.pan;
        }
    };
    std::vector<Sound> declared;
    for (int s = 0; s < static_cast<int>(entry.staves.size()); ++s) {
        const CStaff* staff = entry.staves[std::size_t(s)];
        const std::array<bool, 4> voices = CMusicXmlPartEntry::StaffVoices(staff);
        for (int v = 0; v < 4; ++v) {
            if (!voices[std::size_t(v)])
                continue;
            const CMidiInstrument* instrument = staff->GetVoiceSlot(v);
            Sound sound;
            if (instrument) {
                instrument->GetName(&sound.name);
                // The mask keeps the channel within 0..15, so the 1-based number written below
                // stays within 1..16. The program is limited in the same way to 1..128.
                sound.channel = instrument->GetChannel() & 15;
                sound.program = instrument->GetProgram() & 127;
                sound.volume = std::clamp(instrument->GetVolume(), 0, 127);
                sound.pan = std::clamp(instrument->GetPan(), 0, 127);
            } else {
                // A voice without an instrument takes the staff name and keeps the defaults:
                // channel 0, program 0, volume 100 and pan 64.
                sound.name = staff->GetName();
            }
            auto found = std::find(declared.begin(), declared.end(), sound);
            if (found == declared.end()) {
                char id[96];
                std::snprintf(id, sizeof id, "%s-S%dV%d", entry.id.c_str(), s, v);
                sound.id = id;
                writer.StartElement("score-instrument", false, true);
                writer.Attribute("id", id);
                writer.CloseStartTag();
                writer.TextElement("instrument-name", sound.name.c_str());
                writer.EndElement();
                declared.push_back(sound);
                // Looked up again because push_back may move the vector's storage and invalidate
                // the earlier iterator.
                found = declared.end() - 1;
            }
            // Staff and voice share one number, four voices to a staff: voice 2 of staff 1 has key
            // 6. instrumentOf must use the same formula.
            m_instrumentIds[{&entry, s * 4 + v}] = found->id;
        }
    }
    // With one instrument the notes need not name it (some readers take every named one for a change).
    if (declared.size() == 1)
        for (int key = 0; key < static_cast<int>(entry.staves.size()) * 4; ++key)
            m_instrumentIds.erase({&entry, key});
    for (const Sound& sound : declared) {
        writer.StartElement("midi-instrument", false, true);
        writer.Attribute("id", sound.id.c_str());
        writer.CloseStartTag();
        writer.IntElement("midi-channel", sound.channel + 1);
        writer.IntElement("midi-program", sound.program + 1);
        writer.IntElement("volume", VolumePercent(sound.volume));
        // The factor is 180 / 127, which spreads 0..127 around 63.5 over -90 to 90 degrees. The
        // centre value 64 gives about 0.7, which the cast cuts to 0.
        writer.IntElement("pan", static_cast<int>((sound.pan - 63.5) * 1.4173228346456692));
        writer.EndElement();
    }
}

// Declares one instrument for each key the entry uses. Nothing goes into m_instrumentIds here, so
// instrumentOf returns an empty name for percussion entries.
void CMusicXmlExporter::writePercussionInstruments(CVLXmlWriter& writer, const CMusicXmlPartEntry& entry)
{
    std::array<bool, 128> used{};
    entry.MarkUsedKeys(used);
    // The first pass writes the score-instrument elements and the second the midi-instrument ones,
    // keeping the order the format asks for.
    for (int pass = 0; pass < 2; ++pass)
        for (int key = 0; key < 128; ++key) {
            if (!used[std::size_t(key)])
                continue;
            char id[96];
            // The id holds the key counted from 0, while the name and midi-unpitched count from 1:
            // key 38 gives "P1-M38", "MIDI39" and 39. Code that refers to these ids must use the
            // 0-based key.
            std::snprintf(id, sizeof id, "%s-M%i", entry.id.c_str(), key);
            writer.StartElement(pass == 0 ? "score-instrument" : "midi-instrument", false, true);
            writer.Attribute("id", id);
            writer.CloseStartTag();
            if (pass == 0) {
                char name[32];
                std::snprintf(name, sizeof name, "MIDI%i", key + 1);
                writer.TextElement("instrument-name", name);
            } else {
                // Channel 10, counted from 1, is the percussion channel of General MIDI.
                writer.IntElement("midi-channel", 10);
                writer.IntElement("midi-program", 1);
                writer.IntElement("midi-unpitched", key + 1);
            }
            writer.EndElement();
        }
}

// Returns an empty string when nothing is recorded, as for an entry with a single sound. A
// negative staff index counts as staff 0. The entry must be the element of m_entries itself, as a
// copy has another address and would find nothing.
CString CMusicXmlExporter::instrumentOf(const CMusicXmlPartEntry& entry, int s, int voice) const
{
    const auto found = m_instrumentIds.find({&entry, std::max(s, 0) * 4 + voice});
    return found == m_instrumentIds.end() ? CString() : found->second;
}

void CMusicXmlExporter::writePart(CVLXmlWriter& writer, CMusicXmlPartEntry& entry)
{
    // Lyric state carries over from measure to measure within a part, but must not leak into the
    // next one.
    m_lyricContinues.clear();
    writer.WriteSeparatorComment();
    writer.StartElement("part", false, true);
    writer.Attribute("id", entry.id.c_str());
    writer.CloseStartTag();
    entry.CollectUsedVoices();
    // The top staff sets the number of measures for all staves of the entry.
    const int measures = entry.staves.front()->GetMeasureCount();
    for (int m = 0; m < measures; ++m)
        writeMeasure(writer, entry, m);
    writer.EndElement();
}

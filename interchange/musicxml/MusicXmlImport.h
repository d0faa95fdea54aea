#pragma once
// CMusicXmlImport: reads a MusicXML partwise file into one new part of a score. Each MusicXML part
// becomes a group of consecutive staves of that part, each measure element a measure column shared by
// all staves. The file is parsed into the element tree first, then the tree is walked and the score is
// built through the transaction (which records no undo). The importer shows no message: a refused file
// leaves a message naming the file and the cause (GetErrorMessage), and the caller throws the score
// away, so nothing half-made stays.
//
// Everything read from the file is bounded: staff numbers, staves per part, parts, measures, divisions,
// durations, beats, tuplet counts and fifths (the limits below). A value past a bound that would change
// the layout of the score refuses the file; one that only concerns one element drops that element.

#include "interchange/musicxml/MusicXmlImportWarnings.h"
#include "platform/core/String.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

class CBarlineChunk;
class CBeamChunkData;
class CDurationChunk;
class CLongChunkEnd;
class CGuitarChordChunk;
class CGuitarChunkData;
class CMeasure;
class CMeasureSimplePosChunk;
class CNoteBaseChunk;
class CNoteChunk;
class CPart;
class CScore;
class CSlurChunkData;
class CStaff;
class CStemChunk;
class CSystem;
class CTabulatureNoteChunk;
class CTabulatureStemChunk;
class CTupletChunkData;
class CUndoTransaction;
class CVLXmlElement;
class CVerticalEventChunk;
class IProgressSink;

// The MIDI settings of one score-instrument.
struct CMusicXmlInstrument
{
    CString name;
    int channel = 0;
    int program = 0;
    int volume = 100;
    int pan = 64;
};

// One staff of a MusicXML part and the voices a note has bound an instrument to.
struct CMusicXmlStaffEntry
{
    CStaff* staff = nullptr;
    std::array<bool, 4> voices{};
};

// One score-part of the part list.
struct CMusicXmlPartRecord
{
    CString id;
    CString name;
    std::map<CString, int> unpitchedKeys;
    std::map<CString, CMusicXmlInstrument> instruments;
    std::vector<std::unique_ptr<CMusicXmlStaffEntry>> staves; // index = staff number - 1
    // The sounding MIDI pitch of each open string of a tablature staff (staff-tuning), by line from 1.
    std::map<int, int> tuning;
    // Whether any note of the part has a beam element: a part without one is beamed by its time signature.
    bool beamed = false;
};

// The clef of the score that stands for a MusicXML clef: the same one (exact), or the nearest the score
// has, on which the notes keep their pitches; hidden for a clef without a symbol.
struct CMusicXmlClef
{
    std::int32_t kind = 0;
    bool exact = true;
    bool hidden = false;
};

// What the note reader collects from a note's notations and time-modification.
struct CMusicXmlNoteNotations
{
    struct Slur
    {
        int placement = 0; // 1 above, 2 below
        int lineStyle = 0; // 0 solid, 1 dashed, 2 dotted
        bool start = false;
        bool stop = false;
        bool cont = false;
    };
    // One tuplet element: its number, whether it starts or stops there, and the counts of its own level
    // when it gives them (tuplet-actual and tuplet-normal; 0 when not).
    struct Tuplet
    {
        int number = 0;
        bool start = false;
        bool stop = false;
        int actual = 0;
        int normal = 0;
    };
    std::vector<Tuplet> tuplets;
    int actualNotes = 1;
    int normalNotes = 1;
    int string = 0;
    int fret = 0;
    std::array<Slur, 6> slurs{};
    std::vector<const CVLXmlElement*> dynamics;
    // The line style of a tie that starts at the note (0 solid, 1 dashed, 2 dotted).
    int tieStyle = 0;
    // Glissandi and slides by number (1 to 6): bit n-1 of the starts and of the stops.
    unsigned glissandoStarts = 0;
    unsigned glissandoStops = 0;
    // A trill mark and its upper note's accidental (the sign's code, none when not given); the wavy
    // lines that start and stop at the note, by number as above.
    bool trillMark = false;
    std::uint8_t trillAccidental = 0;
    unsigned wavyStarts = 0;
    unsigned wavyStops = 0;
    // Tremolo strokes (0 for none) on the note alone, or beginning or ending a two-note tremolo.
    int tremoloStrokes = 0;
    int tremoloSide = 0; // 0 single, 1 start, 2 stop
    // Articulation bytes 0-6 as the file places them: -1 above, 1 below, kMarkByRule where the file
    // leaves the side to the engraver. The bowing as its byte (255 down, 254 up), the fermata (-1 upright
    // above, 1 inverted below) and a breath mark after the note.
    static constexpr std::int8_t kMarkByRule = 2;
    std::array<std::int8_t, 7> marks{};
    std::uint8_t bowing = 0;
    int fermata = 0;
    bool breath = false;
    // An arpeggio before the chord: 1 a plain wavy line, 2 one with the arrow pointing down.
    int arpeggio = 0;
};

class CMusicXmlImport
{
public:
    // Bounds on what a file may ask for.
    static constexpr int kMaxStavesPerPart = 16;  // staff numbers 1..16 and staves up to 16
    static constexpr int kMaxStaves = 64;         // staves of all parts together
    static constexpr int kMaxParts = 64;          // score-parts of the part list
    static constexpr int kMaxMeasures = 10000;    // measure elements of one part
    static constexpr int kMaxDivisions = 100000;  // divisions per quarter note
    static constexpr int kMaxBeats = 256;         // beats and beat type of a time signature
    static constexpr int kMaxTupletCount = 65535; // actual and normal notes
    static constexpr int kMaxVerses = 16;         // lyric verses
    static constexpr int kMaxLyricLength = 255;   // bytes of one syllable
    static constexpr int kMaxStaffLines = 16;     // lines of a staff (staff-lines)
    // Where marks placed below the staff stand: dynamics letters three spaces under the bottom line, a
    // hairpin's middle two and a half.
    static constexpr std::uint32_t kDynamicsBelowWord = 0x087FFA00;
    static constexpr std::uint32_t kHairpinBelowWord = 0x087FFB00;
    // Words placed below stand a space under the dynamics letters.
    static constexpr std::uint32_t kWordsBelowWord = 0x087FF800;
    static constexpr int kMaxWordsLength = 1000; // bytes of one direction's words
    // Marks above the staff from this position word on; marks stacked over one note stand this far apart
    // (three spaces).
    static constexpr std::uint32_t kAboveStaffWords = 0x08800800;
    static constexpr std::uint32_t kStackedMarkRise = 0x600;
    static constexpr int kMaxTempo = 1000; // beats per minute of a metronome mark
    static constexpr std::int64_t kMaxDuration = std::int64_t(kMaxDivisions) * 64; // 16 whole notes

    CMusicXmlImport(CScore* score, IProgressSink* progress);
    ~CMusicXmlImport();
    CMusicXmlImport(const CMusicXmlImport&) = delete;
    CMusicXmlImport& operator=(const CMusicXmlImport&) = delete;

    // The whole import of the file into a new part of the score. False with a message when the file is
    // refused; the caller then discards the score.
    bool Import(CUndoTransaction* transaction, const char* path);
    // The same for a document in memory (fuzzing and tests); `name` stands for the file in messages.
    bool ImportBuffer(CUndoTransaction* transaction, const char* data, std::size_t size, const char* name);
    const CString& GetErrorMessage() const { return m_error; }
    // What the import had to change or leave out (empty for a file read as it was written).
    const CMusicXmlImportWarnings& GetWarnings() const { return m_warnings; }

    // Value readers: decimal integers as far as digits go (saturating at the int range), 0 without
    // digits; ReadInt is false, out unchanged, for an empty text.
    static bool ReadText(const CVLXmlElement* element, CString& text);
    static bool ReadInt(const CVLXmlElement* element, int& value);
    static int ParseInt(const char* text);
    // Duration in divisions to a duration code and dots.
    static void DurationToCode(std::int64_t duration, int divisions, int& code, int& dots);
    static int TypeToCode(const CString& type);
    static std::uint8_t AccidentalCode(const CString& text);
    // A line-type attribute as an arc's line style (solid for any other).
    static int LineStyleOf(const CString& lineType);
    // The score's clef for a sign, line and octave change (see CMusicXmlClef), and its kind alone.
    static CMusicXmlClef MapClef(const CString& sign, int line, int octaveChange);
    static int ClefKind(const CString& sign, int line, int octaveChange);
    static int PercussionPosition(int lines, int step, int octave);
    static int DynamicsKind(const CString& name);
    // A dynamics mark the score has no symbol for: the kind that plays nearest to it (0 for none); the
    // symbol shows the file's letters.
    static int NearestDynamicsKind(const CString& name);
    // The jump kind that a direction's words name ("D.C. al Fine", "To Coda", ...), 0 for none.
    static int JumpKindOfWords(const CString& words);
    // The furthest time in divisions that a measure element's notes, forwards and backups reach.
    static std::int64_t MeasureExtent(const CVLXmlElement* measure);
    // The fret diagram of a harmony's frame into the chord record: strings, frets, first fret, then
    // frame-notes in that order; reading stops at the first child out of order (what was set stays).
    // True when every frame-note read; unset strings then show as not played.
    static bool ReadFrame(const CVLXmlElement* element, CGuitarChunkData& chord);
    static bool ReadFrameNote(const CVLXmlElement* element, CGuitarChordChunk& diagram, int strings, int frets,
                              int firstFret);

private:
    struct SlurSlot
    {
        int voice = -1;
        CMeasure* measure = nullptr;
        std::uint32_t position = 0;
        int placement = 0;
        int lineStyle = 0;
    };
    // An open hairpin, or crescendo line (words and dashes; `words` when they are not "cresc." or "dim.").
    struct WedgeSlot
    {
        int kind = 0;
        CMeasure* measure = nullptr;
        std::uint32_t position = 0;
        bool below = true;
        CString words;
    };
    // An open octave line: the ottava kind, where it began and by how many octaves the notes under it
    // are written away from their pitch.
    struct OctaveSlot
    {
        int kind = 0;
        CMeasure* measure = nullptr;
        std::uint32_t position = 0;
        int octaves = 0;
    };
    // An open wavy line: where its trill began, in which voice, with which accidental.
    struct TrillSlot
    {
        CStemChunk* stem = nullptr;
        std::uint8_t accidental = 0;
    };
    // Where a line spanner's anchor stood among its measure's columns before the spacing moved them.
    struct AnchorPlace
    {
        CLongChunkEnd* anchor;
        const CVerticalEventChunk* before;
        const CVerticalEventChunk* after;
        std::uint32_t position;
        std::uint32_t beforePosition;
        std::uint32_t afterPosition;
    };
    // The time cursor of one measure element.
    struct Cursor
    {
        std::int64_t t = 0;
        CStemChunk* lastStem = nullptr;
        CTabulatureStemChunk* lastTab = nullptr;
        // The length of the last note that was no chord tone, in divisions.
        std::int64_t lastDuration = 0;
    };

    bool run(CUndoTransaction* transaction, const CVLXmlElement* root);
    bool fail(const CString& cause);
    // Notes a change the import made, with the measure being read.
    void warn(const CString& what);
    bool refuse(const char* what, std::int64_t value);
    // One progress step; false, the import failing, once the user has cancelled (checked after every
    // child of the root and of a part, so a long part stops between measures).
    bool step();

    void createPart();
    bool readScorePartwise(const CVLXmlElement* root);
    // The work title, movement title and composer of the score.
    void readHeader(const CVLXmlElement* element);
    bool readPartList(const CVLXmlElement* list);
    bool readScorePart(const CVLXmlElement* element);
    void readScoreInstrument(CMusicXmlPartRecord& record, const CVLXmlElement* element);
    void readMidiInstrument(CMusicXmlPartRecord& record, const CVLXmlElement* element);
    bool readPart(const CVLXmlElement* element);
    void finish();
    void beamUnbeamedParts();
    void applyStemRule();
    std::vector<AnchorPlace> placeAnchors() const;
    void restoreAnchors(const std::vector<AnchorPlace>& places);
    // The voice's instrument takes the score-instrument's name and MIDI values.
    void applyInstrument(CStaff* staff, int voice, const CMusicXmlInstrument& values);

    CSystem* getSystem(int index);
    CMusicXmlStaffEntry* getStaffEntry(CMusicXmlPartRecord& record, int index);
    CMeasure* measureOf(CMusicXmlPartRecord& record, int staffIndex, int measureIndex);
    // A staff number read from the file: below 1 counts as 1, past the bound refuses the file.
    bool checkStaffNumber(std::int64_t number, int& index);
    // The last "staff" child's number as a staff index (0 without one); false when refused.
    bool readStaffChild(const CVLXmlElement* element, int& index);

    bool readMeasure(const CVLXmlElement* element, int index, CMusicXmlPartRecord& record);
    bool readAttributes(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index, Cursor& cursor);
    bool readTime(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index);
    bool readKey(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index, const Cursor& cursor);
    // The key of the staff (all staves of the part for -1) from measure `index` on.
    void applyKey(CMusicXmlPartRecord& record, int staffIndex, int index, int fifths);
    bool readStaves(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index);
    bool readClef(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index, const Cursor& cursor);
    void readBarline(const CVLXmlElement* element, int index);
    // A volta's start (the passes it is played on) or its end at the barline.
    void readEnding(const CVLXmlElement* element, CBarlineChunk* barline);
    void applyStaffLines(CMusicXmlPartRecord& record, int index);
    void readStaffDetails(const CVLXmlElement* element, CMusicXmlPartRecord& record);

    bool readNote(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index, Cursor& cursor);
    // The note made on its string, null when none could be.
    CTabulatureNoteChunk* readTablatureNote(const CMusicXmlNoteNotations& notations, CBeamChunkData* beam,
                                            CVerticalEventChunk* event, int slot, int code, int dots,
                                            bool joins, Cursor& cursor, const CMusicXmlPartRecord& record);
    // A head made in the stem at the staff position, showing the accidental.
    CNoteChunk* createHead(CStemChunk* stem, std::uint32_t position, std::uint8_t accidental);
    // The head shows the accidental that gives the file's alter (rounded to a semitone).
    void keepAlter(CNoteChunk* head, double alter, bool accidentalWritten);
    // The MIDI key of a step (0 = C), alter and octave.
    static int soundingPitch(int step, double alter, int octave);
    // The syllable of a verse on the column (an extender line opened or carried on in the staff's voice);
    // the verse index read, -1 for none.
    int readLyric(const CVLXmlElement* element, CVerticalEventChunk* event, const CStaff* staff, int voice);
    // Melismas open in the voice reach this note, verses sung on it aside.
    void extendMelismas(CVerticalEventChunk* event, const CStaff* staff, int voice, bool rest,
                        const std::set<int>& sung);
    bool readForward(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index, Cursor& cursor);
    // Hidden rests in the voice slot (or a free one) over the time from `from` on, in divisions.
    void addHiddenRests(CMeasure* measure, std::int64_t from, std::int64_t length, int voice);
    bool readDuration(const CVLXmlElement* element, std::int64_t& duration);
    void moveCursor(Cursor& cursor, std::int64_t by) const;
    void readNotations(const CVLXmlElement* element, CMusicXmlNoteNotations& notations);
    void readBeam(const CVLXmlElement* element, int key, CStaff* staff, CBeamChunkData*& beam, int& hook);
    void applySlurs(const CMusicXmlNoteNotations& notations, CDurationChunk* stem);
    // Trills, wavy lines and tremolos of the note's chord (once per chord), glissandi of its head.
    void applyOrnaments(const CMusicXmlNoteNotations& notations, CStemChunk* stem, bool firstOfChord);
    void applyGlissandi(const CMusicXmlNoteNotations& notations, CNoteChunk* head);
    // Articulations, bowing and fermata of the chord (merged over its notes); a breath mark after it.
    void readArticulations(const CVLXmlElement* element, CMusicXmlNoteNotations& notations);
    void applyMarks(const CMusicXmlNoteNotations& notations, CDurationChunk* element);
    void addBreath(CMeasure* measure, std::int64_t end);
    // Marks the file left to the engraver go on the heads' side, away from the stem; where voices share
    // the staff, on the stem's side, clear of the other voice.
    void applyMarkSides();
    void readOrnaments(const CVLXmlElement* element, CMusicXmlNoteNotations& notations);
    bool readOctaveShift(const CVLXmlElement* element, CMeasure* measure, std::uint32_t position);
    // Octave lines still open at the end of a part.
    void closeOctaveLines();
    // Octaves by which notes now read into the staff are written away from their pitch.
    int writtenOctaveShift(const CStaff* staff) const;
    // The note's tuplet in its voice: `<tuplet>` starts and stops one; notes time-modified without any
    // form one group of their own that ends once its sounding time fills whole beats of the tuplet
    // (`advance`, the note's duration, is 0 for chord tones and grace notes).
    void applyTuplet(const CMusicXmlNoteNotations& notations, CVerticalEventChunk* event, int voice,
                     std::int64_t advance);
    // One level of tuplet at the note: started, reached or stopped.
    void applyTupletLevel(const CMusicXmlNoteNotations::Tuplet& level, CVerticalEventChunk* event, int voice,
                          std::int64_t advance);
    // Time-modified notes without tuplet marks of their own form a group in their voice.
    void applyUnmarkedGroup(CVerticalEventChunk* event, int voice, std::int64_t advance, int actual,
                            int normal);
    // The product of the counts of the marked tuplets open in the voice ({0, 0} for none).
    std::pair<std::int64_t, std::int64_t> openMarkedRatio(const CStaff* staff, int voice) const;
    bool closeTie(CNoteBaseChunk* note, bool continues);
    // The note ends the open tie it continues (stop), then opens one of its own (start) in the line style
    // given; true when a tie ended at it.
    bool takeTies(CNoteBaseChunk* note, bool start, bool stop, int style);

    bool readDirection(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index,
                       const Cursor& cursor);
    bool readHarmony(const CVLXmlElement* element, CMusicXmlPartRecord& record, int index,
                     const Cursor& cursor);
    // Chord symbols at the new one's position move apart (see the reader).
    void spreadChordSymbols(CMeasure* measure, CGuitarChordChunk* symbol);
    static bool placedBelow(const CVLXmlElement* element);
    // Words, metronome marks, rehearsal marks and segno or coda signs of a direction.
    void readWords(const CString& words, CMeasure* measure, std::uint32_t position, bool below, int index);
    // Dashes after "cresc." or "dim." words are a crescendo line: begun, or ended at the position. True
    // when the words went into the line.
    bool readDashes(const CVLXmlElement* element, const CString& words, CMeasure* measure,
                    std::uint32_t position, bool below);
    // 1 for words that say crescendo, 2 for diminuendo, 0 for others.
    static int CrescendoKindOfWords(const CString& words);
    void readMetronome(const CVLXmlElement* element, CMeasure* measure, std::uint32_t position);
    void readRehearsal(const CVLXmlElement* element, CMeasure* measure, std::uint32_t position);
    // A jump symbol on the barline before the measure (segno, coda) or after it (the instructions).
    void addJump(int index, int kind, bool atStart);
    // The mark goes over the words, metronome and rehearsal marks already above the staff at its position.
    void stackAbove(CMeasureSimplePosChunk* mark);
    void raiseJumpsOverVoltas();
    // Marks below the staff (the engravers' place for an instrument's dynamics) take the below word.
    void createDynamics(const CVLXmlElement* element, CMeasure* measure, std::uint32_t position, bool below);

    void computeMeasureLength();
    // The length the positions of the measure being read spread over: its time signature's, or what it
    // holds when that is more (or when there is no time signature).
    std::int64_t spreadLength() const;
    // The position in a measure of the element at cursor time t: (t + 1) * 32768 / L - 1 in 64 bits,
    // within 0..32768, L the spread length.
    std::uint32_t positionOf(std::int64_t t) const;
    std::uint32_t newId();
    // Lets go of the staves' held spanner rebuilds (each staff is held from its making on, so that ties,
    // slurs and new measure columns do not rebuild every spanner of the staff each time).
    void releaseStaves();

    CScore* m_score;
    IProgressSink* m_progress;
    CUndoTransaction* m_transaction = nullptr;
    CPart* m_part = nullptr;
    CString m_fileName;
    CString m_error;
    CMusicXmlImportWarnings m_warnings;
    // Where reading stands, for messages.
    CString m_partId;
    CString m_measureNumber;

    std::vector<CSlurChunkData*> m_slursMade;
    // Stems whose file gave no direction: they take the engraver's rule once the part is read.
    std::vector<CStemChunk*> m_stemsWithoutDirection;
    // Stems with articulation bytes whose side the engraver's rule gives (bit i for byte i).
    std::map<const CStemChunk*, unsigned> m_marksByRule;
    std::vector<CNoteBaseChunk*> m_openTies;
    // Extender lines open in a staff's voice, by verse index.
    std::set<std::tuple<const CStaff*, int, int>> m_openExtenders;
    // Open ties that the file draws dashed or dotted, by their first head.
    std::map<const CNoteBaseChunk*, int> m_tieStyles;
    int m_graceCount = 0;
    std::array<SlurSlot, 6> m_slurSlots{};
    std::array<WedgeSlot, 6> m_wedgeSlots{};
    std::array<WedgeSlot, 6> m_dashSlots{};
    std::array<OctaveSlot, 6> m_octaveSlots{};
    std::array<TrillSlot, 6> m_trillSlots{};
    std::array<CNoteChunk*, 6> m_glissandoSlots{};
    // The stem that began an open two-note tremolo, by staff and voice.
    std::map<std::pair<const CStaff*, int>, CStemChunk*> m_openTremolos;
    std::vector<std::unique_ptr<CMusicXmlPartRecord>> m_records;
    std::vector<CStaff*> m_heldStaves;
    bool m_firstStaffPending = true;
    // The first part's first measure is a pickup (implicit="yes").
    bool m_openingPickup = false;
    int m_staffTotal = 0;
    int m_measuresRead = 0;
    int m_divisions = 4;
    int m_beats = 0;
    int m_beatType = 0;
    // The measure's length in divisions; 0 until a time signature is read.
    std::int64_t m_measureLength = 0;
    // What the measure being read holds, in divisions.
    std::int64_t m_measureExtent = 0;
    bool m_staffShown = true;
    int m_staffLines = 5;
    std::map<int, CBeamChunkData*> m_openBeams;
    // Keys changed inside a measure, for the next one (cleared at the start of every part).
    struct PendingKey
    {
        int staffIndex;
        int fifths;
    };
    std::vector<PendingKey> m_pendingKeys;
    // An open tuplet of one voice of a staff; groups formed by time-modification alone count their time.
    struct OpenTuplet
    {
        CTupletChunkData* tuplet = nullptr;
        std::int64_t time = 0;
        std::int64_t shortest = 0;
    };
    using TupletKey = std::tuple<const CStaff*, int, int>; // staff, voice slot, tuplet number
    std::map<TupletKey, OpenTuplet> m_openTuplets;
    // Tuplets that started with others at one note without their own counts: left out up to their stop.
    std::set<TupletKey> m_unratedTuplets;
    std::vector<CTupletChunkData*> m_measureTuplets; // made in the measure being read
    // Where each voice of a staff has reached in the measure being read, in divisions.
    std::map<std::pair<const CStaff*, int>, std::int64_t> m_voiceEnds;
};

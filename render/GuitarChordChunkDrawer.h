#pragma once
// CGuitarChordChunkDrawer: draws a chord's fret diagram (grid, nut, finger dots, open circles, mute
// crosses, barre arcs, the position label and the chord name) into a DC at any size and scale, with its
// own pens, brushes and fonts, leaving the DC as it found it. The chord's record is only read: counts
// of 0 are drawn as 6 strings and 5 frets without being written back.

#include "platform/core/Color.h"
#include "platform/core/String.h"
#include "platform/gdi/GdiDefs.h"

#include <string>
#include <vector>

class CDC;
class CGuitarChunkData;

class CGuitarChordChunkDrawer
{
public:
    // Units of the diagram's lengths.
    enum Unit { kUnitPercent = 0, kUnitCentimetre = 1 };
    // What DrawDiagram draws.
    enum Mode { kNameAndDiagram = 0, kDiagramOnly = 1, kNameOnly = 2 };
    static constexpr int kDefaultStrings = 6;
    static constexpr int kDefaultFrets = 5;

    // A piece of a chord name: plain text, or one accidental drawn with the music font (its code).
    struct NameRun
    {
        std::string text;
        BYTE accidental = 0;
    };
    static constexpr BYTE kSharpCode = 0x72, kFlatCode = 0x74;
    // '#' is a sharp; 'b' is a flat after a note letter (the root, or the bass after '/') or before the
    // digit of an alteration ("b5", "(b9)"); the rest is text.
    static std::vector<NameRun> SplitName(const std::string& name);

    CGuitarChordChunkDrawer(const CGuitarChunkData* chord, const CString& name, const LOGFONT& nameFont,
                            COLORREF ownColour);
    virtual ~CGuitarChordChunkDrawer();

    // Set by the caller after construction; any other value than the two units draws nothing.
    void SetUnit(int unit) { m_unit = unit; }
    int GetUnit() const { return m_unit; }

    // The diagram centred horizontally on x with its lowest fret line at y. stringXs and fretYs, when
    // given, hold at least CGuitarChunkData::kMaxStrings entries and receive the x of each string and
    // the y of each fret line (fretYs[0] the nut's). State bit 8 draws the texts in the own colour, a
    // negative state in black.
    void DrawDiagram(CDC* dc, int x, int y, int size, double scale, int* stringXs, int* fretYs, COLORREF line,
                     COLORREF dot, signed char state, int mode);
    // The same with the diagram's centre at (x, y).
    void DrawCentred(CDC* dc, int x, int y, int size, double scale, int* stringXs, int* fretYs, COLORREF line,
                     COLORREF dot, signed char state, int mode);
    // The same with the first string at x and the diagram's centre at y.
    void DrawFromLeft(CDC* dc, int x, int y, int size, double scale, int* stringXs, int* fretYs,
                      COLORREF line, COLORREF dot, signed char state, int mode);

    // Lengths in device units for a size and scale, with the unit set.
    struct Lengths
    {
        int stringSpacing = 0; // S
        int fretSpacing = 0;   // F
        int nut = 0;
        int lineWidth = 1;  // W
        int crossExtra = 0; // 1 when W was raised to 1
        int markRadius = 0; // R
        int markHeight = 0; // T, above the nut
        int markShift = 0;  // E
    };
    Lengths ComputeLengths(int size, double scale) const;
    // The counts drawn: the record's, with 0 read as the default.
    int DrawnStrings() const;
    int DrawnFrets() const;

private:
    double convert(double value, double scale) const;
    void drawGrid(int strings, int frets, const Lengths& l, int* stringXs, int* fretYs);
    void drawMarks(int strings, int frets, const Lengths& l);
    void drawBarre(int from, int to, int fret, const Lengths& l);
    void drawPositionLabel(int strings, const Lengths& l);
    void drawName(int strings, const Lengths& l, int variant);

    int m_unit = kUnitPercent;
    const CGuitarChunkData* m_chord;
    CString m_name;
    LOGFONT m_nameFont;
    COLORREF m_ownColour;
    CDC* m_dc = nullptr;
    double m_scale = 100.0;
    int m_size = 100;
    int m_x0 = 0;
    int m_y0 = 0;
    COLORREF m_lineColour = 0;
    COLORREF m_dotColour = 0;
    COLORREF m_textColour = 0;
};

// Fills lf for a chord's texts: face, italic, weight 700 when bold, height -14 (kind 2) or -10 at scale
// 100 percent.
void MakeChordDiagramFont(LOGFONT* lf, const char* face, bool bold, bool italic, int scale, int kind);

#pragma once
// CScoreFontSet: the sixteen fonts a score is engraved with, made lazily at a height proportional to
// the current staff space, so one set serves every zoom, printer resolution and staff size. The symbol
// and word painters live here too: each selects its slot, sets its alignment and draws one glyph or word
// in device coordinates. Nothing is drawn while no DC is attached.

#include "platform/gdi/Font.h"

#include <array>

class CDC;
class IPropertiesOwner;

class CScoreFontSet
{
public:
    static constexpr int kSlotCount = 16;
    // The slots by role.
    enum Slot {
        kMusic = 0,
        kMusicCoda = 1,
        kTimesBoldItalic = 2,
        kMetronome = 3,
        kBarNumbers = 4,
        kBold = 5,
        kTempo = 6,
        kMultiRest = 7,
        kTuplets = 8,
        kDynamics = 9,
        kCoda = 10,
        kExpression = 11,
        kPlain = 12,
        kFretHalo = 13,
        kFret = 14,
        kOctava = 15,
    };

    CScoreFontSet();
    ~CScoreFontSet();
    CScoreFontSet(const CScoreFontSet&) = delete;
    CScoreFontSet& operator=(const CScoreFontSet&) = delete;

    // Keeps the fonts while dc and staffSpace stay the same; sets transparent background and baseline
    // alignment on every non-null dc.
    void Attach(CDC* dc, int staffSpace);
    void ReleaseFonts();
    void SelectFont(int slot);
    // The document settings owner whose "Text symbols" settings shape slots 1, 6-11 and 15 (may be
    // null); fonts already made keep their shape until they are released.
    void SetSettingsSource(const IPropertiesOwner* document) { m_settingsSource = document; }

    CDC* GetDC() const { return m_dc; }
    int GetFontStaffSpace() const { return m_staffSpace; }
    bool IsFontCreated(int slot) const { return slot >= 0 && slot < kSlotCount && m_created[slot]; }
    int GetFontHeight(int slot) const { return IsFontCreated(slot) ? m_heights[slot] : 0; }

    // Symbol painters (glyphs of the music font).
    void DrawNoteHead(int x, int y, int shape, bool stemUp, bool hollow, int stemWidth);
    void DrawLongNoteHead(int x, int y, int duration, bool right);
    void DrawSmallNoteHead(int x, int y, bool stemUp, int stemWidth);
    void DrawFlags(int x, int y, int count, bool down);
    void DrawAltFlags(int x, int y, int count, bool down);
    void DrawStemMark(int x, int y, int n, bool below);
    void DrawClef(int kind, bool small, int x, int y);
    void DrawDot(int x, int y);
    void DrawAccidental(int x, int y, int accidental, bool right);
    void DrawSmallAccidental(int x, int y, int accidental, bool right);
    void DrawRest(int x, int y, int duration);
    void DrawArticulation(int x, int y, int kind, bool alternate);
    void DrawTimeSignature(int x, int y, int numerator, int denominator);
    void DrawBreathMark(int x, int y);
    void DrawPedalMark(int x, int y, int kind);
    void DrawRehearsalGlyph(int x, int y, int n, bool secondStyle);
    void DrawTrillAccidental(int x, int y, int accidental);
    void DrawTrillWave(int x, int y, int width);
    void DrawCoda(int x, int y);
    void DrawSegno(int x, int y);
    void DrawMeasureRepeatSign(int x, int y);
    void DrawMultiRestSign(int x, int y);
    void DrawBracketEnd(bool upper, int x, int y);
    void DrawArpeggio(int x, int top, int bottom, bool arrow);
    void DrawMetronomeMark(int x, int y, int beat, int dots, int tempo);
    void DrawFretNumber(int x, int y, int fret, int halo, bool parenthesized = false);

    // Word painters: the DC's current alignment, at (x, y + s/2).
    void DrawDynamic(int x, int y, int kind);
    void DrawDynamicText(int x, int y, LPCTSTR text);
    void DrawHairpinWord(int x, int y, bool crescendo);
    void DrawTempoChangeWord(int x, int y, int kind);
    void DrawOttavaWord(int x, int y, bool above);
    void DrawTempoWord(int x, int y, int kind);
    void DrawTempoText(int x, int y, LPCTSTR text);
    void DrawExpressionText(int x, int y, LPCTSTR text);
    void DrawToCoda(int x, int y);
    // Text in a given slot and alignment, at (x, y).
    void DrawTextTopCentre(int x, int y, int slot, LPCTSTR text);
    void DrawTextCentre(int x, int y, int slot, LPCTSTR text);
    void DrawTextLeft(int x, int y, int slot, LPCTSTR text);
    void DrawTextRight(int x, int y, int slot, LPCTSTR text);

    // The words by kind, empty for kinds without one.
    static const char* DynamicWord(int kind);
    static const char* TempoWord(int kind);
    static const char* TempoChangeWord(int kind);

private:
    void buildLogFont(int slot, LOGFONT& lf) const;
    void drawGlyph(int x, int y, int index, UINT align);
    void drawWord(int x, int y, int slot, const char* text);
    void drawAligned(int x, int y, int slot, UINT align, LPCTSTR text);

    std::array<CFont, kSlotCount> m_fonts;
    std::array<bool, kSlotCount> m_created{};
    std::array<int, kSlotCount> m_heights{};
    CDC* m_dc = nullptr;
    int m_staffSpace = -1;
    const IPropertiesOwner* m_settingsSource = nullptr;
};

// Whether the font selected into dc has a glyph for code.
bool GlyphExists(CDC* dc, unsigned char code);

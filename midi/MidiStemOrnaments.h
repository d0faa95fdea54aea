#pragma once
// The ornaments a stem's marks play on the stem's last note: mordent (kinds 14 plain, 15 inverted), turn
// (18) and the single-note tremolo (16). Each replaces the written note by a figure of notes linked in
// sequence from it; a note too short for its figure stays as written.

#include "midi/MidiArticulationGroup.h"

class CMidiStemOrnament : public CMidiArticulationNoteAddingGroup
{
public:
    using CMidiArticulationNoteAddingGroup::CMidiArticulationNoteAddingGroup;
    void Render(CMidiMeasure* measure) override;

protected:
    void onStemChanging() override { Generated().DeleteAll(); }
    // The figure's notes as (key, start offset, length) from the written note of length d; empty when
    // the note is too short.
    struct Figure
    {
        int key;
        int offset;
        int length;
    };
    virtual std::vector<Figure> figure(const CMidiNote& note, int d) const = 0;
    // The key one diatonic step above (+1) or below (-1) the note's head, spelled with the stem's ornament
    // accidental of that side.
    int auxiliaryKey(const CMidiNote& note, int direction) const;
};

class CMidiMordent : public CMidiStemOrnament
{
public:
    static constexpr int kPlainKey = 14;
    static constexpr int kInvertedKey = 15;
    CMidiMordent(bool inverted, std::uint32_t id)
        : CMidiStemOrnament(inverted ? kInvertedKey : kPlainKey, id), m_inverted(inverted)
    {
    }
    bool IsInverted() const { return m_inverted; }

protected:
    std::vector<Figure> figure(const CMidiNote& note, int d) const override;

private:
    bool m_inverted;
};

class CMidiTremolo : public CMidiStemOrnament
{
public:
    static constexpr int kOrderKey = 16;
    explicit CMidiTremolo(std::uint32_t id) : CMidiStemOrnament(kOrderKey, id) {}

protected:
    std::vector<Figure> figure(const CMidiNote& note, int d) const override;
};

class CMidiTurn : public CMidiStemOrnament
{
public:
    static constexpr int kOrderKey = 18;
    explicit CMidiTurn(std::uint32_t id) : CMidiStemOrnament(kOrderKey, id) {}

protected:
    std::vector<Figure> figure(const CMidiNote& note, int d) const override;
};

// The written length of one tremolo stroke unit for a stroke count (1..4), and the sounding length of
// each stroke; false for a stroke count outside 1..4 or a unit below one tick.
bool TremoloUnit(int ticksPerQuarter, int strokes, double& unit, int& length);

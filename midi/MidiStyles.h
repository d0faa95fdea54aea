#pragma once
// Performance styles: ways of playing that act on every note of a track rather than on the notes under
// one mark. The song, each part and each track hold the styles in a CMidiStylesGroup, sharing the style
// objects through their reference count; the measure render lets the track's group act before the
// measure's groups (BeforeMeasure) and after them (AfterMeasure).
//
// CStyleSwing plays pairs of beamed eighths long-short (2:1). CMidiRandomStyle moves note starts and
// velocities by small random amounts that lean toward zero; it has a generator of its own, seeded from the
// clock when it is made (tests seed it themselves).

#include "midi/MidiEventAddingGroup.h"

#include <cstdint>
#include <vector>

class CMidi;
class CMidiMeasure;
class CStemChunk;

class CMidiStyle
{
public:
    CMidiStyle() = default;
    CMidiStyle(const CMidiStyle&) = delete;
    CMidiStyle& operator=(const CMidiStyle&) = delete;
    virtual ~CMidiStyle() = default;

    virtual int GetStyleKey() const = 0;
    // Applies the style to the measure before its groups render.
    virtual void BeforeMeasure(CMidiMeasure* measure) = 0;
    virtual void AfterMeasure(CMidiMeasure*) {}

    int GetReferenceCount() const { return m_references; }
    void AddReference() { ++m_references; }
    // Deletes the style when no group holds it any more.
    void ReleaseReference();

private:
    int m_references = 0;
};

class CStyleSwing : public CMidiStyle, public CMidiNormalEventAddingGroup
{
public:
    static constexpr int kOrderKey = 20;
    explicit CStyleSwing(std::uint32_t id = CMidiObject::kNoId) : CMidiNormalEventAddingGroup(kOrderKey, id)
    {
    }
    int GetStyleKey() const override { return kOrderKey; }
    void BeforeMeasure(CMidiMeasure* measure) override;
    void Render(CMidiMeasure*) override {}
    // A pair across a bar line links the measure with its neighbour.
    void OnMeasureChanged(CMidiMeasure* measure) override;

private:
    // The first eighth of a beamed pair sounds two thirds of the pair, the second the last third.
    void swingPair(const CStemChunk* first, const CStemChunk* second);
};

class CMidiRandomStyle : public CMidiStyle, public CMidiNormalEventAddingGroup
{
public:
    static constexpr int kOrderKey = 21;
    // The largest start shift in ticks and the largest velocity change in percent of 127.
    CMidiRandomStyle(std::uint32_t timeAmount, std::uint32_t velocityAmount,
                     std::uint32_t id = CMidiObject::kNoId);
    int GetStyleKey() const override { return kOrderKey; }
    std::uint32_t GetTimeAmount() const { return m_timeAmount; }
    std::uint32_t GetVelocityAmount() const { return m_velocityAmount; }
    void SetAmounts(std::uint32_t timeAmount, std::uint32_t velocityAmount);
    void Seed(std::uint32_t seed) { m_state = seed; }
    // The generator's next output, 0..32767.
    int NextRandom();
    void BeforeMeasure(CMidiMeasure* measure) override;
    void Render(CMidiMeasure*) override {}
    void OnMeasureChanged(CMidiMeasure* measure) override;

private:
    std::uint32_t m_timeAmount;
    std::uint32_t m_velocityAmount;
    std::uint32_t m_state = 0;
};

class CMidiStylesGroup : public CMidiNormalEventAddingGroup
{
public:
    static constexpr int kOrderKey = 19;
    explicit CMidiStylesGroup(std::uint32_t id = CMidiObject::kNoId)
        : CMidiNormalEventAddingGroup(kOrderKey, id)
    {
    }
    ~CMidiStylesGroup() override;

    const std::vector<CMidiStyle*>& GetStyles() const { return m_styles; }
    // The random style goes last, any other first, so that the random style always acts last.
    void AddStyle(CMidiStyle* style);
    void RemoveStyle(int key);
    CMidiStyle* FindStyle(int key) const;
    void CopyFrom(const CMidiStylesGroup& other);
    void Clear();

    void Render(CMidiMeasure* measure) override;
    void BeforeMeasure(CMidiMeasure* measure);
    void AfterMeasure(CMidiMeasure* measure);

private:
    std::vector<CMidiStyle*> m_styles;
};

// Keeps the song's styles in step with the document's swing and randomizer settings: a swing style
// present exactly when swing is on, a random style exactly when the randomizer is on (with the amounts
// given; an existing one takes them and the song renders again).
void UpdateSongStyles(CMidi& song, bool swing, bool randomizer, int timeAmount, int velocityAmount);

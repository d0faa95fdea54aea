#pragma once
// CPlayOrderBuilder: unfolds a score part's systems into the order they are played in: repeated sections
// once per pass, alternative endings by pass, nested repeats inside endings, and the jump marks (Da Capo,
// Dal Segno, Coda, Fine) read from the barlines. Made on the stack for one Build; every jump is followed
// at most once per build, which also bounds the nesting of the walks.

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

class CBarlineChunk;
class CPart;
class CPlayOrder;
class CSystem;
class CSystemManager;

class CPlayOrderBuilder
{
public:
    // A damaged repeat count or ending layout never unfolds past this many entries.
    static constexpr int kMaxEntries = 100000;

    explicit CPlayOrderBuilder(const CPart* part);
    ~CPlayOrderBuilder();
    CPlayOrderBuilder(const CPlayOrderBuilder&) = delete;
    CPlayOrderBuilder& operator=(const CPlayOrderBuilder&) = delete;

    void Build(CPlayOrder& order);

    // Scanning the end barlines from the first system, an ending or a closing repeat comes before any
    // opening repeat: the part begins inside a repeated section.
    bool StartsInsideRepeat() const;
    // The first system whose start barline carries the jump kind; the count of systems when only the end
    // barline of the last one does; -1 when none.
    int FindSystemWithJump(std::int32_t kind) const;

    // One record of a system of a repeated section: the passes it plays in (bit p for pass p), and the
    // endings and repeat count of a nested repeat it belongs to.
    struct EndingPassRecord
    {
        std::uint32_t passMask = ~0u;
        std::uint32_t nestedMask = 0;
        int nestedCount = 0;
    };
    // Rebuilds the pass mask of a record for passes 0..passes-1 where the passes in `nested` unfold into
    // width[p] passes each; bits past 31 are dropped.
    static std::uint32_t ExpandPassMask(const EndingPassRecord& record, int passes, std::uint32_t nested,
                                        const std::array<int, 32>& width);

private:
    static constexpr int kFinished = INT_MAX;
    static constexpr int kJumpFlags = 13;

    CSystem* system(int index) const;
    CBarlineChunk* startBarline(int index) const;
    CBarlineChunk* endBarline(int index) const;
    bool endsWithJump(int index, std::int32_t kind) const;
    // The first system whose end barline carries the jump kind; -1 when none.
    int findSystemEndingWith(std::int32_t kind) const;
    bool clearOrTaken(std::int32_t kind) const { return !m_present[kind] || m_taken[kind]; }
    bool full() const;
    void add(int index);

    void analyseJumps();
    void walkLinear(int first, int last);
    int walkRepeatSection(int from, int last);

    int jumpDaCapoAlCoda();
    int jumpDalSegnoAlCoda();
    void jumpDaCapoAlFine();
    void jumpDaCapoAlSegno();
    void jumpDalSegnoAlFine();
    void jumpDalSegno();
    void jumpToCoda();

    const CPart* m_part;
    const CSystemManager* m_manager = nullptr;
    int m_count = 0;
    CPlayOrder* m_order = nullptr;
    std::vector<int> m_passes;
    std::array<bool, kJumpFlags> m_taken{};
    std::array<bool, kJumpFlags> m_present{};
    bool m_stopAtCoda = false;
    bool m_stopAtFine = false;
    bool m_stopAtDaCapo = false;
    bool m_jumpsInsideRepeats = false;
};

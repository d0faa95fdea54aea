#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemLedgers.h"

#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kTenutoBits = kMarkTenutoAbove | kMarkTenutoBelow;

// Every stem i holding heads with each later stem j holding heads (their indices), the store running right
// to left, until j's group lies more than the stave height left of i's.
template <class Visit> void visitNeighbours(CLocStemStore& store, int height, Visit visit)
{
    for (int i = 0; i < store.Count(); ++i) {
        if (store.At(i).headCount <= 0)
            continue;
        const int left = store.At(i).GroupBox().left;
        for (int j = i + 1; j < store.Count(); ++j) {
            if (store.At(j).headCount <= 0)
                continue;
            if (store.At(j).GroupBox().right < left - height)
                break;
            visit(i, j);
        }
    }
}

} // namespace

void CPageLocalizer::EraseNoteGroups()
{
    forEachNoteGroup(
        [this](CLocStemStore& store, const CLocStem& stem) { stem.Erase(eraser, false, store.Context()); });
}

void CPageLocalizer::FindAccidentalsOnErasedPage()
{
    int found = 0;
    forEachNoteGroup([&found](CLocStemStore& store, CLocStem& stem) {
        stem.UpdateHeadBox();
        try {
            found += stem.FindAccidentals(store.Context(), 1);
        } catch (const CLocExc&) {
        }
    });
    if (found < 1)
        return;
    for (auto& store : m_stores)
        if (store)
            DropDuplicateAccidentals(*store);
    forEachNoteGroup(
        [this](CLocStemStore& store, const CLocStem& stem) { stem.Erase(eraser, true, store.Context()); });
    eraser.RestoreStrips();
    eraser.Rebuild();
}

void CPageLocalizer::DropDuplicateAccidentals(CLocStemStore& store)
{
    const int height = store.Context().height;
    visitNeighbours(store, height, [&store, height](int i, int j) {
        if (Rect32Meets(store.At(i).GroupBox(), store.At(j).GroupBox()))
            store.At(i).RemoveDuplicateAccidentals(store.At(j), height);
    });
}

// The ledger lines of a stem are measured when a tenuto near it asks for them.
void CPageLocalizer::DropTenutosOnLedgers(CLocStemStore& store)
{
    const int height = store.Context().height;
    const CRunLengthImage& runs = m_recognizer.GetRunLengthImage();
    std::vector<bool> measured(std::size_t(store.Count()), false);
    const auto ledgersOf = [&](int i) -> CLocStem& {
        CLocStem& stem = store.At(i);
        if (!measured[std::size_t(i)] && stem.ledgerCount == 0)
            MeasureStemLedgers(runs, stem, store.Context());
        measured[std::size_t(i)] = true;
        return stem;
    };
    for (int i = 0; i < store.Count(); ++i) {
        if (store.At(i).headCount <= 0 || !(store.At(i).markFlags & kTenutoBits))
            continue;
        CLocStem& stem = ledgersOf(i);
        if (stem.ledgerCount > 0)
            DropTenutoOnLedgers(stem, stem.ledgerBox, height);
    }
    visitNeighbours(store, height, [&](int i, int j) {
        for (const auto& [mark, lines] : {std::pair{i, j}, std::pair{j, i}}) {
            if (!(store.At(mark).markFlags & kTenutoBits))
                continue;
            const CLocStem& ledgers = ledgersOf(lines);
            if (ledgers.ledgerCount > 0)
                DropTenutoOnLedgers(store.At(mark), ledgers.ledgerBox, height);
        }
    });
}

// Rests and stems both run right to left on a stave: each rest's scan goes on from where the last one of
// its stave stopped.
void CPageLocalizer::DropDotsUnderRests()
{
    rests.Sort();
    int stave = -1, from = 0;
    for (int r = 0; r < rests.Count(); ++r) {
        const TRestRecord& rest = rests.At(r);
        const int kind = rest.value & 15;
        CLocStemStore* store = FindStemStore(rest.stave);
        if ((kind != 5 && kind != 6) || !store)
            continue;
        if (rest.stave != stave) {
            stave = rest.stave;
            from = 0;
        }
        const int reach = store->Context().height / 2;
        int i = from;
        for (; i < store->Count(); ++i) {
            CLocStem& stem = store->At(i);
            if (stem.headCount <= 0)
                continue;
            if (stem.headBox.right < rest.rect.left - reach)
                break;
            if (stem.headBox.right < rest.rect.left)
                stem.RemoveDotsUnder(rest.rect);
        }
        from = i;
    }
}

// Keys and stems both run right to left on a stave: each key's scan goes on from where the last one of
// its stave stopped, and after a key that went the next one is looked at from the same stem.
void CPageLocalizer::DropAccidentalsUnderKeys()
{
    keys.Sort();
    int stave = -1, from = 0;
    for (int k = 0; k < keys.Count();) {
        const TRect32 key = keys.At(k).rect;
        CLocStemStore* store = FindStemStore(keys.At(k).stave);
        if (!store) {
            ++k;
            continue;
        }
        if (keys.At(k).stave != stave) {
            stave = keys.At(k).stave;
            from = 0;
        }
        bool accidental = false;
        int i = from;
        for (; i < store->Count() && !accidental; ++i) {
            CLocStem& stem = store->At(i);
            if (stem.headCount <= 0)
                continue;
            const TRect32 group = stem.GroupBox();
            if (group.right < key.right)
                break;
            bool belongs = false;
            accidental = group.left < key.right && stem.AccidentalUnder(key, belongs) && belongs;
        }
        if (accidental) {
            from = i - 1;
            keys.RemoveAt(k);
        } else {
            from = i;
            ++k;
        }
    }
}

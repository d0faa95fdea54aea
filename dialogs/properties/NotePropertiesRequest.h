#pragma once
// The note dialog of a properties-mode click on a note or rest: filled from the stem (or rest), its
// articulations' playing values and the clicked head; on OK the articulation defaults asked for are
// stored and the chosen properties come back for the edit layer, on Cancel nothing.

#include "edit/NotePropertyCommands.h"

#include <optional>

class CDurationChunk;
class CNoteChunk;
class CWnd;

namespace vl::dialogs {

struct NoteChoice
{
    vl::edit::NoteProperties properties;
    // The head goes to the selected notes as well.
    bool headToSelected = false;
};

class NotePropertiesRequest
{
public:
    explicit NotePropertiesRequest(CWnd* parent) : m_parent(parent) {}

    // `note`: the clicked head, which gets the head choice; null for a rest or a note without one.
    std::optional<NoteChoice> ask(const CDurationChunk& element, const CNoteChunk* note) const;

private:
    CWnd* m_parent;
};

} // namespace vl::dialogs

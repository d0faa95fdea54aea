#pragma once
// The rows of the System Manager's table: one record per regular (non-ossia) staff of a part, with what
// the table shows and edits (name, abbreviation, instrument template, the programs of its four voices) and
// whether the staff is present in the line of music the dialog works on. The lists are as long as the part
// has staves.

#include "platform/core/String.h"

#include <array>
#include <cstdint>
#include <vector>

class CInstrumentTemplateTable;
class CLayoutLine;
class CLineStaff;
class CPart;
class CStaff;
class CUndoTransaction;

struct CStaffRow
{
    CStaff* staff = nullptr;
    // The staff's row in the current line, when the staff is present there.
    CLineStaff* lineStaff = nullptr;
    CString name;
    CString abbreviation;
    std::int32_t templateIndex = 0;
    std::array<int, 4> voicePrograms{};
    bool inLine = false;
    bool ossia = false;
};

// One row per regular staff of the part, in staff order.
std::vector<CStaffRow> BuildPartRows(CPart& part);
// One row per regular staff present in the line, with its row there.
std::vector<CStaffRow> BuildLineRows(const CLayoutLine& line);
// The part's rows, each taking its row in the line (and being in the line) when the line has the staff.
std::vector<CStaffRow> CombineRows(std::vector<CStaffRow> partRows, const std::vector<CStaffRow>& lineRows);
// The abbreviation a newly typed part name gets: the name itself up to 15 characters, else its first 14
// characters and ".". Characters, not bytes, are counted.
CString AbbreviationForName(const CString& name);

// What a part name typed or chosen for row `edited` does. A text not among `offered` (the name editor's
// list) becomes the name, with AbbreviationForName for its abbreviation. An offered one is looked for,
// whatever its capitals, among the rows: another row bearing it lends the edited row its name,
// abbreviation, template and voice programs; the edited row itself changes nothing; without such a row
// the first template of that name gives its name, abbreviation, index and program (to all four voices).
void TakeTypedName(std::vector<CStaffRow>& rows, size_t edited, CString typed, const std::vector<CString>& offered,
                   const CInstrumentTemplateTable& templates);

// The rows' names, abbreviations and instrument templates (`names`: the voices' own transpositions give
// way to the template's) and their voice programs (`voices`) onto the part's regular staves, staff i from
// row i, through the transaction the caller has open.
void ApplyNamesAndVoices(CUndoTransaction& transaction, CPart& part, const std::vector<CStaffRow>& rows,
                         bool names, bool voices);

// What "Apply To" covers: the current line, the line and the rest of the part, the part, the part with
// hidden staves deleted, or the names only.
enum class ApplyScope : int { kLine = 128, kLineToEnd = 4, kPart = 32, kNamesOnly = 8, kPartDeleting = 16 };

// Staff i of the part's regular staves (as they are when called) is shown or, cleared of its music, hidden
// by `shown[i]` over the scope; a hidden staff takes the ossia staves directly above and below it along.
// With kPartDeleting a hidden staff is deleted with its ossia staves and a shown one first gets its opening
// clef and key into its first measure.
void ApplyStaffVisibility(CUndoTransaction& transaction, CPart& part, CLayoutLine* line, ApplyScope scope,
                          const std::vector<bool>& shown);

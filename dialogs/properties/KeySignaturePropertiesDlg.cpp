/*
 * Maps a key to one of fifteen list entries and back, with no accidentals at entry 7. Only the
 * index is kept; count and kind are derived from it.
 */
#include "dialogs/properties/KeySignaturePropertiesDlg.h"

#include "elements/KeySignatureChunk.h"
#include "platform/dlg/DataExchange.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int kNoAccidentals = 7;
constexpr int kMaxCount = 7;
} // namespace

CKeySignaturePropertiesDlg::CKeySignaturePropertiesDlg(std::uint32_t count, std::uint8_t kind, bool courtesy,
                                                       CWnd* parent)
    : CDialog(IDD, parent), m_index(IndexOfKey(count, kind)), m_hideCourtesy(courtesy ? FALSE : TRUE)
{
}

int CKeySignaturePropertiesDlg::IndexOfKey(std::uint32_t count, std::uint8_t kind)
{
    // The limit is applied before the cast so that a huge count cannot turn negative. Three flats
    // give entry 4, nine sharps entry 14.
    const int n = static_cast<int>(std::min<std::uint32_t>(count, kMaxCount));
    return kind == CKeySignatureChunk::kFlats ? kNoAccidentals - n : kNoAccidentals + n;
}

std::uint32_t CKeySignaturePropertiesDlg::GetCount() const
{
    return static_cast<std::uint32_t>(std::abs(m_index - kNoAccidentals));
}

std::uint8_t CKeySignaturePropertiesDlg::GetKind() const
{
    return m_index < kNoAccidentals ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps;
}

void CKeySignaturePropertiesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_TYPE, m_index);
    DDX_Check(pDX, IDC_HIDE_COURTESY, m_hideCourtesy);
    // An empty selection of -1 becomes entry 0, seven flats; unclamped, GetCount would return 8.
    m_index = std::clamp(m_index, 0, 2 * kNoAccidentals);
}

#pragma once
// CPageTemplate: what one printed page of a part looks like (paper size, margins inside which the music is
// laid out, margin offsets for recognized pages, paper kind, orientation, name). CPageTemplateSet: what a
// part holds: four fixed templates (centered, header, left, right page), one template per recognized page,
// the layout mode that chooses a template for each page, and the set's paper and orientation.
// Lengths are in 1/9144 inch.

#include "platform/core/String.h"

#include <array>
#include <cstdint>
#include <vector>

class CScoreReadStream;
class CScoreWriteStream;
class IPropertiesOwner;

class CPageTemplate
{
public:
    static constexpr int kBuiltInRows = 24;
    static constexpr std::int32_t kNoSlot = 5;
    // Paper kinds and orientations.
    static constexpr std::int32_t kLetter = 0, kA4 = 1, kLegal = 2, kCustomPaper = 3, kNoPaper = 4;
    static constexpr std::int32_t kPortrait = 0, kLandscape = 1, kNoOrientation = 2;

    CPageTemplate() = default;

    void Assign(const CPageTemplate& other) { *this = other; }
    // The default size, margins, paper and slot; the name and the offsets stay.
    void ResetSize();
    // The size of a page image; a resolution of 0 leaves the size as it is.
    void SetSizeFromPixels(int widthPixels, int heightPixels, int dotsPerInch);
    // Size, margins and paper from built-in row 0..23, named after the row's role; offsets and slot stay.
    void LoadBuiltIn(int row);
    // A new paper size that keeps the content size, the margins split evenly on both sides (negative
    // when the content is larger than the paper).
    void SetWidthCentered(std::int32_t width);
    void SetHeightCentered(std::int32_t height);
    // Paper kind and orientation; a known orientation also takes the paper's standard size.
    void SetPaper(std::int32_t paperKind, std::int32_t orientation);
    void ApplyMarginOffsets();
    // Size, margins and offsets times percent / 100 (truncated); the paper becomes custom.
    void Scale(int percent);
    // Everything but the slot.
    bool Equals(const CPageTemplate& other) const;
    bool operator==(const CPageTemplate&) const = default;

    // The text of the page setup lists: the name, then the paper and orientation in parentheses.
    CString GetDescription() const;
    CString GetDescription(bool metric) const;
    // The view's size text of a page: "8.5 x 11.0 in. (Letter, Portrait)".
    CString GetSizeDescription() const;
    CString GetSizeDescription(bool metric) const;
    // Whether the program's page units preference asks for metric units.
    static bool MetricUnits();

    // Always the full form.
    void Write(CScoreWriteStream& stream) const;
    // By the stream's version; inSet is true for the templates of a part's set, whose older forms are
    // shorter. Fields an older form lacks keep their values.
    void Read(CScoreReadStream& stream, bool inSet);
    // The page record of files before the chunked format: orientation, resolution and lengths in dots.
    // Returns the resolution; a resolution of 0 marks the stream as damaged and changes nothing.
    int ReadLegacy(CScoreReadStream& stream);

    // The user's page layout library file: "VER 008", a one-byte count and the templates (at most
    // kMaxLibrarySize written). Reading also takes "VER 007"; the templates read whole are kept in order
    // (a file shorter than its count keeps those); false, nothing read, when the stream is no library
    // or holds none of the templates it counts.
    static constexpr size_t kMaxLibrarySize = 255;
    static bool ReadLibrary(CScoreReadStream& stream, std::vector<CPageTemplate>& library);
    static void WriteLibrary(CScoreWriteStream& stream, const std::vector<CPageTemplate>& library);

    std::int32_t m_width = 77724;
    std::int32_t m_height = 100584;
    std::int32_t m_top = 4572;
    std::int32_t m_bottom = 4572;
    std::int32_t m_left = 4572;
    std::int32_t m_right = 4572;
    std::int32_t m_topOffset = 0;
    std::int32_t m_bottomOffset = 0;
    std::int32_t m_leftOffset = 0;
    std::int32_t m_rightOffset = 0;
    std::int32_t m_paperKind = kNoPaper;
    std::int32_t m_orientation = kNoOrientation;
    CString m_name;
    std::int32_t m_slot = kNoSlot;
};

class CPageTemplateSet
{
public:
    static constexpr int kFixedCount = 4;
    // Fixed templates.
    static constexpr int kCentered = 0, kHeader = 1, kLeft = 2, kRight = 3;

    // Four default templates, then the program's page preferences.
    CPageTemplateSet();

    // Layout mode 1; paper and orientation from the program preferences (Letter portrait without a
    // program), the fixed templates from the built-in rows of that paper.
    void InitFromPreferences();
    void InitFromPreferences(const IPropertiesOwner* program);
    void InitFromPaper(std::int32_t paperKind, std::int32_t orientation);

    CPageTemplate& GetTemplate(int i) { return m_fixed[static_cast<size_t>(i)]; }
    const CPageTemplate& GetTemplate(int i) const { return m_fixed[static_cast<size_t>(i)]; }
    // A copy whose slot becomes i.
    void SetTemplate(int i, const CPageTemplate& page);

    const std::vector<CPageTemplate>& GetRecognizedPages() const { return m_recognized; }
    // A copy named "Recognized page n", n counting from 1.
    void AddRecognizedPage(const CPageTemplate& page);
    // A copy of the last recognized page (a default template when there is none).
    CPageTemplate GetLastRecognizedPage() const;
    void AppendRecognizedPages(const CPageTemplateSet& other);
    // Pads the list with copies of its last page until page i exists; nothing for an empty list.
    void EnsureRecognizedPage(int i);
    // After a margin of page i is dragged: a positive delta widens the margin. Nothing for an empty list
    // or a negative page.
    void AdjustTopOffset(int i, std::int32_t delta);
    void AdjustBottomOffset(int i, std::int32_t delta);
    void AdjustLeftOffset(int i, std::int32_t delta);
    void AdjustRightOffset(int i, std::int32_t delta);
    // Every recognized page and the fixed templates.
    void Scale(int percent);

    // The template of page p (from 0) by the layout mode.
    CPageTemplate GetPageTemplate(int page) const;
    // The layout of a part takes one template per page, in page order.
    void ResetPageCounter() { m_pageCounter = 0; }
    CPageTemplate GetNextPageTemplate() { return GetPageTemplate(m_pageCounter++); }

    std::int32_t GetLayoutMode() const { return m_layoutMode; }
    void SetLayoutMode(std::int32_t mode) { m_layoutMode = mode; }
    std::int32_t GetPaperKind() const { return m_paperKind; }
    std::int32_t GetOrientation() const { return m_orientation; }
    void SetPaperKind(std::int32_t paperKind) { m_paperKind = paperKind; }
    void SetOrientation(std::int32_t orientation) { m_orientation = orientation; }

    void Write(CScoreWriteStream& stream) const;
    void Read(CScoreReadStream& stream);

    bool operator==(const CPageTemplateSet&) const = default;

private:
    // The recognized page i made to exist, or null.
    CPageTemplate* adjustable(int i);

    std::vector<CPageTemplate> m_recognized;
    std::array<CPageTemplate, kFixedCount> m_fixed;
    std::int32_t m_pageCounter = 0;
    std::int32_t m_layoutMode = 1;
    std::int32_t m_paperKind = CPageTemplate::kNoPaper;
    std::int32_t m_orientation = CPageTemplate::kNoOrientation;
};

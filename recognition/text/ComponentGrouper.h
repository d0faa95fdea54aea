#pragma once
// Cuts a page region into connected components, drops specks and what lies outside the caller's bands,
// joins the detached marks of letters (i and j dots, colons, umlaut pairs) and takes the components line
// by line, each line left to right.

#include "recognition/text/ConnectedComponent.h"

#include <memory>
#include <vector>

class CComponentGrouper;

// Rectangles of the grouper's bands: inclusive bottom; only top and bottom are used.
struct TComponentBand {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CComponentLine
{
public:
    CComponentLine(std::vector<CConnectedComponent> components, CComponentGrouper* grouper)
        : m_components(std::move(components)), m_grouper(grouper)
    {
    }
    const std::vector<CConnectedComponent>& GetComponents() const { return m_components; }
    CComponentGrouper* GetGrouper() const { return m_grouper; }

private:
    std::vector<CConnectedComponent> m_components;
    CComponentGrouper* m_grouper;
};

class CComponentGrouper
{
public:
    CComponentGrouper() = default;
    CComponentGrouper(const CComponentGrouper&) = delete;
    CComponentGrouper& operator=(const CComponentGrouper&) = delete;

    void SetBands(std::vector<TComponentBand> bands) { m_bands = std::move(bands); }
    // Takes ownership; the image held before is deleted. Its set pixels are the ink.
    void SetImage(CImage* image) { m_image.reset(image); }
    // Consumes the image's pixels; components that no line took stay in GetComponents.
    void Run();

    const std::vector<std::unique_ptr<CComponentLine>>& GetLines() const { return m_lines; }
    const std::vector<CConnectedComponent>& GetComponents() const { return m_components; }

    // The steps of Run, usable on their own.
    void FilterByBands();
    void MergeMarks();
    bool IsFilledDot(CConnectedComponent& component) const;
    bool IsDotPair(CConnectedComponent& a, CConnectedComponent& b) const;
    // The next line out of the remaining components, or false when none is left.
    bool NextLine(int heightEstimate, std::vector<CConnectedComponent>& line);
    // Index of the leftmost remaining component whose middle lies at or above `limit`, or -1.
    int FindLineStart(int limit) const;

    void SetComponents(std::vector<CConnectedComponent> components) { m_components = std::move(components); }

private:
    std::unique_ptr<CImage> m_image;
    std::vector<CConnectedComponent> m_components;
    std::vector<std::unique_ptr<CComponentLine>> m_lines;
    std::vector<TComponentBand> m_bands;
};

#pragma once
// PDF files for the renderer's tests, drawn with Qt's PDF writer: A4 pages with a staff and a filled box
// whose place moves with the page number, so each page can be told apart and found again in pixels.

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vl::test {

// The box of page `index` (from 0), in points from the top-left corner of the page.
inline QRectF pdfBoxPoints(int index)
{
    return QRectF(100.0 + 60.0 * index, 150.0, 120.0, 60.0);
}

// Points to pixels at a resolution.
inline int pointsToPixels(double points, int dpi)
{
    return static_cast<int>(points * dpi / 72.0);
}

// Writes `pages` pages of the given size (points) and returns whether the file was made.
inline bool writeTestPdf(const std::string& path, int pages, QSizeF pagePoints = QSizeF())
{
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(72);
    const QPageSize size = pagePoints.isEmpty()
                               ? QPageSize(QPageSize::A4)
                               : QPageSize(pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch);
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            writer.newPage();
        painter.setPen(QPen(Qt::black, 1.0));
        for (int line = 0; line < 5; ++line)
            painter.drawLine(QPointF(72, 400 + 8 * line), QPointF(523, 400 + 8 * line));
        painter.fillRect(pdfBoxPoints(p), Qt::black);
    }
    return painter.end();
}

// The names of the files in a folder, sorted (folders left out: the application keeps its own under a
// test's temporary folder).
inline std::vector<std::string> fileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (!e.is_directory())
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vl::test

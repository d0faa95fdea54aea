#pragma once
// The shared corpus as the sign passes see it: each stave of a page with its line rows and what the
// truth says stands at its start (clef, key, time), a stand-in for the clef box until clefs are
// recognized, and an overlay picture of the boxes found.

#include "images/RasterImage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/Rect16.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/SignProfiles.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/driver/StaffTruth.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <string>
#include <vector>

namespace vl::test::signs {

struct StaveTruth
{
    std::vector<double> rows;
    int left = 0, right = 0;
    bool tablature = false;
    int system = 0;
    bool firstOfSystem = false;
    int clefKind = 0; // 1 treble, 2 bass, 4 alto, 7 treble an octave down
    int key = 0;      // the key value: count + 0x100 sharps or 0x200 flats
    int time = 0;     // the time value when shown here, else 0
    bool timeShown = false;
    int measures = 0;
};

inline int clefKindOf(const QString& name)
{
    if (name == "treble")
        return 1;
    if (name == "bass")
        return 2;
    if (name == "alto")
        return 4;
    if (name == "treble_8")
        return 7;
    return 0;
}

inline std::vector<StaveTruth> readStaves(const std::string& file)
{
    std::vector<StaveTruth> staves;
    const QJsonObject page = staff_truth::readJson(file);
    int system = 0;
    for (const QJsonValue& systemValue : page["systems"].toArray()) {
        bool first = true;
        for (const QJsonValue& staffValue : systemValue.toObject()["staves"].toArray()) {
            const QJsonObject staff = staffValue.toObject();
            StaveTruth s;
            for (const QJsonValue& row : staff["lines_y"].toArray())
                s.rows.push_back(row.toDouble());
            s.left = staff["x_range"].toArray()[0].toInt();
            s.right = staff["x_range"].toArray()[1].toInt();
            s.tablature = staff["kind"].toString() == "tab";
            s.system = system;
            s.firstOfSystem = first;
            first = false;
            const QJsonArray measures = staff["measures"].toArray();
            s.measures = int(measures.size());
            const QJsonObject m = measures[0].toObject();
            s.clefKind = clefKindOf(m["clef"].toObject()["name"].toString());
            const int fifths = m["key_fifths"].toInt();
            s.key = fifths > 0 ? fifths + 0x100 : fifths < 0 ? -fifths + 0x200 : 0;
            s.timeShown = m["time_shown"].toBool();
            const QJsonObject time = m["time"].toObject();
            if (time["symbol"].toString() == "common")
                s.time = 4;
            else if (time["symbol"].toString() == "cut")
                s.time = 2;
            else
                s.time = (time["beats"].toInt() << 8) + time["beat_type"].toInt();
            staves.push_back(s);
        }
        ++system;
    }
    return staves;
}

// Whether a corpus image counts in a measurement: a BMP twin of a TIFF page is skipped, and grey
// images count only among the degraded ones.
template <typename Page> bool countedImage(const Page& page, bool degraded)
{
    if (page.image.find(".bmp") != std::string::npos &&
        std::filesystem::exists(page.dir + "/" + page.json.substr(0, 6) + ".tif"))
        return false;
    return degraded || page.image.find(".grey.") == std::string::npos;
}

// The recognizer prepared on a corpus image; false when the image cannot be read.
inline bool preparePage(CPageRecognizer& recognizer, const std::string& file)
{
    RasterImage* image = vl::test::loadPage(file);
    if (!image)
        return false;
    vl::test::prepare(recognizer, image);
    DeleteImage(image);
    return true;
}

// Every counted page of the corpus, prepared, with the staves its truth lists: fn(page, recognizer, staves).
template <typename Fn> void forEachCorpusPage(bool degraded, Fn&& fn)
{
    for (const auto& page : vl::test::staff_truth::corpusPages(degraded)) {
        if (!countedImage(page, degraded))
            continue;
        const std::vector<StaveTruth> staves = readStaves(page.dir + "/" + page.json);
        CPageRecognizer recognizer;
        if (preparePage(recognizer, page.dir + "/" + page.image))
            fn(page, recognizer, staves);
    }
}

// The record of stave s: made from the truth's line rows on clean pages; on degraded pages, whose rows
// differ from the truth's, the staff finder's, and false when its staves do not match the truth's.
inline bool corpusStaveRecord(CPageRecognizer& recognizer, const std::vector<StaveTruth>& staves,
                              std::size_t s, bool degraded, TStaveRecord& record)
{
    const StaveTruth& truth = staves[s];
    record = vl::test::staveFromRows(truth.rows, truth.left, truth.right);
    if (!degraded)
        return true;
    const TStaveBlock* block = recognizer.GetStaveBlock();
    if (!block || int(s) >= block->ValidCount() || block->count != int(staves.size()))
        return false;
    record = block->records[s];
    return true;
}

// The box of the clef at the stave's start: the first block of ink beyond the staff lines that is wider
// than a barline, with the pieces that follow it closely: small ones (the dots of a bass clef), or any
// while the clef is still narrow (the bars and the curls of a C clef).
inline TRect16 clefBoxEstimate(const CRunLengthImage& runs, const TStaveRecord& record)
{
    const int LD = std::max(record.lineDistance, 4);
    const int y0 = record.slices[0].lineY[0], y4 = record.slices[0].lineY[record.slices[0].lineCount - 1];
    const int left = record.left, right = std::min(record.left + 8 * LD, record.right);
    // Ink per column away from the staff lines.
    const TStaveSlice& slice = record.slices[0];
    const int top = std::max(y0 - 2 * LD, 0), bottom = std::min(y4 + 2 * LD, int(runs.GetInfo().height));
    std::vector<int> ink(std::size_t(std::max(right - left, 0)));
    for (int x = left; x < right; ++x)
        for (int y = top; y < bottom; ++y) {
            bool onLine = false;
            for (int l = 0; l < slice.lineCount; ++l)
                onLine = onLine || std::abs(y - slice.lineY[l]) <= std::max(record.lineThickness, 2);
            int s0 = 0, e0 = 0;
            if (!onLine && runs.FindRunInColumn(x, y, s0, e0) == 0)
                ++ink[std::size_t(x - left)];
        }
    const int length = int(ink.size());
    const auto inked = [&](int i) { return ink[std::size_t(i)] > 0; };
    int start = -1, end = -1;
    for (int i = 0; i < length;) {
        if (!inked(i)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < length && inked(j))
            ++j;
        if (start < 0 && j - i > LD / 3) {
            start = i;
            end = j;
        } else if (start >= 0 && i - end < LD / 3 && (j - i < LD / 2 || end - start < 3 * LD / 2)) {
            end = j;
        } else if (start >= 0) {
            break;
        }
        i = j;
    }
    TRect16 box;
    if (start >= 0)
        SetRect16(box, left + start, y0, left + end, y4);
    else
        SetRect16(box, left, y0, left, y4);
    return box;
}

// The page from its runs, with boxes drawn over it in colour.
struct Overlay
{
    QImage image;
    explicit Overlay(const CRunLengthImage& runs)
        : image(runs.GetInfo().width, runs.GetInfo().height, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            int x = 0;
            while (x < image.width()) {
                int start = 0, end = 0;
                const bool black = runs.FindRunInRow(x, y, start, end) == 0;
                end = std::max(end, x + 1);
                for (int i = x; black && i < end && i < image.width(); ++i)
                    line[i] = qRgb(90, 90, 90);
                x = end;
            }
        }
    }
    void box(const TRect16& r, QColor colour)
    {
        QPainter painter(&image);
        painter.setPen(QPen(colour, 2));
        painter.drawRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
};

} // namespace vl::test::signs

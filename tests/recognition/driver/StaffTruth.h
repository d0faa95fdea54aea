/*
 * Lists the corpus page images and reads the expected staves for them from the JSON in the same
 * directory. corpusPages yields directory, JSON name and image name; readTruth takes the JSON's
 * path and the image name, because one JSON serves several images whose rotation and resolution
 * may differ. A missing corpus or unreadable JSON gives empty or default results, not an error.
 */
#pragma once
// The staves of the shared corpus pages as their ground truth gives them, and the list of the pages.
#include "tests/images/ImageTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vl::test::staff_truth {

struct TruthStave
{
    std::vector<double> rows;
    int left = 0, right = 0;
    bool tablature = false;
};

struct Truth
{
    std::vector<TruthStave> staves;
    double interline = 0;
    double rotation = 0;
    int dpi = 300; // of the image itself: some degraded images were made at 200 dpi but say 300
};

// A file that cannot be opened and text that does not parse both come back as an empty object,
// from which readTruth returns no staves, zero interline and 300 dpi.
inline QJsonObject readJson(const std::string& file)
{
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).object();
}

inline Truth readTruth(const std::string& file, const std::string& image)
{
    const QJsonObject page = readJson(file);
    Truth truth;
    truth.interline = page["interline_px"].toDouble();
    for (const QJsonValue& system : page["systems"].toArray())
        for (const QJsonValue& staffValue : system.toObject()["staves"].toArray()) {
            const QJsonObject staff = staffValue.toObject();
            TruthStave stave;
            for (const QJsonValue& row : staff["lines_y"].toArray())
                stave.rows.push_back(row.toDouble());
            stave.left = staff["x_range"].toArray()[0].toInt();
            stave.right = staff["x_range"].toArray()[1].toInt();
            stave.tablature = staff["kind"].toString() == "tab";
            truth.staves.push_back(stave);
        }
    // The staves hold for all images of the page; only an entry whose name equals `image` exactly
    // supplies rotation and dpi. Without a match they stay 0 and 300, and a matching entry lacking
    // a whole-number dpi gives 300 too.
    for (const QJsonValue& entry : page["images"].toArray()) {
        const QJsonObject object = entry.toObject();
        if (object["file"].toString().toStdString() == image) {
            truth.rotation = object["degradation"].toObject()["rotation_deg"].toDouble();
            truth.dpi = object["dpi"].toInt(300);
        }
    }
    return truth;
}

struct PageFile
{
    std::string dir, json, image;
};

inline std::vector<PageFile> corpusPages(bool degraded)
{
    std::vector<PageFile> pages;
    const std::string root = vl::test::omrDir();
    if (root.empty())
        return pages;
    std::vector<std::filesystem::path> cases;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.is_directory() && entry.path().filename().string().rfind("dev-", 0) == 0)
            cases.push_back(entry.path());
    // Directory iteration has no defined order, so sorting keeps the page list the same from run
    // to run.
    std::sort(cases.begin(), cases.end());
    for (const auto& dir : cases)
        for (int page = 1; page <= 2; ++page) {
            const std::string stem = "page-" + std::to_string(page);
            // A missing page 1 does not end the search, since page 2 may still have its JSON.
            if (!std::filesystem::exists(dir / (stem + ".json")))
                continue;
            const std::vector<std::string> images =
                degraded ? std::vector<std::string>{stem + ".deg1.tif", stem + ".deg1.grey.tif"}
                         : std::vector<std::string>{stem + ".tif", stem + ".bmp", stem + ".grey.tif"};
            for (const std::string& image : images)
                if (std::filesystem::exists(dir / image))
                    pages.push_back(PageFile{dir.string(), stem + ".json", image});
        }
    return pages;
}

} // namespace vl::test::staff_truth

#pragma once
// The ground truth of the shared corpus's pages, walked measure by measure against a score of one part:
// every measure of a standard staff (tablature staves are left out) with the score's measure at its staff
// and number.
#include "score/Measure.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <QFile>
#include <QStringList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace vl::test {

// A fraction of the truth ("3/8", in whole notes) in ticks of `ticksPerWhole`; -1 for a zero denominator.
inline long long ticksOfFraction(const QString& text, long long ticksPerWhole)
{
    const QStringList parts = text.split('/');
    const long long n = parts[0].toLongLong();
    const long long d = parts.size() > 1 ? parts[1].toLongLong() : 1;
    return d > 0 ? n * ticksPerWhole / d : -1;
}

inline QJsonObject readJson(const std::filesystem::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(in.readAll()).object() : QJsonObject();
}

// Calls visit with the truth of each measure, its system and its measure, inside a trace naming the staff
// and measure; a measure missing from the score fails.
inline void
forEachTruthMeasure(const std::filesystem::path& dir, const CSystemManager& grid,
                    const std::function<void(const QJsonObject&, const CSystem*, const CMeasure*)>& visit)
{
    for (int page = 1; std::filesystem::exists(dir / ("page-" + std::to_string(page) + ".json")); ++page) {
        const QJsonObject truth = readJson(dir / ("page-" + std::to_string(page) + ".json"));
        for (const QJsonValue& systemValue : truth["systems"].toArray())
            for (const QJsonValue& staffValue : systemValue.toObject()["staves"].toArray()) {
                const QJsonObject staff = staffValue.toObject();
                if (staff["kind"].toString() != "standard")
                    continue;
                const int row = staff["staff"].toInt();
                ASSERT_LT(row, grid.GetStaffCount());
                for (const QJsonValue& measureValue : staff["measures"].toArray()) {
                    const QJsonObject m = measureValue.toObject();
                    const int number = m["number"].toInt();
                    SCOPED_TRACE("staff " + std::to_string(row) + ", measure " + std::to_string(number));
                    const CSystem* system = grid.GetSystem(number - 1);
                    ASSERT_NE(system, nullptr);
                    const CMeasure* measure = system->GetMeasureAt(row);
                    ASSERT_NE(measure, nullptr);
                    visit(m, system, measure);
                }
            }
    }
}

} // namespace vl::test

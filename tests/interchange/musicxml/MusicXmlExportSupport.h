#pragma once
// Exported MusicXML checked from outside: the shared schema's validator and the corpus scorer run as
// child processes, each killed when it outlives its deadline.

#include "tests/images/ImageTestSupport.h"

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <string>

namespace vl::test {

// ../shared/schemas beside the source tree, or "" when absent.
inline std::string schemasDir()
{
    const std::string omr = omrDir();
    if (omr.empty())
        return {};
    const std::filesystem::path dir = std::filesystem::path(omr).parent_path() / "schemas";
    return std::filesystem::is_directory(dir) ? dir.string() : std::string();
}

struct ProcessResult
{
    bool finished = false;
    int exitCode = -1;
    std::string output; // standard output
    std::string errors; // standard error
};

inline ProcessResult runProcess(const std::string& program, const QStringList& arguments, int deadlineMs)
{
    ProcessResult result;
    QProcess process;
    process.start(QString::fromStdString(program), arguments);
    if (!process.waitForStarted(deadlineMs)) {
        result.output = "cannot start " + program;
        return result;
    }
    result.finished = process.waitForFinished(deadlineMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput().toStdString();
    result.errors = process.readAllStandardError().toStdString();
    return result;
}

// True when the validator accepts every file; its output otherwise.
inline bool validatesAsMusicXml(const QStringList& files, std::string& output)
{
    const std::string dir = schemasDir();
    if (dir.empty()) {
        output = "no schemas";
        return false;
    }
    const ProcessResult result = runProcess(dir + "/validate-musicxml", files, 120000);
    output = result.output + result.errors;
    return result.finished && result.exitCode == 0;
}

} // namespace vl::test

// Recognizes image files as the pages of one score, without windows, and writes the score as MusicXML
// (and as a score file when asked). It runs the program's own recognition run with the program's default
// settings and prints, per page, the staves found and the seconds of each stage.
//
// Usage: recognize [--threads N] [--text] [--tablature] [--zar OUT.zar] --musicxml OUT.musicxml IMAGE...
// --text reads the pages' words too, as the Begin Recognition dialog's Text box does; --tablature reads the
// frets of six-line staves, as its Tablature box does.
// Exit status: 0 when a page was recognized and the files were written, 1 when no page was recognized,
// 2 for a wrong command line or a file that could not be written.

#include "app/settings/ProgramCatalogue.h"
#include "host/QuestionSink.h"
#include "host/SilentRecognitionProgress.h"
#include "host/settings/PropertiesOwner.h"
#include "images/ImageFiles.h"
#include "interchange/musicxml/MusicXmlExporter.h"
#include "platform/settings/ProfileStore.h"
#include "platform/thread/Clock.h"
#include "recognition/run/RecogList.h"
#include "recognition/run/RecogManager.h"
#include "recognition/symbols/SymbolStage.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/layout/StaffSpaceFit.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kMaxThreads = 64;

struct Options
{
    int threads = 0;
    bool text = false;
    bool tablature = false;
    std::string zar;
    std::string musicXml;
    std::vector<std::string> images;
};

int usage()
{
    std::fprintf(
        stderr,
        "usage: recognize [--threads N] [--text] [--tablature] [--zar OUT.zar] --musicxml OUT.musicxml IMAGE...\n");
    return 2;
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--threads" && hasValue) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n < 1 || n > kMaxThreads)
                return false;
            options.threads = int(n);
        } else if (arg == "--text") {
            options.text = true;
        } else if (arg == "--tablature") {
            options.tablature = true;
        } else if (arg == "--zar" && hasValue) {
            options.zar = argv[++i];
        } else if (arg == "--musicxml" && hasValue) {
            options.musicXml = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return false;
        } else {
            options.images.push_back(arg);
        }
    }
    return !options.musicXml.empty() && !options.images.empty();
}

// The run's questions and messages go to the error stream. A failed page is answered "OK", so the run
// goes on with the next; the resolution questions take the answer of a box closed without a choice.
class ConsoleQuestions final : public IQuestionSink
{
public:
    int AskQuestion(const CString& text, const CString& caption, UINT type) override
    {
        print(caption, text);
        const UINT buttons = type & MB_TYPEMASK;
        return buttons == MB_OK || buttons == MB_OKCANCEL ? IDOK : UnansweredResult(type);
    }
    int AskChoice(const CString& text, const CString& first, const CString& second) override
    {
        print(CString(), text + " [" + first + " / " + second + "]: " + second);
        return 2;
    }

private:
    void print(const CString& caption, const CString& text)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        std::fprintf(stderr, "recognize: %s%s%s\n", caption.c_str(), caption.IsEmpty() ? "" : ": ",
                     text.c_str());
    }
    std::mutex m_lock;
};

struct PageLine
{
    std::string name;
    bool done = false;
    bool recognized = false;
    TRecogStageTimes times;
    int staves = 0;
};

std::string fileStem(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

// One item per page of every readable image file; an unreadable file is reported and left out.
std::vector<PageLine> buildPageList(const Options& options, CRecogList& list,
                                    std::map<const CRecogItem*, std::size_t>& index)
{
    std::vector<PageLine> pages;
    list.AddItem(std::make_unique<CRecogItem>(CString(fileStem(options.images.front()).c_str()), 0,
                                              std::make_unique<CRecogList>()));
    for (const std::string& file : options.images) {
        int count = 0;
        const int code = GetImageFilePageCount(file.c_str(), &count);
        if (code != 0 || count < 1) {
            std::fprintf(stderr, "recognize: %s: %s\n", file.c_str(),
                         code == kImageFileCompressedBmp ? "compressed bitmaps cannot be read"
                                                         : "not a readable image file");
            pages.push_back(PageLine{file, true, false, {}});
            continue;
        }
        for (int p = 1; p <= count; ++p) {
            auto item = std::make_unique<CRecogItem>(CString(file.c_str()), p);
            index[item.get()] = pages.size();
            pages.push_back(PageLine{count > 1 ? file + " p. " + std::to_string(p) : file, false, false, {}});
            list.AddItem(std::move(item));
        }
    }
    list.MeasurePages();
    return pages;
}

void printPages(const std::vector<PageLine>& pages, double finish)
{
    std::printf("%-4s %-40s %6s %8s %8s %8s %8s %8s %8s\n", "page", "image", "staves", "prepare", "barlines",
                "symbols", "text", "convert", "total");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PageLine& page = pages[i];
        const std::string name = std::filesystem::path(page.name).filename().string();
        if (!page.recognized) {
            std::printf("%-4zu %-40s %6d not recognized\n", i + 1, name.c_str(), page.staves);
            continue;
        }
        const TRecogStageTimes& t = page.times;
        std::printf("%-4zu %-40s %6d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", i + 1, name.c_str(), page.staves,
                    t.prepare, t.barlines, t.symbols, t.text, t.conversion, t.Total());
    }
    std::printf("score: parts finished in %.3f s\n", finish);
}

bool writeOutputs(CScore& score, const Options& options)
{
    // As the program does after a run: texts measured, laid out in two passes, the staves given room for
    // what stands above and below them.
    score.MeasureTextsOnScreen();
    score.Repaginate(nullptr);
    score.Repaginate(nullptr);
    vl::fitScoreStaffSpacesToContent(score);
    bool ok = true;
    for (int i = 0; i < score.GetPartCount(); ++i) {
        CMusicXmlExporter exporter(&score, CString(options.musicXml.c_str()));
        if (!exporter.ExportPart(nullptr, i)) {
            std::fprintf(stderr, "recognize: %s: could not be written\n", options.musicXml.c_str());
            ok = false;
        }
    }
    if (!options.zar.empty()) {
        CString message;
        if (!vl::writeScoreFile(score, CString(options.zar.c_str()), message)) {
            std::fprintf(stderr, "recognize: %s: %s\n", options.zar.c_str(), message.c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
        return usage();
    // Text measurement and layout need fonts, never a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);

    // A settings key of its own that nothing writes: every setting keeps the program's default, whatever
    // the user chose in the program.
    vl::ProfileStore::setApplicationKey("Corvane", "Velmora recognize defaults");
    IPropertiesOwner settings;
    BuildProgramPreferences(settings, 0);
    // The run's own choices (--text, --tablature) stay in memory: stored, they would become every later
    // run's defaults.
    BuildProgramSettings(settings, CString(), false);
    // Words are read only when asked for, whatever the program's default, so that runs with and without
    // --text compare.
    settings.SetSettingBool(CRecogManager::kTextSetting, options.text);
    if (options.tablature)
        settings.SetSettingBool(kTablatureSetting, true);
    IPropertiesOwner::SetProgramSettings(&settings);

    CRecogList list;
    std::map<const CRecogItem*, std::size_t> index;
    std::vector<PageLine> pages = buildPageList(options, list, index);

    CScore score;
    ConsoleQuestions questions;
    bool recognized = false;
    double finish = 0.0;
    if (!index.empty()) {
        CRecogManager manager(&list, &score, 0);
        manager.SetQuestionSink(&questions);
        manager.m_afterPage = [&](const TRecogPageJob& job, bool ok) {
            const auto found = index.find(job.item);
            if (found == index.end())
                return;
            PageLine& page = pages[found->second];
            page.done = true;
            page.recognized = ok;
            page.times = job.times;
            page.staves = job.stavesFound;
        };
        // One thread per processor, as the program's Recognize command runs.
        const int threads = options.threads > 0 ? options.threads : int(std::max(vl::processorCount(), 1u));
        CSilentRecognitionProgress progress(threads);
        recognized = manager.Run(&progress);
        finish = manager.GetFinishSeconds();
    }
    printPages(pages, finish);
    int status = 0;
    if (!recognized) {
        std::fprintf(stderr, "recognize: no page was recognized\n");
        status = 1;
    } else if (!writeOutputs(score, options)) {
        status = 2;
    }
    IPropertiesOwner::SetProgramSettings(nullptr);
    return status;
}

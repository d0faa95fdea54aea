// Writes the template scores that the system-template table names: for every entry of SysTempl.dat, a
// score of one part built from the entry's staff layout (Letter paper), saved under the entry's file
// name into the Templates folder. New scores of those system types are read from these files.
//
// Usage: score-templates <SysTempl.dat> <Templates folder>

#include "elements/UndoTransaction.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/records/NewScoreSettings.h"
#include "score/records/PageTemplate.h"
#include "score/records/SystemTemplateTable.h"

#include <cstdio>
#include <filesystem>

namespace {

// An entry flagged T writes its last staff as six-string tablature (under the notation staff when it has
// two), one flagged P as a drum staff.
bool applyTemplateStaffKind(CScore& score, const CSystemTemplate& entry)
{
    if (!entry.flagT && !entry.flagP)
        return true;
    CSystemManager& grid = score.GetPart(0)->GetSystemManager();
    CStaff* staff = grid.GetStaff(grid.GetStaffCount() - 1);
    if (!staff)
        return false;
    CUndoTransaction transaction(nullptr, nullptr, score.GetIdCounter());
    transaction.SetScoreOverride(&score);
    transaction.Begin(0);
    const bool made =
        entry.flagT ? staff->MakeTablatureStaff(&transaction, 6) : staff->MakePercussionStaff(&transaction);
    transaction.End();
    score.Repaginate(nullptr);
    return made;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: score-templates <SysTempl.dat> <Templates folder>\n");
        return 2;
    }
    CSystemTemplateTable table(nullptr);
    if (!table.ReadFile(CString(argv[1])) || table.GetCount() < 1) {
        std::fprintf(stderr, "score-templates: %s holds no system templates\n", argv[1]);
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[2], error);
    CPageTemplateSet pages;
    pages.InitFromPaper(CPageTemplate::kLetter, CPageTemplate::kPortrait);
    for (int i = 0; i < table.GetCount(); ++i) {
        const CSystemTemplate& entry = table.GetTemplate(i);
        const std::string name = entry.templateFile.str();
        if (name.empty() || name.find_first_of("/\\") != std::string::npos) {
            std::fprintf(stderr, "score-templates: entry %d names no plain file\n", i);
            return 1;
        }
        CSystemStaffLayout layout;
        if (!CopySystemTemplateStaves(layout, table, i, CPageTemplate::kLetter))
            return 1;
        // The table's last entry is the one whose score is built rather than read.
        CNewScoreSettings settings;
        settings.systemType = table.GetCount() - 1;
        settings.title.Empty();
        settings.systems = entry.letterSystems;
        settings.measuresPerSystem = entry.measuresPerSystem;
        settings.lineSpacing = layout.records[0].sizeByte;
        settings.staffSpacing = layout.records[0].distance;
        settings.systemSpacing = layout.records[static_cast<size_t>(layout.staffCount - 1)].distance;
        CScore score;
        if (!score.CreateFromTemplate(nullptr, settings, layout, pages, table)) {
            std::fprintf(stderr, "score-templates: %s could not be built\n", name.c_str());
            return 1;
        }
        if (!applyTemplateStaffKind(score, entry)) {
            std::fprintf(stderr, "score-templates: %s: the staff kind could not be set\n", name.c_str());
            return 1;
        }
        CString message;
        const std::string path = (std::filesystem::path(argv[2]) / name).string();
        if (!vl::writeScoreFile(score, CString(path.c_str()), message)) {
            std::fprintf(stderr, "score-templates: %s: %s\n", path.c_str(), message.c_str());
            return 1;
        }
    }
    return 0;
}

/*
 * Keeps a numbered recovery copy for each live score document and, at start-up, deals with the
 * copies left behind. The live savers share one list: the constructor consults it to find a free
 * number, OnTimer walks it for copies that are due, and IsInUse asks it whether a file still
 * belongs to a document. CountChange and OnTimer both lead to WriteCopy, which clears the record
 * of uncopied changes only after a successful write. An empty result from autosaveFolder stops
 * both writing and scanning.
 */
#include "app/Autosaver.h"

#include "app/AppIds.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "platform/core/Log.h"
#include "platform/core/ReplacingFile.h"
#include "platform/core/StdIds.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/DocTemplate.h"
#include "platform/shell/Shell.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kMinute = 60000;

// Holds bare pointers that the constructor adds and the destructor removes. A copied saver would
// be missing from the list, hence the deleted copy operations.
std::vector<CAutosaver*>& liveAutosavers()
{
    static std::vector<CAutosaver*> all;
    return all;
}

std::function<std::uint64_t()>& injectedClock()
{
    static std::function<std::uint64_t()> current;
    return current;
}

// A steady clock does not follow changes of the system time, so the age of a change cannot jump
// with them.
std::uint64_t steadyMilliseconds()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// A folder that only this user can reach: no link, ours, closed to group and others.
bool isPrivateFolder(const std::string& path)
{
    struct stat info
    {
    };
    // lstat examines the name itself, so a symbolic link fails the directory test even if it leads
    // to a private folder.
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool isRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

CString copyName(int number)
{
    CString name;
    name.Format("recover%04d.zar", number);
    return name;
}

// "recover" and four digits and ".zar": the names of recovery copies.
bool isCopyName(const std::string& name, std::size_t length)
{
    // 7 + 4 + 4 = 15 characters, as in recover0042.zar. The length tests come first because
    // compare throws when its start lies beyond the end of the name.
    if (length != 15 || name.size() < length || name.compare(0, 7, "recover") != 0 ||
        name.compare(11, 4, ".zar") != 0)
        return false;
    return std::all_of(name.begin() + 7, name.begin() + 11,
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// What a replacing write of a copy leaves behind when it is interrupted.
bool isCopyTemporary(const std::string& name)
{
    // 15 characters of copy name and 5 of ".tmp-" must be followed by at least one more:
    // recover0042.zar.tmp-x has 21 and passes.
    return name.size() > 20 && isCopyName(name, 15) && name.compare(15, 5, ".tmp-") == 0;
}

} // namespace

namespace vl {

CString autosaveFolder()
{
    static bool refusalLogged = false;
    std::string parent = vl::tempFolder().str();
    // With a slash at the end lstat would follow a link instead of reporting it, so the slashes go
    // before the folder is examined.
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const std::string folder = parent + "/Autosave";
    bool usable = isPrivateFolder(parent);
    // EEXIST is normal once the folder has been made; whatever bears the name must still pass
    // isPrivateFolder below.
    if (usable && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        usable = false;
    if (usable && isPrivateFolder(folder))
        return CString(folder);
    if (!refusalLogged) {
        refusalLogged = true;
        VL_LOG_WARNING("autosave: %s is not a private folder of this user; no recovery copies are kept",
                       folder.c_str());
    }
    return CString();
}

} // namespace vl

CAutosaver::CAutosaver()
{
    CVelmora4App* app = GetVelmoraApp();
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // Without settings, -1 leads to number 0; a stored -5 leads to (-4 + 10000) % 10000 = 9996.
    const int last = settings ? settings->GetSettingInt(kSettingLastNumber) : -1;
    // A damaged value still lands in 0..9999.
    int number = static_cast<int>(((static_cast<long long>(last) + 1) % kNumbers + kNumbers) % kNumbers);
    // A number whose copy is still there (left for the next start) or held by an open document is passed
    // over, so that no copy is overwritten or deleted by another document.
    const CString folder = vl::autosaveFolder();
    // After 9999 the search goes on at 0. If the folder is refused, only the numbers of live
    // documents are passed over; if every number is taken, the loop ends back at the one it began
    // with.
    for (int tries = 0; tries < kNumbers; ++tries) {
        const bool held = std::any_of(liveAutosavers().begin(), liveAutosavers().end(),
                                      [&](const CAutosaver* a) { return a->m_number == number; });
        if (!held && (folder.IsEmpty() || !isRegularFile((folder + "/" + copyName(number)).str())))
            break;
        number = (number + 1) % kNumbers;
    }
    m_number = number;
    m_fileName = copyName(number);
    if (app)
        app->SetSettingInt(kSettingLastNumber, number);
    // Entered only after the search: m_number starts at 0, and an earlier entry would make 0 look
    // taken by this very saver.
    liveAutosavers().push_back(this);
}

CAutosaver::~CAutosaver()
{
    deleteCopies();
    auto& all = liveAutosavers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

CString CAutosaver::GetRecoveryPath() const
{
    const CString folder = vl::autosaveFolder();
    return folder.IsEmpty() ? CString() : folder + "/" + m_fileName;
}

int CAutosaver::SaveRule()
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    const int rule = settings ? settings->GetPrefInt(kPrefSaveRule) : -1;
    return rule >= kEveryMinutes && rule <= kNever ? rule : kNever;
}

int CAutosaver::Interval()
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    const int n = settings ? settings->GetPrefInt(kPrefInterval) : -1;
    // At least 1, because CountChange uses the result as a divisor.
    return std::max(n, 1);
}

void CAutosaver::SetClock(std::function<std::uint64_t()> clockFunction)
{
    // Times already held in m_firstUncopied are not converted, so a clock has to be set before the
    // changes it is to measure.
    injectedClock() = std::move(clockFunction);
}

std::uint64_t CAutosaver::now() const
{
    return injectedClock() ? injectedClock()() : steadyMilliseconds();
}

void CAutosaver::CountChange()
{
    // Only the first change after a copy sets the time. If later ones did too, steady editing
    // would put off the timed copy again and again.
    if (!m_hasUncopied) {
        m_hasUncopied = true;
        m_firstUncopied = now();
    }
    // With n = 3 the count runs 1, 2, 0, and 0 means a copy is due. With n = 1 each change gives
    // 0.
    m_changeCount = (m_changeCount + 1) % Interval();
    const int rule = SaveRule();
    if (m_changeCount == 0 && (rule == kEveryChanges || rule == kWhicheverFirst))
        WriteCopy();
}

bool CAutosaver::WriteCopy()
{
    const CString path = GetRecoveryPath();
    CString message;
    if (path.IsEmpty() || !m_document || !m_document->WriteScoreFile(path, message)) {
        if (!m_failureLogged) {
            m_failureLogged = true;
            VL_LOG_WARNING("autosave: the recovery copy %s cannot be written%s%s", m_fileName.c_str(),
                           message.IsEmpty() ? "" : ": ", message.c_str());
        }
        // The uncopied state stays as it was, so under a timed rule the next OnTimer tries again;
        // by count, the next try comes after another n changes.
        return false;
    }
    m_changeCount = 0;
    m_hasUncopied = false;
    // The copy this document came from goes only now that a newer one exists. If both have the
    // same path, unlinking would remove the file just written.
    if (!m_recoveredFrom.IsEmpty() && m_recoveredFrom != path)
        ::unlink(m_recoveredFrom.c_str());
    m_recoveredFrom.Empty();
    return true;
}

void CAutosaver::OnDocumentSaved()
{
    deleteCopies();
    m_changeCount = 0;
    m_hasUncopied = false;
}

void CAutosaver::deleteCopies()
{
    const CString path = GetRecoveryPath();
    // The file may never have been written; unlink then merely fails, and its result is not
    // needed.
    if (!path.IsEmpty())
        ::unlink(path.c_str());
    if (!m_recoveredFrom.IsEmpty())
        ::unlink(m_recoveredFrom.c_str());
    m_recoveredFrom.Empty();
}

void CAutosaver::OnTimer()
{
    const int rule = SaveRule();
    if (rule != kEveryMinutes && rule != kWhicheverFirst)
        return;
    // Widened before multiplying, so that a large n cannot overflow an int. n = 5 gives 300000 ms.
    const std::uint64_t age = static_cast<std::uint64_t>(Interval()) * kMinute;
    // Writing a copy may not add or remove documents, but the list is copied all the same.
    const std::vector<CAutosaver*> all = liveAutosavers();
    for (CAutosaver* autosaver : all)
        if (autosaver->m_hasUncopied && autosaver->now() - autosaver->m_firstUncopied >= age)
            autosaver->WriteCopy();
}

bool CAutosaver::IsInUse(const CString& path)
{
    // A reopened document can own two files, the copy it came from and the one under its own
    // number, so both are compared.
    return std::any_of(liveAutosavers().begin(), liveAutosavers().end(), [&](const CAutosaver* a) {
        return a->m_recoveredFrom == path || a->GetRecoveryPath() == path;
    });
}

void ScanForRecoveryFiles(CVelmora4App& app)
{
    const CString folder = vl::autosaveFolder();
    if (folder.IsEmpty())
        return;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    // The names are collected first, because the loop below deletes and may create files in this
    // folder while a listing would still be open. Sorting brings the copies back in the order of
    // their numbers.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        names.emplace_back(entry->d_name);
    ::closedir(listing);
    std::sort(names.begin(), names.end());

    // 0 means not asked yet. The question waits for the first real copy, so a folder with nothing
    // but temporaries raises none.
    int answer = 0;
    for (const std::string& name : names) {
        const CString path = folder + "/" + CString(name);
        if (!isRegularFile(path.str()) || CAutosaver::IsInUse(path))
            continue;
        // A temporary that another running instance's autosave still holds is left to it.
        if (isCopyTemporary(name)) {
            // Takes the name of the copy, not of the temporary: recover0042.zar.tmp-x is cut to
            // recover0042.zar.
            vl::ReplacingFile::removeStale(folder.str() + "/" + name.substr(0, 15));
            continue;
        }
        if (!isCopyName(name, name.size()))
            continue;
        if (answer == 0) {
            CString format, title, text;
            format.LoadString(IDS_RECOVER_AFTER_CRASH);
            if (!title.LoadString(AFX_IDS_APP_TITLE))
                title = "Velmora";
            text.Format(format, title.c_str());
            answer = AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION);
        }
        if (answer == IDYES) {
            if (CDocTemplate* scores = app.GetTemplateByMask(TEMPLATE_SCORE)) {
                // A null file name asks the template for a new untitled document, so the path and
                // the flag travel through the application. Both are cleared right after the call,
                // so that they do not apply to a later new document.
                app.m_recoveryPath = path;
                app.SetActionFlag(ACTION_RECOVERY_COPY);
                scores->OpenDocumentFile(nullptr);
                app.ClearActionFlag(ACTION_RECOVERY_COPY);
                app.m_recoveryPath.Empty();
            }
        }
        // A reopened copy stays until its document has written a copy of its own.
        if (!CAutosaver::IsInUse(path))
            ::unlink(path.c_str());
    }
}

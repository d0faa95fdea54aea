#pragma once
// CAutosaver: a score document's recovery copy. While the document is edited it writes the score to
// recoverNNNN.zar in the user's private Autosave folder, every n-th counted change or once its uncopied
// changes are n minutes old (the save rule, preferences 112 and 118); closing the document deletes the
// copy, so a copy found at the next start means the program ended abnormally. ScanForRecoveryFiles offers
// such copies back once at start-up.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <functional>

class CVelmora4App;
class CVelmora4Doc;

class CAutosaver
{
public:
    // Save rules (preference 112).
    enum Rule : int { kEveryMinutes = 0, kEveryChanges = 1, kWhicheverFirst = 2, kNever = 3 };
    static constexpr UINT kPrefSaveRule = 112;
    static constexpr UINT kPrefInterval = 118;
    static constexpr UINT kSettingLastNumber = 1537;
    static constexpr int kNumbers = 10000;
    // The main frame's timer that drives the timed rules, and how often it looks.
    static constexpr UINT_PTR kTimerId = 0x5A5E;
    static constexpr UINT kTimerPeriod = 15000;

    // Takes the next recovery number from setting 1537 (stored back at once).
    CAutosaver();
    CAutosaver(const CAutosaver&) = delete;
    CAutosaver& operator=(const CAutosaver&) = delete;
    // The document closes normally: its copy goes, and a copy it was recovered from.
    ~CAutosaver();

    void SetOwner(CVelmora4Doc* document) { m_document = document; }
    int GetRecoveryNumber() const { return m_number; }
    const CString& GetFileName() const { return m_fileName; }
    // The folder and the file name; empty when the Autosave folder cannot be used safely.
    CString GetRecoveryPath() const;
    int GetChangeCount() const { return m_changeCount; }

    // One committed, undone or redone change.
    void CountChange();
    // Writes the copy through the document; false (logged once per document) when it cannot.
    bool WriteCopy();
    // The document was saved under its own name: the copy is no longer needed.
    void OnDocumentSaved();
    // This document was reopened from the copy at the path; that copy goes once this document has a copy
    // of its own (or closes normally), so a second crash loses nothing.
    void AdoptRecoveredCopy(const CString& path) { m_recoveredFrom = path; }

    // The save rule in force (outside 0..3 counts as never) and n (below 1 counts as 1).
    static int SaveRule();
    static int Interval();
    // Every document whose uncopied changes are n minutes old writes its copy (rules 0 and 2).
    static void OnTimer();
    // Milliseconds of a steady clock; tests put their own clock in (null restores the real one).
    static void SetClock(std::function<std::uint64_t()> clock);
    // Whether a live document writes or was recovered from this file.
    static bool IsInUse(const CString& path);

private:
    std::uint64_t now() const;
    void deleteCopies();

    CVelmora4Doc* m_document = nullptr;
    int m_changeCount = 0;
    int m_number = 0;
    CString m_fileName;
    CString m_recoveredFrom;
    // When the oldest change not yet in a copy was made.
    std::uint64_t m_firstUncopied = 0;
    bool m_hasUncopied = false;
    bool m_failureLogged = false;
};

namespace vl {
// $TMPDIR/velmora-<uid>/Autosave, created private on demand, without a trailing slash. Empty (logged
// once) when it or its parent is not a real folder of this user closed to others.
CString autosaveFolder();
} // namespace vl

// At start-up: asks once (string 36) whether to reopen the recovery copies left by an abnormal end, and
// reopens them as untitled, modified documents or deletes them.
void ScanForRecoveryFiles(CVelmora4App& app);

#pragma once
// CCursorLibrary: the pack of tool cursors that lies beside the program (the folder "ZARCur": one
// picture <id>.png per cursor and hotspots.tsv with "id<TAB>x<TAB>y" lines). The editing palette takes
// the cursor of each tool from it. The hot-spot table is read when the pack is loaded, pictures on first
// use; a picture that is missing, too large or whose hot spot lies outside it gives no cursor.

#include "platform/core/Types.h"

#include <map>
#include <string>

class CCursorLibrary
{
public:
    static constexpr const char* kPackName = "ZARCur";
    static constexpr int kMaxSide = 64;

    // The pack's folder beside the program.
    static std::string DefaultFolder();
    // False, keeping nothing, when the folder or its hot-spot table cannot be read.
    bool Load(const std::string& folder);
    bool IsLoaded() const { return !m_folder.empty(); }
    // The cursor of that id (its low 16 bits); null when the pack has no usable one.
    HCURSOR Cursor(UINT id) const;
    // The hot spot the table gives for that id; false when it has none.
    bool HotSpot(UINT id, int& x, int& y) const;
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::map<UINT, std::pair<int, int>> m_hotSpots;
    mutable std::map<UINT, HCURSOR> m_loaded;
};

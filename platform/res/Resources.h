#pragma once
// The program's resource tree (<program folder>/resources): dialog templates, menus, bitmaps, cursors
// and icons by numeric id. Files are read once, on first use of an id. A missing or damaged resource gives
// an empty result (a placeholder picture for images) and one log line per id, never a crash.
//
//   dialogs/<id>.json  {"caption": "...", "font": {"face": "Sans", "size": 8}, "size": [w, h],
//                       "styles": ["DS_MODALFRAME"], "controls": [{"id": 1, "class": "button",
//                       "styles": ["BS_DEFPUSHBUTTON"], "rect": [x, y, w, h], "text": "OK"}]}
//                      sizes in dialog units; a control without "rect" is placed by the automatic layout
//   menus/<id>.menu    indented lines: "&File", "  &Open...\tCtrl+O = 57601", "  -"; a line without
//                      "= id" opens a popup holding the more indented lines below it
//   bitmaps/<id>.png  icons/<id>.png  cursors/<id>.png with cursors/hotspots.tsv ("id<TAB>x<TAB>y")

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

#include <QImage>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vl {

struct DialogControlTemplate
{
    UINT id = 0;
    std::string className; // lower case for the standard classes; a registered class name otherwise
    DWORD style = 0;
    DWORD exStyle = 0;
    bool hasRect = false;
    CRect rect; // dialog units
    std::string text;
    // The initial entries of a list or combo box, in order.
    std::vector<std::string> items;
};

struct DialogTemplate
{
    std::string caption;
    std::string fontFace = "Sans Serif";
    int fontPoints = 8;
    CSize size; // dialog units
    DWORD style = 0;
    std::vector<DialogControlTemplate> controls;
};

struct MenuItemTemplate
{
    std::string text; // with '&' mnemonics and "\t" before the shortcut text
    UINT id = 0;
    bool separator = false;
    bool popup = false;
    std::vector<MenuItemTemplate> items;
};

struct MenuTemplate
{
    std::vector<MenuItemTemplate> items;
};

struct CursorImage
{
    QImage image;
    CPoint hotSpot;
};

// Parsers, for the store and for tests; problems are appended to `errors` and the result is then empty.
bool parseDialogTemplate(const std::string& json, const std::string& origin, DialogTemplate& out,
                         std::vector<std::string>* errors);
bool parseMenuTemplate(const std::string& text, const std::string& origin, MenuTemplate& out,
                       std::vector<std::string>* errors);
// A style name of a template ("WS_TABSTOP", "BS_AUTOCHECKBOX", ...) or a number; false if unknown.
bool styleFromName(const std::string& name, DWORD& value);

class Resources
{
public:
    // The program's store, over <program folder>/resources.
    static Resources& instance();
    // Points the store at another tree and forgets what was loaded (tests).
    void setFolder(const std::string& folder);
    const std::string& folder() const { return m_folder; }

    const DialogTemplate* dialog(UINT id);
    const MenuTemplate* menu(UINT id);
    // Whether the tree has a menu file of that id (frames without a menu are normal).
    bool hasMenu(UINT id) const;
    QImage bitmap(UINT id);
    QImage icon(UINT id);
    // The cursor pack is optional: a missing picture gives an empty image.
    CursorImage cursor(UINT id);

    // Checks every file of the tree: dialogs and menus parse, control ids are unique within a dialog and
    // menu command ids within a menu, and no two files of a kind share an id. Returns the problems.
    std::vector<std::string> verifyAll();

private:
    Resources();
    QImage picture(const char* kind, UINT id);
    void reportMissing(const char* kind, UINT id);

    std::mutex m_mutex;
    std::string m_folder;
    std::map<UINT, std::unique_ptr<DialogTemplate>> m_dialogs;
    std::map<UINT, std::unique_ptr<MenuTemplate>> m_menus;
    std::map<UINT, CPoint> m_hotSpots;
    bool m_hotSpotsRead = false;
    std::set<std::string> m_reported;
};

// A picture of the desktop's icon theme by its freedesktop name ("document-open"), square at `size`
// pixels, in Qt's normal or disabled (greyed) rendering; a null image when no theme holds the name. The
// desktop's theme comes first, then Adwaita.
QImage themeIcon(const char* name, int size, bool disabled);

// Dialog units to pixels through the base units of a font (average width of the letters, line height).
CSize dialogBaseUnits(const std::string& face, int points);
CRect dialogUnitsToPixels(const CRect& dlu, CSize baseUnits);

} // namespace vl

/*
 * Compile-time tables that chain bars to buttons, buttons to optional fly-outs, and both to tools.
 * A reader starts at kBarContents, walks each bar's buttons and follows the fly-out pointer where
 * it is set. The links are spans and pointers into constant arrays in this header, so nothing is
 * copied or freed, and an array has to be declared before the table that refers to it. Command
 * numbers also serve CPalette, which keeps one state byte for each number from kFirstTool to
 * kLastTool.
 */
#pragma once
// The fixed contents of the editing palette: seven bars of tool buttons, some owning a fly-out bar. Each
// button is a command with the first of its four pictures n (n normal, n + 3 mouse over, n + 2 disabled,
// n + 1 pressed); the program builds its bars from these tables and the art tool draws their pictures.

#include <cstdint>
#include <span>

namespace vl::palette {

// CPalette finds a tool's state at command - kFirstTool, so 16403 uses byte 3. The filler's -1
// fails CPalette::IsTool and has no byte. Picture numbers need room for four: 41000 takes 41000 to
// 41003, and the next tool starts at 41004.
struct Tool
{
    std::int32_t command; // -1: an inert filler cell
    std::uint32_t bitmap;
};

struct Flyout
{
    std::uint32_t id; // window id and title string
    std::span<const Tool> tools;
    int perRow;
};

// Where a fly-out is set, the button's own tool is also listed in that fly-out with the same
// picture, though not necessarily first: 16403 is the fourth entry of fly-out 16378. Keep the two
// entries in step when either changes.
struct Button
{
    Tool tool;
    const Flyout* flyout = nullptr;
    int width = 0, height = 0; // 0: the bar's button size
};

struct Bar
{
    // The bar's own number, which differs from its position in kBarContents: the first entry there
    // has index 2 and the third has index 0.
    int index;
    int buttonWidth, buttonHeight, perRow;
    std::span<const Button> buttons;
};

constexpr int kFirstTool = 16400;
constexpr int kLastTool = 16573;
// Both ends count: 16573 - 16400 + 1 = 174, the size of CPalette's state array. A tool numbered
// above 16573 is not a tool to IsTool until kLastTool is raised.
constexpr int kToolCount = kLastTool - kFirstTool + 1;
constexpr int kFirstBarId = 16384;
constexpr int kBars = 7;
constexpr int kFlyouts = 18;
// Takes a single number, not four: tool 16421 uses 41092 to 41095 and tool 16436 starts at 41097.
constexpr std::uint32_t kFillerBitmap = 41096;

// Fly-outs, in the palette's order (16366 .. 16383).
inline constexpr Tool kRehearsalTools[] = {{16536, 41577}, {16537, 41585}, {16538, 41593}, {16539, 41601},
                                           {16540, 41609}, {16541, 41617}, {16542, 41625}, {16543, 41633},
                                           {16544, 41641}, {16545, 41649}};
// The order is chosen by hand and the commands are not one run: a loop over 16508 to 16515 would
// miss 16554, 16555 and 16558.
inline constexpr Tool kDynamicsTools[] = {{16555, 41549}, {16515, 41545}, {16514, 41541}, {16513, 41537},
                                          {16512, 41533}, {16558, 41529}, {16511, 41525}, {16510, 41521},
                                          {16509, 41517}, {16508, 41513}, {16554, 41509}};
inline constexpr Tool kAccelerandoTools[] = {{16527, 41489}, {16552, 41493}, {16526, 41485}};
inline constexpr Tool kTempoWordTools[] = {{16518, 41453}, {16519, 41457}, {16520, 41461},
                                           {16521, 41465}, {16522, 41469}, {16523, 41473},
                                           {16524, 41477}, {16525, 41481}, {16562, 41693}};
inline constexpr Tool kTremoloTools[] = {{16443, 41137}, {16444, 41141}, {16445, 41145}, {16446, 41149},
                                         {16564, 41728}, {16565, 41732}, {16566, 41736}, {16567, 41740}};
inline constexpr Tool kMordentTools[] = {{16441, 41129}, {16442, 41133}};
inline constexpr Tool kAccidentalTools[] = {
    {16416, 41072}, {16417, 41076}, {16418, 41080}, {16419, 41084}, {16420, 41088}};
inline constexpr Tool kTieTools[] = {{16414, 41064}, {16415, 41068}};
inline constexpr Tool kDotTools[] = {{16432, 41056}, {16433, 41060}};
inline constexpr Tool kBeamTools[] = {{16410, 41044}, {16412, 41040}, {16411, 41048}};
inline constexpr Tool kTupletTools[] = {{16498, 41161}, {16499, 41165}, {16500, 41169}, {16501, 41173},
                                        {16502, 41177}, {16561, 41181}, {16503, 41185}};
inline constexpr Tool kRestTools[] = {{16431, 41189}, {16422, 41193}, {16423, 41197}, {16424, 41201},
                                      {16425, 41205}, {16426, 41209}, {16427, 41213}, {16428, 41217},
                                      {16429, 41221}, {16430, 41225}};
inline constexpr Tool kNoteTools[] = {{16400, 41000}, {16401, 41004}, {16402, 41008},
                                      {16403, 41012}, {16404, 41016}, {16405, 41020},
                                      {16406, 41024}, {16407, 41028}, {16408, 41032}};
inline constexpr Tool kJumpTools[] = {{16465, 41401}, {16463, 41409}, {16470, 41413}, {16462, 41405},
                                      {16464, 41417}, {16559, 41421}, {16560, 41445}, {16467, 41425},
                                      {16466, 41429}, {16471, 41433}, {16472, 41437}};
// The sharp keys, then a filler so that the flat keys form a second row shifted by one cell.
inline constexpr Tool kKeyTools[] = {{16482, 41313},      {16483, 41321}, {16484, 41329}, {16485, 41337},
                                     {16486, 41345},      {16487, 41353}, {16488, 41361}, {16489, 41369},
                                     {-1, kFillerBitmap}, {16490, 41317}, {16491, 41325}, {16492, 41333},
                                     {16493, 41341},      {16494, 41349}, {16495, 41357}, {16496, 41365}};
inline constexpr Tool kTimeTools[] = {{16474, 41277}, {16475, 41281}, {16476, 41285},
                                      {16477, 41289}, {16478, 41293}, {16479, 41297},
                                      {16480, 41301}, {16481, 41305}, {16497, 41309}};
inline constexpr Tool kOttavaTools[] = {{16546, 41261}, {16547, 41265}};
inline constexpr Tool kClefTools[] = {{16447, 41229}, {16452, 41245}, {16453, 41249},
                                      {16448, 41233}, {16454, 41253}, {16455, 41257},
                                      {16450, 41237}, {16451, 41269}, {16449, 41273}};

// Larger than any fly-out's tool count, so the row never wraps. The key fly-out uses 8 instead:
// its filler is the ninth cell and opens the second row, which puts 16490 under 16483.
inline constexpr int kOneRow = 1000;
// Entries must stay in id order without gaps, because flyout() turns an id straight into a
// position.
inline constexpr Flyout kFlyoutContents[kFlyouts] = {
    {16366, kRehearsalTools, kOneRow},  {16367, kDynamicsTools, kOneRow}, {16368, kAccelerandoTools, kOneRow},
    {16369, kTempoWordTools, kOneRow},  {16370, kTremoloTools, kOneRow},  {16371, kMordentTools, kOneRow},
    {16372, kAccidentalTools, kOneRow}, {16373, kTieTools, kOneRow},      {16374, kDotTools, kOneRow},
    {16375, kBeamTools, kOneRow},       {16376, kTupletTools, kOneRow},   {16377, kRestTools, kOneRow},
    {16378, kNoteTools, kOneRow},       {16379, kJumpTools, kOneRow},     {16380, kKeyTools, 8},
    {16381, kTimeTools, kOneRow},       {16382, kOttavaTools, kOneRow},   {16383, kClefTools, kOneRow},
};
// 16378 - 16366 = 12, the note tools. There is no range check at run time, but the bar tables
// below are constant expressions, so an id outside 16366 to 16383 there fails to compile.
constexpr const Flyout* flyout(std::uint32_t id)
{
    return &kFlyoutContents[id - 16366];
}

// The first two buttons are 36 high in a bar whose default is 23 by 23; at two per row they fill
// the first row together.
inline constexpr Button kClefsBar[] = {
    {{16447, 41229}, flyout(16383), 23, 36},
    {{16546, 41261}, flyout(16382), 23, 36},
    {{16479, 41297}, flyout(16381), 23, 23},
    {{16490, 41317}, flyout(16380), 23, 23},
};
inline constexpr Button kBarlinesBar[] = {
    {{16456, 41441}}, {{16457, 41449}}, {{16459, 41373}}, {{16460, 41377}}, {{16461, 41381}},
    {{16458, 41385}}, {{16468, 41389}}, {{16469, 41393}}, {{16473, 41397}}, {{16467, 41425}, flyout(16379)},
};
inline constexpr Button kNotesBar[] = {
    {{16403, 41012}, flyout(16378)}, {{16409, 41036}},
    {{16425, 41205}, flyout(16377)}, {{16499, 41165}, flyout(16376)},
    {{16410, 41044}, flyout(16375)}, {{16413, 41052}},
    {{16432, 41056}, flyout(16374)}, {{16415, 41068}, flyout(16373)},
    {{16416, 41072}, flyout(16372)}, {{16421, 41092}},
};
// 16416, 16418 and 16420 can also be reached from the notes bar, through its accidental fly-out.
// State is kept by command, so every button for one of them shares a single state byte.
inline constexpr Button kArticulationsBar[] = {
    {{16436, 41097}},
    {{16563, 41724}},
    {{16548, 41101}},
    {{16439, 41105}},
    {{16434, 41109}},
    {{16435, 41113}},
    {{16437, 41117}},
    {{16438, 41121}},
    {{16440, 41125}},
    {{16416, 41072}},
    {{16418, 41080}},
    {{16420, 41088}},
    {{16441, 41129}, flyout(16371)},
    {{16443, 41137}, flyout(16370)},
    {{16556, 41153}},
    {{16557, 41157}},
};
inline constexpr Button kTempoBar[] = {
    {{16528, 41497}}, {{16522, 41469}, flyout(16369)}, {{16527, 41489}, flyout(16368)}};
inline constexpr Button kDynamicsBar[] = {
    {{16504, 41561}}, {{16505, 41565}}, {{16506, 41501}}, {{16507, 41505}}, {{16513, 41537}, flyout(16367)},
    {{16516, 41553}}, {{16517, 41557}},
};
// 32957 lies outside the tool range, so CPalette holds no state for it: GetToolState returns 0,
// and ToolState, which does not check its argument, must not be called with it.
inline constexpr Button kTextBar[] = {
    {{16529, 41569}}, {{16531, 41669}}, {{32957, 41673}}, {{16536, 41577}, flyout(16366)},
    {{16551, 41681}}, {{16534, 41657}}, {{16535, 41689}}, {{16532, 41685}},
    {{16533, 41677}}, {{16549, 41661}}, {{16550, 41665}},
};

// In the order in which the palette builds them.
inline constexpr Bar kBarContents[kBars] = {
    {2, 23, 23, 2, kClefsBar},         {1, 23, 36, 2, kBarlinesBar}, {0, 23, 23, 2, kNotesBar},
    {3, 23, 23, 2, kArticulationsBar}, {5, 69, 21, 1, kTempoBar},    {4, 47, 21, 1, kDynamicsBar},
    {6, 23, 23, 2, kTextBar},
};

} // namespace vl::palette

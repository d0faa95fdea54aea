#pragma once
// The fixed contents of the main frame's tool boxes and the mini console: for each button its command,
// its tool tip and its four pictures (normal, mouse over, disabled, pressed). A command of 0 is a
// separator. The program builds its bars from these tables and the art tool draws their pictures.

#include <cstdint>
#include <span>

namespace vl::toolbox {

struct ButtonEntry
{
    std::uint32_t command = 0; // 0: a separator
    const char* tip = "";
    std::uint32_t normal = 0, over = 0, disabled = 0, pressed = 0;
    int width = 0, height = 0; // 0: the bar's button size
};

struct BoxContents
{
    std::uint32_t id;    // window id
    std::uint32_t title; // title string
    int buttonWidth, buttonHeight;
    std::span<const ButtonEntry> buttons;
};

inline constexpr ButtonEntry kNavigator[] = {
    {32914, "Open File", 730, 732, 731, 729},   {32867, "Scan", 742, 744, 743, 741},
    {32863, "Recognition", 734, 736, 735, 733}, {32853, "Unify Signatures", 758, 760, 759, 757},
    {32818, "Page", 750, 752, 751, 749},        {34109, "Print Preview", 814, 816, 815, 813},
    {57600, "New", 746, 748, 747, 745},         {57651, "Tile Windows", 754, 756, 755, 753},
};

inline constexpr ButtonEntry kMain[] = {
    {57600, "New", 513, 515, 514, 512},
    {57601, "Open", 521, 523, 522, 520},
    {57603, "Save", 549, 551, 550, 548},
    {57635, "Cut", 509, 511, 510, 508},
    {57634, "Copy", 505, 507, 506, 504},
    {57637, "Paste", 525, 527, 526, 524},
    {57643, "Undo", 565, 567, 566, 564, 30, 40},
    {34110, "Undo List", 674, 676, 675, 673, 10, 40},
    {57644, "Redo", 541, 543, 542, 540, 30, 40},
    {34111, "Redo List", 674, 676, 675, 673, 10, 40},
    {32867, "Scan", 553, 555, 554, 552},
    {32863, "Recognition", 537, 539, 538, 536},
    {375, "Zoom In/Out", 561, 563, 562, 560},
    {33207, " Hand tool", 609, 611, 610, 608},
    {32928, "Reset Tools and Palettes", 545, 547, 546, 544},
    {57651, "Tile Windows", 557, 559, 558, 556},
    {32807, "Previous page", 529, 531, 530, 528},
    {32808, "Next page", 517, 519, 518, 516},
    {},
    {32872, "Playback Console", 617, 619, 618, 616},
    {32809, "VST plugin editor", 849, 851, 850, 848},
    {32925, "Save as MusicXML and open in Finale", 856, 859, 858, 857},
};

inline constexpr ButtonEntry kZar[] = {
    {33186, "Properties (Esc)", 621, 623, 622, 620},
    {32855, "Select (O)", 625, 627, 626, 624},
    {32834, "Insert (C)", 613, 615, 614, 612},
    {32836, "Delete (X)", 601, 603, 602, 600},
    {},
    {33189, "Voice Visibility", 645, 647, 646, 644},
    {32839, "Voice Color", 629, 631, 630, 628},
    {},
    {32851, "Transpose", 678, 680, 679, 677},
    {63505, "Auto-Spacing", 597, 599, 598, 596},
    {63506, "Auto-Beaming", 593, 595, 594, 592},
    {},
    {16529, "Text", 585, 587, 586, 584},
    {},
    {16531, "Guitar chord", 569, 571, 570, 568},
    {33174, "Drum Pattern", 605, 607, 606, 604},
    {32988, "Velocity", 589, 591, 590, 588},
    {32989, "Tempo", 581, 583, 582, 580},
    {},
};

inline constexpr ButtonEntry kImage[] = {
    {32805, "Crop", 810, 812, 811, 809},
    {374, "Deskew", 774, 776, 775, 773},
    {371, "Select", 798, 800, 799, 797},
    {32771, "Invert", 790, 792, 791, 789},
    {},
    {365, "Delete page", 770, 772, 771, 769},
    {},
    {373, "Brush", 786, 788, 787, 785},
    {372, "Line", 794, 796, 795, 793},
    {33194, "Line Width", 778, 780, 779, 777},
    {33173, "Black / White Toggle", 782, 784, 783, 781},
    {142, "Rotate left", 802, 804, 803, 801},
    {143, "Rotate right", 806, 808, 807, 805},
    {},
    {34107, "Convert to B/W", 766, 768, 767, 765},
};

// Print Preview turns its pages from its own box, as the main box that it hides does.
inline constexpr ButtonEntry kPrintPreview[] = {
    {33207, " Hand tool", 822, 824, 823, 821},    {375, "Zoom In/Out", 826, 828, 827, 825},
    {32807, "Previous page", 865, 867, 866, 864}, {32808, "Next page", 869, 871, 870, 868},
    {32818, "Page", 830, 832, 831, 829},          {33199, "Main View", 834, 846, 835, 833},
    {57607, "Print", 861, 863, 862, 860},
};

// The mini console's transport buttons (the tempo slider 1175 follows them).
inline constexpr ButtonEntry kConsole[] = {
    {1171, "To beginning", 661, 663, 662, 660, 31, 24},
    {1172, "Stop", 665, 667, 666, 664, 29, 24},
    {1173, "Play/Pause", 653, 655, 654, 652, 29, 24},
    {1174, "Record", 657, 659, 658, 656, 31, 24},
};

inline constexpr BoxContents kNavigatorBox{505, 64, 41, 46, kNavigator};
inline constexpr BoxContents kMainBox{500, 65, 40, 40, kMain};
inline constexpr BoxContents kZarBox{502, 66, 40, 40, kZar};
inline constexpr BoxContents kImageBox{504, 67, 40, 40, kImage};
inline constexpr BoxContents kPrintPreviewBox{507, 367, 67, 21, kPrintPreview};

// Pictures besides the buttons': the fly-out corner mark, the slider's track and thumb, and the
// pictures the voice buttons switch to.
inline constexpr std::uint32_t kCornerMark = 334;
inline constexpr std::uint32_t kSliderTrack = 668, kSliderTrackDisabled = 669, kSliderThumb = 670,
                               kSliderThumbOver = 671, kSliderThumbDisabled = 672;
// Voice Visibility off, and Voice Color modes 2-4 (mode 1 is the button's own set).
inline constexpr ButtonEntry kVoicePictures[] = {
    {33189, "Voice Visibility", 649, 651, 650, 648},
    {32839, "Voice Color", 633, 635, 634, 632},
    {32839, "Voice Color", 637, 639, 638, 636},
    {32839, "Voice Color", 641, 643, 642, 640},
};

} // namespace vl::toolbox

#pragma once
// The step-recording keypad: its picture's size and the hot areas drawn on it, shared by the window that
// shows it and the tool that draws the picture. The first 13 areas are the latching note-value keys.

#include <cstdint>

namespace vl::stepkeypad {

constexpr std::uint32_t kBitmap = 259;
constexpr int kWidth = 306, kHeight = 242;

struct Area
{
    int left, top, right, bottom;
    std::uint32_t command;
    std::uint32_t key; // virtual-key code
    bool ctrl;
    const char* label;   // the key's own legend
    const char* caption; // what it does
};

inline constexpr Area kAreas[] = {
    {150, 14, 199, 49, 310, 111, false, "/", "2/3"},
    {200, 14, 249, 49, 311, 106, false, "*", "2/6"},
    {250, 14, 298, 49, 312, 109, false, "-", "2/12"},
    {101, 50, 149, 99, 313, 103, false, "7", "3"},
    {150, 50, 199, 99, 314, 104, false, "8", "3/2"},
    {200, 50, 249, 99, 315, 105, false, "9", "3/4"},
    {101, 101, 149, 149, 320, 100, false, "4", "1/4"},
    {150, 101, 199, 149, 321, 101, false, "5", "1/8"},
    {200, 101, 249, 149, 322, 102, false, "6", "1/16"},
    {101, 150, 149, 199, 317, 97, false, "1", "2"},
    {150, 150, 199, 199, 318, 98, false, "2", "1"},
    {200, 150, 249, 199, 319, 99, false, "3", "1/2"},
    {101, 200, 199, 234, 316, 96, false, "0", "4"},
    {200, 200, 249, 234, 323, 110, false, ".", "Undo"},
    {8, 53, 37, 80, 324, 37, false, "<", ""},
    {58, 53, 87, 80, 325, 39, false, ">", ""},
    {250, 126, 298, 234, 325, 13, false, "Enter", "Beat"},
    {8, 152, 37, 179, 326, 37, true, "<", ""},
    {58, 152, 87, 179, 327, 39, true, ">", ""},
    {250, 50, 298, 124, 327, 107, false, "+", "Bar"},
};

} // namespace vl::stepkeypad

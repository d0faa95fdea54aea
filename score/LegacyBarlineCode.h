#pragma once
// The barline codes of older files and of page recognition, as score barline kinds.

#include <cstdint>

// 131, 146 double; 132, 133, 142 final; 134, 136, 143 start repeat; 135, 137, 144 end repeat; 138, 139,
// 140, 145 end and start repeat; every other code a normal barline (1).
std::int32_t MapLegacyBarlineCode(int code);

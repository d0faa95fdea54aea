#pragma once
// String-table ids of the MIDI song's texts (resources/strings/midi.tsv).

#include "platform/core/Types.h"

namespace vl::midi {
constexpr UINT kStrTrackShort = 46400;
constexpr UINT kStrTrackShortNamed = 46401;
constexpr UINT kStrTrackLong = 46402;
constexpr UINT kStrTrackLongNamed = 46403;
constexpr UINT kStrPartLong = 46404;
constexpr UINT kStrPartLongNamed = 46405;
} // namespace vl::midi

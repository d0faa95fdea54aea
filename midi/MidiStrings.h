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

namespace vl::midi {
constexpr UINT kStrFileMissing = 24668;
constexpr UINT kStrNotMidiFile = 24674;
constexpr UINT kStrBadTrackHeader = 310;
constexpr UINT kStrBadStatus = 311;
constexpr UINT kStrUnexpectedEnd = 312;
constexpr UINT kStrOpenFailed = 313;
constexpr UINT kStrAtPosition = 315;
constexpr UINT kStrTimeTooBig = 316;
} // namespace vl::midi

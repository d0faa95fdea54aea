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

// The event list: column captions, names of statuses, meta types and system messages, key modes.
namespace vl::midi {
constexpr UINT kStrCaptionStatus = 46410;
constexpr UINT kStrCaptionChannel = 46411;
constexpr UINT kStrCaptionVoice = 46412;
constexpr UINT kStrCaptionTime = 46413;
constexpr UINT kStrCaptionDuration = 46414;
constexpr UINT kStrCaptionPitch = 46415;
constexpr UINT kStrCaptionP1 = 46416; // P1 to P5: 46416 to 46420
constexpr UINT kStrCaptionPressure = 46421;
constexpr UINT kStrCaptionMsb = 46422;
constexpr UINT kStrCaptionValue = 46423;
constexpr UINT kStrCaptionLsb = 46424;
constexpr UINT kStrCaptionPitchBend = 46425;
constexpr UINT kStrCaptionInstrument = 46426;
constexpr UINT kStrCaptionVelocity = 46427;
constexpr UINT kStrCaptionTempo = 46428;
constexpr UINT kStrCaptionSmpte = 46429; // hours, minutes, seconds, frames, hundredths: 46429 to 46433
constexpr UINT kStrCaptionNumerator = 46434;
constexpr UINT kStrCaptionDenominator = 46435;
constexpr UINT kStrCaptionClocks = 46436;
constexpr UINT kStrCaptionThirtySeconds = 46437;
constexpr UINT kStrCaptionKey = 46438;
constexpr UINT kStrCaptionTonality = 46439;
constexpr UINT kStrCaptionSysExData = 46440;
// Status names by the status' high nibble 8..15: 46450 to 46457.
constexpr UINT kStrStatusNoteOff = 46450;
// Meta type names, in the order of vl::midi::metaTypeNameIndex.
constexpr UINT kStrMetaNumber = 46460;
// System message names, in the order of vl::midi::systemStatusNameIndex.
constexpr UINT kStrSystemExclusive = 46480;
constexpr UINT kStrMajor = 46494;
constexpr UINT kStrMinor = 46495;
constexpr UINT kStrEditNotePitch = 46499;
// Controller names 0..127.
constexpr UINT kStrControllerNames = 20580;

// Undo step names.
constexpr UINT kStrUndoTimeSignature = 44068;
constexpr UINT kStrUndoKeySignature = 44069;
constexpr UINT kStrUndoTempo = 44111;
constexpr UINT kStrUndoText = 44126;
constexpr UINT kStrUndoChannel = 44140;
constexpr UINT kStrUndoVoice = 44095;
constexpr UINT kStrUndoVelocity = 44143;
constexpr UINT kStrUndoInstrument = 44144;
constexpr UINT kStrUndoChannelPressure = 44145;
constexpr UINT kStrUndoKeyPressure = 44146;
constexpr UINT kStrUndoControllerValue = 44147;
constexpr UINT kStrUndoPitchBend = 44148;
constexpr UINT kStrUndoMidiEvent = 44149;
constexpr UINT kStrUndoSmpte = 44150;
constexpr UINT kStrUndoStartTime = 44152;
constexpr UINT kStrUndoDuration = 44153;
constexpr UINT kStrUndoInsertEvent = 44181;
constexpr UINT kStrUndoDeleteEvent = 44182;
constexpr UINT kStrUndoInsertInstrument = 44179;
constexpr UINT kStrUndoDeleteInstrument = 44180;
constexpr UINT kStrUndoAddTrack = 44170;
constexpr UINT kStrUndoRemoveTrack = 44171;
constexpr UINT kStrUndoStaffName = 44133;
constexpr UINT kStrUndoCreateStaff = 44112;

// Names the song gives its own objects.
constexpr UINT kStrPercussion = 63037;
constexpr UINT kStrAutoDrumTrack = 46406;
} // namespace vl::midi

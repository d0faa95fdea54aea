/*
 * Gives each recording and metronome setting a typed getter and a matching setter, so that callers
 * work with bool and int instead of setting numbers. Getters take no owner and go through flag()
 * or value(); setters name their target and go through setFlag() or setValue(). Those four private
 * functions are the one place where an id meets the settings store. The class keeps no state of
 * its own.
 */
#pragma once
// CRecordingSettings: the program settings that recording and the metronome read. The getters read the
// program's settings (the registered defaults when none are installed); the setters write into the given
// owner, which stores them when its set persists.

#include "platform/core/Types.h"

class IPropertiesOwner;

class CRecordingSettings
{
public:
    // A getter and its setter must name the same entry, or a value would be written under one
    // number and read under another. The numbers are written out one by one, so a new entry put in
    // the middle does not shift the rest.
    enum Id : UINT {
        kEcho = 1429,
        kExternalClock = 1430,
        kMetronome = 1431,
        kAccentClick = 1432,
        kBeatClicks = 1433,
        kAccentNote = 1434,
        kNormalNote = 1435,
        kAccentVelocity = 1436,
        kNormalVelocity = 1437,
        kMetronomePort = 1438,
        kMetronomeChannel = 1439,
        kSynchroStart = 1440,
        kCountInBars = 1441,
    };

    static bool GetEcho() { return flag(kEcho); }
    static bool GetExternalClock() { return flag(kExternalClock); }
    static bool GetMetronome() { return flag(kMetronome); }
    static bool GetAccentClick() { return flag(kAccentClick); }
    static bool GetBeatClicks() { return flag(kBeatClicks); }
    static int GetAccentNote() { return value(kAccentNote); }
    static int GetNormalNote() { return value(kNormalNote); }
    static int GetAccentVelocity() { return value(kAccentVelocity); }
    static int GetNormalVelocity() { return value(kNormalVelocity); }
    static int GetMetronomePort() { return value(kMetronomePort); }
    static int GetMetronomeChannel() { return value(kMetronomeChannel); }
    static bool GetSynchroStart() { return flag(kSynchroStart); }
    static int GetCountInBars() { return value(kCountInBars); }

    // After SetEcho(owner, true), GetEcho() still asks the program's settings and not `owner`.
    static void SetEcho(IPropertiesOwner& owner, bool on) { setFlag(owner, kEcho, on); }
    static void SetExternalClock(IPropertiesOwner& owner, bool on) { setFlag(owner, kExternalClock, on); }
    static void SetMetronome(IPropertiesOwner& owner, bool on) { setFlag(owner, kMetronome, on); }
    static void SetAccentClick(IPropertiesOwner& owner, bool on) { setFlag(owner, kAccentClick, on); }
    static void SetBeatClicks(IPropertiesOwner& owner, bool on) { setFlag(owner, kBeatClicks, on); }
    // The number is handed on as it comes; no range is checked at this level.
    static void SetAccentNote(IPropertiesOwner& owner, int note) { setValue(owner, kAccentNote, note); }
    static void SetNormalNote(IPropertiesOwner& owner, int note) { setValue(owner, kNormalNote, note); }
    static void SetAccentVelocity(IPropertiesOwner& owner, int v) { setValue(owner, kAccentVelocity, v); }
    static void SetNormalVelocity(IPropertiesOwner& owner, int v) { setValue(owner, kNormalVelocity, v); }
    static void SetMetronomePort(IPropertiesOwner& owner, int port) { setValue(owner, kMetronomePort, port); }
    static void SetMetronomeChannel(IPropertiesOwner& owner, int ch)
    {
        setValue(owner, kMetronomeChannel, ch);
    }
    static void SetSynchroStart(IPropertiesOwner& owner, bool on) { setFlag(owner, kSynchroStart, on); }
    static void SetCountInBars(IPropertiesOwner& owner, int bars) { setValue(owner, kCountInBars, bars); }

private:
    // Defined out of line, so this header needs only the forward declaration of IPropertiesOwner.
    static bool flag(Id id);
    static int value(Id id);
    static void setFlag(IPropertiesOwner& owner, Id id, bool on);
    // An int does not convert to Id, so swapping the setting and its value is a compile error.
    static void setValue(IPropertiesOwner& owner, Id id, int value);
};

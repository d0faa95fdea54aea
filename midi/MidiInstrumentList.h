#pragma once
// CMidiInstrumentList: the instruments of a document (or of a song without document, such as the MIDI
// clipboard's). It owns them, hands out new ones with the document's object ids, keeps the one solo
// instrument and the shared percussion instrument, and brings the channel router up to date when
// instruments come into or go out of use.

#include <cstdint>
#include <vector>

class CMidi;
class CMidiInstrument;
class CUndoTransaction;
class IMidiSongHost;

class CMidiInstrumentList
{
public:
    // `host` gives the object ids and the song's document; null for a list without document.
    explicit CMidiInstrumentList(IMidiSongHost* host = nullptr);
    ~CMidiInstrumentList();
    CMidiInstrumentList(const CMidiInstrumentList&) = delete;
    CMidiInstrumentList& operator=(const CMidiInstrumentList&) = delete;

    IMidiSongHost* GetHost() const { return m_host; }
    // The song that uses the list.
    void SetOwnSong(CMidi* song) { m_ownSong = song; }
    CMidi* GetSong() const { return m_ownSong; }

    const std::vector<CMidiInstrument*>& GetInstruments() const { return m_instruments; }
    int GetCount() const { return static_cast<int>(m_instruments.size()); }
    CMidiInstrument* CreateInstrument();
    // Takes an instrument into the list once; an instrument without id gets the next one.
    void AddInstrument(CMidiInstrument* instrument);
    bool Contains(const CMidiInstrument* instrument) const;
    CMidiInstrument* FindById(std::uint32_t id) const;
    // Destroys an instrument of the list. An instrument that events still use stays (false); a staff voice
    // that plays it lets go of it first.
    bool DeleteInstrument(CMidiInstrument* instrument);
    CMidiInstrument* FindByChannel(std::uint8_t channel);

    CMidiInstrument* GetSoloInstrument() const { return m_solo; }
    void SetSoloInstrument(CMidiInstrument* instrument);
    CMidiInstrument* GetPercussionInstrument();
    bool HasPercussionInstrument() const { return m_percussion != nullptr; }
    // The score's choice of program name set; 0 without a score.
    int GetNameKind() const;

    void MarkAllForRouting();
    // False while the router plays one of the list's instruments.
    bool UpdateRouting();
    void UpdateFromEvents(int tick);
    void SendAllInitialSettings() const;
    void SendSustainOffAll() const;
    // Deletes, within one group of `undo`, every instrument that no event uses except the percussion one.
    void DeleteUnused(CUndoTransaction* undo);
    // Destroys every instrument; the song's events must be gone already.
    void DeleteAll();

    // A new id, unused in the list.
    std::uint32_t nextId();

private:
    std::vector<CMidiInstrument*> m_instruments;
    CMidiInstrument* m_solo = nullptr;
    CMidiInstrument* m_percussion = nullptr;
    IMidiSongHost* m_host;
    CMidi* m_ownSong = nullptr;
    std::uint32_t m_lastId = 0;
};

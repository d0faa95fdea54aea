#pragma once
// IScoreHost: what the score model needs of the document that owns it (the score document implements
// it): the score that edits run against, the counter new objects draw their ids from, the records that
// the score file carries for the document, and the host of the score's MIDI twin. The model never
// names the document itself, so it builds and runs without windows (tests, fuzz targets, tools).

#include <cstdint>

class CPaletteStateRecord;
class CScore;
class IMidiSongHost;
class IPropertiesOwner;

class IScoreHost
{
public:
    // Null while the document holds no score.
    virtual CScore* GetScore() const = 0;
    virtual std::uint32_t* GetIdCounter() = 0;
    // The document's settings and palette state, read from and written to its score file; null when the
    // host keeps none.
    virtual IPropertiesOwner* GetDocumentSettings() = 0;
    virtual CPaletteStateRecord* GetPaletteStateRecord() = 0;
    // The host of the score's MIDI song; null when it has none.
    virtual IMidiSongHost* GetMidiSongHost() = 0;
    // An edit opens in a transaction of this host, before it draws an id: a host that left part of its
    // document to be made when first needed (an opened score's song) makes it now.
    virtual void PrepareForEdit() {}

protected:
    ~IScoreHost() = default;
};

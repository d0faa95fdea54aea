#pragma once
// The two halves of the link between a score object and its twin in the MIDI song. Each side holds a
// peer pointer; linking replaces an earlier peer on both sides, and unlinking or destroying either side
// clears the other's back pointer when it still points here.

class CMidiSyncObject;

class CScoreSyncObject
{
public:
    CScoreSyncObject() = default;
    CScoreSyncObject(const CScoreSyncObject&) = delete;
    CScoreSyncObject& operator=(const CScoreSyncObject&) = delete;
    virtual ~CScoreSyncObject();
    virtual void UnlinkPeer();

    void LinkPeer(CMidiSyncObject* peer);
    CMidiSyncObject* GetPeer() const { return m_peer; }

private:
    friend class CMidiSyncObject;
    CMidiSyncObject* m_peer = nullptr;
};

class CMidiSyncObject
{
public:
    CMidiSyncObject() = default;
    CMidiSyncObject(const CMidiSyncObject&) = delete;
    CMidiSyncObject& operator=(const CMidiSyncObject&) = delete;
    virtual ~CMidiSyncObject();
    virtual void UnlinkPeer();

    void LinkPeer(CScoreSyncObject* peer);
    CScoreSyncObject* GetPeer() const { return m_peer; }

private:
    friend class CScoreSyncObject;
    CScoreSyncObject* m_peer = nullptr;
};

/*
 * Keeps the peer pointers of a score object and its MIDI twin in step, with new links made in
 * CScoreSyncObject::LinkPeer.
 */
#include "midi/SyncObject.h"

CScoreSyncObject::~CScoreSyncObject()
{
    CScoreSyncObject::UnlinkPeer();
}

void CScoreSyncObject::UnlinkPeer()
{
    if (m_peer && m_peer->m_peer == this)
        m_peer->m_peer = nullptr;
    m_peer = nullptr;
}

void CScoreSyncObject::LinkPeer(CMidiSyncObject* peer)
{
    if (peer == m_peer && (!peer || peer->m_peer == this))
        return;
    // Both sides drop their earlier peers first, so no third object keeps pointing at either of
    // them.
    UnlinkPeer();
    if (peer) {
        peer->UnlinkPeer();
        peer->m_peer = this;
    }
    m_peer = peer;
}

CMidiSyncObject::~CMidiSyncObject()
{
    CMidiSyncObject::UnlinkPeer();
}

void CMidiSyncObject::UnlinkPeer()
{
    if (m_peer && m_peer->m_peer == this)
        m_peer->m_peer = nullptr;
    m_peer = nullptr;
}

void CMidiSyncObject::LinkPeer(CScoreSyncObject* peer)
{
    if (peer)
        peer->LinkPeer(this);
    else
        UnlinkPeer();
}

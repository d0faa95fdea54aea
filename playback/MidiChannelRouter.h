#pragma once
// CMidiChannelRouter: routes the instruments of the open songs to MIDI devices and channels. It holds no
// routing yet; the application creates it at start-up and deletes it at exit.

class CMidiChannelRouter
{
};

#pragma once
// Connects the message queue to Qt's event loop: a post wakes the main thread through an event file
// descriptor, and whichever Qt loop runs (the main loop, a modal loop, a Qt dialog) delivers the queued
// messages. GetMessage loops wait in Qt's event processing, so widgets stay alive meanwhile.

namespace vl {
// Installs the pump once; needs a QApplication. Windows call it when they are created.
void ensureMessagePump();
} // namespace vl

#pragma once
// The program with new score and MIDI documents, and the document's commands run and asked for their state
// as the application routes them.

#include "app/DocumentCommands.h"
#include "platform/msg/CmdUI.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalTestSupport.h"

namespace vl::test {

class DocumentCommandsFixture : public AppFixture
{
protected:
    void TearDown() override
    {
        cancelPendingSteps();
        AppFixture::TearDown();
    }
    CVelmora4Doc* newScore()
    {
        DialogAnswer ok("OK");
        return dynamic_cast<CVelmora4Doc*>(scoreTemplate()->OpenDocumentFile(nullptr));
    }
    CVelmora4Doc* newMidi()
    {
        app->OnCmdMsg(ID_FILE_NEW_MIDI, CN_COMMAND, nullptr, nullptr);
        POSITION pos = midiTemplate()->GetFirstDocPosition();
        CDocument* last = nullptr;
        while (pos)
            last = midiTemplate()->GetNextDoc(pos);
        return dynamic_cast<CVelmora4Doc*>(last);
    }
    // As the application routes them: the commands of the document.
    static void command(CVelmora4Doc& doc, UINT id)
    {
        CDocumentCommands commands(doc);
        commands.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    }
    static CCmdUI state(CVelmora4Doc& doc, UINT id)
    {
        CDocumentCommands commands(doc);
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(&commands, TRUE);
        return ui;
    }
};

} // namespace vl::test

#pragma once
// What the MIDI view tests share: a document whose song is built in the test (parts of 4/4 systems, tracks
// and notes), and an overview of it in a shown frame window (offscreen) that paints on demand.

#include "app/Velmora4Doc.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midiedit/MidiOverView.h"
#include "midiedit/MidiViewOpener.h"
#include "platform/docview/FrameWnd.h"
#include "tests/view/ScoreWindowFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

namespace vl::test {

// A song of `parts` parts, each with its own first track and `tracks` further tracks over `systems` 4/4
// systems of 480 ticks.
struct SongDocument
{
    explicit SongDocument(int parts = 1, int tracks = 2, int systems = 4)
    {
        doc.m_bAutoDelete = FALSE;
        song = doc.GetMidi();
        song->SetDocument(&doc);
        for (int p = 0; p < parts; ++p) {
            CMidiPart* part = song->CreatePart(p);
            for (int t = 1; t <= tracks; ++t)
                part->InsertTrack(t, new CMidiTrack(song->AllocateObjectId(), part, false));
            for (int s = 0; s < systems; ++s)
                part->AppendSystem(true);
        }
    }
    CMidiPart* part(int index = 0) const { return song->GetPart(index); }
    // A note of the track (index in the part) at a song tick.
    CMidiNote* note(int track, int tick, int key, int duration, int partIndex = 0)
    {
        CMidiSystem* system = part(partIndex)->FindSystemAt(tick, false);
        auto* n = new CMidiNote(song->AllocateObjectId(), key, 90, tick - system->GetStartTick(), duration);
        system->GetMeasureAt(track)->AddEvent(n);
        return n;
    }

    ProgramSettings settings;
    CVelmora4Doc doc;
    CMidi* song = nullptr;
};

// An overview of the document in a frame of the given size, showing its first part.
struct MidiWindow
{
    explicit MidiWindow(CVelmora4Doc& document, int width = 600, int height = 300)
    {
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CMidiOverView);
        context.m_pCurrentDoc = &document;
        frame = new CFrameWnd;
        frame->Create(nullptr, "MIDI", WS_OVERLAPPEDWINDOW, CRect(0, 0, width, height), nullptr, nullptr, 0,
                      &context);
        frame->ShowWindow(SW_SHOW);
        frame->widget()->resize(width, height);
        QCoreApplication::processEvents();
        view = dynamic_cast<CMidiOverView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
        frame->SetActiveView(view);
        view->OnInitialUpdate();
        document.InitMidiView(view, nullptr, nullptr);
    }
    // A frame the view closed itself is set to null first.
    ~MidiWindow()
    {
        if (frame)
            frame->DestroyWindow();
        QCoreApplication::processEvents();
    }
    MidiWindow(const MidiWindow&) = delete;
    MidiWindow& operator=(const MidiWindow&) = delete;

    QImage paint()
    {
        view->Invalidate(FALSE);
        view->UpdateWindow();
        QImage* image = view->backingImage();
        return image ? image->copy() : QImage();
    }
    // The colour at a client pixel of the last paint.
    static COLORREF at(const QImage& image, int x, int y)
    {
        const QRgb p = image.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }
    // Posts a mouse message at the client point as the window system would, and lets it arrive.
    void post(UINT message, int x, int y, WPARAM flags = 0)
    {
        view->PostMessage(message, flags, MAKELPARAM(x, y));
        QCoreApplication::processEvents();
    }
    CFrameWnd* frame = nullptr;
    CMidiOverView* view = nullptr;
};

} // namespace vl::test

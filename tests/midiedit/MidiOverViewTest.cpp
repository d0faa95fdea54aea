// The overview's framework, cells and painting: zoom and geometry, the cells a rebuild makes from the
// song, what a paint shows, the document's hints and the commands.

#include "elements/StemChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/SynchronizeHint.h"
#include "midi/DurationEvent.h"
#include "midi/MidiHints.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTrack.h"
#include "midiedit/MidiClipboard.h"
#include "midiedit/MidiMeasureRect.h"
#include "midiedit/MidiRect.h"
#include "platform/gdi/DC.h"
#include "playback/PlaybackHints.h"
#include "score/Score.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/midiedit/MidiViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

using vl::test::MidiWindow;
using vl::test::SongDocument;

namespace {
// The painting tests compare pixels with these colours for exact equality, so a change of the
// view's grid or selection colours has to be made here too.
constexpr COLORREF kBeat = RGB(128, 128, 224), kBar = RGB(160, 0, 0), kShade = RGB(180, 180, 180);

// The index is not checked against the row's size, so callers pass one that the song is known to
// give. The reference points into the view's own rows; do not hold it across an update that
// rebuilds the cells.
const CMidiMeasureRect& cellAt(const CMidiViewBase& view, int row, int index)
{
    return *std::next(view.GetRows()[static_cast<size_t>(row)].begin(), index);
}
} // namespace

TEST(MidiViewGeometry, ZoomLimitsMarginsAndSnap)
{
    SongDocument s;
    MidiWindow w(s.doc);
    CMidiOverView& v = *w.view;
    // The x zoom is held between 0.01 and 400 and the y zoom between 0.1 and 100. The NaN row runs
    // while x still stands at 0.01 from the second row, so the 400 it expects cannot be left over
    // from the first.
    const struct
    {
        double set;
        bool y;
        double expect;
    } zooms[] = {{500, false, 400.0}, {0.001, false, 0.01}, {0.05, true, 0.1}, {1000, true, 100.0},
                 {std::nan(""), false, 400.0}};
    for (const auto& z : zooms) {
        // Without this paint a dirty flag raised by an earlier row would satisfy the check below
        // by itself.
        w.paint(); // clears the dirty flags
        if (z.y)
            v.SetZoomY(z.set);
        else
            v.SetZoomX(z.set);
        EXPECT_DOUBLE_EQ(z.y ? v.GetZoomY() : v.GetZoomX(), z.expect) << z.set;
        EXPECT_TRUE(z.y ? v.IsZoomYDirty() : v.IsZoomXDirty()) << z.set;
    }
    // Both sizes have a lower limit of 5, so 3 and 0 end up the same.
    v.SetRulerHeight(3);
    v.SetHeaderWidth(0);
    EXPECT_EQ(v.GetRulerHeight(), 5);
    EXPECT_EQ(v.GetHeaderWidth(), 5);

    s.song->SetSnapCommand(22406); // quarter notes: 120 ticks
    ASSERT_EQ(v.GetSnapStep(), 120);
    // Snapping goes to the nearest step, not down: 170 is 50 ticks past 120 and 70 short of 240,
    // while 181 is just beyond the halfway point 180.
    EXPECT_EQ(v.SnapTime(170, 0), 120);
    EXPECT_EQ(v.SnapTime(181, 0), 240);
    // The second argument 175 wins here because it lies 6 ticks from 181, nearer than the grid's
    // 240, which is 59 away.
    EXPECT_EQ(v.SnapTime(181, 175), 175);
    s.song->SetSnapCommand(22401); // no snap
    EXPECT_EQ(v.SnapTime(181, 0), 181);
}

TEST(MidiViewGeometry, ClientAndLogicalRoundTrip)
{
    // Forty measures of 480 ticks are 9600 pixels wide at zoom 0.5, which leaves room for the
    // scroll by 100.
    SongDocument s(1, 2, 40);
    MidiWindow w(s.doc);
    CMidiOverView& v = *w.view;
    v.SetZoom(0.5, 0.25);
    v.ScrollToPixels(100, 0);
    // Each tick and unit here maps to a whole pixel at these zooms, so the way back gives the
    // exact value without a rounding error. Tick 480 and unit 256 give x = 240 + 50 - 100 = 190
    // and y = 64 + 20 = 84, and tick 0 lands at -50, left of the window, and still converts back.
    const struct
    {
        int tick, units;
    } cases[] = {{0, 0}, {480, 256}, {1000, 300}, {2000, 512}};
    for (const auto& c : cases) {
        const CPoint client = v.TimeToClient(c.tick, c.units);
        EXPECT_EQ(client, CPoint(static_cast<int>(c.tick * 0.5) + 50 - 100, static_cast<int>(c.units * 0.25) + 20));
        EXPECT_EQ(v.ClientToLogical(client.x, client.y), CPoint(c.tick, c.units));
    }
    const CRect logical(480, 0, 960, 256);
    EXPECT_EQ(v.ClientRectToLogical(v.LogicalRectToClient(logical)), logical);
}

TEST(MidiViewGeometry, AZoomToAnEmptyBandLeavesTheZoom)
{
    SongDocument s;
    MidiWindow w(s.doc);
    CMidiOverView& v = *w.view;
    CRect client;
    v.GetClientRect(&client);
    // A band without width or height has no zoom to derive, since it would divide by zero; both
    // factors stay at their starting 0.25.
    v.ZoomToRect(CRect(100, 100, 100, 100));
    EXPECT_DOUBLE_EQ(v.GetZoomX(), 0.25);
    EXPECT_DOUBLE_EQ(v.GetZoomY(), 0.25);
    // The band starts where the header (50) and the ruler (20) end. Its 120 by 64 pixels divided
    // by 0.25 give the 480 ticks and 256 units, which then fill the client area that header and
    // ruler leave free.
    v.ZoomToRect(CRect(50, 20, 170, 84)); // 480 ticks by 256 units
    EXPECT_DOUBLE_EQ(v.GetZoomX(), (client.Width() - 50) / 480.0);
    EXPECT_DOUBLE_EQ(v.GetZoomY(), (client.Height() - 20) / 256.0);
}

TEST(MidiViewCells, AMultiMeasureRestGivesACellPerBar)
{
    SongDocument s(1, 1, 2);
    // The bar count is set before the window exists, because the cells are built from the song as
    // it stands then. Two measures, the first standing for three bars, give 3 + 1 cells.
    s.part()->GetFirstSystem()->SetBarCount(3);
    MidiWindow w(s.doc);
    const auto& row = w.view->GetRows()[1];
    ASSERT_EQ(row.size(), 4u);
    const CMidiMeasure* rest = s.part()->GetFirstSystem()->GetMeasureAt(1);
    // The three cells share one measure but not its place: they follow each other at 0, 480 and
    // 960 ticks, each one bar wide.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cellAt(*w.view, 1, i).GetMeasure(), rest);
        EXPECT_EQ(cellAt(*w.view, 1, i).left, 480 * i);
        EXPECT_EQ(cellAt(*w.view, 1, i).right, 480 * (i + 1));
    }
}

TEST(MidiViewCells, PitchRangeAndBarsOfARow)
{
    SongDocument s(1, 2, 2);
    s.note(1, 0, 60, 100);
    s.note(1, 120, 71, 100);
    // A wide range: every key 2 units high, grown at the row's edges.
    s.note(2, 0, 0, 100);
    s.note(2, 120, 127, 100);
    MidiWindow w(s.doc);
    const auto& ranges = w.view->GetPitchRanges();
    // The keys 60 to 71 get a margin below and above. The range from 58 to 74 spans 16 steps, and
    // the row's 256 units divided by 16 give the scale of 16 units a step.
    EXPECT_EQ(ranges[1].low, 58);
    EXPECT_EQ(ranges[1].high, 74);
    EXPECT_DOUBLE_EQ(ranges[1].scale, 16.0);
    const CMidiRect& c60 = *cellAt(*w.view, 1, 0).GetRects()[0];
    // Key 60 is two steps above the low end, so its centre lies at 256 - 2 * 16 = 224, and the bar
    // reaches one step of 16 units to either side.
    EXPECT_EQ(c60.top, 208);
    EXPECT_EQ(c60.bottom, 240);
    EXPECT_EQ(c60.left, 0);
    EXPECT_EQ(c60.right, 100);
    const auto& wide = cellAt(*w.view, 2, 0).GetRects();
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0]->bottom, 256); // key 0 at the bottom edge, shifted up
    EXPECT_EQ(wide[0]->Height(), 10);
    EXPECT_EQ(wide[1]->top, 9); // key 127: 4 units grown by 3 at each end
    EXPECT_EQ(wide[1]->bottom, 19);
}

TEST(MidiViewCells, ATieAcrossABarLineGivesLinkedPiecesThatLightTogether)
{
    SongDocument s(1, 1, 2);
    // The first note ends at tick 480, exactly where the second starts in the next measure. The
    // tie is made before the window, so the first build of the cells already links the two bars.
    CMidiNote* first = s.note(1, 360, 64, 120);
    CMidiNote* second = s.note(1, 480, 64, 120);
    ASSERT_TRUE(first->SetTiedTo(second));
    MidiWindow w(s.doc);
    auto* a = dynamic_cast<CMidiRect*>(first->FindViewItem(w.view));
    auto* b = dynamic_cast<CMidiRect*>(second->FindViewItem(w.view));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetNextPiece(), b);
    EXPECT_EQ(b->GetPrevPiece(), a);
    // The highlight is set on the later piece and read on the earlier one, which shows that it
    // travels backwards along the links too.
    b->Highlight(true);
    EXPECT_EQ(a->GetHighlightCount(), 1);
    // The bounds cover the whole tied chain, from 360 to 480 + 120 = 600, and not just the piece
    // that is asked.
    EXPECT_EQ(a->GetBounds(), CRect(360, a->top, 600, a->bottom));
    b->Highlight(false);
    // The second call has no highlight left to take away; the count stops at 0 and does not go
    // negative, which would swallow the next highlight.
    b->Highlight(false);
    EXPECT_EQ(a->GetHighlightCount(), 0);
}

TEST(MidiViewCells, LinksThatFormARingStillEnd)
{
    CMidiRect a(nullptr), b(nullptr);
    a.SetNextPiece(&b);
    b.SetNextPiece(&a); // damaged: a ring
    // A walk that waited for a null link would go round forever. The counts of exactly 1 show that
    // each piece is visited once, and not twice by way of both directions.
    a.Highlight(true);
    EXPECT_EQ(a.GetHighlightCount(), 1);
    EXPECT_EQ(b.GetHighlightCount(), 1);
    // Both links are cut before the locals go out of scope, so neither rect is destroyed while the
    // other still points to it.
    a.Unlink();
    b.Unlink();
}

TEST(MidiViewCells, ADestroyedNoteLeavesItsBarWithoutEvent)
{
    SongDocument s(1, 1, 1);
    CMidiNote* note = s.note(1, 0, 60, 100);
    MidiWindow w(s.doc);
    const CMidiRect* bar = cellAt(*w.view, 1, 0).GetRects()[0];
    ASSERT_EQ(bar->GetEvent(), note);
    // The note goes without any hint to the view, so the bar stays in its cell and just loses its
    // event. The paint below has to cope with such a bar.
    delete note;
    EXPECT_EQ(bar->GetEvent(), nullptr);
    w.paint();
}

TEST(MidiViewPaint, GridLinesSelectionAndRuler)
{
    SongDocument s(1, 1, 3);
    MidiWindow w(s.doc, 600, 200);
    // 4/4 at 480 ticks, 120 a beat, zoom 0.25: beats every 30 pixels, bars every 120.
    CMidiMeasure* second = s.part()->GetSystem(1)->GetMeasureAt(1);
    // Select takes the whole measure, and SelectRange then narrows it to its tick 240 up to the
    // end, which is what -1 stands for here.
    second->Select();
    second->SelectRange(240, -1, ~0u);
    const QImage image = w.paint();
    const int grid = 50, y = 20 + 40; // header width, ruler height, inside the first row
    for (int beat : {30, 60, 90})
        EXPECT_EQ(MidiWindow::at(image, grid + beat, y), kBeat) << beat;
    // The line at the end of the measure is drawn in the bar colour, not as a fourth beat.
    EXPECT_EQ(MidiWindow::at(image, grid + 120, y), kBar);
    // The second measure is shaded from its middle (tick 720, pixel 180) to its end.
    EXPECT_EQ(MidiWindow::at(image, grid + 170, y + 5), RGB(255, 255, 255));
    EXPECT_EQ(MidiWindow::at(image, grid + 185, y + 5), kShade);
    EXPECT_EQ(MidiWindow::at(image, grid + 235, y + 5), kShade);
    // Past the song the grid goes on in cells of the last width.
    EXPECT_EQ(MidiWindow::at(image, grid + 480, y), kBar);
    // The song ends at 3 * 120 = 360 pixels, so 390 is the first beat of the cell that continues
    // the grid.
    EXPECT_EQ(MidiWindow::at(image, grid + 390, y), kBeat);
}

TEST(MidiViewPaint, NarrowRulerCellsGetNoNumber)
{
    SongDocument s(1, 1, 1);
    MidiWindow w(s.doc);
    const struct
    {
        int width;
        bool number;
    } cases[] = {{3, false}, {2, false}, {30, true}};
    for (const auto& c : cases) {
        QImage image(60, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc;
        // The cell is drawn straight into a small image, without the window's paint. The image is
        // detached before its pixels are read.
        dc.attachImage(&image);
        w.view->DrawRulerCell(&dc, nullptr, 10, 10 + c.width, 8);
        dc.detachImage();
        // Ink is any pixel that is not white, with the alpha byte masked off. The column at the
        // cell's right edge is left out, so that a dividing line there does not count as a number.
        int ink = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                if (x != 10 + c.width && (image.pixel(x, y) & 0xffffff) != 0xffffff)
                    ++ink;
        EXPECT_EQ(ink > 0, c.number) << c.width;
    }
}

TEST(MidiViewPaint, ABeatOfNoTicksDrawsNoBeatLines)
{
    SongDocument s(1, 1, 1);
    // A system whose time signature gives no beat: the grid still paints and ends.
    s.part()->GetFirstSystem()->SetTimeSignature(0, 4, 24, 8);
    MidiWindow w(s.doc);
    // The real check is that paint returns at all: a loop that steps by a beat of no ticks would
    // not reach the end of the cell.
    EXPECT_FALSE(w.paint().isNull());
}

TEST(MidiViewHints, PlayHighlightInBothLayers)
{
    SongDocument s(1, 1, 1);
    CMidiNote* note = s.note(1, 0, 60, 100);
    MidiWindow w(s.doc);
    auto* bar = dynamic_cast<CMidiRect*>(note->FindViewItem(w.view));
    ASSERT_TRUE(bar);
    for (int layer : {CMidiView::kEditLayer, CMidiView::kPlaybackLayer}) {
        w.view->SetLayerMode(layer);
        // The plain update may replace the bars, so the pointer from before is not used again and
        // the bar is looked up anew.
        w.view->OnUpdate(nullptr, 0, nullptr);
        bar = dynamic_cast<CMidiRect*>(note->FindViewItem(w.view));
        CPlayHighlight on(CMidiEventCursor(), note, nullptr, true);
        w.view->OnUpdate(nullptr, CPlayHighlight::kKind, &on);
        EXPECT_EQ(bar->GetHighlightCount(), 1) << layer;
        const QImage image = w.paint();
        const CRect r = w.view->LogicalRectToClient(bar->GetViewRect());
        // The sample lies two pixels inside the left edge at half height, clear of the bar's
        // outline. The note of 100 ticks is 25 pixels wide here.
        EXPECT_EQ(MidiWindow::at(image, r.left + 2, (r.top + r.bottom) / 2), CMidiRect::kHighlight) << layer;
        CPlayHighlight off(CMidiEventCursor(), note, nullptr, false);
        w.view->OnUpdate(nullptr, CPlayHighlight::kKind, &off);
        EXPECT_EQ(bar->GetHighlightCount(), 0) << layer;
    }
}

TEST(MidiViewHints, PlayTimeScrollsAndANegativeTimeForgetsTheLine)
{
    SongDocument s(1, 1, 40);
    MidiWindow w(s.doc, 600, 200);
    w.paint();
    CPlayTimeHint far(s.song, {4800}, 0, true);
    w.view->OnUpdate(nullptr, CPlayTimeHint::kKind, &far);
    // 4800 ticks at zoom 0.25 are 1200 pixels, so the view scrolls until the play time stands at
    // the left edge of the grid.
    EXPECT_EQ(w.view->GetScrollPosition().x, 1200);
    EXPECT_EQ(w.view->GetPlayLineTime(), 4800);
    CPlayTimeHint none(s.song, {-1}, 0, true);
    w.view->OnUpdate(nullptr, CPlayTimeHint::kKind, &none);
    EXPECT_EQ(w.view->GetPlayLineTime(), -1);
}

TEST(MidiViewHints, RemovingTheOnlyPartClosesTheFrame)
{
    SongDocument s(1, 1, 1);
    auto w = std::make_unique<MidiWindow>(s.doc);
    w->frame = nullptr; // the view closes it
    s.song->RemovePart(s.part(), true);
    // Pending events are run first, because closing the window may be finished through the event
    // loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.doc.GetFirstViewPosition(), nullptr);
}

TEST(MidiViewHints, RemovingTheOnlyPartClosesEveryWindowOfIt)
{
    SongDocument s(1, 1, 1);
    auto a = std::make_unique<MidiWindow>(s.doc);
    auto b = std::make_unique<MidiWindow>(s.doc);
    // Both fixtures let go of their frames before the part is removed. The view list can end up
    // empty only if each of the two windows has closed.
    a->frame = b->frame = nullptr; // the views close them
    s.song->RemovePart(s.part(), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.doc.GetFirstViewPosition(), nullptr);
}

TEST(MidiViewHints, RemovingTheShownPartShowsTheNext)
{
    SongDocument s(3, 1, 1);
    MidiWindow w(s.doc);
    // Held as a pointer, because index 1 may mean another part once the first is gone.
    CMidiPart* second = s.part(1);
    s.song->RemovePart(s.part(0), true);
    EXPECT_EQ(w.view->GetPart(), second);
    EXPECT_FALSE(w.view->GetRows().empty());
}

TEST(MidiViewHints, ARemovedTrackTakesItsCellsAlong)
{
    SongDocument s(1, 2, 2);
    // The note gives the doomed row a bar, so the removal has to take down more than empty cells.
    // Rows 0 and 1 remain.
    s.note(2, 0, 60, 100);
    MidiWindow w(s.doc);
    s.part()->RemoveTrack(s.part()->GetTrack(2), true);
    EXPECT_EQ(w.view->GetRows().size(), 2u);
    EXPECT_FALSE(w.paint().isNull());
}

TEST(MidiViewHints, SameTimeRangeKeepsTwoViewsInStep)
{
    SongDocument s(1, 1, 40);
    MidiWindow a(s.doc), b(s.doc);
    a.view->ScrollToPixels(240, 0);
    EXPECT_EQ(b.view->GetScrollPosition().x, 0);
    // The setting is changed while both windows are open and works from the next scroll on. The
    // second view then jumps from 0 to 480, the first one's position, and not by its step of 240.
    s.settings.owner.SetSettingBool(CMidiViewBase::kSettingSameTimeRange, true);
    a.view->ScrollToPixels(480, 0);
    EXPECT_EQ(b.view->GetScrollPosition().x, 480);
}

TEST(MidiOverViewCommands, SelectAllDeleteTrackAndPages)
{
    SongDocument s(3, 2, 1);
    MidiWindow w(s.doc);
    CMidiOverView& v = *w.view;
    v.SendMessage(WM_COMMAND, 57642);
    EXPECT_TRUE(s.part()->GetTrack(1)->IsSelected());
    EXPECT_TRUE(s.part()->GetTrack(2)->IsSelected());
    // Two tracks selected: no Delete Track.
    v.SendMessage(WM_COMMAND, 22460);
    EXPECT_EQ(s.part()->GetTrackCount(), 3);
    // Everything is deselected first, so that track 2 is the one selected track and the command
    // applies.
    s.song->DeselectAll(true);
    s.part()->GetTrack(2)->SelectAll(true);
    EXPECT_EQ(v.GetSelectedTrack(), s.part()->GetTrack(2));
    v.SendMessage(WM_COMMAND, 22460);
    EXPECT_EQ(s.part()->GetTrackCount(), 2);
    EXPECT_EQ(v.GetRows().size(), 2u);

    v.SendMessage(WM_COMMAND, 32807); // previous page at the first part: stays
    EXPECT_EQ(v.GetPart(), s.part(0));
    v.SendMessage(WM_COMMAND, 32808);
    v.SendMessage(WM_COMMAND, 32808);
    EXPECT_EQ(v.GetPart(), s.part(2));
    v.SendMessage(WM_COMMAND, 32808); // at the last part: stays
    EXPECT_EQ(v.GetPart(), s.part(2));
}

TEST(MidiOverViewCommands, CopyAndPasteRunThroughTheClipboardAndPasteIsOneUndoStep)
{
    SongDocument s(1, 1, 4);
    s.note(1, 0, 60, 240);
    s.note(1, 240, 62, 240);
    MidiWindow w(s.doc);
    CMidiOverView& v = *w.view;
    // (song tick, key) of the notes of the part's track 1.
    auto notes = [&s] {
        // A note's time counts from the start of its measure, so the measure's start tick is added
        // to compare places in the song.
        std::vector<std::pair<int, int>> found;
        for (CMidiMeasure* m = s.part()->GetTrack(1)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (auto* n = dynamic_cast<CMidiNote*>(e))
                    found.emplace_back(m->GetStartTick() + n->GetTime(), n->GetKey());
        return found;
    };
    const std::vector<std::pair<int, int>> before = {{0, 60}, {240, 62}};
    ASSERT_EQ(notes(), before);

    v.SendMessage(WM_COMMAND, 57642); // Select All
    v.SendMessage(WM_COMMAND, 57634); // Copy
    ASSERT_FALSE(GetMidiClipboard().IsEmpty());
    EXPECT_EQ(notes(), before);
    // The first copied note lands on the cursor and the others keep their distance: 960 + 0 and
    // 960 + 240 = 1200.
    s.song->SetCursorTime(960);
    v.SendMessage(WM_COMMAND, 57637); // Paste at the time cursor
    const std::vector<std::pair<int, int>> pasted = {{0, 60}, {240, 62}, {960, 60}, {1200, 62}};
    EXPECT_EQ(notes(), pasted);
    // A single Undo has to remove both pasted notes, which it could not do if each were a step of
    // its own.
    ASSERT_TRUE(s.doc.GetUndoList().Undo());
    EXPECT_EQ(notes(), before);
    ASSERT_TRUE(s.doc.GetUndoList().Redo());
    EXPECT_EQ(notes(), pasted);
}

TEST(MidiOverViewCommands, CutOfAStaffsNotesRewritesItsScoreMeasureInTheSameStep)
{
    vl::test::ProgramSettings settings;
    vl::test::ScoreGrid score(1, 2);
    // The document is part of a local object, so the framework must not delete it when its last
    // view closes.
    score.document.m_bAutoDelete = FALSE;
    CUndoTransaction& t = score.transaction();
    t.Begin(1);
    ASSERT_NE(score.at(0, 0)->InsertNoteAt(&t, 60, 0.0, 0x80, 0), nullptr);
    ASSERT_NE(score.at(0, 0)->InsertNoteAt(&t, 64, 0.5, 0x80, 0), nullptr);
    t.End();
    CMidi* song = score.document.GetMidi();
    song->SetDocument(&score.document);
    // Linking the score to the song gives the track its notes; the two asserts below make sure
    // both sides start with two, so that the zeros after the cut mean something.
    score.document.GetScore()->LinkMidi(song);
    CMidiTrack* track = song->GetPart(0)->GetTrack(1);
    // Heads of the staff's first measure, and notes of its track's first measure.
    auto heads = [&score] {
        // Heads are reached from measure to column to voice slot to stem. Chunks of other kinds
        // and slots without a stem fail the cast and are passed over.
        size_t count = 0;
        for (CMeasureChunk* chunk : score.at(0, 0)->GetChunks())
            if (auto* column = dynamic_cast<CVerticalEventChunk*>(chunk))
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                    if (auto* stem = dynamic_cast<CStemChunk*>(column->GetVoiceElement(slot)))
                        count += stem->GetNotes().size();
        return count;
    };
    auto notes = [track] {
        size_t count = 0;
        for (CMidiTrackEvent* e : track->GetFirstMeasure()->GetEvents())
            count += dynamic_cast<CMidiNote*>(e) != nullptr;
        return count;
    };
    ASSERT_EQ(heads(), 2u);
    ASSERT_EQ(notes(), 2u);

    MidiWindow w(score.document);
    // Counted after the setup, whose insertion is a transaction of its own. One more step at the
    // end therefore covers Select All and Cut together, with the score's change inside it.
    const int steps = score.undo().GetUndoCount();
    w.view->SendMessage(WM_COMMAND, 57642); // Select All
    w.view->SendMessage(WM_COMMAND, 57635); // Cut
    EXPECT_EQ(heads(), 0u);
    EXPECT_EQ(notes(), 0u);
    EXPECT_FALSE(GetMidiClipboard().IsEmpty());
    ASSERT_EQ(score.undo().GetUndoCount(), steps + 1);

    // One Undo brings back the heads and the track's notes together; if the two sides were
    // recorded apart, one of them would still be empty here.
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(heads(), 2u);
    EXPECT_EQ(notes(), 2u);
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(heads(), 0u);
    EXPECT_EQ(notes(), 0u);
}

// The event field editors in a small host window, driven by real key events.
#include "midiedit/MidiParamEdit.h"

#include "midiedit/MidiColorParamCombo.h"
#include "midiedit/MidiParamCombo.h"

#include "midi/MidiNumericParam.h"
#include "midi/MidiStringParam.h"
#include "platform/dlg/MessageBox.h"
#include "platform/msg/Messages.h"
#include "platform/wnd/WindowMessageMap.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <memory>
#include <vector>

namespace {

// The window that owns the editor, as the event list does: it counts completions and parent keys.
class Host : public CWnd
{
public:
    // The parameters named by the completion messages, in order of arrival; comparing the whole
    // list checks both the number of messages and their sender.
    std::vector<CMidiParam*> completions;
    std::vector<UINT> keys;

    // The message carries the edited parameter's address in lParam, so the owner can tell which
    // field is finished.
    LRESULT OnCompletion(WPARAM, LPARAM lParam)
    {
        completions.push_back(reinterpret_cast<CMidiParam*>(lParam));
        return 0;
    }
    void OnKeyDown(UINT key, UINT, UINT) { keys.push_back(key); }
    DECLARE_MESSAGE_MAP()
};

// Without these entries the base class would handle both messages, and the tests would see neither
// completions nor forwarded keys.
BEGIN_MESSAGE_MAP(Host, CWnd)
ON_MESSAGE(CMidiParamEdit::kCompletionMessage, OnCompletion)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

// A number 0-127 without an event.
std::unique_ptr<CMidiParam> number(int value)
{
    // With a null event an applied value changes the parameter alone, and no song is needed.
    return std::make_unique<CMidiNumericBoundParam>(value, 0, 127, nullptr, 5);
}

// Completions are posted, not sent, so they arrive only when the event loop runs. The full 100 ms
// are waited out even after a first message, so that an unwanted second one would show up and an
// empty list really means silence.
void spin()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// An edit control over a given parameter, inside a host that records what it is told. The
// destructor takes down the child before its parent.
struct EditorFixture
{
    explicit EditorFixture(std::unique_ptr<CMidiParam> made)
        : owned(std::move(made)), param(*owned), edit(&param)
    {
        EXPECT_TRUE(host.Create(nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 200, 60), nullptr, 0));
        EXPECT_TRUE(edit.Create(CRect(5, 5, 150, 25), &host, 100));
    }
    ~EditorFixture()
    {
        edit.DestroyWindow();
        host.DestroyWindow();
    }
    // Null if the edit's widget were not a QLineEdit.
    QLineEdit* line() { return qobject_cast<QLineEdit*>(edit.widget()); }
    // A key as the keyboard gives it: press (with its character) and release.
    void key(Qt::Key k, const char* text = "")
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString::fromUtf8(text));
        QApplication::sendEvent(line(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString::fromUtf8(text));
        QApplication::sendEvent(line(), &release);
    }
    std::string text()
    {
        CString value;
        edit.GetWindowText(value);
        return value.c_str();
    }

    // The order matters, as members are initialised in the order of declaration: the reference is
    // bound to the object behind owned, and the edit then takes its address.
    Host host;
    std::unique_ptr<CMidiParam> owned;
    CMidiParam& param;
    CMidiParamEdit edit;
};

} // namespace

TEST(CMidiParamEdit, OnlyAllowedCharactersAreTyped)
{
    EditorFixture f(number(64));
    EXPECT_EQ(f.text(), "64");
    // At the end of "64", so that Backspace removes the 4 and the 1 then makes "61".
    f.line()->setCursorPosition(2);
    const int beeps = vl::beepCount();
    f.key(Qt::Key_A, "a");
    EXPECT_EQ(f.text(), "64");
    EXPECT_EQ(vl::beepCount() - beeps, 1);
    // Backspace brings a character of its own that is not a digit, yet it must pass the filter
    // without a beep.
    f.key(Qt::Key_Backspace, "\b");
    f.key(Qt::Key_1, "1");
    EXPECT_EQ(f.text(), "61");
    EXPECT_EQ(vl::beepCount() - beeps, 1);
}

TEST(CMidiParamEdit, EnterAppliesAndPostsOneCompletion)
{
    const struct
    {
        const char* typed;
        CMidiParam::EditState state;
        int value;
    } cases[] = {
        {"100", CMidiParam::EditState::Applied, 100},
        // A number beyond the range takes the nearer bound.
        {"200", CMidiParam::EditState::Applied, 127},
        // A refused text ends the edit all the same; the parameter keeps its value.
        {"2x0", CMidiParam::EditState::Editing, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EditorFixture f(number(64));
        // Setting the text from code goes round the check on typed keys, which is how "2x0" gets
        // into the field at all.
        f.line()->setText(c.typed);
        f.key(Qt::Key_Return, "\r");
        spin();
        // The message comes for refused text too, so it says that the edit is over, not that it
        // succeeded; the owner has to look at the edit state.
        EXPECT_EQ(f.host.completions, std::vector<CMidiParam*>{&f.param});
        EXPECT_EQ(f.param.GetEditState(), c.state);
        EXPECT_EQ(f.param.GetValue(), c.value);
        // A second Enter before the owner ends the edit posts nothing more.
        f.key(Qt::Key_Return, "\r");
        spin();
        EXPECT_EQ(f.host.completions.size(), 1u);
    }
}

TEST(CMidiParamEdit, EscapeCancelsWithoutCompletion)
{
    EditorFixture f(number(64));
    f.line()->setText("12");
    f.key(Qt::Key_Escape, "\x1b");
    // Gives a posted message the time to arrive, so that the empty list below proves something.
    spin();
    EXPECT_EQ(f.param.GetEditState(), CMidiParam::EditState::Cancelled);
    EXPECT_EQ(f.param.GetValue(), 64);
    EXPECT_TRUE(f.host.completions.empty());
}

TEST(CMidiParamEdit, LosingTheFocusAppliesOrBeepsAndStays)
{
    EditorFixture f(number(64));
    f.line()->setText("3x");
    const int beeps = vl::beepCount();
    // The message is sent directly, so the test does not depend on which window really has the
    // focus.
    f.edit.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(vl::beepCount() - beeps, 1);
    // After refused text the edit stays open, and the corrected 30 can still be applied by leaving
    // again.
    EXPECT_EQ(f.param.GetEditState(), CMidiParam::EditState::Editing);
    f.line()->setText("30");
    f.edit.SendMessage(WM_KILLFOCUS, 0, 0);
    spin();
    EXPECT_EQ(f.param.GetEditState(), CMidiParam::EditState::Applied);
    EXPECT_EQ(f.param.GetValue(), 30);
    EXPECT_TRUE(f.host.completions.empty()); // the edit tells nothing when it is left
}

TEST(CMidiParamEdit, TheListKeysGoToTheParentAndTheirCharactersAreTyped)
{
    EditorFixture f(std::make_unique<CMidiStringParam>("a", nullptr, 5));
    // After the "a", so that the typed characters are appended to it.
    f.line()->setCursorPosition(1);
    // The codes of these characters equal the virtual key codes of Down, Page Up, Page Down and
    // Up: "(" is 0x28, as is VK_DOWN. Taken for keys they would move the owner's list instead of
    // being typed.
    for (const char* typed : {"(", "!", "\"", "&"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::ShiftModifier, QString::fromUtf8(typed));
        QApplication::sendEvent(f.line(), &press);
    }
    f.key(Qt::Key_Up);
    f.key(Qt::Key_PageDown);
    spin();
    EXPECT_EQ(f.text(), "a(!\"&");
    // The real navigation keys reach the parent in the order pressed and leave the text as it was.
    EXPECT_EQ(f.host.keys, (std::vector<UINT>{VK_UP, VK_NEXT}));
}

namespace {

// Both list editors over a field of choices 0-3, opened on 2, in the same host window.
template <class Combo> struct ListEditorFixture
{
    // The entries are added once the window exists, and ShowValue comes last, because it can
    // select the entry for the value 2 only when that entry is there. In this field the index of
    // an entry equals its value.
    ListEditorFixture() : param(2, 0, 3, nullptr, 5), combo(&param)
    {
        EXPECT_TRUE(host.Create(nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 200, 120), nullptr, 0));
        EXPECT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, CRect(5, 5, 150, 100), &host, 100));
        for (int i = 0; i < 4; ++i)
            add(i);
        combo.ShowValue();
    }
    ~ListEditorFixture()
    {
        combo.DestroyWindow();
        host.DestroyWindow();
    }
    // The kind of list is chosen at compile time, since each one has its own way to add an entry.
    // The format pads the number, so index 0 becomes "  1".
    void add(int i)
    {
        CString name;
        name.Format(" %2u", i + 1);
        if constexpr (std::is_same_v<Combo, CMidiColorParamCombo>)
            combo.AddColor(RGB(40 * i, 0, 0), name);
        else
            combo.AddString(name);
    }
    QComboBox* box() { return qobject_cast<QComboBox*>(combo.widget()); }
    void key(Qt::Key k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(box(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(box(), &release);
    }
    // Changing the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so it is emitted by hand.
    void choose(int index)
    {
        box()->setCurrentIndex(index);
        Q_EMIT box()->activated(index);
    }

    Host host;
    CMidiNumericBoundParam param;
    Combo combo;
};

// The same rules for both kinds of list. Each block opens a fixture of its own on the value 2, so
// no edit state, completion or selection passes from one case to the next.
template <class Combo> void checkListEditor(const char* picture)
{
    {
        SCOPED_TRACE("opening and Enter");
        ListEditorFixture<Combo> f;
        EXPECT_EQ(f.combo.GetCurSel(), 2);
        f.host.widget()->grab().toImage().save(QString::fromStdString(vl::test::picturePath(picture)));
        f.combo.SetCurSel(1);
        f.key(Qt::Key_Return);
        // The second Enter comes before the owner has ended the edit and must not post again.
        f.key(Qt::Key_Return);
        spin();
        EXPECT_EQ(f.param.GetEditState(), CMidiParam::EditState::Applied);
        EXPECT_EQ(f.param.GetValue(), 1);
        EXPECT_EQ(f.host.completions, std::vector<CMidiParam*>{&f.param});
    }
    {
        SCOPED_TRACE("Enter without a choice");
        ListEditorFixture<Combo> f;
        // With -1 nothing is selected. Here Enter neither applies nor posts, unlike in the text
        // edit, where refused text still ends the edit.
        f.combo.SetCurSel(-1);
        f.key(Qt::Key_Return);
        spin();
        EXPECT_EQ(f.param.GetEditState(), CMidiParam::EditState::Editing);
        EXPECT_TRUE(f.host.completions.empty());
    }
    {
        SCOPED_TRACE("Escape");
        ListEditorFixture<Combo> f;
        // The selection is moved first, so that the value 2 afterwards shows that Escape dropped
        // the new choice.
        f.combo.SetCurSel(0);
        f.key(Qt::Key_Escape);
        spin();
        EXPECT_EQ(f.param.GetEditState(), CMidiParam::EditState::Cancelled);
        EXPECT_EQ(f.param.GetValue(), 2);
        EXPECT_TRUE(f.host.completions.empty());
    }
    {
        SCOPED_TRACE("a new choice");
        ListEditorFixture<Combo> f;
        // Picking an entry ends the edit by itself, with no Enter.
        f.choose(3);
        spin();
        EXPECT_EQ(f.param.GetValue(), 3);
        EXPECT_EQ(f.host.completions, std::vector<CMidiParam*>{&f.param});
    }
    {
        SCOPED_TRACE("typed characters");
        ListEditorFixture<Combo> f;
        const int beeps = vl::beepCount();
        // A letter is not among a number's characters: it beeps and chooses nothing.
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(f.box(), &letter);
        EXPECT_EQ(vl::beepCount() - beeps, 1);
        // The refused letter must not fall through to the list's own search by typed text and move
        // the selection.
        EXPECT_EQ(f.combo.GetCurSel(), 2);
        QKeyEvent digit(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
        QApplication::sendEvent(f.box(), &digit);
        EXPECT_EQ(vl::beepCount() - beeps, 1); // a digit is typed without a beep
        // A refused character of a key without a key code of its own beeps too.
        QKeyEvent parenthesis(QEvent::KeyPress, Qt::Key_ParenLeft, Qt::ShiftModifier, "(");
        QApplication::sendEvent(f.box(), &parenthesis);
        EXPECT_EQ(vl::beepCount() - beeps, 2);
    }
    {
        SCOPED_TRACE("leaving the list");
        ListEditorFixture<Combo> f;
        // Leaving without a choice cannot be applied, so it beeps and the edit goes on; the choice
        // made below then lets the next leave succeed.
        f.combo.SetCurSel(-1);
        const int beeps = vl::beepCount();
        f.combo.SendMessage(WM_KILLFOCUS);
        EXPECT_EQ(vl::beepCount() - beeps, 1);
        EXPECT_EQ(f.param.GetEditState(), CMidiParam::EditState::Editing);
        f.combo.SetCurSel(0);
        f.combo.SendMessage(WM_KILLFOCUS);
        spin();
        EXPECT_EQ(f.param.GetEditState(), CMidiParam::EditState::Applied);
        EXPECT_EQ(f.param.GetValue(), 0);
        // Leaving applies like Enter: the owner is told, once.
        f.combo.SendMessage(WM_KILLFOCUS);
        spin();
        EXPECT_EQ(f.host.completions, std::vector<CMidiParam*>{&f.param});
        EXPECT_EQ(vl::beepCount() - beeps, 1);
    }
}

} // namespace

TEST(CMidiParamCombo, EnterEscapeANewChoiceAndLeavingEndTheEditThroughTheParameter)
{
    checkListEditor<CMidiParamCombo>("midi-param-combo.png");
}

TEST(CMidiColorParamCombo, EnterEscapeANewChoiceAndLeavingEndTheEditThroughTheParameter)
{
    checkListEditor<CMidiColorParamCombo>("midi-colour-param-combo.png");
}

TEST(CMidiColorParamCombo, ItsSelectionFieldIsAsHighAsTheParentsFont)
{
    // One small and one large font, so that a fixed height could not fit both.
    for (int pixels : {11, 30}) {
        SCOPED_TRACE(pixels);
        Host host;
        ASSERT_TRUE(
            host.Create(nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 200, 120), nullptr, 0));
        QFont font = host.widget()->font();
        font.setPixelSize(pixels);
        // The parent gets its font before the list is created, because the list takes its height
        // from the parent at that point.
        host.widget()->setFont(font);
        CMidiNumericBoundParam param(2, 0, 3, nullptr, 5);
        CMidiColorParamCombo combo(&param);
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(5, 5, 150, 100), &host, 100));
        const int height = QFontMetrics(font).height();
        // The index -1 asks for the height of the selection field, not of a row in the list. No
        // entries were added, so the height comes from the font alone.
        EXPECT_EQ(combo.GetItemHeight(-1), height);
        // The widget must be at least that high as well, or the text in the field would be cut
        // off.
        EXPECT_GE(combo.widget()->height(), height);
        combo.DestroyWindow();
        host.DestroyWindow();
    }
}

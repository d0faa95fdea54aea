/*
 * Gives a text field the Win32 edit interface on top of two different Qt widgets. Create picks the
 * widget from the style, and the other methods find out which one it is by casting widget(), so
 * there is no separate flag to keep in step. Messages sent to the control end in the same methods
 * that direct callers use. Text and focus changes travel the other way, as notifications to the
 * parent.
 */
#include "platform/dlg/Edit.h"

#include "platform/dlg/QtText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextCursor>

IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    QWidget* widget = nullptr;
    if (dwStyle & ES_MULTILINE) {
        auto* text = new QPlainTextEdit;
        text->setReadOnly(dwStyle & ES_READONLY);
        // Without ES_AUTOHSCROLL long lines wrap at the widget's width instead of scrolling.
        text->setLineWrapMode((dwStyle & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                         : QPlainTextEdit::WidgetWidth);
        // Text changed by the program is reported too, not only typing, so a parent that changes
        // the text in its EN_CHANGE handler is entered again. With the widget as context, the
        // connection ends when the widget does.
        QObject::connect(text, &QPlainTextEdit::textChanged, text, [this] { notifyParent(EN_CHANGE); });
        widget = text;
    } else {
        auto* line = new QLineEdit;
        line->setReadOnly(dwStyle & ES_READONLY);
        if (dwStyle & ES_PASSWORD)
            line->setEchoMode(QLineEdit::Password);
        line->setAlignment((dwStyle & ES_RIGHT)    ? Qt::AlignRight
                           : (dwStyle & ES_CENTER) ? Qt::AlignHCenter
                                                   : Qt::AlignLeft);
        // The pattern also matches an empty text, so the field can be cleared. The line edit owns
        // the validator and deletes it.
        if (dwStyle & ES_NUMBER)
            line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), line));
        QObject::connect(line, &QLineEdit::textChanged, line, [this] { notifyParent(EN_CHANGE); });
        widget = line;
    }
    return createControl(widget, dwStyle, rect, pParentWnd, nID);
}

void CEdit::SetWindowText(LPCTSTR lpszString)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget()))
        line->setText(vl::toQt(lpszString));
    else if (auto* text = qobject_cast<QPlainTextEdit*>(widget()))
        text->setPlainText(vl::toQt(lpszString));
}

void CEdit::GetWindowText(CString& rString) const
{
    if (auto* line = qobject_cast<QLineEdit*>(widget()))
        rString = vl::fromQt(line->text());
    else if (auto* text = qobject_cast<QPlainTextEdit*>(widget()))
        rString = vl::fromQt(text->toPlainText());
    else
        rString = "";
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget())) {
        const int length = static_cast<int>(line->text().size());
        // (0, -1) selects everything; a start of -1 removes the selection.
        if (nStartChar < 0) {
            line->deselect();
            return;
        }
        // Both ends are cut to the text: (2, 100) on five characters gives start 2 and end 5.
        // setSelection wants a start and a length, here 3.
        const int end = nEndChar < 0 ? length : std::min(nEndChar, length);
        const int start = std::min(nStartChar, length);
        line->setSelection(start, end - start);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget())) {
        QTextCursor cursor = text->textCursor();
        const int length = static_cast<int>(text->toPlainText().size());
        if (nStartChar < 0) {
            cursor.clearSelection();
        } else {
            // The first call sets anchor and position together; the second moves only the
            // position, which spans the selection.
            cursor.setPosition(std::min(nStartChar, length));
            cursor.setPosition(nEndChar < 0 ? length : std::min(nEndChar, length), QTextCursor::KeepAnchor);
        }
        // textCursor returned a copy, so the selection changes only when it is handed back.
        text->setTextCursor(cursor);
    }
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    nStartChar = nEndChar = 0;
    if (auto* line = qobject_cast<QLineEdit*>(widget())) {
        if (line->hasSelectedText()) {
            nStartChar = line->selectionStart();
            nEndChar = line->selectionEnd();
        } else {
            // QLineEdit reports -1 as the selection start when nothing is selected, so the cursor
            // position is used for both ends.
            nStartChar = nEndChar = line->cursorPosition();
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget())) {
        nStartChar = text->textCursor().selectionStart();
        nEndChar = text->textCursor().selectionEnd();
    }
}

// Both Qt calls replace the selected text, or insert at the cursor when nothing is selected.
void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget()))
        line->insert(vl::toQt(lpszNewText));
    else if (auto* text = qobject_cast<QPlainTextEdit*>(widget()))
        text->insertPlainText(vl::toQt(lpszNewText));
}

// Zero or less restores 32767, the default length of QLineEdit. Text already longer than a new
// limit is cut. A multi-line field is left as it is.
void CEdit::LimitText(int nChars)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget()))
        line->setMaxLength(nChars > 0 ? nChars : 32767);
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget()))
        line->setReadOnly(bReadOnly);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(widget()))
        text->setReadOnly(bReadOnly);
    return TRUE;
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case EM_SETSEL:
        SetSel(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case EM_GETSEL: {
        int start = 0, end = 0;
        GetSel(start, end);
        // The start goes in the low word and the end in the high word: 2 and 5 come back as
        // 0x00050002.
        return MAKELRESULT(start, end);
    }
    case EM_REPLACESEL:
        ReplaceSel(reinterpret_cast<LPCTSTR>(lParam));
        return 0;
    case EM_LIMITTEXT:
        LimitText(static_cast<int>(wParam));
        return 0;
    case EM_SETREADONLY:
        return SetReadOnly(static_cast<BOOL>(wParam));
    case WM_SETFOCUS:
        notifyParent(EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notifyParent(EN_KILLFOCUS);
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

#pragma once
// Tests of the page setup dialogs: a private user data folder (so a private page layout library), the
// program's texts, and steps that drive the modal dialogs one after the other as a user would.

#include "dialogs/pages/DialogDocumentPageSetup.h"
#include "dialogs/pages/PageTemplateSettings.h"
#include "host/settings/PropertiesOwner.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/host/settings/SettingsStoreFixture.h"

#include <QComboBox>
#include <QListWidget>

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vl::test {

class PageDialogs : public SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_oldData = old;
        setenv("XDG_DATA_HOME", m_data.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldData.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
        IPropertiesOwner::SetProgramSettings(nullptr);
        SettingsStoreFixture::TearDown();
    }

    std::string libraryPath() const { return m_data.file("Velmora/Pages/pages.vlp"); }
    std::string libraryBytes() const { return readFile(libraryPath()); }

    TempDir m_data;
    std::string m_oldData;
};

struct Step
{
    std::function<bool()> ready;
    std::function<void()> action;
    int timeoutMs = kStepTimeoutMs;
};

// Runs each step once its condition holds, in order. A step whose condition never holds fails the test
// and cancels the modal windows; the steps after it are dropped.
inline void runSteps(std::vector<Step> steps)
{
    if (steps.empty())
        return;
    Step first = steps.front();
    steps.erase(steps.begin());
    whenReady(
        first.ready,
        [first, steps] {
            first.action();
            runSteps(steps);
        },
        first.timeoutMs);
}

template <class Dialog> Dialog* shown()
{
    return dynamic_cast<Dialog*>(shownModalDialog());
}
template <class Dialog> std::function<bool()> whenShown()
{
    return [] { return shown<Dialog>() != nullptr; };
}

// A control's text and whether it is enabled, as the user sees them.
inline std::string textOf(CWnd& dialog, int id)
{
    CString text;
    dialog.GetDlgItem(id)->GetWindowText(text);
    return text.c_str();
}

inline bool enabled(CWnd& dialog, int id)
{
    return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

inline void postClick(CWnd& dialog, int id)
{
    ::PostMessage(dialog.GetDlgItem(id)->GetSafeHwnd(), BM_CLICK, 0, 0);
}

inline QComboBox* comboOf(CWnd& dialog, int id)
{
    return qobject_cast<QComboBox*>(dialog.GetDlgItem(id)->widget());
}

// Chooses the entry with this text as a user would; false when the list has none.
inline bool choose(CWnd& dialog, int id, const char* text)
{
    QComboBox* combo = comboOf(dialog, id);
    const int i = combo ? combo->findText(QString::fromUtf8(text), Qt::MatchExactly) : -1;
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    Q_EMIT combo->activated(i);
    return true;
}

inline std::vector<std::string> entries(CWnd& dialog, int id)
{
    std::vector<std::string> texts;
    if (QComboBox* combo = comboOf(dialog, id)) {
        for (int i = 0; i < combo->count(); ++i)
            texts.push_back(combo->itemText(i).toStdString());
    } else if (auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(id)->widget())) {
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->item(i)->text().toStdString());
    }
    return texts;
}

inline std::string selected(CWnd& dialog, int id)
{
    if (QComboBox* combo = comboOf(dialog, id))
        return combo->currentIndex() < 0 ? std::string() : combo->currentText().toStdString();
    auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(id)->widget());
    return list && list->currentRow() >= 0 && list->currentItem()->isSelected()
               ? list->currentItem()->text().toStdString()
               : std::string();
}

inline void selectRow(CWnd& dialog, int id, int row)
{
    qobject_cast<QListWidget*>(dialog.GetDlgItem(id)->widget())->setCurrentRow(row);
}

} // namespace vl::test

/*
 * Checks BrowseForFolder by answering its dialog from a hook: an accepted dialog gives 1 and puts
 * the chosen folder in the path, a cancelled one gives 2 and leaves the path as it was.
 */
#include "app/FolderBrowser.h"

#include "platform/core/StringTable.h"
#include "platform/dlg/CommonDialogs.h"
#include "tests/support/TempDir.h"

#include <QDialog>
#include <QFileDialog>
#include <gtest/gtest.h>

namespace {

TEST(BrowseForFolder, GivesTheChosenFolderOrLeavesThePathOnCancel)
{
    vl::StringTable::instance().loadText("990001\tChoose a folder\n", "test", nullptr);
    vl::test::TempDir start, chosen;
    QString shownTitle;
    // Returning true accepts the dialog, and returning false cancels it.
    vl::setCommonDialogHook([&](QDialog& d) {
        auto& files = static_cast<QFileDialog&>(d);
        shownTitle = files.windowTitle();
        EXPECT_EQ(files.directory().absolutePath(), QString::fromStdString(start.path()));
        files.setDirectory(QString::fromStdString(chosen.path()));
        files.selectFile(QString::fromStdString(chosen.path()));
        return true;
    });
    CString path(start.path());
    EXPECT_EQ(BrowseForFolder(990001, path), 1);
    EXPECT_EQ(path, CString(chosen.path()));
    EXPECT_EQ(shownTitle, "Choose a folder");

    vl::setCommonDialogHook([](QDialog&) { return false; });
    EXPECT_EQ(BrowseForFolder(990001, path), 2);
    EXPECT_EQ(path, CString(chosen.path()));
    // The hook outlives this test unless it is cleared, and would answer later dialogs.
    vl::setCommonDialogHook(nullptr);
}

} // namespace

// The document's "Instrument Templates..." command: the dialog edits a copy of the score's templates, and
// OK changes the score in one undo step.
#include "tests/app/AppFixture.h"

#include "dialogs/templates/InstrumentTemplatesDialog.h"
#include "score/Score.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vl::test;

namespace {

using InstrumentTemplatesCommand = AppFixture;

TEST_F(InstrumentTemplatesCommand, OkIsOneUndoStepAndCancelChangesNothing)
{
    ASSERT_TRUE(start());
    const std::string source = dir.file("piano.xml");
    // The test works on a copy, so the shared test data stays unchanged.
    std::filesystem::copy_file(sourceDir() + "/tests/data/musicxml/piano.xml", source);
    auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(source.c_str()));
    ASSERT_NE(doc, nullptr);
    CScore* score = doc->GetScore();
    ASSERT_NE(score, nullptr);
    // This is a copy, not a reference, so it keeps the old templates while the command changes the
    // score.
    const CInstrumentTemplateTable before = score->GetInstrumentTemplates();

    // The steps are set up before the command, because the dialog is modal and
    // OnInstrumentTemplates returns only after it closes. Add opens the new row's name for
    // editing. The first OK only ends that edit, the last step waits until no column is being
    // edited, and the second OK closes the dialog.
    runSteps({{whenShown<CInstrumentTemplatesDialog>(),
               [] { postClick(*shown<CInstrumentTemplatesDialog>(), CInstrumentTemplatesDialog::kAdd); }},
              {[] {
                   auto* d = shown<CInstrumentTemplatesDialog>();
                   return d && d->GetEditColumn() == CInstrumentTemplatesDialog::kName;
               },
               [] { postClick(*shown<CInstrumentTemplatesDialog>(), IDOK); }},
              {[] {
                   return shown<CInstrumentTemplatesDialog>()->GetEditColumn() ==
                          CInstrumentTemplatesDialog::kNone;
               },
               [] { postClick(*shown<CInstrumentTemplatesDialog>(), IDOK); }}});
    doc->OnInstrumentTemplates();
    EXPECT_EQ(score->GetInstrumentTemplates().GetCount(), before.GetCount() + 1);
    ASSERT_TRUE(doc->GetUndoList().CanUndo());
    ASSERT_TRUE(doc->GetUndoList().Undo());
    // A single Undo brings back the whole table, so the change was one step.
    EXPECT_EQ(score->GetInstrumentTemplates(), before);

    runSteps({{whenShown<CInstrumentTemplatesDialog>(),
               [] { postClick(*shown<CInstrumentTemplatesDialog>(), IDCANCEL); }}});
    doc->OnInstrumentTemplates();
    EXPECT_EQ(score->GetInstrumentTemplates(), before);
    // The earlier change was already undone, so anything left to undo here would come from the
    // cancelled dialog.
    EXPECT_FALSE(doc->GetUndoList().CanUndo());
    doc->OnCloseDocument();
}

} // namespace

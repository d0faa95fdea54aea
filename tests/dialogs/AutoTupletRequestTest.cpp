// The auto-tuplet question: asked only while the document suggests auto tuplets, answered Yes or No, its
// check box switching the suggestion off whatever the answer.

#include "dialogs/AutoTupletRequest.h"

#include "app/settings/DocumentCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/CheckedMessageBox.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using vl::dialogs::AutoTupletRequest;

// Goes through both answers with and without the tick, then the case where the setting is already
// off. The answer and the setting are checked separately, since No with a tick must return false
// and still switch the suggestion off.
TEST(AutoTupletRequest, AsksOnlyWhileTheDocumentSuggestsAndTheBoxStopsIt)
{
    struct Case
    {
        bool suggest;
        int button;
        bool tick;
        // Empty means the question was not asked, which is different from false, the answer No.
        std::optional<bool> answer;
        bool suggestAfter;
    } cases[] = {
        {true, IDYES, false, true, true},           {true, IDNO, false, false, true},
        {true, IDYES, true, true, false},           {true, IDNO, true, false, false},
        {false, IDYES, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.suggest << " " << c.button << " " << c.tick);
        IPropertiesOwner document;
        BuildDocumentPreferences(document, {});
        document.SetPrefBool(AutoTupletRequest::kPrefSuggest, c.suggest);
        std::vector<vl::MessageBoxRequest> asked;
        vl::setMessageBoxHook([&](const vl::MessageBoxRequest& request) {
            asked.push_back(request);
            return c.button;
        });
        vl::setCheckBoxHook([&](const vl::MessageBoxRequest&, const CString&) { return c.tick; });
        EXPECT_EQ(AutoTupletRequest(nullptr).ask(&document, "Apply?"), c.answer);
        // Both hooks refer to variables of this round, so they are removed before those go out of
        // scope.
        vl::setMessageBoxHook(nullptr);
        vl::setCheckBoxHook(nullptr);
        // Fatal on purpose: front() below needs an element. When the suggestion is off, the hook
        // must not have been reached at all.
        ASSERT_EQ(asked.size(), c.suggest ? 1u : 0u);
        if (c.suggest) {
            EXPECT_EQ(asked.front().text, CString("Apply?"));
        }
        EXPECT_EQ(document.GetPrefBool(AutoTupletRequest::kPrefSuggest), c.suggestAfter);
    }
    // Without the document's settings nothing is asked.
    EXPECT_EQ(AutoTupletRequest(nullptr).ask(nullptr, "Apply?"), std::nullopt);
}

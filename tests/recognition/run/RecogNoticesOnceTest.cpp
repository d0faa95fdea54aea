// The page results' question sink of a recognition run: a notice once per run, questions always.

#include "recognition/run/RecogNoticesOnce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecogNoticesOnceRecorder final : public IQuestionSink
{
public:
    int AskQuestion(const CString& text, const CString&, UINT type) override
    {
        asked.push_back(text.str());
        return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDYES;
    }
    std::vector<std::string> asked;
};

} // namespace

TEST(CRecogNoticesOnce, TellsANoticeOnceAndAsksEveryQuestion)
{
    RecogNoticesOnceRecorder user;
    CRecogNoticesOnce pages(&user);
    // Three pages with chord names, and no chord library that reads.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(pages.AskQuestion("Can't load resource", "", MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(pages.AskQuestion("Another notice", "", MB_OK), IDOK);
    for (int page = 0; page < 2; ++page)
        EXPECT_EQ(pages.AskQuestion("Go on?", "", MB_YESNO), IDYES);
    EXPECT_EQ(user.asked, (std::vector<std::string>{"Can't load resource", "Another notice", "Go on?", "Go on?"}));
    // Without anyone to ask, boxes take their unanswered result.
    CRecogNoticesOnce nobody;
    EXPECT_EQ(nobody.AskQuestion("Go on?", "", MB_YESNO), IDNO);
}

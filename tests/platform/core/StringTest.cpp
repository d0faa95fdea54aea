/*
 * Exercises the string class on fixed texts: extraction and searching with arguments outside the
 * text, editing in place, tokenizing, comparing without case, and filling numbered placeholders.
 * The editing test is one chain in which each call works on the result of the one before, so a
 * changed step shifts every later expectation.
 */
#include "platform/core/String.h"

#include <gtest/gtest.h>

namespace {

TEST(CString, ExtractionClampsOutOfRangeArguments)
{
    const CString s("Velmora");
    EXPECT_EQ(s.Left(3), "Vel");
    EXPECT_EQ(s.Left(99), "Velmora");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(4), "mora");
    EXPECT_EQ(s.Mid(3), "mora");
    EXPECT_EQ(s.Mid(3, 2), "mo");
    EXPECT_EQ(s.Mid(10, 2), "");
    EXPECT_EQ(s.GetAt(50), '\0');
    EXPECT_EQ(s.Find('o'), 4);
    EXPECT_EQ(s.Find("ra"), 5);
    EXPECT_EQ(s.Find('x'), -1);
    // A start beyond the end finds nothing, though the text does hold an 'e'.
    EXPECT_EQ(s.Find('e', 99), -1);
    EXPECT_EQ(CString("a.b.c").ReverseFind('.'), 3);
}

TEST(CString, EditingMembers)
{
    CString s("  one two one  ");
    s.Trim();
    EXPECT_EQ(s, "one two one");
    // Replace and Remove return how many they changed: two words here, then the four letters 'e'
    // of "three two three".
    EXPECT_EQ(s.Replace("one", "three"), 2);
    EXPECT_EQ(s, "three two three");
    EXPECT_EQ(s.Remove('e'), 4);
    EXPECT_EQ(s, "thr two thr");
    s.MakeUpper();
    EXPECT_EQ(s, "THR TWO THR");
    s.Delete(3, 4);
    EXPECT_EQ(s, "THR THR");
    s.Insert(0, "x");
    EXPECT_EQ(s, "xTHR THR");

    CString f;
    f.Format("%d-%s-%04x", 7, "a", 255);
    EXPECT_EQ(f, "7-a-00ff");
    f.AppendFormat("/%c", 'z');
    EXPECT_EQ(f, "7-a-00ff/z");
}

TEST(CString, TokenizeWalksAllTokens)
{
    const CString s(";a;;bc;");
    int pos = 0;
    std::vector<std::string> tokens;
    // The position turns -1 only on the call that finds no token left, so it is tested after each
    // call and before the token is stored. Empty stretches between separators yield no token.
    for (CString t = s.Tokenize(";", pos); pos != -1; t = s.Tokenize(";", pos))
        tokens.push_back(t.str());
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "bc"}));
}

TEST(CString, CaseInsensitiveCompareAndSubstitution)
{
    EXPECT_EQ(CString("Score.ZAR").Right(4).CompareNoCase(".zar"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("abcd").CompareNoCase("ABC"), 0);
    // A placeholder may repeat, and one without an argument, here %3, stays as written.
    EXPECT_EQ(vl::substitute("Unknown chunk ('%1') in %2, %1 again; %3 stays", {"xyz", "file"}),
              "Unknown chunk ('xyz') in file, xyz again; %3 stays");
    EXPECT_EQ(vl::substitute("100%", {"x"}), "100%");
}

} // namespace

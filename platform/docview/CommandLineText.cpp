/*
 * Packs a command line into one string, takes it apart again, and carries out print commands.
 * joinArguments and splitArguments are inverses, so the arguments one start packs come out
 * unchanged in another, where parseArguments feeds them to a command object. printForAnotherStart
 * builds on printCommandFile, which keeps the printer name in a field of the application while the
 * print command runs.
 */
#include "platform/docview/CommandLineText.h"

#include "platform/core/StdIds.h"
#include "platform/docview/CommandLineInfo.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/Document.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/View.h"
#include "platform/docview/WinApp.h"

namespace vl {

std::string joinArguments(const std::vector<CString>& arguments)
{
    std::string text;
    for (const CString& argument : arguments) {
        const std::string& a = argument.str();
        if (!text.empty())
            text += ' ';
        // An empty argument fails this test too and is written as a pair of quotes, since it would
        // otherwise vanish when the text is split.
        if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
            text += a;
            continue;
        }
        text += '"';
        for (const char c : a)
            text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
    }
    return text;
}

std::vector<CString> splitArguments(const std::string& text)
{
    std::vector<CString> arguments;
    std::string current;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Tested before the plain quote case, or the first half of a doubled quote would end the
        // quoted part. The text "a""b" gives the single argument a"b.
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            current += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            // A quote starts an argument even when nothing stands inside, so "" yields an empty
            // one.
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument)
                arguments.emplace_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.emplace_back(current);
    return arguments;
}

void parseArguments(const std::vector<CString>& arguments, CCommandLineInfo& command)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const CString& arg = arguments[i];
        // A lone "-" or "/" is too short to be a flag and goes on as plain text.
        const bool flag = arg.GetLength() > 1 && (arg[0] == '-' || (arg[0] == '/' && arg.Find('/', 1) < 0));
        command.ParseParam(flag ? arg.c_str() + 1 : arg.c_str(), flag, i + 1 == arguments.size());
    }
}

bool isPrintCommand(const CCommandLineInfo& command)
{
    return command.m_nShellCommand == CCommandLineInfo::FilePrint ||
           command.m_nShellCommand == CCommandLineInfo::FilePrintTo;
}

CDocument* printCommandFile(CWinApp& app, const CCommandLineInfo& command)
{
    // SendMessage returns after the command has been handled, so the name can be set before it and
    // emptied below.
    app.m_strPrintToPrinter =
        command.m_nShellCommand == CCommandLineInfo::FilePrintTo ? command.m_strPrinterName : CString();
    CDocument* doc = app.OpenDocumentFile(command.m_strFileName);
    POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
    if (CView* view = pos ? doc->GetNextView(pos) : nullptr)
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    app.m_strPrintToPrinter.Empty();
    return doc;
}

void printForAnotherStart(CWinApp& app, const CCommandLineInfo& command)
{
    // Must be settled before the file is opened, because opening puts the document into a
    // template's list and it would then look as if it had been open all along.
    bool open = false;
    for (POSITION pos = app.GetFirstDocTemplatePosition(); pos && !open;) {
        CDocument* match = nullptr;
        open = app.GetNextDocTemplate(pos)->MatchDocType(command.m_strFileName, match) ==
               CDocTemplate::yesAlreadyOpen;
    }
    CDocument* doc = printCommandFile(app, command);
    if (doc && !open)
        doc->OnCloseDocument();
}

} // namespace vl

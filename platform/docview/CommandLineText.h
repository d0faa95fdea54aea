#pragma once
// A command line as one text, as a later start hands it to the running program, and the print commands
// that the running program carries out for it.

#include "platform/core/String.h"

#include <string>
#include <vector>

class CCommandLineInfo;
class CDocument;
class CWinApp;

namespace vl {

// The arguments joined by blanks, one holding a blank or a double quote put in double quotes with its
// quotes doubled (a lone path with a blank is thus the path in quotes); splitArguments takes it apart.
std::string joinArguments(const std::vector<CString>& arguments);
// Blanks separate arguments outside double quotes; inside them a doubled quote is one quote character.
std::vector<CString> splitArguments(const std::string& text);
// The arguments in order into the command, each told whether it is a flag ("/p" is one, "/home/a.zar"
// an absolute path).
void parseArguments(const std::vector<CString>& arguments, CCommandLineInfo& command);
bool isPrintCommand(const CCommandLineInfo& command);
// Opens the command's file and prints it on the command's printer (the default one for "/p") without a
// dialog. The document, or null when the file could not be opened.
CDocument* printCommandFile(CWinApp& app, const CCommandLineInfo& command);
// A print command handed over by a later start: printed as above, and the file closed again unless it
// was open already.
void printForAnotherStart(CWinApp& app, const CCommandLineInfo& command);

} // namespace vl

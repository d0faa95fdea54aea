#pragma once
// The program's settings: the "Program Preferences" tree (with the document-defaults pages at its end)
// and the settings set of values that the program and its dialogs remember. Both persist in the settings
// store, so the registry key must be set before they are built.

#include "platform/core/String.h"

class IPropertiesOwner;

// `pdfDriver` is the driver found at start-up (1 CutePDF Writer, 2 PDF995, 3 PDFCreator, 4 the built-in
// PDF printer, which then is the default "other" printer), the default of "Driver for 'Save as PDF' option".
void BuildProgramPreferences(IPropertiesOwner& owner, int pdfDriver);
// `pluginFolder` is the VST folder that the sound engine found at start-up, the default of its plug-ins.
// `persist` false: values set later stay in memory and never reach the settings store.
void BuildProgramSettings(IPropertiesOwner& owner, const CString& pluginFolder, bool persist = true);

#pragma once
// Registration of a document type with the desktop: a MIME type for the template's file extension and a
// desktop entry that opens such files with this program, both in the user's data home
// (mime/packages/ and applications/). Written only when the profile entry IDS_PROFILE_FILE_ASSOCIATION
// is 1, so that a program run from a build folder leaves the desktop alone by default.

#include "platform/core/Types.h"

// Reads the document template string (window title, document name, new-file name, filter name, filter
// extension, file type id, file type name) and registers its type. Stops at the first failed write and
// keeps what was written; nothing is shown to the user. True when both files were written.
bool RegisterFileAssociation(UINT templateStringId);

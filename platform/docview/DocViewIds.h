#pragma once
// String ids of the document/view layer's own texts (resources/strings/platform.tsv).

#define AFX_IDS_OPENFILE 0xF000
#define AFX_IDS_SAVEFILE 0xF001
#define AFX_IDS_UNTITLED 0xF002
#define AFX_IDP_ASK_TO_SAVE 0xF003
#define AFX_IDS_ALLFILTER 0xF004
#define AFX_IDP_FAILED_TO_OPEN_DOC 0xF00A

#pragma once
// The settings of a score document: its preferences tree ("Document Preferences") and the pages of
// document defaults that the program's preferences hold under the same ids, so that a value set there is
// what new documents start with.

#include "platform/core/String.h"

#include <vector>

class IPropertiesOwner;

// Creates the owner's preferences set (persist 0), titles it and registers every document page. The
// font lists offer `fontFamilies` (a document passes none: its lists are filled by FillDocumentFontLists).
void BuildDocumentPreferences(IPropertiesOwner& owner, const std::vector<CString>& fontFamilies);
// Gives every font list of the document pages in the owner's preferences the entries `fontFamilies`.
// Listing the installed faces fills the font database, which opening a file must not wait for, so a
// document's lists are filled only when its preferences dialog is about to show them.
void FillDocumentFontLists(IPropertiesOwner& owner, const std::vector<CString>& fontFamilies);
// The pages "Systems", "Score symbols" and "Page numbers", registered with persist 1 into whatever set
// the owner's builder points at.
void BuildDocumentDefaultsPages(IPropertiesOwner& owner, const std::vector<CString>& fontFamilies);

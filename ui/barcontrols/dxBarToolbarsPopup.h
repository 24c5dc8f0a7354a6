#pragma once
// The toolbars popup: a right click on a tool bar or a dock lists the bars the user may show or hide, each
// a check entry, and the entry that opens the customizing form.

#include <cstdint>

#include "ui/bars/dxBar.h"

extern const char* const sdxBarCustomize;

// Fills ALinks with one checked entry per bar the user may close (not the main menu, not hidden) and the
// customize entry; OnShowToolbarsPopup may change the list afterwards.
void ShowToolbarsPopup(TdxBarManager* AManager, TdxBarItemLinks* ALinks);
// Adds the "&Настроить..." entry (an item of AItemClass, a TdxBarButton descendant) when the manager may be
// customized; it is enabled only while no customizing form is open.
void AddCustomizeEntry(TdxBarManager* AManager, TdxBarItemLinks* ALinks, bool ABeginGroup, TClass AItemClass);
// Shows the toolbars popup at a screen point when it has entries (after closing the open menus).
void ShowToolbarsPopupAt(TdxBarManager* AManager, POINT AScreenPoint);

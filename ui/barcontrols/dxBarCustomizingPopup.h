#pragma once
// The customizing popup: while a manager is customized, a right click on an item of a bar or menu opens a
// small menu for that one link: reset it, delete it, rename it, choose its paint style, start a group at
// it (and, while the form is designed, show or hide it and mark it as recently used). At design time a
// click on empty bar space offers entries that add items and delete the bar.
//
// The popup is a menu window of its own whose lines are temporary items. It is never in customizing state
// itself, although its manager is: its lines must click, its edit must edit.

#include <cstdint>

#include "ui/barcontrols/dxBarSubMenu.h"

extern const char* const sdxBarCustomizingReset;
extern const char* const sdxBarCustomizingDelete;
extern const char* const sdxBarCustomizingName;
extern const char* const sdxBarCustomizingCaption;
extern const char* const sdxBarCustomizingDefaultStyle;
extern const char* const sdxBarCustomizingTextOnlyAlways;
extern const char* const sdxBarCustomizingTextOnlyInMenus;
extern const char* const sdxBarCustomizingImageAndText;
extern const char* const sdxBarCustomizingBeginGroup;
extern const char* const sdxBarCustomizingVisible;
extern const char* const sdxBarCustomizingMostRecentlyUsed;
extern const char* const sdxBarCustomizingBlankName;
extern const char* const sdxBarCustomizingAddSubItem;
extern const char* const sdxBarCustomizingAddButton;
extern const char* const sdxBarCustomizingAddItem;
extern const char* const sdxBarCustomizingDeleteBar;
extern const char* const sdxBarCustomizingNewItemCaption;

// The entries of the popup by tag; the negative ones only while the form is designed (the item classes
// offered there follow cpAddItemClass downwards, one tag each).
enum : int32_t {
  cpAddItemClass = -100,
  cpAddSubItem = -4,
  cpAddButton = -3,
  cpAddItem = -2,
  cpDeleteBar = -1,
  cpReset = 0,
  cpDelete = 1,
  cpName = 2,
  cpDefaultStyle = 3,
  cpTextOnlyAlways = 4,
  cpTextOnlyInMenus = 5,
  cpImageAndText = 6,
  cpBeginGroup = 7,
  cpVisible = 8,
  cpMostRecentlyUsed = 9,
};
// The group the four paint-style entries share.
constexpr int32_t kCustomizingPaintStyleGroup = -1000;

class TdxBarCustomizingPopupLinks;

class TdxBarCustomizingPopup : public TdxBarSubMenuControl {
  RTL_CLASS(TdxBarCustomizingPopup, TdxBarSubMenuControl)
public:
  explicit TdxBarCustomizingPopup(TComponent* AOwner) : TdxBarSubMenuControl(AOwner) {}
  void BeforeDestruction() override;

  // Makes the popup of ALink (nullptr: empty space of a bar at design time) of ALinks with its entries,
  // after OnShowCustomizingPopup had its say; it becomes the open customizing popup but is not shown yet.
  static TdxBarCustomizingPopup* CreatePopup(TdxBarManager* AManager, TdxBarItemLink* ALink, TdxBarItemLinks* ALinks);

  // Its lines click and edit as any menu's, whatever the manager does.
  bool IsCustomizing() override { return false; }
  // The links it shows (owned by a holder that outlives the window: a click runs after the menu closed).
  TdxBarItemLinks* OwnLinks() const;
  // How many design-time entries lead the popup (none at run time).
  int32_t DesignEntryCount() const { return FDesignEntryCount; }

private:
  TdxBarCustomizingPopupLinks* FLinks = nullptr;
  int32_t FDesignEntryCount = 0;
};

// The open customizing popup (nullptr when none), and the link and link list the last one was opened for
// (the link reads nullptr once it was freed).
TdxBarCustomizingPopup* ActiveCustomizingPopup();
TdxBarItemLink* CustomizingPopupLink();
TdxBarItemLinks* CustomizingPopupItemLinks();
// Closes the open customizing popup.
void CloseCustomizingPopup();
// Makes the popup and shows it with the menu animation at a screen point (the customizing hook).
void ShowCustomizingPopupAt(TdxBarManager* AManager, TdxBarItemLink* ALink, TdxBarItemLinks* ALinks, POINT AScreenPoint);
// Frees the links of the last popup (the unit's finish).
void FreeCustomizingPopupLinks();

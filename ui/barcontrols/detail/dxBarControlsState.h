#pragma once
// The bar controls unit's process-wide state, made by the unit's start and freed by its finish.

#include <cstdint>
#include <vector>

#include "rtl/ObjLinks.h"
#include "winapi/Windows.h"

class TBitmap;
class TdxBarSubItemControl;
class TdxBarSubMenuControl;
class TdxBarQuickControl;
class TdxBarMDIMerger;
class TdxBarCustomizingForm;
class TdxBarSubMenuEditor;
class TdxBarCustomizingPopup;
class TdxBarItemLink;
class TdxBarItemLinks;
class TComponent;

namespace dxbarcontrols_detail {

// The one menu animation of the process: the menu grows frame by frame on its window timer and shows the
// matching part of an image of itself painted beforehand.
struct TMenuAnimationState {
  TdxBarSubMenuControl* Menu = nullptr;
  POINT Origin{};
  int32_t ClientWidth = 0, ClientHeight = 0;
  int32_t FrameWidth = 0, FrameHeight = 0;
  bool FromRight = false, FromBottom = false;
  uint8_t Kind = 0;
  int32_t Frame = 0, Steps = 0;
  TBitmap* Image = nullptr;
};

struct TBarControlsState {
  // The one sub-item control whose menu opens or closes when the 400 ms timer fires.
  TdxBarSubItemControl* PendingSubItem = nullptr;
  UINT_PTR SubItemTimer = 0;
  bool PendingOpen = false;
  // The main-menu bar's caption buttons: one pressed at a time in the whole process.
  bool CaptionButtonPressed = false;
  bool CaptionButtonHot = false;
  int32_t PressedCaptionButton = -1;
  int32_t HotCaptionButton = -1;
  TMenuAnimationState Animation;
  // The bar cursors 1041 to 1044.
  HCURSOR Cursors[4] = {};
  // The one quick-customize bar and its 200 ms close check.
  TdxBarQuickControl* QuickControl = nullptr;
  UINT_PTR QuickTimer = 0;
  // The one customizing form, whether it is being closed, and the windows it disabled.
  TdxBarCustomizingForm* CustomizingForm = nullptr;
  // The open customizing popup, the link and link list the last one was opened for, and the holder of its
  // lines (kept until the next popup: a line's click runs after its menu closed).
  TdxBarCustomizingPopup* CustomizingPopup = nullptr;
  TObjectLink<TdxBarItemLink> CustomizingPopupLink;
  TObjectLink<TdxBarItemLinks> CustomizingPopupItemLinks;
  TObjectLink<TComponent> CustomizingPopupLines;
  bool CustomizingFormClosing = false;
  std::vector<HWND> CustomizingDisabled;
  // The one sub-menu editor.
  TdxBarSubMenuEditor* SubMenuEditor = nullptr;
  // The menu mergers of the multiple-document frames, told by the form-message hook about their children.
  std::vector<TdxBarMDIMerger*> MDIMergers;
};

// The state; raises EInvalidOperation when the bar controls unit has not been started.
TBarControlsState& BarControlsState();
TBarControlsState* BarControlsStateOrNull();

}  // namespace dxbarcontrols_detail

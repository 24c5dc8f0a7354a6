#pragma once
// The item controls of buttons and sub-items: how a link of a TdxBarButton or a TdxBarSubItem is sized,
// drawn and clicked in a tool bar or a menu window.

#include <cstdint>

#include "ui/bars/dxBar.h"

class TdxBarButton;
class TCustomdxBarSubItem;

// A button: its paint style (caption, glyph or both), its check and drop-down parts, and its own
// drop-down menu.
class TdxBarButtonControl : public TdxBarItemControl {
  RTL_CLASS(TdxBarButtonControl, TdxBarItemControl)
public:
  explicit TdxBarButtonControl(TdxBarItemLink* ALink) : TdxBarItemControl(ALink) {}
  void BeforeDestruction() override;

  TdxBarButton* Button() const;
  bool DroppedDown() const override { return FDroppedDown; }

  // The width of the drop-down part: the menu's arrow width in menus, the manager's on tool bars.
  virtual int32_t GetArrowWidth();
  void ButtonStyleChanged() override;
  void DownChanged() override;
  void DropDownEnabledChanged() override;
  virtual int32_t CalcDefaultHeight();
  virtual int32_t CalcDefaultWidth();
  void PaintStyleChanged() override;
  // psStandard shows as psCaption on a tool bar when the control has no glyph.
  virtual TdxBarPaintStyle AdjustPaintStyle(TdxBarPaintStyle AStyle);
  // The paint style the control is drawn and measured with.
  TdxBarPaintStyle GetPaintStyle();
  // Clears the dropped-down flag (and a tool bar's dropped menus) once the drop-down menu closed.
  virtual void DropDownMenuClosed();
  virtual void OpenDropDownMenu(bool AByMouse);
  // The open drop-down menu's window: the button is drawn joined to it.
  TCustomdxBarControl* GetSubMenuControl() override;
  // The mouse is down on the drop-down part of a bsDropDown button.
  bool IsMouseOnArrowPart();

  void GlyphChanged() override;
  void CaptionChanged() override;
  void WidthChanged() override;
  void Deactivate(bool AByMouse) override;
  void PrepareClick(bool AByMouse) override;
  void Click(bool AByMouse) override;
  bool IsHighlighted() override;
  void KeyDown(uint16_t AKey) override;
  bool HandleChar(uint16_t AKey) override;
  bool ClosesMenusOnClick() override;
  bool NeedsMouseCapture() override { return !FDroppedDown; }
  int32_t GetHeight() override;
  int32_t GetWidth() override;
  void Draw(const RECT& R, int32_t APaintType) override;

protected:
  bool UnclicksAfterDoing() override;

private:
  bool IsCaptionShown();
  void DrawInMenu(HDC DC, RECT R);
  void DrawOnToolbar(HDC DC, RECT R, int32_t APaintType);

  bool FDroppedDown = false;
  // The measured sizes: whatever changes them (caption, font, paint style, docking, icon size) makes the
  // bar window make its controls again, so a control measures once.
  int32_t FDefaultWidth = -1;
  int32_t FDefaultHeight = -1;
  int32_t FMeasuredWith[4] = {};  // line height, button width and height, paint type
  void Measure();
  void ForgetSizes() { FDefaultWidth = FDefaultHeight = -1; }
};

// A sub-item: a line or button that opens the menu of its item's links, with the 400 ms delays by which
// menus open and close as the selection moves over menu lines.
class TdxBarSubItemControl : public TdxBarItemControl {
  RTL_CLASS(TdxBarSubItemControl, TdxBarItemControl)
public:
  explicit TdxBarSubItemControl(TdxBarItemLink* ALink) : TdxBarItemControl(ALink) {}
  void BeforeDestruction() override;

  TCustomdxBarSubItem* SubItem() const;
  // The menu window of the item's links, or nullptr.
  virtual TCustomdxBarControl* GetSubMenu();
  virtual TCustomdxBarControl* CreateSubMenu();
  virtual int32_t CalcDefaultHeight();
  virtual int32_t CalcDefaultWidth();
  virtual bool CanOpen() { return true; }

  void GlyphChanged() override;
  bool IsClickable() override { return false; }
  void Activate(bool AByMouse) override;
  void Deactivate(bool AByMouse) override;
  void PrepareClick(bool AByMouse) override;
  void KeyDown(uint16_t AKey) override;
  bool HandleChar(uint16_t AKey) override;
  bool ShowsCaption() override;
  int32_t GetHeight() override;
  int32_t GetWidth() override;
  TCustomdxBarControl* GetSubMenuControl() override { return GetSubMenu(); }
  bool ClosesMenusOnClick() override { return false; }
  bool HasSubMenu() override { return true; }
  bool WantsDblClick() override;
  void Draw(const RECT& R, int32_t APaintType) override;

private:
  void OpenMenu();
  void CloseMenu();
};

// A list or container item on a tool bar: its lines cannot be poured into the bar, so it opens a menu window
// of them, filled by the item just before it shows.
class TdxBarContainerItemControl : public TdxBarSubItemControl {
  RTL_CLASS(TdxBarContainerItemControl, TdxBarSubItemControl)
public:
  explicit TdxBarContainerItemControl(TdxBarItemLink* ALink) : TdxBarSubItemControl(ALink) {}
  TCustomdxBarControl* CreateSubMenu() override;
  bool HasSubMenu() override;
  String GetCaption() override;
  void Draw(const RECT& R, int32_t APaintType) override;
};

// A control that edits its item's text in a real edit window shown over its edit area while editing.
class TdxBarWinControl : public TdxBarItemControl {
  RTL_CLASS(TdxBarWinControl, TdxBarItemControl)
public:
  explicit TdxBarWinControl(TdxBarItemLink* ALink);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  HWND InnerHandle() const { return FInnerHandle; }
  bool IsEditing() const override { return FEditing; }
  const RECT& EditRect() const { return FEditRect; }
  RECT GetEditArea() override { return InnerRect(); }
  virtual void HookInnerWindow();
  virtual void DestroyInnerWindow();
  // The whole inner text, however long.
  virtual String GetInnerText();
  virtual void SetFocused(bool AValue);
  virtual void SetInnerText(const String& AValue);
  // The inner window's messages before (and mostly instead of) its own procedure.
  virtual void InnerWndProc(TMessage& Message);
  bool IsClickable() override;
  bool ClosesMenusOnClick() override { return false; }
  void PrepareClick(bool AByMouse) override;
  void Deactivate(bool AByMouse) override;

protected:
  virtual void CreateInnerWindow() = 0;
  // The recorded edit rectangle as the inner window gets it.
  virtual RECT InnerRect();
  void RecordEditRect(const RECT& R);
  void CallPrevious(TMessage& Message);
  void RemovePendingChars();
  HWND FInnerHandle = nullptr;
  bool FSettingText = false;

private:
  static LRESULT InnerProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
  bool FEditing = false;
  int32_t FSysKeyCount = 0;
  LONG_PTR FPrevWndProc = 0;
  HWND FFocusBefore = nullptr;
  RECT FEditRect{};
};

class TdxBarEdit;

class TdxBarEditControl : public TdxBarWinControl {
  RTL_CLASS(TdxBarEditControl, TdxBarWinControl)
public:
  explicit TdxBarEditControl(TdxBarItemLink* ALink) : TdxBarWinControl(ALink) {}
  TdxBarEdit* Edit() const;
  void WidthChanged() override;
  void SetFocused(bool AValue) override;
  void SetInnerText(const String& AValue) override;
  void InnerWndProc(TMessage& Message) override;
  void PrepareClick(bool AByMouse) override;
  int32_t GetHeight() override;
  int32_t GetWidth() override;
  int32_t GetMinWidth() override;
  bool IsHighlighted() override;
  void Draw(const RECT& R, int32_t APaintType) override;
  // The item draws its text on the canvas the painter prepared.
  void DrawInterior(TCanvas* ACanvas, const RECT& R) override;
  // The width of the caption beside the edit (0 when it is not shown).
  int32_t CaptionPartWidth();
  bool ShowsEditCaption();

protected:
  void CreateInnerWindow() override;
  // The painter draws the text area (R inside the frame) unless the inner window covers it (AAlways: also
  // then, for a combo whose edit shows no editor).
  void DrawTextPart(HDC DC, const RECT& R, bool AAlways = false);
};

class TCustomdxBarCombo;

class TCustomdxBarComboControl : public TdxBarEditControl {
  RTL_CLASS(TCustomdxBarComboControl, TdxBarEditControl)
public:
  explicit TCustomdxBarComboControl(TdxBarItemLink* ALink) : TdxBarEditControl(ALink) {}
  TCustomdxBarCombo* Combo() const;
  bool DroppedDown() const override { return FDroppedDown; }
  HWND DropDownWindow() const override;
  virtual void SetDroppedDown(bool AValue);
  void InnerWndProc(TMessage& Message) override;
  void PrepareClick(bool AByMouse) override;
  void Deactivate(bool AByMouse) override;
  void Draw(const RECT& R, int32_t APaintType) override;
  // The drop-down button's colours are the painter's.
  void GetColors(const TdxBarPaintFlags& AFlags, int32_t& ATextColor, HBRUSH& ABrush) override;
  const RECT& DropDownButtonRect() const { return FButtonRect; }

protected:
  RECT InnerRect() override;

private:
  RECT FButtonRect{};
  bool FDroppedAtMouseDown = false;
  bool FDroppedDown = false;
};

class TdxBarCustomCombo;

class TdxBarComboControl : public TCustomdxBarComboControl {
  RTL_CLASS(TdxBarComboControl, TCustomdxBarComboControl)
public:
  explicit TdxBarComboControl(TdxBarItemLink* ALink) : TCustomdxBarComboControl(ALink) {}
  TdxBarCustomCombo* List() const;
  // The line the control shows while editing (the item's ItemIndex is set only on commit).
  int32_t LocalItemIndex() const { return FLocalItemIndex; }
  void SetLocalItemIndex(int32_t AValue, bool AShowText);
  void SetFocused(bool AValue) override;
  void InnerWndProc(TMessage& Message) override;

private:
  int32_t FLocalItemIndex = -1;
};

// The sub-item control whose open or close waits for the 400 ms timer, or nullptr.
TdxBarSubItemControl* PendingSubItemControl();

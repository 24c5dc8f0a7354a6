#pragma once
// The sub-menu editor: a caption bar with the menu of a sub-item (or of a popup menu) hanging below it, so
// that links can be dragged into that menu and out of it while the bars are customized.

#include <cstdint>

#include "forms/Forms.h"
#include "ui/bars/dxBar.h"

extern const char* const sdxBarSubMenuEditorCaption;

class TdxBarSubMenuEditor : public TForm {
  RTL_CLASS(TdxBarSubMenuEditor, TForm)
public:
  explicit TdxBarSubMenuEditor(TComponent* AOwner);
  void BeforeDestruction() override;

  // The links whose menu the editor shows. nullptr closes the menu and frees the editor (once the message
  // loop runs again: the call may come from the notification of the links' owner being freed).
  TdxBarItemLinks* ItemLinks() const { return FItemLinks; }
  void SetItemLinks(TdxBarItemLinks* AValue);
  // The menu window of the links, or nullptr while it is closed.
  TCustomdxBarControl* MenuWindow() const;
  // Opens the menu right below the caption bar unless it is open, or unless an item is being dragged
  // that the links may not take; the editor takes the menu's width.
  void ShowMenu();
  // Closes the menu; the editor stays.
  void CloseMenu();

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Activate() override;
  void DoClose(TCloseAction& Action) override;

private:
  void PlaceMenu();
  TdxBarItemLinks* FItemLinks = nullptr;
  TComponent* FLinksOwner = nullptr;
  // The menu's width, which the editor keeps while its window exists.
  int32_t FMenuWidth = 0;
};

// The one open sub-menu editor, or nullptr.
TdxBarSubMenuEditor* GetSubMenuEditor();
// Puts the links' manager into customizing mode (its customizing form on the commands page) and shows the
// sub-menu editor for ALinks, made when none is open.
void OpenSubMenuEditor(TdxBarItemLinks* ALinks);

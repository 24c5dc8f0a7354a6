#pragma once
// The about dialog: an HTML label with the program's text and "OK".

#include "forms/Forms.h"

class THTMLabel;
class TcxButton;
class TfmAbout;

extern TfmAbout* fmAbout;

class TfmAbout : public TForm {
  RTL_CLASS(TfmAbout, TForm)
  RTL_PUBLISHED_DECL
public:
  explicit TfmAbout(TComponent* AOwner);
  void BeforeDestruction() override;

  THTMLabel* lbAbout = nullptr;
  TcxButton* cxButton1 = nullptr;

  void cxButton1Click(TObject* Sender);
  // A link of the text: opened by the desktop.
  void lbAboutAnchorClick(TObject* Sender, const String& Anchor);
};

/*
 * Binds the about dialog's controls and handlers by name, and passes clicked links to the
 * desktop's opener.
 */
#include "app/about.h"

#include "app/VORN.h"
#include "forms/Dialogs.h"
#include "rtl/TypInfo.h"
#include "ui/editors/cxButtons.h"
#include "ui/htmlabel/HTMLabel.h"

TfmAbout* fmAbout = nullptr;

RTL_PUBLISHED(TfmAbout) {
  using T = TfmAbout;
  field("lbAbout", &T::lbAbout);
  field("cxButton1", &T::cxButton1);
  method("cxButton1Click", &T::cxButton1Click);
  method("lbAboutAnchorClick", &T::lbAboutAnchorClick);
}

TfmAbout::TfmAbout(TComponent* AOwner) : TForm(AOwner) { fmAbout = this; }

void TfmAbout::BeforeDestruction() {
  // A later dialog's constructor may have taken the pointer over; destroying the earlier one must
  // not clear it.
  if (fmAbout == this) fmAbout = nullptr;
  TForm::BeforeDestruction();
}

void TfmAbout::cxButton1Click(TObject*) { SetModalResult(mrOk); }

void TfmAbout::lbAboutAnchorClick(TObject*, const String& Anchor) {
  // Without a callback, only a failed start is reported here; an opener's later failure is queued
  // for TakeDesktopOpenFailure.
  const String failure = OpenWithDesktop(Anchor);
  if (!failure.empty()) ShowMessage(failure);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TfmAbout)

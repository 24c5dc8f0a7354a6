#include "forms/ExtDlgs.h"

#include "forms/Graphics.h"

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) {
  SetFilter(GraphicFilter(TGraphic::StaticClass()));
}

TSavePictureDialog::TSavePictureDialog(TComponent* AOwner) : TSaveDialog(AOwner) {
  SetFilter(GraphicFilter(TGraphic::StaticClass()));
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TOpenPictureDialog)
RTL_DEFINE_CLASS(TSavePictureDialog)

#pragma once
// Text measured on a memory device context of its own: a list box's canvas may be asked for sizes before its
// window paints and would keep a window DC nobody releases.

#include "forms/Graphics.h"
#include "winapi/Windows.h"

class TcxMeasureCanvas {
public:
  explicit TcxMeasureCanvas(TFont* AFont) : FDC(CreateCompatibleDC(nullptr)) {
    FCanvas.SetHandle(FDC);
    FCanvas.Font()->Assign(AFont);
  }
  ~TcxMeasureCanvas() {
    FCanvas.SetHandle(nullptr);
    DeleteDC(FDC);
  }
  TcxMeasureCanvas(const TcxMeasureCanvas&) = delete;
  TcxMeasureCanvas& operator=(const TcxMeasureCanvas&) = delete;
  TCanvas* Canvas() { return &FCanvas; }

private:
  HDC FDC;
  TCanvas FCanvas;
};

object fmOptions: TfmOptions
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Настройки'
  ClientHeight = 93
  ClientWidth = 313
  Font.Color = -2147483640
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poDesktopCenter
  PixelsPerInch = 96
  object Label1: TLabel
    Left = 12
    Top = 12
    Width = 100
    Height = 13
    Caption = 'Расширения БД'
  end
  object edExtension: TcxTextEdit
    Left = 12
    Top = 30
    Width = 289
    Height = 21
    TabOrder = 0
  end
  object btOK: TcxButton
    Left = 144
    Top = 60
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    TabOrder = 1
    OnClick = btOKClick
  end
  object btCancel: TcxButton
    Left = 226
    Top = 60
    Width = 75
    Height = 25
    Caption = 'Отмена'
    Cancel = True
    TabOrder = 2
    OnClick = btCancelClick
  end
end

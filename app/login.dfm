object fmLogin: TfmLogin
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Вход в программу'
  ClientHeight = 97
  ClientWidth = 265
  Font.Color = -2147483640
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnActivate = FormActivate
  OnShow = FormShow
  PixelsPerInch = 96
  object lbPassword: TLabel
    Left = 16
    Top = 12
    Width = 233
    Height = 13
    Caption = 'Пароль для входа:'
  end
  object lbWait: TLabel
    Left = 16
    Top = 12
    Width = 233
    Height = 13
    AutoSize = False
    Visible = False
  end
  object edPassword: TcxTextEdit
    Left = 16
    Top = 30
    Width = 233
    Height = 21
    Properties.EchoMode = eemPassword
    TabOrder = 0
  end
  object cxButton2: TcxButton
    Left = 88
    Top = 62
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    TabOrder = 1
    OnClick = cxButton2Click
  end
  object cxButton1: TcxButton
    Left = 174
    Top = 62
    Width = 75
    Height = 25
    Caption = 'Отмена'
    Cancel = True
    TabOrder = 2
    OnClick = cxButton1Click
  end
end

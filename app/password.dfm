object fmPassword: TfmPassword
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Смена пароля для входа'
  ClientHeight = 137
  ClientWidth = 297
  Font.Color = -2147483640
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poDesktopCenter
  OnShow = FormShow
  PixelsPerInch = 96
  object Label1: TLabel
    Left = 12
    Top = 16
    Width = 100
    Height = 13
    Caption = 'Старый пароль'
  end
  object Label2: TLabel
    Left = 12
    Top = 44
    Width = 100
    Height = 13
    Caption = 'Новый пароль'
  end
  object Label3: TLabel
    Left = 12
    Top = 72
    Width = 100
    Height = 13
    Caption = 'Подтверждение'
  end
  object edOldPass: TcxTextEdit
    Left = 120
    Top = 12
    Width = 161
    Height = 21
    Properties.EchoMode = eemPassword
    TabOrder = 0
  end
  object edNewPass: TcxTextEdit
    Left = 120
    Top = 40
    Width = 161
    Height = 21
    Properties.EchoMode = eemPassword
    TabOrder = 1
  end
  object edNewPassConfirm: TcxTextEdit
    Left = 120
    Top = 68
    Width = 161
    Height = 21
    Properties.EchoMode = eemPassword
    TabOrder = 2
  end
  object cxButton1: TcxButton
    Left = 124
    Top = 102
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    TabOrder = 3
    OnClick = cxButton1Click
  end
  object cxButton2: TcxButton
    Left = 206
    Top = 102
    Width = 75
    Height = 25
    Caption = 'Отмена'
    Cancel = True
    TabOrder = 4
    OnClick = cxButton2Click
  end
end

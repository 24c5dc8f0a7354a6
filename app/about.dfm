object fmAbout: TfmAbout
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'О программе'
  ClientHeight = 201
  ClientWidth = 337
  Color = -2147483633
  Font.Color = -2147483640
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  PixelsPerInch = 96
  object lbAbout: THTMLabel
    Left = 12
    Top = 12
    Width = 313
    Height = 145
    AutoSize = False
    Font.Color = -2147483640
    Font.Height = -11
    Font.Name = 'Arial'
    Font.Style = []
    HTMLText.Strings = (
      '<B>Vorn</B><BR>'
      'Резервное копирование, восстановление, проверка и исправление баз данных<BR><BR>'
      'Проекты баз данных, резервные копии по дате, протокол каждого действия.<BR><BR>'
      'Домашняя страница: <A href="https://vorn.example.org/">vorn.example.org</A><BR>'
      '© Разработчики Vorn')
    ParentFont = False
    OnAnchorClick = lbAboutAnchorClick
  end
  object cxButton1: TcxButton
    Left = 131
    Top = 166
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    Cancel = True
    TabOrder = 0
    OnClick = cxButton1Click
  end
end

object fmMain: TfmMain
  Left = 0
  Top = 0
  Caption = 'Vorn'
  ClientHeight = 480
  ClientWidth = 640
  Constraints.MinHeight = 480
  Constraints.MinWidth = 640
  Font.Color = -2147483640
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnActivate = FormActivate
  OnClose = FormClose
  OnCloseQuery = FormCloseQuery
  OnCreate = FormCreate
  PixelsPerInch = 96
  object dxBarDockControl1: TdxBarDockControl
    Left = 0
    Top = 0
    Width = 640
    Height = 24
    Align = dalTop
    BarManager = dxBarManager
  end
  object dxBarDockControl2: TdxBarDockControl
    Left = 0
    Top = 24
    Width = 640
    Height = 25
    Align = dalTop
    BarManager = dxBarManager
  end
  object pcAll: TcxPageControl
    Left = 0
    Top = 49
    Width = 640
    Height = 431
    Align = alClient
    ActivePage = tsClean
    TabStop = False
    HideTabs = True
    LookAndFeel.Kind = lfUltraFlat
    OnChange = pcAllChange
    object tsClean: TcxTabSheet

    end
    object tsProjects: TcxTabSheet
      Width = 640
      Height = 431
      object pnProjectsList: TPanel
        Left = 8
        Top = 8
        Width = 201
        Height = 376
        Anchors = [akLeft, akTop, akBottom]
        BevelOuter = bvLowered
        Caption = ''
        object gProjects: TcxGrid
          Left = 1
          Top = 1
          Width = 100
          Height = 100
          Align = alClient
          TabOrder = 0
          object gProjectsT: TcxGridDBTableView
            OptionsData.CancelOnExit = False
            OptionsData.Deleting = False
            OptionsData.DeletingConfirmation = False
            OptionsData.Editing = False
            OptionsData.Inserting = False
            OptionsView.ColumnAutoWidth = True
            OptionsView.CellEndEllipsis = True
            OptionsView.GridLines = glNone
            OptionsView.GroupByBox = False
            OptionsView.Header = False
            object gProjectsTNAME: TcxGridDBColumn
              Width = 195
              DataBinding.FieldName = 'NAME'
              Options.Editing = False
              Options.Focusing = False
              Options.Filtering = False
              Options.Grouping = False
            end
          end
          object gProjectsL: TcxGridLevel
            GridView = gProjectsT
          end
        end
      end
      object btProjectAdd: TcxButton
        Left = 8
        Top = 390
        Width = 97
        Height = 25
        Anchors = [akLeft, akBottom]
        Caption = 'Добавить'
        OnClick = btProjectAddClick
      end
      object btProjectDel: TcxButton
        Left = 112
        Top = 390
        Width = 97
        Height = 25
        Anchors = [akLeft, akBottom]
        Caption = 'Удалить'
        Visible = False
        OnClick = btProjectDelClick
      end
      object pnPName: TPanel
        Left = 216
        Top = 8
        Width = 409
        Height = 25
        Anchors = [akLeft, akTop, akRight]
        BevelOuter = bvLowered
        Caption = ''
        Color = -2147483632
        Font.Color = 16777215
        Font.Height = -13
        Font.Name = 'Arial'
        Font.Style = [fsBold]
        ParentFont = False
      end
      object pnProjectEditors: TPanel
        Left = 216
        Top = 40
        Width = 409
        Height = 231
        Anchors = [akLeft, akTop, akRight]
        BevelOuter = bvLowered
        Caption = ''
        object lbName: TLabel
          Left = 8
          Top = 6
          Width = 200
          Height = 13
          Caption = 'Наименование проекта'
        end
        object edDBName: TcxDBTextEdit
          Left = 212
          Top = 3
          Width = 189
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          DataBinding.DataField = 'NAME'
          Properties.MaxLength = 0
          Properties.ValidateOnEnter = True
        end
        object lbRSFolder: TLabel
          Left = 8
          Top = 28
          Width = 200
          Height = 13
          Caption = 'Директория с БД'
        end
        object edDBRSFolder: TcxDBButtonEdit
          Left = 212
          Top = 25
          Width = 189
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          DataBinding.DataField = 'RSFOLDER'
          Properties.MaxLength = 0
          Properties.Buttons = <
            item
              Default = True
              Kind = bkEllipsis
            end>
          Properties.OnButtonClick = edDBRSFolderPropertiesButtonClick
          Properties.ValidateOnEnter = True
        end
        object lbBKFolder: TLabel
          Left = 8
          Top = 50
          Width = 200
          Height = 13
          Caption = 'Директория для архивных копий'
        end
        object edDBBKFolder: TcxDBButtonEdit
          Left = 212
          Top = 47
          Width = 189
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          DataBinding.DataField = 'BKFOLDER'
          Properties.MaxLength = 0
          Properties.Buttons = <
            item
              Default = True
              Kind = bkEllipsis
            end>
          Properties.OnButtonClick = edDBBKFolderPropertiesButtonClick
          Properties.ValidateOnEnter = True
        end
        object lbOptions: TLabel
          Left = 8
          Top = 72
          Width = 200
          Height = 13
          Caption = 'Дополнительные настройки'
        end
        object cxDBMemo: TcxDBMemo
          Left = 212
          Top = 69
          Width = 189
          Height = 66
          Anchors = [akLeft, akTop, akRight]
          DataBinding.DataField = 'OPTIONSDB'
          Properties.MaxLength = 0
          Properties.ScrollBars = ssVertical
        end
        object cbRemote: TcxDBCheckBox
          Left = 4
          Top = 137
          Width = 160
          Height = 21
          Caption = 'Сетевая БД'
          DataBinding.DataField = 'ISREMOTE'
          Properties.ImmediatePost = True
          Properties.NullStyle = nssUnchecked
          Properties.ValueChecked = 'T'
          Properties.ValueUnchecked = 'F'
        end
        object lbServername: TLabel
          Left = 8
          Top = 163
          Width = 200
          Height = 13
          Caption = 'Сервер БД'
          Visible = False
        end
        object edServername: TcxDBTextEdit
          Left = 212
          Top = 160
          Width = 189
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          DataBinding.DataField = 'SERVERNAME'
          Properties.MaxLength = 0
          Properties.ValidateOnEnter = True
          Visible = False
        end
        object lbProtocol: TLabel
          Left = 8
          Top = 185
          Width = 200
          Height = 13
          Caption = 'Сетевой протокол'
          Visible = False
        end
        object cbProtocol: TcxDBImageComboBox
          Left = 212
          Top = 182
          Width = 189
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          DataBinding.DataField = 'PROTOCOL'
          Properties.Alignment.Horz = taLeftJustify
          Properties.ImmediatePost = True
          Properties.Items = <
            item
              ImageIndex = 0
              Value = 0
            end
            item
              Description = 'Novell SPX'
              Value = 1
            end
            item
              Description = 'NetBEUI'
              Value = 2
            end
            item
              Description = 'TCP/IP'
              Value = 3
            end>
          Properties.Revertable = True
          Visible = False
        end
        object lbRmPath: TLabel
          Left = 8
          Top = 207
          Width = 200
          Height = 13
          Caption = 'Путь до БД на сервере'
          Visible = False
        end
        object edRmPath: TcxDBTextEdit
          Left = 212
          Top = 204
          Width = 189
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          DataBinding.DataField = 'RMFOLDER'
          Properties.MaxLength = 0
          Properties.ValidateOnEnter = True
          Visible = False
        end
      end
      object pnProjectFiles: TPanel
        Left = 216
        Top = 278
        Width = 409
        Height = 106
        Anchors = [akLeft, akTop, akRight, akBottom]
        BevelOuter = bvLowered
        Caption = ''
        object gDbFiles1: TcxGrid
          Left = 1
          Top = 1
          Width = 100
          Height = 100
          Align = alClient
          TabOrder = 0
          object gDbFiles1T: TcxGridDBTableView
            OptionsData.CancelOnExit = False
            OptionsData.Deleting = False
            OptionsData.DeletingConfirmation = False
            OptionsData.Editing = False
            OptionsData.Inserting = False
            OptionsView.ColumnAutoWidth = True
            OptionsView.CellEndEllipsis = True
            OptionsView.GroupByBox = False
            object gDbFiles1Tfilename: TcxGridDBColumn
              Width = 403
              Caption = 'Файл базы данных'
              DataBinding.FieldName = 'filename'
              Options.Editing = False
              Options.Focusing = False
              Options.Filtering = False
              Options.Grouping = False
              SortIndex = 0
              SortOrder = soAscending
            end
          end
          object gDbFiles1L: TcxGridLevel
            GridView = gDbFiles1T
          end
        end
      end
      object cxButton1: TcxButton
        Left = 480
        Top = 390
        Width = 145
        Height = 25
        Anchors = [akRight, akBottom]
        Caption = 'Сохранить изменения'
        OnClick = cxButton1Click
      end
    end
    object tsBackup: TcxTabSheet
      Width = 640
      Height = 431
      object gbBackup: TcxGroupBox
        Left = 0
        Top = 0
        Width = 640
        Height = 431
        Align = alClient
        Caption = ' Резервирование БД '
        object pnBkProjects: TPanel
          Left = 8
          Top = 20
          Width = 201
          Height = 296
          Anchors = [akLeft, akTop, akBottom]
          BevelOuter = bvLowered
          Caption = ''
          object gBkProjects: TcxGrid
            Left = 1
            Top = 1
            Width = 100
            Height = 100
            Align = alClient
            TabOrder = 0
            object gBkProjectsT: TcxGridDBTableView
              OptionsData.CancelOnExit = False
              OptionsData.Deleting = False
              OptionsData.DeletingConfirmation = False
              OptionsData.Editing = False
              OptionsData.Inserting = False
              OptionsSelection.CellSelect = False
              OptionsView.ColumnAutoWidth = True
              OptionsView.CellEndEllipsis = True
              OptionsView.GridLines = glNone
              OptionsView.GroupByBox = False
              OptionsView.Header = False
              object gBkProjectsTname: TcxGridDBColumn
                Width = 195
                DataBinding.FieldName = 'name'
                Options.Editing = False
                SortIndex = 0
                SortOrder = soAscending
              end
            end
            object gBkProjectsL: TcxGridLevel
              GridView = gBkProjectsT
            end
          end
        end
        object pnDbFiles: TPanel
          Left = 216
          Top = 20
          Width = 409
          Height = 296
          Anchors = [akLeft, akTop, akRight, akBottom]
          BevelOuter = bvLowered
          Caption = ''
          object gDbFiles: TcxGrid
            Left = 1
            Top = 1
            Width = 100
            Height = 100
            Align = alClient
            TabOrder = 0
            object gDbFilesT: TcxGridDBTableView
              DataController.Options = [dcoAssignGroupingValues, dcoAssignMasterDetailKeys, dcoSaveExpanding, dcoImmediatePost]
              OptionsData.Deleting = False
              OptionsData.DeletingConfirmation = False
              OptionsData.Inserting = False
              OptionsView.ColumnAutoWidth = True
              OptionsView.CellEndEllipsis = True
              OptionsView.GroupByBox = False
              object gDbFilesTcheck: TcxGridDBColumn
                Caption = ''
                DataBinding.FieldName = 'check'
                IsCaptionAssigned = True
                PropertiesClassName = 'TcxCheckBoxProperties'
                Properties.ImmediatePost = True
                Options.Filtering = False
                Options.Grouping = False
                Options.HorzSizing = False
                Width = 24
              end
              object gDbFilesTfilename: TcxGridDBColumn
                Width = 379
                Caption = 'Файл базы данных'
                DataBinding.FieldName = 'filename'
                Options.Editing = False
                SortIndex = 0
                SortOrder = soAscending
              end
            end
            object gDbFilesL: TcxGridLevel
              GridView = gDbFilesT
            end
          end
        end
        object pcBkVal: TcxPageControl
          Left = 8
          Top = 374
          Width = 617
          Height = 40
          Anchors = [akLeft, akRight, akBottom]
          ActivePage = tsBkControl
          TabStop = False
          HideTabs = True
          LookAndFeel.Kind = lfUltraFlat
          object tsBkControl: TcxTabSheet
            object btBackupAll: TcxButton
              Left = 8
              Top = 4
              Width = 180
              Height = 25
              Caption = 'Резервировать все БД'
              OnClick = btBackupAllClick
            end
            object btBackupSel: TcxButton
              Left = 196
              Top = 4
              Width = 180
              Height = 25
              Caption = 'Резервировать выбранные БД'
              Tag = 1
              OnClick = btBackupAllClick
            end
          end
          object tsValControl: TcxTabSheet
            object btValidateFull: TcxButton
              Left = 8
              Top = 4
              Width = 150
              Height = 25
              Caption = 'Проверить все БД'
              OnClick = btValidateFullClick
            end
            object btValidateSel: TcxButton
              Left = 164
              Top = 4
              Width = 160
              Height = 25
              Caption = 'Проверить выбранные БД'
              Tag = 1
              OnClick = btValidateFullClick
            end
            object cxButton4: TcxButton
              Left = 330
              Top = 4
              Width = 160
              Height = 25
              Caption = 'Исправить выбранные БД'
              Tag = 2
              OnClick = btValidateFullClick
            end
          end
        end
        object gbBkDBPath: TcxGroupBox
          Left = 8
          Top = 320
          Width = 617
          Height = 50
          Anchors = [akLeft, akRight, akBottom]
          Caption = ' Путь до БД '
          object lbBkDBPath: TcxDBLabel
            Left = 8
            Top = 20
            Width = 601
            Height = 21
            Anchors = [akLeft, akTop, akRight]
            DataBinding.DataField = 'RSFOLDER'
          end
        end
      end
    end
    object tsRestory: TcxTabSheet
      Width = 640
      Height = 431
      object gbRestore: TcxGroupBox
        Left = 0
        Top = 0
        Width = 640
        Height = 431
        Align = alClient
        Caption = ' Восстановление БД '
        object pnBackups: TPanel
          Left = 8
          Top = 20
          Width = 305
          Height = 284
          Anchors = [akLeft, akTop, akBottom]
          BevelOuter = bvLowered
          Caption = ''
          object gBackup: TcxGrid
            Left = 1
            Top = 1
            Width = 100
            Height = 100
            Align = alClient
            TabOrder = 0
            object gBackupT: TcxGridDBTableView
              OptionsData.CancelOnExit = False
              OptionsData.Deleting = False
              OptionsData.DeletingConfirmation = False
              OptionsData.Editing = False
              OptionsData.Inserting = False
              OptionsSelection.CellSelect = False
              OptionsView.ColumnAutoWidth = True
              OptionsView.CellEndEllipsis = True
              OptionsView.GroupByBox = False
              object gBackupTNAME: TcxGridDBColumn
                Width = 160
                Caption = 'Проект'
                DataBinding.FieldName = 'NAME'
                Options.Editing = False
              end
              object gBackupTBKDATE: TcxGridDBColumn
                Width = 139
                Caption = 'Дата создания'
                DataBinding.FieldName = 'BKDATE'
                Options.Editing = False
                SortIndex = 0
                SortOrder = soDescending
              end
            end
            object gBackupL: TcxGridLevel
              GridView = gBackupT
            end
          end
        end
        object pnBkFiles: TPanel
          Left = 320
          Top = 20
          Width = 305
          Height = 284
          Anchors = [akLeft, akTop, akRight, akBottom]
          BevelOuter = bvLowered
          Caption = ''
          object gBkFiles: TcxGrid
            Left = 1
            Top = 1
            Width = 100
            Height = 100
            Align = alClient
            TabOrder = 0
            object gBkFilesT: TcxGridDBTableView
              DataController.Options = [dcoAssignGroupingValues, dcoAssignMasterDetailKeys, dcoSaveExpanding, dcoImmediatePost]
              OptionsData.Deleting = False
              OptionsData.DeletingConfirmation = False
              OptionsData.Inserting = False
              OptionsView.ColumnAutoWidth = True
              OptionsView.CellEndEllipsis = True
              OptionsView.GroupByBox = False
              object gBkFilesTcheck: TcxGridDBColumn
                Caption = ''
                DataBinding.FieldName = 'check'
                IsCaptionAssigned = True
                PropertiesClassName = 'TcxCheckBoxProperties'
                Properties.ImmediatePost = True
                Options.Filtering = False
                Options.Grouping = False
                Options.HorzSizing = False
                Width = 24
              end
              object gBkFilesTfilename: TcxGridDBColumn
                Width = 275
                Caption = 'Файл базы данных'
                DataBinding.FieldName = 'filename'
                Options.Editing = False
                SortIndex = 0
                SortOrder = soAscending
              end
            end
            object gBkFilesL: TcxGridLevel
              GridView = gBkFilesT
            end
          end
        end
        object gbBkCurrent: TcxGroupBox
          Left = 8
          Top = 310
          Width = 617
          Height = 74
          Anchors = [akLeft, akRight, akBottom]
          Caption = ' Текущие файлы базы данных и файла восстановления '
          object lbBackupBkFolderTitle: TcxLabel
            Left = 8
            Top = 20
            Caption = 'Директория с архивными копиями БД:'
          end
          object lbBackupBkFolder: TcxDBLabel
            Left = 250
            Top = 20
            Width = 360
            Height = 21
            Anchors = [akLeft, akTop, akRight]
            DataBinding.DataField = 'BKFOLDER'
          end
          object lbBackupRsFolderTitle: TcxLabel
            Left = 8
            Top = 46
            Caption = 'Директория для восстановления БД:'
          end
          object lbBackupRsFolder: TcxDBLabel
            Left = 250
            Top = 46
            Width = 360
            Height = 21
            Anchors = [akLeft, akTop, akRight]
            DataBinding.DataField = 'RSFOLDER'
          end
        end
        object btBkRes: TcxButton
          Left = 8
          Top = 390
          Width = 240
          Height = 25
          Anchors = [akLeft, akBottom]
          Caption = 'Восстановить БД из резервной копии'
          OnClick = btBkResClick
        end
        object btBkDel: TcxButton
          Left = 256
          Top = 390
          Width = 180
          Height = 25
          Anchors = [akLeft, akBottom]
          Caption = 'Удалить резервную копию'
          OnClick = btBkDelClick
        end
      end
    end
    object tsReport: TcxTabSheet
      Width = 640
      Height = 431
      object gbReport: TcxGroupBox
        Left = 0
        Top = 0
        Width = 640
        Height = 431
        Align = alClient
        Caption = ' Протокол действий '
        object meReport: TcxMemo
          Left = 8
          Top = 20
          Width = 617
          Height = 368
          Anchors = [akLeft, akTop, akRight, akBottom]
          Properties.ScrollBars = ssVertical
          TabOrder = 1
        end
        object btSaveReport: TcxButton
          Left = 480
          Top = 396
          Width = 145
          Height = 25
          Caption = 'Сохранить отчет'
          Anchors = [akRight, akBottom]
          TabOrder = 0
          OnClick = btSaveReportClick
        end
      end
    end
  end
  object dxBarManager: TdxBarManager
    AllowReset = False
    Bars = <
      item
        AllowClose = False
        AllowCustomizing = False
        Caption = 'Main'
        DockControl = dxBarDockControl1
        DockedLeft = 0
        DockedTop = 0
        FloatLeft = 0
        FloatTop = 0
        FloatClientWidth = 0
        FloatClientHeight = 0
        IsMainMenu = True
        ItemLinks = <
          item
            Item = bbProgram
            Visible = True
          end
          item
            Item = bbHelp
            Visible = True
          end>
        MultiLine = True
        Name = 'Main'
        NotDocking = [dsNone, dsLeft, dsTop, dsRight, dsBottom]
        OneOnRow = True
        Row = 0
        UseOwnFont = False
        Visible = True
        WholeRow = True
      end
      item
        AllowClose = False
        AllowCustomizing = False
        Caption = 'Pages'
        DockControl = dxBarDockControl2
        DockedLeft = 0
        DockedTop = 0
        FloatLeft = 0
        FloatTop = 0
        FloatClientWidth = 0
        FloatClientHeight = 0
        ItemLinks = <
          item
            Item = bbProjects
            Visible = True
          end
          item
            BeginGroup = True
            Item = bbValidate
            Visible = True
          end
          item
            Item = bbBackup
            Visible = True
          end
          item
            Item = bbRestore
            Visible = True
          end
          item
            BeginGroup = True
            Item = bbReport
            Visible = True
          end>
        Name = 'Pages'
        NotDocking = [dsNone, dsLeft, dsTop, dsRight, dsBottom]
        OneOnRow = True
        Row = 0
        UseOwnFont = False
        Visible = True
        WholeRow = False
      end>
    CanCustomize = False
    Categories.Strings = (
      'Main'
      'Программа'
      'Сервис'
      'Помощь')
    Style = bmsFlat
    UseSystemFont = True
    object bbProgram: TdxBarSubItem
      Caption = 'Программа'
      Category = 0
      Visible = ivAlways
      ItemLinks = <
              item
                Item = bbOptions
                Visible = True
              end
              item
                Item = bbPassword
                Visible = True
              end
              item
                Item = bbLogin
                Visible = True
              end
              item
                BeginGroup = True
                Item = bbExit
                Visible = True
              end>
    end
    object bbHelp: TdxBarSubItem
      Caption = 'Помощь'
      Category = 0
      Visible = ivAlways
      ItemLinks = <
              item
                Item = bbHelpExec
                Visible = True
              end
              item
                BeginGroup = True
                Item = bbAbout
                Visible = True
              end
              item
                Item = bbWeb
                Visible = True
              end>
    end
    object bbOptions: TdxBarButton
      Caption = 'Настройки'
      Category = 1
      Enabled = False
      Hint = 'Настройки'
      Visible = ivAlways
      OnClick = bbOptionsClick
    end
    object bbPassword: TdxBarButton
      Caption = 'Смена пароля для входа'
      Category = 1
      Enabled = False
      Hint = 'Смена пароля для входа'
      Visible = ivAlways
      OnClick = bbPasswordClick
    end
    object bbLogin: TdxBarButton
      Caption = 'Ввести пароль для входа'
      Category = 1
      Hint = 'Ввести пароль для входа'
      Visible = ivAlways
      OnClick = bbLoginClick
    end
    object bbExit: TdxBarButton
      Caption = 'Выход'
      Category = 1
      Hint = 'Выход'
      Visible = ivAlways
      ShortCut = 121
      OnClick = bbExitClick
    end
    object bbHelpExec: TdxBarButton
      Caption = 'Справка'
      Category = 3
      Hint = 'Справка'
      Visible = ivAlways
      ShortCut = 112
      OnClick = bbHelpExecClick
    end
    object bbAbout: TdxBarButton
      Caption = 'О программе'
      Category = 3
      Hint = 'О программе'
      Visible = ivAlways
      OnClick = bbAboutClick
    end
    object bbWeb: TdxBarButton
      Caption = 'Домашняя страница Компании "Pellwick"'
      Category = 3
      Hint = 'Домашняя страница Компании "Pellwick"'
      Visible = ivAlways
      OnClick = bbWebClick
    end
    object bbProjects: TdxBarButton
      Caption = 'Проекты'
      Category = 2
      Enabled = False
      Hint = 'Проекты'
      Visible = ivAlways
      ButtonStyle = bsChecked
      GroupIndex = 1
      ShortCut = 113
      OnClick = bbProjectsClick
    end
    object bbValidate: TdxBarButton
      Caption = 'Проверка БД'
      Category = 2
      Enabled = False
      Hint = 'Проверка БД'
      Visible = ivAlways
      ButtonStyle = bsChecked
      GroupIndex = 1
      ShortCut = 118
      OnClick = bbValidateClick
    end
    object bbBackup: TdxBarButton
      Caption = 'Резервирование БД'
      Category = 2
      Enabled = False
      Hint = 'Резервирование БД'
      Visible = ivAlways
      ButtonStyle = bsChecked
      GroupIndex = 1
      ShortCut = 116
      OnClick = bbBackupClick
    end
    object bbRestore: TdxBarButton
      Caption = 'Восстановление БД'
      Category = 2
      Enabled = False
      Hint = 'Восстановление БД'
      Visible = ivAlways
      ButtonStyle = bsChecked
      GroupIndex = 1
      ShortCut = 117
      OnClick = bbRestoreClick
    end
    object bbReport: TdxBarButton
      Caption = 'Отчет'
      Category = 2
      Enabled = False
      Hint = 'Отчет'
      Visible = ivAlways
      ButtonStyle = bsChecked
      GroupIndex = 1
      ShortCut = 119
      OnClick = bbReportClick
    end
  end
  object SaveDialog: TSaveDialog
    DefaultExt = '*.txt'
  end
  object PropStorageEh: TPropStorageEh
    StorageManager = RegPropStorage
    StoredProps.Strings = (
      '<P>.Height'
      '<P>.Left'
      '<P>.PixelsPerInch'
      '<P>.Top'
      '<P>.Width'
      '<P>.WindowState'
      'pcAll.<P>.Tag')
  end
  object RegPropStorage: TRegPropStorageManEh
    Path = '\Software\Pellwick\Vorn\'
    WriteAsText = False
  end
end

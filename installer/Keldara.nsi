; Keldara's setup: the two programs, the ".cry" file type with the settings
; keys Keldara reads at start-up, Start-menu entries for both programs, a
; Send To shortcut and an uninstaller.
; For the current user by default (no administrator rights needed); for every
; user of the machine with /ALLUSERS. /S installs and uninstalls silently.
;
; Built by the build with: makensis -DTARGET=amd64-unicode|x86-unicode
;   -DBITS=64|32 -DKELDARA_EXE=... -DORNABY_EXE=... -DOUTFILE=... [-DICON=...]

!ifndef TARGET | BITS | KELDARA_EXE | ORNABY_EXE | OUTFILE
  !error "TARGET, BITS, KELDARA_EXE, ORNABY_EXE and OUTFILE must be defined"
!endif

Target ${TARGET}
Name "Keldara"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma

!define CLASS "crypt file"
!define CLASSES "Software\Classes"
!define SETTINGS "${CLASSES}\${CLASS}\Settings"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Keldara"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "Keldara"
; A second run updates the installation already there, in its mode.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINST_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINST_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!if ${BITS} == 64
  !define MULTIUSER_USE_PROGRAMFILES64
!endif
!define MULTIUSER_MUI
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; Settings get their first values only where none are stored (or one of the
; wrong kind), so that installing again keeps what the user has set.
!macro FirstNumber KEY NAME VALUE
  ClearErrors
  ReadRegDWORD $0 SHCTX "${SETTINGS}\${KEY}" "${NAME}"
  ${If} ${Errors}
    WriteRegDWORD SHCTX "${SETTINGS}\${KEY}" "${NAME}" ${VALUE}
  ${EndIf}
!macroend

!macro FirstString KEY NAME VALUE
  ClearErrors
  ReadRegStr $0 SHCTX "${SETTINGS}\${KEY}" "${NAME}"
  ${If} ${Errors}
    WriteRegStr SHCTX "${SETTINGS}\${KEY}" "${NAME}" "${VALUE}"
  ${EndIf}
!macroend

!macro FirstBand N BREAK WIDTH CONTROL
  !insertmacro FirstNumber "CoolBands\${N}" "Break" ${BREAK}
  !insertmacro FirstNumber "CoolBands\${N}" "Width" ${WIDTH}
  !insertmacro FirstString "CoolBands\${N}" "Control" "${CONTROL}"
!macroend

!macro FirstColumns LIST LAST
  !insertmacro FirstNumber "ListView\${LIST}" "Name" 100
  !insertmacro FirstNumber "ListView\${LIST}" "Size" 80
  !insertmacro FirstNumber "ListView\${LIST}" "Date" 50
  !insertmacro FirstNumber "ListView\${LIST}" "Attributes" 50
  !insertmacro FirstNumber "ListView\${LIST}" "${LAST}" 50
!macroend

; The folder of the user's own application data: the password database is
; the user's, and a standard user may not write into the folders shared by
; all users. Only the current user's is known here.
!macro UserDataDir OUT
  SetShellVarContext current
  StrCpy ${OUT} "$APPDATA\Keldara"
  ${If} $MultiUser.InstallMode == "AllUsers"
    SetShellVarContext all
  ${EndIf}
!macroend

; Where the password database goes. For every user: a path that each user's
; Keldara expands to that user's own folder, and makes when it is missing.
!macro FirstDir
  ClearErrors
  ReadRegStr $0 SHCTX "${SETTINGS}\MasterPass" "Dir"
  ${If} ${Errors}
    ${If} $MultiUser.InstallMode == "AllUsers"
      WriteRegExpandStr SHCTX "${SETTINGS}\MasterPass" "Dir" "%APPDATA%\Keldara\xwords.001"
    ${Else}
      !insertmacro UserDataDir $1
      CreateDirectory "$1"
      WriteRegStr SHCTX "${SETTINGS}\MasterPass" "Dir" "$1\xwords.001"
    ${EndIf}
  ${EndIf}
!macroend

!macro NotifyShell
  ; SHCNE_ASSOCCHANGED: Explorer picks up the file type at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section "Keldara"
  SetOutPath "$INSTDIR"
  File "/oname=Keldara.exe" "${KELDARA_EXE}"
  File "/oname=Ornaby.exe" "${ORNABY_EXE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  WriteRegStr SHCTX "${CLASSES}\.cry" "" "${CLASS}"
  WriteRegStr SHCTX "${CLASSES}\${CLASS}" "" "Keldara encrypted file"
  ; Keldara finds its help file beside the path written here.
  WriteRegStr SHCTX "${CLASSES}\${CLASS}\DefaultIcon" "" "$INSTDIR\Keldara.exe"
  WriteRegStr SHCTX "${CLASSES}\${CLASS}\shell\open\command" "" '"$INSTDIR\Keldara.exe" "%1"'

  ; The main window's outer size for its 583 x 433 client area.
  !insertmacro FirstNumber "MainWin" "Width" 591
  !insertmacro FirstNumber "MainWin" "Height" 479
  !insertmacro FirstColumns "Source" "FileType"
  !insertmacro FirstColumns "Crypted" "EncryptedBy"
  !insertmacro FirstBand 1 1 405 "StatusBar2"
  !insertmacro FirstBand 2 1 185 "StatusBar1"
  !insertmacro FirstBand 3 1 185 "Method_Panel"
  !insertmacro FirstBand 4 0 392 "StatusBar3"
  !insertmacro FirstNumber "Options" "OnePassword" 0
  !insertmacro FirstNumber "Options" "Expire" 0
  !insertmacro FirstNumber "Options" "OnePerList" 0
  !insertmacro FirstNumber "Options" "ShowCry" 0
  !insertmacro FirstNumber "Options" "ShowTIP" 1
  !insertmacro FirstNumber "Options" "Method" 3
  !insertmacro FirstNumber "MasterPass" "Store" 0
  !insertmacro FirstDir
  !insertmacro FirstNumber "MasterPass" "Expires" 0
  !insertmacro FirstNumber "MasterPass" "ExpTime" 0

  ; In the Start menu of the users the installation is for.
  CreateDirectory "$SMPROGRAMS\Keldara"
  CreateShortcut "$SMPROGRAMS\Keldara\Keldara.lnk" "$INSTDIR\Keldara.exe"
  CreateShortcut "$SMPROGRAMS\Keldara\Ornaby.lnk" "$INSTDIR\Ornaby.exe"
  ; Send To has no folder shared by all users: it is the installing user's.
  CreateShortcut "$SENDTO\Keldara.lnk" "$INSTDIR\Keldara.exe"

  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "Keldara"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Keldara.exe"
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallMode" "$MultiUser.InstallMode"
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $2 "/ALLUSERS"
  ${Else}
    StrCpy $2 "/CurrentUser"
  ${EndIf}
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" $2'
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" $2 /S'
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  !insertmacro NotifyShell
SectionEnd

Section "Uninstall"
  ; ".cry" is left alone when another program has taken it over since.
  ReadRegStr $0 SHCTX "${CLASSES}\.cry" ""
  ${If} $0 == "${CLASS}"
    DeleteRegKey SHCTX "${CLASSES}\.cry"
  ${EndIf}
  ; The file type goes. Settings under the user's own classes are the
  ; user's and stay with the password database, whichever way it was
  ; installed; the machine's are only the first values of an installation
  ; for all users.
  ${If} $MultiUser.InstallMode == "AllUsers"
    DeleteRegKey SHCTX "${CLASSES}\${CLASS}"
  ${Else}
    DeleteRegKey SHCTX "${CLASSES}\${CLASS}\shell"
    DeleteRegKey SHCTX "${CLASSES}\${CLASS}\DefaultIcon"
    DeleteRegValue SHCTX "${CLASSES}\${CLASS}" ""
  ${EndIf}
  DeleteRegKey SHCTX "${UNINST_KEY}"
  Delete "$SMPROGRAMS\Keldara\Keldara.lnk"
  Delete "$SMPROGRAMS\Keldara\Ornaby.lnk"
  RMDir "$SMPROGRAMS\Keldara"
  Delete "$SENDTO\Keldara.lnk"
  ; The folder goes only when empty: a password database in it is the user's.
  !insertmacro UserDataDir $1
  RMDir "$1"
  !insertmacro NotifyShell
  Delete "$INSTDIR\Keldara.exe"
  Delete "$INSTDIR\Ornaby.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd

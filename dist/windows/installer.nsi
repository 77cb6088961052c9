; The Windows installer of both programs (makensis, 64-bit).
;
; For the current user by default, into %LOCALAPPDATA%\Programs\Quorvel, with no
; administrator rights; for all users into Program Files when chosen on the
; first page or with /AllUsers (that needs administrator rights). Start menu
; entries for both programs, .vcr files opening in quorvel.exe (a component
; the user can untick; /NoAssociation leaves it out of a silent install), the
; entry in "Apps" and an uninstaller that removes all of it. /S runs both
; silently.
;
; makensis -DVERSION=1.5 -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe> installer.nsi

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include x64.nsh

!define NAME "Quorvel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"
!define PROGID "Quorvel.Replay"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quorvel"
BrandingText "${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} Setup"
VIAddVersionKey "LegalCopyright" "${NAME}"

!define MUI_ICON "${STAGE}\quorvel.ico"
!define MUI_UNICON "${STAGE}\quorvel.ico"

Var AllUsers
Var AllUsersRadio
Var JustMeRadio

Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function IsAdmin
  ; Leaves "1" on the stack for an administrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    Push 1
  ${Else}
    Push 0
  ${EndIf}
FunctionEnd

Function UseMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $INSTDIR "$PROGRAMFILES64\Quorvel"
  ${Else}
    SetShellVarContext current
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Quorvel"
  ${EndIf}
FunctionEnd


Function ModePage
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Install ${NAME} for you alone or for everyone on this computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 12u "Only for me (no administrator rights needed)"
  Pop $JustMeRadio
  ${NSD_CreateRadioButton} 0 30u 100% 12u "For all users of this computer (needs administrator rights)"
  Pop $AllUsersRadio
  ${If} $AllUsers == 1
    ${NSD_Check} $AllUsersRadio
  ${Else}
    ${NSD_Check} $JustMeRadio
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $AllUsersRadio $0
  ${If} $0 == ${BST_CHECKED}
    Call IsAdmin
    Pop $1
    ${If} $1 != 1
      MessageBox MB_OK|MB_ICONEXCLAMATION "Installing for all users needs administrator rights: start the setup as administrator, or install only for you."
      Abort
    ${EndIf}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call UseMode
FunctionEnd

Section "Quorvel" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\quorvel.exe"
  File "${STAGE}\quorvel-gsc.exe"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\licences"
  File "${STAGE}\licences\*.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Quorvel"
  CreateShortcut "$SMPROGRAMS\Quorvel\Quorvel.lnk" "$INSTDIR\quorvel.exe" "" "$INSTDIR\quorvel.exe" 0
  CreateShortcut "$SMPROGRAMS\Quorvel\Quorvel (Game Stock Car).lnk" "$INSTDIR\quorvel-gsc.exe" "" "$INSTDIR\quorvel-gsc.exe" 0

  ; The entry in "Apps" (SHCTX: the current user's or the machine's)
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvel.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "AllUsers" $AllUsers
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; The components page shows about 25 characters of a name; the description says the rest.
Section "Open .vcr replays" SecAssociation
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "Replay"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\quorvel.exe,0"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\quorvel.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\.vcr" "" "${PROGID}"
  WriteRegStr SHCTX "Software\Classes\.vcr\OpenWithProgids" "${PROGID}" ""
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "Association" 1
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

LangString DESC_SecProgram ${LANG_ENGLISH} "Both programs, the README and the licences."
LangString DESC_SecAssociation ${LANG_ENGLISH} "Double-clicking a replay (.vcr) opens it in Quorvel's add-laps dialog."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_SecProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAssociation} $(DESC_SecAssociation)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  SetRegView 64
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NoAssociation" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecAssociation} 0
  ${EndIf}
  ${If} $AllUsers == 1
    Call IsAdmin
    Pop $0
    ${If} $0 != 1
      MessageBox MB_OK|MB_ICONSTOP "Installing for all users needs administrator rights: start the setup as administrator." /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
  ${EndIf}
  Call UseMode
FunctionEnd

Function un.onInit
  SetRegView 64
  ; Installed for all users when the machine's entry names this folder, or
  ; when only the machine has an entry (the folder spelled another way)
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext all
  ${ElseIf} $1 == $INSTDIR
    SetShellVarContext current
  ${ElseIf} $0 != ""
  ${AndIf} $1 == ""
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\quorvel.exe"
  Delete "$INSTDIR\quorvel-gsc.exe"
  Delete "$INSTDIR\README.txt"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The folder of per-user programs, where this install made it and left it empty
  RMDir "$LOCALAPPDATA\Programs"

  Delete "$SMPROGRAMS\Quorvel\Quorvel.lnk"
  Delete "$SMPROGRAMS\Quorvel\Quorvel (Game Stock Car).lnk"
  RMDir "$SMPROGRAMS\Quorvel"

  ; The file type, where it is still this program's
  ReadRegStr $0 SHCTX "Software\Classes\.vcr" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "Software\Classes\.vcr" ""
  ${EndIf}
  DeleteRegValue SHCTX "Software\Classes\.vcr\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.vcr\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.vcr"
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ; The window settings are the user's own: asked about, and kept by a silent
  ; uninstall.
  MessageBox MB_YESNO|MB_ICONQUESTION "Also remove your Quorvel settings (recent files, folders, window sizes)?" \
    /SD IDNO IDNO keep_settings
  DeleteRegKey HKCU "Software\Quorvel"
  keep_settings:
SectionEnd

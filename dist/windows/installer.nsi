; The Windows installer of the three programs (makensis, 64-bit).
;
; For the current user by default, into %LOCALAPPDATA%\Programs\Quorvel, with no
; administrator rights; for all users into Program Files when chosen on the
; first page or with /AllUsers (that needs administrator rights). Start menu
; entries for the three programs; the .vcr file type with an "Open with"
; entry for each program (a component the user can untick; /NoAssociation
; leaves it out of a silent install) and the one a double-click starts,
; chosen among the components (quorvel.exe unless another is picked;
; /DoubleClick=quorvel-gsc or /DoubleClick=quorvel-rf2 in a silent install);
; the entry in "Apps" and an uninstaller that removes all of it. /S runs both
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
!include Sections.nsh

!define NAME "Quorvel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"
; One file type entry per program; quorvel.exe keeps the one it always had.
!define PROGID "Quorvel.Replay"
!define PROGID_GSC "Quorvel.Replay.GSC"
!define PROGID_RF2 "Quorvel.Replay.RF2"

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
Var DoubleClick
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
  File "${STAGE}\quorvel-rf2.exe"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\licences"
  File "${STAGE}\licences\*.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Quorvel"
  CreateShortcut "$SMPROGRAMS\Quorvel\Quorvel.lnk" "$INSTDIR\quorvel.exe" "" "$INSTDIR\quorvel.exe" 0
  CreateShortcut "$SMPROGRAMS\Quorvel\Quorvel (Game Stock Car).lnk" "$INSTDIR\quorvel-gsc.exe" "" "$INSTDIR\quorvel-gsc.exe" 0
  CreateShortcut "$SMPROGRAMS\Quorvel\Quorvel (rFactor 2).lnk" "$INSTDIR\quorvel-rf2.exe" "" "$INSTDIR\quorvel-rf2.exe" 0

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

; A file type entry of a program: its name, icon and open command, and its
; place in the "Open with" list of .vcr files.
!macro ProgId ID NAME EXE
  WriteRegStr SHCTX "Software\Classes\${ID}" "" "${NAME}"
  WriteRegStr SHCTX "Software\Classes\${ID}\DefaultIcon" "" "$INSTDIR\${EXE},0"
  WriteRegStr SHCTX "Software\Classes\${ID}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  WriteRegStr SHCTX "Software\Classes\.vcr\OpenWithProgids" "${ID}" ""
!macroend

Section "Replay file type (.vcr)" SecAssociation
  !insertmacro ProgId "${PROGID}" "Replay (rFactor, ARCA)" "quorvel.exe"
  !insertmacro ProgId "${PROGID_GSC}" "Replay (Game Stock Car)" "quorvel-gsc.exe"
  !insertmacro ProgId "${PROGID_RF2}" "Replay (rFactor 2)" "quorvel-rf2.exe"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "Association" 1
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; Which program a double-click starts: one of three, written only with the file type.
!macro DoubleClickSection TITLE SECTION ID FLAGS
  Section ${FLAGS} "${TITLE}" ${SECTION}
    ${If} ${SectionIsSelected} ${SecAssociation}
      WriteRegStr SHCTX "Software\Classes\.vcr" "" "${ID}"
    ${EndIf}
  SectionEnd
!macroend
SectionGroup /e "Double-click opens" SecDoubleClick
  !insertmacro DoubleClickSection "quorvel" SecOpenRFactor "${PROGID}" ""
  !insertmacro DoubleClickSection "quorvel-gsc" SecOpenGSC "${PROGID_GSC}" "/o"
  !insertmacro DoubleClickSection "quorvel-rf2" SecOpenRF2 "${PROGID_RF2}" "/o"
SectionGroupEnd

Function .onSelChange
  !insertmacro StartRadioButtons $DoubleClick
    !insertmacro RadioButton ${SecOpenRFactor}
    !insertmacro RadioButton ${SecOpenGSC}
    !insertmacro RadioButton ${SecOpenRF2}
  !insertmacro EndRadioButtons
FunctionEnd

LangString DESC_SecProgram ${LANG_ENGLISH} "The three programs, the README and the licences."
LangString DESC_SecAssociation ${LANG_ENGLISH} "Replays (.vcr) get an $\"Open with$\" entry for each program."
LangString DESC_SecDoubleClick ${LANG_ENGLISH} "The program a double-click on a replay (.vcr) starts, with the replay in its add-laps dialog (with the file type only)."
LangString DESC_SecOpenRFactor ${LANG_ENGLISH} "A double-click on a replay opens it in quorvel (rFactor, ARCA)."
LangString DESC_SecOpenGSC ${LANG_ENGLISH} "A double-click on a replay opens it in quorvel-gsc (Game Stock Car)."
LangString DESC_SecOpenRF2 ${LANG_ENGLISH} "A double-click on a replay opens it in quorvel-rf2 (rFactor 2)."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_SecProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAssociation} $(DESC_SecAssociation)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDoubleClick} $(DESC_SecDoubleClick)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecOpenRFactor} $(DESC_SecOpenRFactor)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecOpenGSC} $(DESC_SecOpenGSC)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecOpenRF2} $(DESC_SecOpenRF2)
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
  StrCpy $DoubleClick ${SecOpenRFactor}
  ClearErrors
  ${GetOptions} $R0 "/DoubleClick=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "quorvel-gsc"
      StrCpy $DoubleClick ${SecOpenGSC}
    ${ElseIf} $R1 == "quorvel-rf2"
      StrCpy $DoubleClick ${SecOpenRF2}
    ${EndIf}
  ${EndIf}
  ${If} $DoubleClick != ${SecOpenRFactor}
    !insertmacro UnselectSection ${SecOpenRFactor}
    !insertmacro SelectSection $DoubleClick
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

!macro un.RemoveProgId ID
  DeleteRegValue SHCTX "Software\Classes\.vcr\OpenWithProgids" "${ID}"
  DeleteRegKey SHCTX "Software\Classes\${ID}"
!macroend

Section "Uninstall"
  Delete "$INSTDIR\quorvel.exe"
  Delete "$INSTDIR\quorvel-gsc.exe"
  Delete "$INSTDIR\quorvel-rf2.exe"
  Delete "$INSTDIR\README.txt"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The folder of per-user programs, where this install made it and left it empty
  RMDir "$LOCALAPPDATA\Programs"

  Delete "$SMPROGRAMS\Quorvel\Quorvel.lnk"
  Delete "$SMPROGRAMS\Quorvel\Quorvel (Game Stock Car).lnk"
  Delete "$SMPROGRAMS\Quorvel\Quorvel (rFactor 2).lnk"
  RMDir "$SMPROGRAMS\Quorvel"

  ; The file type, where it is still one of these programs'
  ReadRegStr $0 SHCTX "Software\Classes\.vcr" ""
  ${If} $0 == "${PROGID}"
  ${OrIf} $0 == "${PROGID_GSC}"
  ${OrIf} $0 == "${PROGID_RF2}"
    DeleteRegValue SHCTX "Software\Classes\.vcr" ""
  ${EndIf}
  !insertmacro un.RemoveProgId "${PROGID}"
  !insertmacro un.RemoveProgId "${PROGID_GSC}"
  !insertmacro un.RemoveProgId "${PROGID_RF2}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.vcr\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.vcr"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ; The window settings are the user's own: asked about, and kept by a silent
  ; uninstall.
  MessageBox MB_YESNO|MB_ICONQUESTION "Also remove your Quorvel settings (recent files, folders, window sizes)?" \
    /SD IDNO IDNO keep_settings
  DeleteRegKey HKCU "Software\Quorvel"
  keep_settings:
SectionEnd

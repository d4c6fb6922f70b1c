; The Windows installer, built by makensis with
;   -DARCH=x86_64|i686 -DFOLDER=<the ready folder> -DNOTICES=<all licence notices>
;   -DLICENCE=<our own licence> -DICON=<the programs' .ico> -DOUTFILE=<file> -DVERSION=x.y.z
; Its pages: welcome, our licence, the third-party notices, the folder, the
; files, and a finish page that offers to open the Screen Saver settings
; (never in /S mode, which shows no page: unattended installs open nothing).
; Per machine: the programs and their data into Program Files\Velloria
; Grafitel, marked as installed (settings then go to each user's
; %APPDATA%\velloria); grafitel.scr and its kestrune.ini into the system
; folder, where the system's Screen Saver dialog lists every user's choices;
; a Start-menu entry for the settings; an uninstaller in Add/Remove Programs.
Unicode true
!if "${ARCH}" == "x86_64"
  Target amd64-unicode
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include MUI2.nsh

!define PRODUCT "Velloria Grafitel"
!define PUBLISHER "the Velloria Grafitel developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelloriaGrafitel"
!define MENU_ENTRY "$SMPROGRAMS\Velloria Grafitel Settings.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
!if "${ARCH}" == "x86_64"
  InstallDir "$PROGRAMFILES64\${PRODUCT}"
!else
  InstallDir "$PROGRAMFILES\${PRODUCT}"
!endif
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright 2026 ${PUBLISHER}; MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, a screen saver that redraws photographs as pencil sketches, for every user of this computer.$\r$\n$\r$\nIt needs Windows 10 version 1903 or later (for photos with any letters in their names). Each user's settings stay their own.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
; Both licences grant rights and ask for no acceptance: Next, not "I Agree".
!define MUI_PAGE_HEADER_TEXT "Licence"
!define MUI_PAGE_HEADER_SUBTEXT "${PRODUCT} is free software under the MIT licence."
!define MUI_LICENSEPAGE_TEXT_TOP "${PRODUCT} is released under these terms:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You may use, copy, change and pass on the program under these terms. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!define MUI_PAGE_HEADER_TEXT "Third-party notices"
!define MUI_PAGE_HEADER_SUBTEXT "The libraries inside the programs and the sample photographs."
!define MUI_LICENSEPAGE_TEXT_TOP "The programs carry these libraries, and these photographs, under their own terms:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "The same notices are installed in the licences folder. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${NOTICES}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is installed. Choose it in the Screen Saver settings; its Settings button opens its own settings window."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the Screen Saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The Screen Saver tab of the system's settings (Windows 10 and 11).
Function OpenScreenSaverSettings
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

Function .onInit
  SetShellVarContext all
!if "${ARCH}" != "x86_64"
  ; A 32-bit screen saver in the 64-bit system folder would read its
  ; kestrune.ini through the 32-bit view of it: the x86_64 installer is the
  ; one for 64-bit Windows.
  ${If} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "This is the installer for 32-bit Windows. Use velloria-grafitel-setup-x86_64.exe on this computer." /SD IDOK
    Abort
  ${EndIf}
!endif
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "${FOLDER}/velloria.exe"
  File "${FOLDER}/velloria_setup.exe"
  File "${FOLDER}/intro.clp"
  File "${FOLDER}/README.txt"
  File /r "${FOLDER}/clp"
  File /r "${FOLDER}/sclps"
  File /r "${FOLDER}/licences"
  FileOpen $0 "$INSTDIR\installed.txt" w
  FileWrite $0 "Installed by the Velloria Grafitel setup: each user's settings are in %APPDATA%\velloria\velloria.ini.$\r$\n"
  FileClose $0

  SetOutPath "$SYSDIR"
  File "${FOLDER}/grafitel.scr"
  ; The programs by their full paths; the doubled quotes leave one pair
  ; around the path (with its blanks) once the reader takes the outer pair.
  FileOpen $0 "$SYSDIR\kestrune.ini" w
  FileWrite $0 "[grafitel.scr]$\r$\n"
  FileWrite $0 'EXE=""$INSTDIR\velloria.exe""$\r$\n'
  FileWrite $0 'EXESettings=""$INSTDIR\velloria_setup.exe""$\r$\n'
  FileWrite $0 "Bitmap=$\r$\n"
  FileWrite $0 "BkColor=0$\r$\n"
  FileClose $0

  SetOutPath "$INSTDIR"
  CreateShortCut "${MENU_ENTRY}" "$INSTDIR\velloria_setup.exe" "" "$INSTDIR\velloria_setup.exe" 0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://velloria.example/grafitel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velloria_setup.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as Add/Remove Programs shows it: the folder and the loader.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$SYSDIR" "/M=grafitel.scr /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

; Everything the installer put in place, and nothing of the users' own
; (%APPDATA%\velloria stays).
Section "Uninstall"
  Delete "$SYSDIR\grafitel.scr"
  Delete "$SYSDIR\kestrune.ini"
  Delete "${MENU_ENTRY}"
  Delete "$INSTDIR\velloria.exe"
  Delete "$INSTDIR\velloria_setup.exe"
  Delete "$INSTDIR\intro.clp"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\installed.txt"
  RMDir /r "$INSTDIR\clp"
  RMDir /r "$INSTDIR\sclps"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

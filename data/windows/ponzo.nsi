; ponzo's installer for 64-bit Windows. Built by the package-windows target
; (cmake/Windows.cmake), which passes:
;   PONZO_VERSION  the project's version, 0.1.0
;   PONZO_FILES    a generated .nsh with the files to install and remove, and
;                  PONZO_WINDOW when the build has the window, ponzo.exe
;   PONZO_ICON     ponzo.ico
;   PONZO_OUTFILE  where the setup program goes
;   setup.exe /S               installs silently into C:\Program Files\ponzo
;   setup.exe /S /D=C:\a dir   ... into another folder (/D comes last, unquoted)
;   uninstall.exe /S           removes what the installer put there, silently
Unicode true
; The 64-bit stub: a 64-bit system need not have the 32-bit side (WoW64) that the
; default stub runs on, and the programs are 64-bit anyway.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "${PONZO_FILES}"
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PONZO_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ponzo"
!define PONZO_PUBLISHER "ponzo project"

Name "ponzo ${PONZO_VERSION}"
OutFile "${PONZO_OUTFILE}"
InstallDir "$PROGRAMFILES64\ponzo"
; A new version goes where the last one is, so that one entry in the list of
; installed apps stands for one folder.
InstallDirRegKey HKLM "${PONZO_UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
BrandingText "ponzo ${PONZO_VERSION}"
ShowUninstDetails show

!define MUI_ICON "${PONZO_ICON}"
!define MUI_UNICON "${PONZO_ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The pages follow the language of Windows' own: Japanese on a Japanese Windows,
; else English, the first one.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${PONZO_VERSION}.0"
VIFileVersion "${PONZO_VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "ponzo"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${PONZO_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${PONZO_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "ponzo setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PONZO_PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) 2026 ponzo project, MIT License"

Function .onInit
  ; The shortcut is for every user of the computer, as the program folder is.
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "ponzo"
  SetOutPath "$INSTDIR"
  !insertmacro PONZO_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"

!ifdef PONZO_WINDOW
  CreateShortcut "$SMPROGRAMS\ponzo.lnk" "$INSTDIR\ponzo.exe" "" "$INSTDIR\ponzo.exe" 0 \
    SW_SHOWNORMAL "" "ヴェルモラ・ポンゾ錯視（調整法） – Vermola-Ponzo Illusion (Method of Adjustment)"
!endif

  WriteRegStr HKLM "${PONZO_UNINSTALL_KEY}" "DisplayName" "ponzo"
  WriteRegStr HKLM "${PONZO_UNINSTALL_KEY}" "DisplayVersion" "${PONZO_VERSION}"
  WriteRegStr HKLM "${PONZO_UNINSTALL_KEY}" "Publisher" "${PONZO_PUBLISHER}"
  WriteRegStr HKLM "${PONZO_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PONZO_ICON_EXE},0"
  WriteRegStr HKLM "${PONZO_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; Quoted, as the folder may hold blanks.
  WriteRegStr HKLM "${PONZO_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${PONZO_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${PONZO_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${PONZO_UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as the list of installed apps reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${PONZO_UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ; Only what the installer put there: anything else a user left in the folder
  ; stays, and with it the folder.
  !insertmacro PONZO_REMOVE_FILES
  Delete "$INSTDIR\uninstall.exe"

  ; The shortcut and the entry in the list of installed apps belong to the install
  ; that wrote them last: an older copy in another folder leaves them alone.
  ReadRegStr $0 HKLM "${PONZO_UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIf} $0 == "$INSTDIR"
!ifdef PONZO_WINDOW
    Delete "$SMPROGRAMS\ponzo.lnk"
!endif
    DeleteRegKey HKLM "${PONZO_UNINSTALL_KEY}"
  ${EndIf}

  RMDir "$INSTDIR"
SectionEnd

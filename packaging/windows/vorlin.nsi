; The Windows installer: the release folder made by scripts/release-windows.sh
; into Program Files\Vorlin, Start-menu entries that start in the installing
; user's Documents\Vorlin, and an entry in Apps and Features.
;   makensis -DVERSION=<version> -DRELEASE=<release folder> [-DOUTFILE=<setup.exe>] vorlin.nsi
; makensis changes to this file's folder, so give RELEASE and OUTFILE as full paths.
;
; Only the standard pages of Modern UI 2 and no pictures of our own, so that
; a screen reader reads every page; /S installs and uninstalls silently.

Unicode true
; The programs are 64-bit only; a 64-bit installer also writes the 64-bit
; registry and Program Files without redirection.
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "give the version: makensis -DVERSION=<version> -DRELEASE=<release folder>"
!endif
!ifndef RELEASE
  !error "give the release folder: makensis -DVERSION=<version> -DRELEASE=<release folder>"
!endif
!ifndef OUTFILE
  !define OUTFILE "vorlin-${VERSION}-windows-x64-setup.exe"
!endif
; The licence goes along under the name the release gives it, if it has one.
!if /FileExists "${RELEASE}/LICENSE.txt"
  !define LICENSE_NAME "LICENSE.txt"
!else if /FileExists "${RELEASE}/LICENSE"
  !define LICENSE_NAME "LICENSE"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlin"
!define MENU_FOLDER "$SMPROGRAMS\Vorlin"

Name "Vorlin ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vorlin"
; An update goes where the last installation went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ManifestDPIAware true
BrandingText "Vorlin ${VERSION}"

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ABORTWARNING

!ifdef LICENSE_NAME
  ; The GPL grants rights and asks for no consent: Next, not "I Agree".
  !define MUI_LICENSEPAGE_TEXT_BOTTOM "Vorlin is free software under this licence. You need not accept it to use the program."
  !define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
  !insertmacro MUI_PAGE_LICENSE "${RELEASE}/${LICENSE_NAME}"
!endif
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "Vorlin is installed. Connect the radio, switch it on and start Vorlin from the Start menu.$\r$\n$\r$\nThe first start puts the settings file vor-lin.cfg into Documents\Vorlin and runs Kestrava, which finds the radio's COM port and speed; then the panel starts."
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README-Windows.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Open README-Windows.txt (the keys and the settings)"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Var WorkFolder

Section "Vorlin"
  SetOutPath "$INSTDIR"
  File "${RELEASE}/vorlin.exe"
  File "${RELEASE}/kestrava.exe"
  ; The sample settings: the first start copies them into the working folder.
  ; A folder the panel has worked in (it has savmem.dat) holds the
  ; operator's own settings instead, which stay.
  ${IfNot} ${FileExists} "$INSTDIR\savmem.dat"
    File "${RELEASE}/vor-lin.cfg"
  ${EndIf}
  File "${RELEASE}/README-Windows.txt"
!ifdef LICENSE_NAME
  File "${RELEASE}/${LICENSE_NAME}"
!endif
  ; The voice is replaced whole, so an update leaves no recording of an
  ; older one behind. The operator's own recordings live in the working
  ; folder's wave\ and win over these.
  Delete "$INSTDIR\wave\*.wav"
  SetOutPath "$INSTDIR\wave"
  File "${RELEASE}/wave/*.wav"
  ; The other languages' voices, voices\LANG, replaced whole in the same way.
  RMDir /r "$INSTDIR\voices"
  SetOutPath "$INSTDIR\voices"
  File /r "${RELEASE}/voices/*.wav"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The working folder is the installing user's own (vor-lin.cfg, savmem.dat
  ; and debug.dat are written there, which Program Files does not allow).
  ; It is made now but left empty: the panel's first start fills it and runs
  ; the port finder. An existing one, from an earlier installation, is kept
  ; as it is.
  SetShellVarContext current
  StrCpy $WorkFolder "$DOCUMENTS\Vorlin"
  CreateDirectory "$WorkFolder"

  ; The entries go into the Start menu of all users, like the program; both
  ; programs start in the working folder, which CreateShortCut takes from
  ; the output folder.
  SetShellVarContext all
  CreateDirectory "${MENU_FOLDER}"
  SetOutPath "$WorkFolder"
  CreateShortCut "${MENU_FOLDER}\Vorlin.lnk" "$INSTDIR\vorlin.exe" "--first-start" \
    "$INSTDIR\vorlin.exe" 0 SW_SHOWNORMAL "" "Talking front panel for the Elecraft K3, KX2 and KX3"
  CreateShortCut "${MENU_FOLDER}\Kestrava (find the radio).lnk" "$INSTDIR\kestrava.exe" "" \
    "$INSTDIR\kestrava.exe" 0 SW_SHOWNORMAL "" "Finds the radio's COM port and speed and writes them into vor-lin.cfg"
  SetOutPath "$INSTDIR"
  CreateShortCut "${MENU_FOLDER}\Vorlin README.lnk" "$INSTDIR\README-Windows.txt"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vorlin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Vorlin developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vorlin.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Removes what the installer put down, file by file, and nothing else: the
; working folders (vor-lin.cfg, savmem.dat) stay, and so does anything the
; operator added beside the programs, with the folder that holds it.
Section "Uninstall"
  SetShellVarContext all
  Delete "${MENU_FOLDER}\Vorlin.lnk"
  Delete "${MENU_FOLDER}\Kestrava (find the radio).lnk"
  Delete "${MENU_FOLDER}\Vorlin README.lnk"
  RMDir "${MENU_FOLDER}"

  Delete "$INSTDIR\vorlin.exe"
  Delete "$INSTDIR\kestrava.exe"
  ${IfNot} ${FileExists} "$INSTDIR\savmem.dat"
    Delete "$INSTDIR\vor-lin.cfg"
  ${EndIf}
  Delete "$INSTDIR\README-Windows.txt"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\wave\*.wav"
  RMDir "$INSTDIR\wave"
  RMDir /r "$INSTDIR\voices"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

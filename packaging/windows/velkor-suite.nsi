; The Windows installer of the three programs, made by scripts/windows-package with makensis:
;   makensis -DVERSION=x.y.z -DSTAGE=<staged programs> -DICONS=<.ico folder> -DFILES=<list>
;            -DLICENCE=<licences summary> -DOUTFILE=<setup.exe>
; FILES is an include that scripts/windows-package writes from the staged folder: the same list
; installs and uninstalls, so the uninstaller removes only what the installer put there.
; A 64-bit installer for 64-bit programs: no 32-bit layer needed, nor registry redirection.
Target amd64-unicode
SetCompressor /SOLID lzma
!define PRODUCT "Velkor TX90M suite"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelkorSuite"
!define EVENT_SOURCE_KEY "SYSTEM\CurrentControlSet\Services\EventLog\Application\Cardwyn"
!define MENU "$SMPROGRAMS\Velkor TX90M"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Velkor TX90M"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

; The suite's terms and the bundled libraries' licences, before anything is installed; the
; full texts are installed in the "licences" folder.
LicenseData "${LICENCE}"
LicenseText "The suite's terms and the licences of the libraries it brings along (their full texts are installed in the licences folder)." "I Agree"
Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Programs"
  SetShellVarContext all
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  File "/oname=Cardwyn.ico" "${ICONS}/cardwyn.ico"
  File "/oname=Tessmoor.ico" "${ICONS}/tessmoor.ico"
  File "/oname=Corvaine.ico" "${ICONS}/corvaine.ico"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The programs keep their day logs in the working folder, which Program Files is not for a
  ; user: the shortcuts start in the user's "Velkor TX90M" documents folder.
  SetShellVarContext current
  StrCpy $0 "$DOCUMENTS\Velkor TX90M"
  CreateDirectory "$0"
  SetShellVarContext all
  CreateDirectory "${MENU}"
  SetOutPath "$0"
  CreateShortcut "${MENU}\Cardwyn - Signal Monitor.lnk" "$INSTDIR\Cardwyn.exe" "" "$INSTDIR\Cardwyn.ico" 0
  CreateShortcut "${MENU}\Tessmoor - Signal Quality Analysis.lnk" "$INSTDIR\Tessmoor.exe" '"$0"' "$INSTDIR\Tessmoor.ico" 0
  CreateShortcut "${MENU}\Corvaine - Receiver Emulator.lnk" "$INSTDIR\Corvaine.exe" '--replay "$INSTDIR\VELKORTX90L5B.txt"' "$INSTDIR\Corvaine.ico" 0
  CreateShortcut "${MENU}\Uninstall.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Ostwyn"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Cardwyn.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Event Viewer takes the descriptions of a Cardwyn service's events from Cardwyn.exe's
  ; message table (as Cardwyn --install-service registers it too).
  WriteRegExpandStr HKLM "${EVENT_SOURCE_KEY}" "EventMessageFile" "$INSTDIR\Cardwyn.exe"
  WriteRegDWORD HKLM "${EVENT_SOURCE_KEY}" "TypesSupported" 7
SectionEnd

; A running program keeps its files, and Cardwyn would lose the lines since its last minute mark:
; each program is asked to close as its Close button would (taskkill without /F: Cardwyn writes
; its day log), and waited for until its file can be opened for writing, which Windows refuses
; while the program runs. One still running after 20 s (a service, or a question it waits on)
; stops the uninstall with the reason before anything is removed.
!macro STOP_PROGRAM EXE
  nsExec::Exec 'taskkill /IM ${EXE}'
  Pop $0
  StrCpy $1 0
  stop_${EXE}:
    ClearErrors
    FileOpen $2 "$INSTDIR\${EXE}" a
    IfErrors +3 0
    FileClose $2
    Goto stopped_${EXE}
    IntOp $1 $1 + 1
    IntCmp $1 40 0 0 refuse_${EXE}
    Sleep 500
    Goto stop_${EXE}
  refuse_${EXE}:
    MessageBox MB_OK|MB_ICONSTOP "${EXE} is still running (as a program or as a service: see Cardwyn --remove-service). Close it, then uninstall again." /SD IDOK
    Abort "${EXE} is still running; nothing was removed."
  stopped_${EXE}:
!macroend

Section "Uninstall"
  SetShellVarContext all
  !insertmacro STOP_PROGRAM Cardwyn.exe
  !insertmacro STOP_PROGRAM Tessmoor.exe
  !insertmacro STOP_PROGRAM Corvaine.exe
  !define UNINSTALL
  !include "${FILES}"
  Delete "$INSTDIR\Cardwyn.ico"
  Delete "$INSTDIR\Tessmoor.ico"
  Delete "$INSTDIR\Corvaine.ico"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only empty folders go: whatever a user put there stays. Day logs and settings are the
  ; user's and stay too.
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\styles"
  RMDir "$INSTDIR\imageformats"
  RMDir "$INSTDIR\licences"
  RMDir "$INSTDIR"
  Delete "${MENU}\Cardwyn - Signal Monitor.lnk"
  Delete "${MENU}\Tessmoor - Signal Quality Analysis.lnk"
  Delete "${MENU}\Corvaine - Receiver Emulator.lnk"
  Delete "${MENU}\Uninstall.lnk"
  RMDir "${MENU}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${EVENT_SOURCE_KEY}"
SectionEnd

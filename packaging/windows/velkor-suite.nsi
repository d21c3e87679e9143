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

!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

; The logger as a service for the receiver's port: asked on a page of its own, or given to a
; silent install as /PORT=COM3 /SERVICE. The port of an installed service is kept in the
; uninstall entry, so the uninstaller removes that service first.
Var ServicePort
Var ServiceWanted
Var PortField
Var ServiceBox

Function .onInit
  StrCpy $ServicePort "COM1"
  StrCpy $ServiceWanted ${BST_UNCHECKED}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PORT=" $1
  ${IfNot} ${Errors}
    StrCpy $ServicePort $1
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/SERVICE" $1
  ${IfNot} ${Errors}
    StrCpy $ServiceWanted ${BST_CHECKED}
  ${EndIf}
FunctionEnd

Function ServicePage
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 20u "The COM port the receiver is on, for the Cardwyn logger (COM3, say):"
  Pop $0
  ${NSD_CreateText} 0 22u 80u 12u "$ServicePort"
  Pop $PortField
  ${NSD_CreateCheckbox} 0 44u 100% 12u "Install the logger as a Windows service for this port"
  Pop $ServiceBox
  ${NSD_SetState} $ServiceBox $ServiceWanted
  ${NSD_CreateLabel} 0 60u 100% 36u "The service logs the port into %ProgramData%\Velkor\Cardwyn, starts with Windows and runs with no one logged on. Without it, start Cardwyn from the Start menu."
  Pop $0
  nsDialogs::Show
FunctionEnd

Function ServicePageLeave
  ${NSD_GetText} $PortField $ServicePort
  ${NSD_GetState} $ServiceBox $ServiceWanted
  ${If} $ServiceWanted == ${BST_CHECKED}
  ${AndIf} $ServicePort == ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "Give the COM port for the service, or leave the service out."
    Abort
  ${EndIf}
FunctionEnd

; The suite's terms and the bundled libraries' licences, before anything is installed; the
; full texts are installed in the "licences" folder.
LicenseData "${LICENCE}"
LicenseText "The suite's terms and the licences of the libraries it brings along (their full texts are installed in the licences folder)." "I Agree"
Page license
Page directory
Page custom ServicePage ServicePageLeave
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

  ; The programs keep and read their day logs in the working folder, which Program Files is not
  ; for a user, and the shortcuts are all users': they start in the Documents folder of whoever
  ; starts them. Explorer expands the variable at each start (as in cmd's own shortcut), and
  ; StrCpy, unlike SetOutPath, makes no folder of that name now.
  CreateDirectory "${MENU}"
  StrCpy $OUTDIR "%USERPROFILE%\Documents"
  CreateShortcut "${MENU}\Cardwyn - Signal Monitor.lnk" "$INSTDIR\Cardwyn.exe" "" "$INSTDIR\Cardwyn.ico" 0
  CreateShortcut "${MENU}\Tessmoor - Signal Quality Analysis.lnk" "$INSTDIR\Tessmoor.exe" "" "$INSTDIR\Tessmoor.ico" 0
  CreateShortcut "${MENU}\Corvaine - Receiver Emulator.lnk" "$INSTDIR\Corvaine.exe" '--replay "$INSTDIR\VELKORTX90L5B.txt"' "$INSTDIR\Corvaine.ico" 0
  SetOutPath "$INSTDIR"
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

  ${If} $ServiceWanted == ${BST_CHECKED}
    DetailPrint "Installing the logger's service for $ServicePort"
    nsExec::ExecToLog '"$INSTDIR\Cardwyn.com" --install-service "$ServicePort"'
    Pop $0
    ${If} $0 == 0
      WriteRegStr HKLM "${UNINSTALL_KEY}" "ServicePort" "$ServicePort"
    ${Else}
      MessageBox MB_OK|MB_ICONEXCLAMATION "The logger's service for $ServicePort could not be installed (see the details). The programs are installed; Cardwyn --install-service $ServicePort tries again." /SD IDOK
    ${EndIf}
  ${EndIf}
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
  ; The installed service first: stopped (its last lines written) and removed.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "ServicePort"
  ${If} $0 != ""
    nsExec::ExecToLog '"$INSTDIR\Cardwyn.com" --remove-service "$0"'
    Pop $1
  ${EndIf}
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

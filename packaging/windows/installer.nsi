; The Windows setup: installs the launcher's folder for the current user alone,
; with no administrator, into %LOCALAPPDATA%\Programs\Velandrix, with a
; Start-menu shortcut and an entry among the installed apps, and an uninstaller
; that removes exactly what was installed. An upgrade first closes a running
; launcher through its window, since Windows keeps a running executable's file.
; make-installer.sh defines VERSION, PUBLISHER, ICON, OUTFILE, FILES (the File
; commands for the folder), UNFILES (the Delete and RMDir commands that undo
; them), SIZE_KB, and SIGN (a command that signs the file it is given) when the
; setup is signed. NSIS 3 scripting reference: https://nsis.sourceforge.io/Docs/
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true
AllowSkipFiles off

!include MUI2.nsh
!include LogicLib.nsh

!define APP Velandrix
!define EXE "bin\${APP}.exe"
!define UNINSTALLER "Uninstall.exe"
!define APPS_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${APPS_KEY}\${APP}"
; The class of the launcher's hidden top-level window, which answers WM_CLOSE
; by ending the service, and that of the one a launcher that could not start
; has while it shows why, which answers WM_CLOSE by ending the launcher.
!define WINDOW_CLASS "VelandrixLauncher"
!define FAILURE_WINDOW_CLASS "VelandrixStartFailure"
; Tenths of a second that a running launcher is given to end.
!define CLOSE_WAIT 100

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"
!ifdef SIGN
!uninstfinalize '${SIGN} "%1"' = 0
!endif

VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "${APP}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey FileDescription "${APP} Setup"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey LegalCopyright "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English

; Frees the launcher's executable: a running launcher keeps its file, so each
; launcher window found is asked to close until the file can be deleted, and
; if that does not happen in time nothing is changed and the setup stops.
!macro CLOSE_RUNNING_LAUNCHER UN
Function ${UN}CloseRunningLauncher
    StrCpy $R0 0
    StrCpy $R2 0
    ${Do}
        Delete "$INSTDIR\${EXE}"
        ${IfNot} ${FileExists} "$INSTDIR\${EXE}"
            Return
        ${EndIf}
        FindWindow $R1 "${WINDOW_CLASS}"
        ${If} $R1 = 0
            FindWindow $R1 "${FAILURE_WINDOW_CLASS}"
        ${EndIf}
        ; A window is asked once, unless it did not answer in time.
        ${If} $R1 <> 0
        ${AndIf} $R1 <> $R2
            ClearErrors
            SendMessage $R1 ${WM_CLOSE} 0 0 /TIMEOUT=1000
            ${IfNot} ${Errors}
                StrCpy $R2 $R1
            ${EndIf}
        ${EndIf}
        ${If} $R0 >= ${CLOSE_WAIT}
            MessageBox MB_OK|MB_ICONSTOP "${APP} is still running and did not close when asked. Quit it, or wait until it has ended (a few minutes after its last window was closed), then run this again." /SD IDOK
            SetErrorLevel 3
            Quit
        ${EndIf}
        Sleep 100
        IntOp $R0 $R0 + 1
    ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_LAUNCHER ""
!insertmacro CLOSE_RUNNING_LAUNCHER "un."

Section
    ; The version installed before, in the folder its entry names, which may
    ; not be the one chosen now: its launcher is closed and its own uninstaller
    ; removes its files, so that none of them is left behind. An uninstaller in
    ; a folder that no entry of ours names belongs to another program.
    ReadRegStr $R8 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R8 != ""
    ${AndIf} ${FileExists} "$R8\${UNINSTALLER}"
        StrCpy $R9 $INSTDIR
        StrCpy $INSTDIR $R8
        Call CloseRunningLauncher
        ExecWait '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
        Delete "$INSTDIR\${UNINSTALLER}"
        RMDir "$INSTDIR"
        StrCpy $INSTDIR $R9
    ${EndIf}
    Call CloseRunningLauncher
    !include "${FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    ; The shortcut, and the finish page's start, start the launcher in the
    ; user's profile, the output folder here: a process's working directory
    ; cannot be deleted, and one in the install folder would keep it from an
    ; uninstall. The profile is never uninstalled.
    SetOutPath "$PROFILE"
    CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section Uninstall
    Call un.CloseRunningLauncher
    !include "${UNFILES}"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${APP}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

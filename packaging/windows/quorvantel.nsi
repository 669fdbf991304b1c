; The Windows installer: qvt.exe, its manual as text, the licence, and a start-menu entry that
; opens a console in the book folder. Per user, without administrator rights. Built by
; installer.sh, which passes VERSION, STUFE (the folder of the files to pack) and AUSGABE.
;
; Silent:  quorvantel-VERSION-setup.exe /S [/BUCH=BUCHORDNER] [/D=PROGRAMMORDNER]
; (/D last and unquoted, as the installer's own option wants it).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!macro QVT_BRAUCHT name
  !ifndef ${name}
    !error "makensis -DVERSION=… -DSTUFE=… -DAUSGABE=… quorvantel.nsi (see installer.sh)"
  !endif
!macroend
!insertmacro QVT_BRAUCHT VERSION
!insertmacro QVT_BRAUCHT STUFE
!insertmacro QVT_BRAUCHT AUSGABE

!define REGISTRIERUNG "Software\Quorvantel"
!define DEINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvantel"
!define KONSOLE "$SMPROGRAMS\Quorvantel\Quorvantel-Konsole.lnk"
!define HANDBUCH "$SMPROGRAMS\Quorvantel\Handbuch zu qvt.lnk"

Name "Quorvantel ${VERSION}"
OutFile "${AUSGABE}"
BrandingText "Quorvantel ${VERSION}"
InstallDir "$LOCALAPPDATA\Programs\Quorvantel"
InstallDirRegKey HKCU "${REGISTRIERUNG}" "Programmordner"

Var Buchordner
Var BuchordnerAngelegt

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Dieser Assistent installiert Quorvantel ${VERSION}, das \
    Kassenbuch für einen Pakt von Teilhabern, für Ihr Benutzerkonto: den Befehl qvt mit \
    seinem Handbuch und im Startmenü eine Konsole im Buchordner.$\r$\n$\r$\n\
    Administratorrechte sind nicht nötig."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STUFE}\Lizenz.txt"
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "Buchordner wählen"
!define MUI_PAGE_HEADER_SUBTEXT "Der Ordner, in dem das Buch des Pakts liegt."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Die Konsole aus dem Startmenü öffnet sich in diesem \
    Ordner; qvt liest und schreibt dort die Dateien des Buchs. Ein Ordner mit einem \
    vorhandenen Buch darf gewählt werden: Installation und Deinstallation ändern darin nichts."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Buchordner"
!define MUI_DIRECTORYPAGE_VARIABLE $Buchordner
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE BuchordnerVerlassen
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Konsole im Buchordner öffnen"
!define MUI_FINISHPAGE_RUN_FUNCTION KonsoleOeffnen
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Quorvantel wird von Ihrem Benutzerkonto entfernt. Die \
    Bücher bleiben, wo sie sind: Keine Datei eines Buchs wird gelöscht, ein Buchordner nur, \
    wenn die Installation ihn angelegt hat und er leer ist."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "German"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductName" "Quorvantel"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileDescription" "Installation von Quorvantel"
VIAddVersionKey /LANG=${LANG_GERMAN} "CompanyName" "die Quorvantel-Entwickler"
VIAddVersionKey /LANG=${LANG_GERMAN} "LegalCopyright" "© 2026 die Quorvantel-Entwickler (MIT)"

Function .onInit
    ; The book folder of an earlier installation, else Documents\Quorvantel; /BUCH= wins.
    ReadRegStr $Buchordner HKCU "${REGISTRIERUNG}" "Buchordner"
    ${If} $Buchordner == ""
        StrCpy $Buchordner "$DOCUMENTS\Quorvantel"
    ${EndIf}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/BUCH=" $1
    ${IfNot} ${Errors}
    ${AndIf} $1 != ""
        StrCpy $Buchordner $1
    ${EndIf}
FunctionEnd

; A folder as named from anywhere, "X:\…" (or "\\Rechner\…" for the program): the silent
; installation takes /BUCH= and /D= unchecked, and a relative one would name another folder for
; the start menu's console than for the installer. cmd.exe starts in no network path (it falls
; back to the Windows folder), so the book folder needs a drive letter. $0: the fault, or "".
!macro QVT_ORDNER_FEHLER ordner was netz
    StrCpy $0 ""
    StrCpy $1 "${ordner}" 2 1
    StrCpy $2 "${ordner}" 2
    ${If} $2 == "\\"
    ${AndIfNot} ${netz} == 1
        StrCpy $0 "Der ${was} $\"${ordner}$\" ist ein Netzwerkpfad, in dem die Konsole von \
            Windows nicht starten kann. Bitte das Netzlaufwerk mit einem Laufwerksbuchstaben \
            verbinden und den Ordner darauf wählen (etwa Z:\Kasse)."
    ${ElseIf} $1 != ":\"
    ${AndIf} $2 != "\\"
        StrCpy $0 "Der ${was} $\"${ordner}$\" ist kein vollständiger Pfad (etwa C:\Ordner)."
    ${EndIf}
!macroend

; Before anything is written: a fault ends the silent installation with status 2.
!macro QVT_ORDNER_PRUEFEN ordner was netz
    !insertmacro QVT_ORDNER_FEHLER ${ordner} ${was} ${netz}
    ${If} $0 != ""
        MessageBox MB_ICONSTOP "$0$\r$\nEs wurde nichts installiert." /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
!macroend

; On the page the user chooses another.
Function BuchordnerVerlassen
    !insertmacro QVT_ORDNER_FEHLER $Buchordner Buchordner 0
    ${If} $0 != ""
        MessageBox MB_ICONEXCLAMATION $0
        Abort
    ${EndIf}
FunctionEnd

Function KonsoleOeffnen
    SetOutPath $Buchordner
    Exec '"$SYSDIR\cmd.exe" /k "$INSTDIR\qvt-konsole.cmd"'
FunctionEnd

Section "Quorvantel"
    !insertmacro QVT_ORDNER_PRUEFEN $INSTDIR Programmordner 1
    !insertmacro QVT_ORDNER_PRUEFEN $Buchordner Buchordner 0

    ; First the book folder, so that one that cannot be made leaves nothing installed. Only a
    ; folder the installer made itself may the uninstaller take away, and only empty.
    ${IfNot} ${FileExists} "$Buchordner\*.*"
        CreateDirectory $Buchordner
        ${IfNot} ${FileExists} "$Buchordner\*.*"
            MessageBox MB_ICONSTOP "Der Buchordner $\"$Buchordner$\" lässt sich nicht anlegen. \
                Es wurde nichts installiert." /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
        StrCpy $BuchordnerAngelegt 1
    ${EndIf}

    SetOutPath $INSTDIR
    File "${STUFE}\qvt.exe"
    File "${STUFE}\qvt-Handbuch.txt"
    File "${STUFE}\Lizenz.txt"
    File "${STUFE}\qvt-konsole.cmd"
    WriteUninstaller "$INSTDIR\Deinstallieren.exe"

    ; The entries' working folder is the path current at CreateShortCut.
    SetShellVarContext current
    CreateDirectory "$SMPROGRAMS\Quorvantel"
    SetOutPath $Buchordner
    CreateShortCut "${KONSOLE}" "$SYSDIR\cmd.exe" '/k "$INSTDIR\qvt-konsole.cmd"' \
        "$SYSDIR\cmd.exe" 0 SW_SHOWNORMAL "" "Konsole im Buchordner für die Befehle von qvt"
    CreateShortCut "${HANDBUCH}" "$INSTDIR\qvt-Handbuch.txt" "" "" 0 SW_SHOWNORMAL "" \
        "Das Handbuch des Befehls qvt"
    SetOutPath $INSTDIR

    WriteRegStr HKCU "${REGISTRIERUNG}" "Programmordner" $INSTDIR
    WriteRegStr HKCU "${REGISTRIERUNG}" "Buchordner" $Buchordner
    ${If} $BuchordnerAngelegt == 1
        WriteRegStr HKCU "${REGISTRIERUNG}" "AngelegterBuchordner" $Buchordner
    ${EndIf}

    WriteRegStr HKCU "${DEINSTALLATION}" "DisplayName" "Quorvantel"
    WriteRegStr HKCU "${DEINSTALLATION}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${DEINSTALLATION}" "Publisher" "die Quorvantel-Entwickler"
    WriteRegStr HKCU "${DEINSTALLATION}" "InstallLocation" $INSTDIR
    WriteRegStr HKCU "${DEINSTALLATION}" "DisplayIcon" "$SYSDIR\cmd.exe"
    WriteRegStr HKCU "${DEINSTALLATION}" "UninstallString" '"$INSTDIR\Deinstallieren.exe"'
    WriteRegStr HKCU "${DEINSTALLATION}" "QuietUninstallString" \
        '"$INSTDIR\Deinstallieren.exe" /S'
    WriteRegDWORD HKCU "${DEINSTALLATION}" "NoModify" 1
    WriteRegDWORD HKCU "${DEINSTALLATION}" "NoRepair" 1
    ${GetSize} $INSTDIR "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${DEINSTALLATION}" "EstimatedSize" $0
SectionEnd

; File by file, never the folder as a whole: the program folder may hold a book, if the user put
; one there.
Section "Uninstall"
    Delete "$INSTDIR\qvt.exe"
    Delete "$INSTDIR\qvt-Handbuch.txt"
    Delete "$INSTDIR\Lizenz.txt"
    Delete "$INSTDIR\qvt-konsole.cmd"
    Delete "$INSTDIR\Deinstallieren.exe"
    RMDir $INSTDIR

    SetShellVarContext current
    Delete "${KONSOLE}"
    Delete "${HANDBUCH}"
    RMDir "$SMPROGRAMS\Quorvantel"

    ; RMDir without /r: a folder with anything in it stays.
    ReadRegStr $0 HKCU "${REGISTRIERUNG}" "AngelegterBuchordner"
    ${If} $0 != ""
        RMDir $0
    ${EndIf}

    DeleteRegKey HKCU "${DEINSTALLATION}"
    DeleteRegKey HKCU "${REGISTRIERUNG}"
SectionEnd

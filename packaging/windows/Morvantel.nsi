; Morvantel's Windows installer, built by the windows_packages target (packaging/windows).
;
; It shows the licence first, then installs the dialog program, the command-line program, the
; compiled help in Japanese (Morvantel.chm) and in English (Morvantel.en.chm) and the licence
; (LICENSE.txt) into one folder,
; either for the current user (%LOCALAPPDATA%\Programs\Morvantel, no administrator rights needed)
; or for all users (Program Files\Morvantel), adds a Start menu entry for the dialog, and registers
; an uninstaller with the list of installed programs under HKCU or HKLM to match. Unattended:
;   Morvantel-<version>-setup.exe /S /CurrentUser      (or /AllUsers; /D=<folder> last to move it)
;   Uninstall.exe /S /CurrentUser                      (as QuietUninstallString says)
;
; The installer and the uninstaller speak English or Japanese: NSIS starts in the language of the
; user's Windows display language when it has that language, and in the first one, English,
; otherwise. There is no dialog to choose it.
;
; makensis gets the folder of the built programs as BIN_DIR, the generated product strings as
; PRODUCT_NSH, the icon as ICON_FILE, the licence with CR LF line ends as LICENSE_FILE (named
; LICENSE.txt) and the installer to write as OUT_FILE.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!include "${PRODUCT_NSH}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_NAME}"

Name "${PRODUCT_NAME}"
OutFile "${OUT_FILE}"
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"

; The installer asks for administrator rights only when they are there to be had, so a plain user
; can still install for themselves. A folder chosen earlier is offered again, for each mode from
; the list of installed programs of its own scope.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT_NAME}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Morvantel.exe"

; The licence's text is shown in English in either language, since that text is the licence; the
; page around it (its heading, the note below it and the button that accepts it) is in the
; installer's language.
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the one for a system of neither language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

; The installer's own texts, beside those that MUI and MultiUser bring in each language.
LangString SHORTCUT_DESCRIPTION ${LANG_ENGLISH} "${PRODUCT_EN_DESCRIPTION}"
LangString SHORTCUT_DESCRIPTION ${LANG_JAPANESE} "${PRODUCT_DESCRIPTION}"

; The installer's own version information, in English and in Japanese like the programs'.
VIProductVersion "${PRODUCT_VERSION}"
VIFileVersion "${PRODUCT_VERSION}"
!macro VERSION_KEYS LANGUAGE FULL_NAME DESCRIPTION
    VIAddVersionKey /LANG=${LANGUAGE} "ProductName" "${FULL_NAME}"
    VIAddVersionKey /LANG=${LANGUAGE} "FileDescription" "${DESCRIPTION}"
    VIAddVersionKey /LANG=${LANGUAGE} "CompanyName" "${PRODUCT_PUBLISHER}"
    VIAddVersionKey /LANG=${LANGUAGE} "LegalCopyright" "${PRODUCT_COPYRIGHT}"
    VIAddVersionKey /LANG=${LANGUAGE} "FileVersion" "${PRODUCT_FILE_VERSION}"
    VIAddVersionKey /LANG=${LANGUAGE} "ProductVersion" "${PRODUCT_FILE_VERSION}"
    VIAddVersionKey /LANG=${LANGUAGE} "OriginalFilename" "${PRODUCT_NAME}-${PRODUCT_VERSION}-setup.exe"
!macroend
!insertmacro VERSION_KEYS ${LANG_ENGLISH} "${PRODUCT_EN_FULL_NAME}" "${PRODUCT_NAME} Setup"
!insertmacro VERSION_KEYS ${LANG_JAPANESE} "${PRODUCT_FULL_NAME}" "${PRODUCT_NAME} セットアップ"

Function .onInit
    !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    File "${BIN_DIR}\Morvantel.exe"
    File "${BIN_DIR}\morvantel-cli.exe"
    File "${BIN_DIR}\Morvantel.chm"
    File "${BIN_DIR}\Morvantel.en.chm"
    File "${LICENSE_FILE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\Morvantel.exe" "" \
        "$INSTDIR\Morvantel.exe" 0 "" "" "$(SHORTCUT_DESCRIPTION)"

    ; SHCTX is HKCU or HKLM, as MultiUser chose for the install mode.
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT_PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\Morvantel.exe$\",0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallMode" "$MultiUser.InstallMode"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
        "$\"$INSTDIR\Uninstall.exe$\" /$MultiUser.InstallMode"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
        "$\"$INSTDIR\Uninstall.exe$\" /S /$MultiUser.InstallMode"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ; The list of installed programs shows the size in KiB.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Everything the installer made goes, and nothing else: the folder itself only when it is empty,
; so that files a user put there stay.
Section "Uninstall"
    Delete "$INSTDIR\Morvantel.exe"
    Delete "$INSTDIR\morvantel-cli.exe"
    Delete "$INSTDIR\Morvantel.chm"
    Delete "$INSTDIR\Morvantel.en.chm"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

@echo off
rem Registers the writer where it lies, and adds this folder to those in which it looks for its libraries.
rem With /u, undoes both. Run it as an administrator.
setlocal
set "key=HKLM\SOFTWARE\Vornware, Inc.\VORNSUITEPath"
set "folder=%~dp0"
set "folder=%folder:~0,-1%"

rem The key's default value is a list that other products may have folders in. "others" is that list without ours.
set "line=none"
for /f "delims=" %%l in ('reg query "%key%" /ve 2^>nul ^| find "REG_SZ"') do set "line=%%l"
rem A value that is not set is listed as a remark in the user's language, which has no backslash.
if "%line:\=%"=="%line%" set "line=REG_SZ    ;"
set "others=;%line:*REG_SZ    =%;"
call set "others=%%others:;%folder%;=;%%"
set "others=%others:;;=;%"
set "others=%others:;;=;%"
if /i "%~1"=="/u" goto uninstall

regsvr32 /s "%folder%\VXDicWrt2.dll"
if errorlevel 1 goto failed
reg add "%key%" /ve /d "%others:~1%%folder%" /f >nul
if errorlevel 1 goto failed
echo The VORN DICOM Writer is installed.
exit /b 0

:uninstall
regsvr32 /s /u "%folder%\VXDicWrt2.dll"
if errorlevel 1 goto failed
reg add "%key%" /ve /d "%others:~1%" /f >nul
if errorlevel 1 goto failed
if "%others%"==";" reg delete "%key%" /f >nul
echo The VORN DICOM Writer is uninstalled.
exit /b 0

:failed
echo The registry could not be changed. Run this as an administrator. 1>&2
exit /b 1

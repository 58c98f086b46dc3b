@echo off
rem Undoes install.cmd. Run it as an administrator.
call "%~dp0install.cmd" /u
exit /b %errorlevel%

@echo off
rem The start menu's console: it starts in the book folder; qvt from this installation first.
rem ASCII only, as cmd reads this file in the console's code page. No setlocal: the PATH must
rem outlast the script in the console it opens. The folder is quoted: it may hold an "&".
set "PATH=%~dp0;%PATH%"
title Quorvantel
echo Quorvantel: Buchordner "%CD%"
echo Befehle: qvt --help    Handbuch: "%~dp0qvt-Handbuch.txt"
rem The console that stays open shows its prompt only with echo on.
@echo on

#pragma once
// Qt's own texts (file dialogs, standard buttons, sizes) and dates in the
// interface's language: French, or the language a loaded language library
// names in its language text ("English/English", English name first).
#include <QLocale>
#include <QString>
#include <string>

// The language Qt speaks: French without a library; a library's language when
// Qt knows its name; French when it does not.
QLocale::Language InterfaceLanguage(bool libraryLoaded, const std::string& languageText);
// Installs Qt's translations of the language (qtbase_xx.qm in Folder, Qt's
// translations folder when empty) in the application, replacing those an
// earlier call installed; false when Qt has none for it (Qt then speaks English).
bool InstallQtTranslations(QLocale::Language language, const QString& folder = {});
// Before the application object exists: the dates Qt shows (in the file
// dialogs' lists) follow the French interface, unless the session forces one
// locale for everything (LC_ALL). Numbers keep the session's conventions.
void UseInterfaceDateLocale();
// Qt's date or time format ("dd/MM/yyyy", "HH:mm") as a strftime format
// ("%d/%m/%Y", "%H:%M"); a field strftime cannot show is given with its
// nearest (one-digit days, months and hours get two digits).
std::string StrftimeFormat(const QString& qtFormat);
// The system's short date, a space and its short time, as QLocale::system()
// reads them (the interface's dates, whatever the C library's locales are).
std::string SystemShortDateTimeFormat();

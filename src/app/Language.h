// Qt's own texts in the program's one language.
#pragma once

// Installs Qt's Russian translation (context menus, the help viewer's menu,
// every other text Qt draws), whatever the user's locale: the program speaks
// nothing else. Where the translation is not installed, Qt's texts stay in
// English and the program works as before. Installs it once per process.
void InstallQtTranslations();

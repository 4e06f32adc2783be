#pragma once
// Real message boxes and Qt's own texts in Russian for the GUI programs.
namespace trelon::msg {
// Installs QMessageBox as the handler of every message. Its buttons read
// "ОК", "Отмена", "Да", "Нет" whether or not Qt's translation is loaded.
void installMessageBoxes();
// Loads Qt's Russian texts (qtbase_ru) for its dialogs, menus and editors;
// false when the translation file is missing.
bool loadQtTranslations();
}  // namespace trelon::msg

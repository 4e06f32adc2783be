#pragma once
// Real message boxes for the GUI programs.
namespace trelon::msg {
// Installs QMessageBox as the handler of every message.
void installMessageBoxes();
}  // namespace trelon::msg

#pragma once
// The main window's menu bar: the application, Edit and Window menus with the standard keyboard
// commands, which act on the window and the text field that have the focus.
class QMenuBar;
class QWidget;

namespace MainMenu {
// A new menu bar (owned by `parent`).
QMenuBar* make(QWidget* parent = nullptr);
}  // namespace MainMenu

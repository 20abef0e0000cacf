#pragma once
// Where a resizable dialog of the strings stood: the entry "WindowPlacement" in the section of
// its window name, as "left,top,width,height".

#include <string_view>

class QWidget;

void SaveDialogPlacement(const QWidget& dialog, std::string_view windowName);
// False, and the dialog stays where it is, for a missing or damaged entry or a rectangle on no
// screen.
bool RestoreDialogPlacement(QWidget& dialog, std::string_view windowName);

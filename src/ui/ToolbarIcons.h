#pragma once
// Pictures of the main window's toolbar, menus, window and notification-area icon. They are
// drawn with QPainter at whatever size is asked for, so they stay crisp at every scale.

#include <QIcon>

enum class TToolbarIcon {
    NewClip,
    SaveAs,
    Print,
    Email,
    Delete,
    Copy,
    Find,
    Font,
    NewCategory,
    Properties,
    Filters,
    EmptyTrash,
    LaunchURL,
    Reformat,
    SpellCheck,
    Help,
};

QIcon ToolbarIcon(TToolbarIcon which);

// The program's own icon (window, notification area, About box).
QIcon ApplicationIcon();

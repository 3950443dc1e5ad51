#include "KeyTable.h"

#include <Qt>

int VirtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    default: break;
    }
    // Letters: Qt's codes for A..Z are the upper-case characters, as are the
    // virtual-key codes.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey;
    return 0;
}

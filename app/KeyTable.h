#pragma once

// What a released key does in the show. Keys are named by their classic
// virtual-key codes, so the table reads like the documentation of the keys.
// Every action but None stands for a button of the control bar; the window
// runs it through that button's row.
enum class TKeyAction {
    None,
    StepBack,          // as the button "１つ戻る"
    OpenFolderAndEnd,  // as the button "終了後現在のﾌｫﾙﾀﾞを開く"
    End,               // as the button "終了"
    StepForward,       // as the button "一つ進める"
    PreviousFolder,    // as the button "前のフォルダジャンプ"
    NextFolder,        // as the button "次のフォルダジャンプ"
    TogglePause,       // flips the pause button, then as a click on it
    ToggleMusic,       // flips the music button, then as a click on it
};

enum TVirtualKey : int {
    VK_SPACE = 32,
    VK_ESCAPE = 27,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_B = 66,
    VK_F = 70,
    VK_Q = 81,
    VK_S = 83,
};

struct TKeyBinding {
    int Key;
    bool NeedsShift;  // the row applies only with Shift held
    TKeyAction Action;
};

// The rows in the order they are tested; the first row that matches wins.
// Ctrl and Alt are never looked at, Shift only where a row asks for it, so Q
// ends the show with Ctrl held too: q and Ctrl+Q are how picture viewers on
// this desktop are left.
inline constexpr TKeyBinding kKeyTable[] = {
    {VK_LEFT, false, TKeyAction::StepBack},
    {VK_B, false, TKeyAction::StepBack},
    {VK_ESCAPE, true, TKeyAction::OpenFolderAndEnd},
    {VK_ESCAPE, false, TKeyAction::End},
    {VK_RIGHT, false, TKeyAction::StepForward},
    {VK_F, false, TKeyAction::StepForward},
    {VK_DOWN, false, TKeyAction::PreviousFolder},
    {VK_UP, false, TKeyAction::NextFolder},
    {VK_SPACE, false, TKeyAction::TogglePause},
    {VK_S, false, TKeyAction::ToggleMusic},
    {VK_Q, false, TKeyAction::End},
};

// The action of a released key.
constexpr TKeyAction LookUpKey(int key, bool shift)
{
    for (const TKeyBinding& row : kKeyTable)
        if (row.Key == key && (!row.NeedsShift || shift))
            return row.Action;
    return TKeyAction::None;
}

// The virtual-key code of a Qt key (Qt::Key value), or 0 for keys the show
// does not know.
int VirtualKeyOf(int qtKey);

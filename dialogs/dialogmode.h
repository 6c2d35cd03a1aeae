#pragma once

// The view that Dialog shows.
enum DialogMode : int
{
    UnconnectMode = 1,
    PasswordInputMode = 2,
    WrongPasswordMode = 3,
    FileSendErrorMode = 4,
    WillRestartMode = 5,
    HotspotKeyConfirmMode = 6,
};

#pragma once

// Instruction codes of the control protocol; only the low byte goes on the wire.
enum InstructionNum : int
{
    SwitchOnPlayer = 0x01,
    SwitchOffPlayer = 0x02,
    AdjustLight = 0x03,
    DeletePlayItem = 0x04,
    ClearList = 0x05,
    PausePlayer = 0x06,
    ContinuePlayer = 0x07,
    PlaySpecificItem = 0x08,
    GetDeviceState = 0x0A,
    ReadFile = 0x0B,
    GetUsingPlayList = 0x0C,
    SetClockOn = 0x0D,
    SetClockOff = 0x0E,
    AdjustAngle = 0x11,
    SetStaMode = 0x12,
    SetBreathLight = 0x15,
    SetAutoStart = 0x17,
    SetApMode = 0x18,
    SetServer = 0x31,
    DeletePlayList = 0x34,
    SetUsingPlayList = 0x35,
    SetHotspotKey = 0x41,
    SetHotspot = 0x43,
    SetMobileData = 0x44,
};

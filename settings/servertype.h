#pragma once

// Cloud server the device reports to; equals the row of the settings page's list.
enum ServerType : int
{
    DefaultServer = 0,
    SingaporeServer = 1,
    EuropeServer = 2,
};

#pragma once

// How a play list view shows its rows.
enum PlayListDelegateMode : int
{
    PlayListMode = 0, // the playlist in use: playing row marked, play target shown
    EditListMode = 1, // a playlist being edited: no playing mark, no play picture
};

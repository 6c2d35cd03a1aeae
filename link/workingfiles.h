#pragma once

// The files this program keeps in its working directory besides playlist
// files. Named once here: the device side writes them, and the playlist
// file rule keeps playlists off them.
namespace WorkingFiles {
inline constexpr char kPasswordFile[] = "password.txt";
inline constexpr char kLogFile[] = "log.txt";
} // namespace WorkingFiles

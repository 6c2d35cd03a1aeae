#include "playlistmanager.h"

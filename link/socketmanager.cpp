#include "socketmanager.h"

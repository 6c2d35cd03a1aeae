#include "deviceconnection.h"

#include "cloudaddr.h"

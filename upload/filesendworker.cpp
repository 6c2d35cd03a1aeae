#include "filesendworker.h"

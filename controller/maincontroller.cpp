#include "maincontroller.h"

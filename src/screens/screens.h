// The pictures of the menu screens and the transitions, for code that draws all of them.
#pragma once

#include "screens/setup_picture.h"
#include "screens/title_picture.h"
#include "screens/transitions.h"

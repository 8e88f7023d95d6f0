// The title screen: the mode menu, the level choice and the records pages.
#pragma once

#include "game/form.h"

Screen RunTitleScreen(GameState& g, Form1& w);

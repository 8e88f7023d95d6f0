// The Single Game setup screen: stage, opponent, time and stocks.
#pragma once

#include "game/form.h"

Screen RunSingleGameSetup(GameState& g, Form1& w);

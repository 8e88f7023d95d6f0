// The theatre's runs of its recording through the game: the first to find its end and keep its
// snapshots, then one from the start or a snapshot for each time the viewer goes back.
#pragma once

#include "game/theatre.h"

// Plays the recording through once to find its end and keep its snapshots, then follows the
// viewer from wait 1 until it leaves.
void RunTheatre(Theatre& t);
// The first run alone: where the recording ends, and its snapshots.
void SurveyRecording(Theatre& t);

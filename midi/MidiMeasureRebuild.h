#pragma once
// Finding the MIDI measures whose score twins are written again after an edit of MIDI notes.

#include <vector>

class CMidiMeasure;
class CMidiNote;

// Adds the measure of every note of the note's tie chain to the list, which stays sorted by system index
// and, within a system, by descending track index, without duplicates.
void CollectTieChainMeasures(CMidiNote* note, std::vector<CMidiMeasure*>& measures);

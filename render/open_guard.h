// While on, every fopen for reading in ovix-render refuses what is not a regular file (see
// open_guard.cpp). Counts what it refused, so that a scene that tried is known.
#pragma once

void GuardOpens(bool on);
int RefusedOpens();

// Image files as Coin reads them for textures: PGM and PPM through our own decoder, the rest
// through simage; and, for a texture Coin could not read, what was wrong with it, in our words.
#pragma once

#include <string>

// Once, after SoDB::init.
void PrepareTextureReading();

// For a texture named in Coin's "Could not read texture file: NAME": what the file is and why it
// was not read ("a TIFF image: ..."), or empty when no such file was found.
std::string TextureProblem(const std::string& name);

// Image files as Coin reads them for textures: PGM and PPM through our own decoder, the rest
// through simage; and, for a texture Coin could not read, what was wrong with it, in our words.
#pragma once

#include <string>

// Once, after SoDB::init.
void PrepareTextureReading();

// For a texture named in Coin's "Could not read texture file: NAME": what the file is and why it
// was not read ("a TIFF image: ..."), or empty when no such file was found.
std::string TextureProblem(const std::string& name);

// Whether a file starting with head is one Coin's own image reading never decodes here (PGM and
// PPM, which our decoder reads within its bounds, and formats simage lacks, which Coin then
// refuses in our words): a texture check that cannot size it may hand it on.
bool NoPixelsPastOurBounds(const std::string& head);

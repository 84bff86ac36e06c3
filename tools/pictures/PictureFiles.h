// The picture files the tools write of the VGA frames: PNG stills (the README's
// pictures, an issue's preview, the icons) and looping GIF animations (the
// fades). Pixels are 0xFFRRGGBB, row-major.
#pragma once

#include <cstdint>
#include <string>

struct GifFileType;

namespace pictures {

// Writes a Width x Height picture to Path as a PNG, with a colour map when it
// has at most 256 colours (every text-mode frame), as RGB otherwise. Returns
// an empty string, or why the file could not be written.
std::string WritePng(const std::string& Path, const std::uint32_t* Pixels, int Width, int Height);

// Starts a GIF of Width x Height frames that loops forever; null (and Why
// set) when the file cannot be made.
GifFileType* StartGif(const std::string& Path, int Width, int Height, std::string& Why);
// Adds a frame shown for Centiseconds; false when it has more than 256 colours or cannot be written.
bool PutGifFrame(GifFileType* Gif, const std::uint32_t* Pixels, int Centiseconds);
// Ends the file; false when it could not be completed.
bool FinishGif(GifFileType* Gif);

}  // namespace pictures

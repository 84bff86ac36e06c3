/*
 * Turns 0xFFRRGGBB pixel buffers into PNG stills and looping GIF animations. Both formats go
 * through ToIndexed, which numbers colours in the order they first appear. WritePng writes a
 * colour-mapped PNG when the picture fits in 256 colours and falls back to plain RGB otherwise. A
 * GIF needs calls in a fixed order: StartGif once, then PutGifFrame for each frame, then FinishGif
 * once. StartGif keeps the frame size in the handle's UserData, where PutGifFrame reads it and
 * FinishGif frees it.
 */
#include "tools/pictures/PictureFiles.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <vector>

namespace pictures {
namespace {

// A picture as colour numbers and their colours, numbered in the order they
// first appear, so that the same frame always makes the same file.
struct IndexedPicture {
  // One colour number per pixel, with Colours[n] holding the 0xFFRRGGBB value of number n.
  std::vector<std::uint8_t> Pixels;
  std::vector<std::uint32_t> Colours;
};

// Each pixel is matched by a linear search of the colours found so far. It returns false on the
// 257th distinct colour and leaves Out partly filled. A Count of zero gives empty vectors and
// true.
bool ToIndexed(const std::uint32_t* Pixels, std::size_t Count, IndexedPicture& Out) {
  Out.Pixels.resize(Count);
  Out.Colours.clear();
  for (std::size_t Pixel = 0; Pixel < Count; ++Pixel) {
    std::size_t Number = 0;
    while (Number < Out.Colours.size() && Out.Colours[Number] != Pixels[Pixel]) ++Number;
    if (Number == Out.Colours.size()) {
      // Numbers 0 to 255 fit the uint8_t pixels, so a 257th colour cannot be stored.
      if (Number == 256) return false;
      Out.Colours.push_back(Pixels[Pixel]);
    }
    Out.Pixels[Pixel] = static_cast<std::uint8_t>(Number);
  }
  return true;
}

// The frame size of one GIF, held in UserData from StartGif until FinishGif, so that PutGifFrame
// knows how many pixels to read.
struct GifSize {
  int Width = 0, Height = 0;
};

}  // namespace

std::string WritePng(const std::string& Path, const std::uint32_t* Pixels, int Width, int Height) {
  const std::size_t Count = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  Image.width = static_cast<png_uint_32>(Width);
  Image.height = static_cast<png_uint_32>(Height);
  IndexedPicture Indexed;
  bool Written;
  if (ToIndexed(Pixels, Count, Indexed)) {
    std::vector<std::uint8_t> Colourmap;
    // Each map entry is packed as R, G, B bytes, and the top (alpha) byte of the pixel is dropped.
    for (const std::uint32_t Colour : Indexed.Colours)
      for (const int Shift : {16, 8, 0}) Colourmap.push_back(static_cast<std::uint8_t>(Colour >> Shift));
    Image.format = PNG_FORMAT_RGB_COLORMAP;
    Image.colormap_entries = static_cast<png_uint_32>(Indexed.Colours.size());
    // A row stride of 0 lets libpng derive the stride from the width: one byte per pixel here,
    // three in the RGB branch.
    Written = png_image_write_to_file(&Image, Path.c_str(), 0, Indexed.Pixels.data(), 0, Colourmap.data());
  } else {
    std::vector<std::uint8_t> Rgb;
    Rgb.reserve(Count * 3);
    for (std::size_t Pixel = 0; Pixel < Count; ++Pixel)
      for (const int Shift : {16, 8, 0}) Rgb.push_back(static_cast<std::uint8_t>(Pixels[Pixel] >> Shift));
    Image.format = PNG_FORMAT_RGB;
    Written = png_image_write_to_file(&Image, Path.c_str(), 0, Rgb.data(), 0, nullptr);
  }
  // On failure libpng leaves its reason in Image.message.
  return Written ? std::string() : std::string(Image.message);
}

GifFileType* StartGif(const std::string& Path, int Width, int Height, std::string& Why) {
  // Opened here rather than by giflib, which would make the file private to its owner.
  const int File = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (File < 0) {
    Why = "cannot create it";
    return nullptr;
  }
  int Error = 0;
  GifFileType* Gif = EGifOpenFileHandle(File, &Error);
  if (Gif == nullptr) {
    // The descriptor is closed here because no GIF handle was made.
    close(File);
    Why = GifErrorString(Error);
    return nullptr;
  }
  Gif->UserData = new GifSize{Width, Height};
  // The GIF89 header is chosen because the application and graphics control extensions written
  // below belong to that version.
  EGifSetGifVersion(Gif, true);
  static const GifByteType Loop[3] = {1, 0, 0};  // repeat forever
  // The screen descriptor has colour resolution 8, background 0 and no global map, since every
  // frame brings its own map.
  if (EGifPutScreenDesc(Gif, Width, Height, 8, 0, nullptr) == GIF_OK &&
      EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
      EGifPutExtensionBlock(Gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(Gif, 3, Loop) == GIF_OK &&
      EGifPutExtensionTrailer(Gif) == GIF_OK)
    return Gif;
  // The header failed, so FinishGif frees the size and closes the file, which may be left partly
  // written.
  FinishGif(Gif);
  Why = "cannot write its header";
  return nullptr;
}

bool PutGifFrame(GifFileType* Gif, const std::uint32_t* Pixels, int Centiseconds) {
  const GifSize& Size = *static_cast<GifSize*>(Gif->UserData);
  IndexedPicture Indexed;
  if (!ToIndexed(Pixels, static_cast<std::size_t>(Size.Width) * static_cast<std::size_t>(Size.Height), Indexed))
    return false;
  GraphicsControlBlock Control{};
  Control.DisposalMode = DISPOSAL_UNSPECIFIED;
  Control.DelayTime = Centiseconds;
  Control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType Extension[4];
  EGifGCBToExtension(&Control, Extension);
  // GIF colour maps come in powers of two, so the map takes the smallest one that is at least 2
  // and holds every colour. For example, 5 colours give 8, and 1 colour gives 2; unused entries
  // stay black.
  int MapSize = 2;
  while (MapSize < static_cast<int>(Indexed.Colours.size())) MapSize *= 2;
  std::vector<GifColorType> Colours(static_cast<std::size_t>(MapSize), GifColorType{0, 0, 0});
  for (std::size_t Number = 0; Number < Indexed.Colours.size(); ++Number)
    Colours[Number] = {static_cast<GifByteType>(Indexed.Colours[Number] >> 16),
                       static_cast<GifByteType>(Indexed.Colours[Number] >> 8),
                       static_cast<GifByteType>(Indexed.Colours[Number])};
  ColorMapObject* Map = GifMakeMapObject(MapSize, Colours.data());
  // A null Map short-circuits the chain, so nothing of the frame is written.
  bool Ok = Map && EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Extension) == GIF_OK &&
            EGifPutImageDesc(Gif, 0, 0, Size.Width, Size.Height, false, Map) == GIF_OK;
  // Each row starts at Row * Width in the indexed pixels. The loop stops at the first failed line.
  for (int Row = 0; Ok && Row < Size.Height; ++Row)
    Ok = EGifPutLine(Gif, &Indexed.Pixels[static_cast<std::size_t>(Row * Size.Width)], Size.Width) == GIF_OK;
  GifFreeMapObject(Map);
  return Ok;
}

// Call this exactly once for each non-null result of StartGif; the handle must not be used
// afterwards.
bool FinishGif(GifFileType* Gif) {
  delete static_cast<GifSize*>(Gif->UserData);
  int Error = 0;
  return EGifCloseFile(Gif, &Error) == GIF_OK;
}

}  // namespace pictures

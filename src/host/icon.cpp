// Decoding the icon's pictures for the window. Cairo reads PNG from memory and is linked
// anyway; the pictures are a few kilobytes, decoded once before the window shows.
#include "host/icon.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace trellic {
namespace {

struct surfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct sdlSurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

cairo_status_t readFrom(void* closure, unsigned char* data, unsigned int length) {
  auto* rest = static_cast<std::string_view*>(closure);
  if (rest->size() < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, rest->data(), length);
  rest->remove_prefix(length);
  return CAIRO_STATUS_SUCCESS;
}

// Cairo keeps colour multiplied by alpha; the icon formats want it undone.
std::uint32_t straightAlpha(std::uint32_t premultiplied) {
  const std::uint32_t a = premultiplied >> 24;
  if (a == 0 || a == 255) return premultiplied;
  auto channel = [&](int shift) {
    const std::uint32_t c = (premultiplied >> shift) & 0xFF;
    return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) << shift;
  };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

using cairoImage = std::unique_ptr<cairo_surface_t, surfaceDestroy>;

// Every pixel of a decoded picture, row by row, with straight alpha; a picture without alpha
// is opaque.
std::vector<std::uint32_t> straightPixels(cairo_surface_t* image) {
  const bool opaque = cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24;
  const int w = cairo_image_surface_get_width(image);
  const int h = cairo_image_surface_get_height(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  std::vector<std::uint32_t> out;
  out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x)
      out.push_back(opaque ? row[x] | 0xFF000000u : straightAlpha(row[x]));
  }
  return out;
}

}  // namespace

Result<std::vector<std::uint32_t>> iconPixels(std::string_view png, int size) {
  std::string_view rest = png;
  cairoImage image(cairo_image_surface_create_from_png_stream(readFrom, &rest));
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS)
    return Error(std::string("icon picture: ") +
                 cairo_status_to_string(cairo_surface_status(image.get())));
  const cairo_format_t format = cairo_image_surface_get_format(image.get());
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
    return Error("icon picture: not an RGB picture");
  const int w = cairo_image_surface_get_width(image.get());
  const int h = cairo_image_surface_get_height(image.get());
  if (w != size || h != size)
    return Error("icon picture: " + std::to_string(w) + "x" + std::to_string(h) + " where " +
                 std::to_string(size) + "x" + std::to_string(size) + " was expected");
  return straightPixels(image.get());
}

Status setSdlWindowIcon(SDL_Window* window, const iconPicture& picture) {
  auto pixels = iconPixels(picture.png, picture.size);
  if (!pixels) return pixels.error();
  std::unique_ptr<SDL_Surface, sdlSurfaceFree> surface(SDL_CreateRGBSurfaceWithFormatFrom(
      pixels->data(), picture.size, picture.size, 32, picture.size * 4, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) return Error(std::string("icon surface: ") + SDL_GetError());
  // SDL copies the pixels into the window system's own form before it returns.
  SDL_SetWindowIcon(window, surface.get());
  return {};
}

}  // namespace trellic

/*
 * Produces the bytes served for each artwork kind. Small helpers build pixbufs, either one seeded
 * solid colour or a red-left/blue-right two-tone image, and `encode` turns a pixbuf into PNG or
 * JPEG bytes through gdk-pixbuf; the oriented kind also gets an EXIF segment spliced in after the
 * JPEG start marker. `artworkBytes` builds the seeded square and the two trivial kinds afresh on
 * each call, returns nullopt for any kind it does not list, and builds each of the four fixed
 * two-tone kinds once, keeping their bytes in a function-static map.
 */
#include "artwork.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <map>
#include <memory>

namespace standin {
namespace {

// Deleter that lets `Pixbuf` drop its reference with `g_object_unref` when it goes out of scope.
struct PixbufUnref {
    void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufUnref>;

// Packs 0xRRGGBBAA as `gdk_pixbuf_fill` expects, always fully opaque; rgba(230, 0, 0) is
// 0xE60000FF.
guint32 rgba(guint8 r, guint8 g, guint8 b) {
    return guint32(r) << 24 | g << 16 | b << 8 | 0xff;
}

// Left half red, right half blue: any rotation or mirroring is visible in a test.
Pixbuf twoTone(int width, int height) {
    Pixbuf p(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
    gdk_pixbuf_fill(p.get(), rgba(0, 0, 230));
    // The sub-pixbuf shares pixels with `p`, so filling it paints p's left half red; with an odd
    // width the extra middle column stays blue, since width / 2 rounds down.
    Pixbuf left(gdk_pixbuf_new_subpixbuf(p.get(), 0, 0, width / 2, height));
    gdk_pixbuf_fill(left.get(), rgba(230, 0, 0));
    return p;
}

Pixbuf plain(int size, const std::string& seed) {
    guint h = g_str_hash(seed.c_str());
    Pixbuf p(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, size, size));
    // Each channel is 40 plus the hash, shifted by 0, 8 or 16 bits, modulo 180, so every channel
    // falls in 40..219.
    gdk_pixbuf_fill(p.get(), rgba(40 + h % 180, 40 + (h >> 8) % 180, 40 + (h >> 16) % 180));
    return p;
}

// Returns an empty string when gdk-pixbuf cannot save the image.
std::string encode(GdkPixbuf* pixbuf, const char* type) {
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr))
        return {};
    std::string bytes(buffer, size);
    g_free(buffer);
    return bytes;
}

// An APP1 segment with a one-entry TIFF directory: Orientation (0x0112) = 6, i.e. the stored
// image must be turned 90° clockwise to be upright.
std::string withOrientation6(const std::string& jpeg) {
    static const unsigned char app1[] = {
        0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0, 0, // marker, length 34, "Exif\0\0"
        'I',  'I',  0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,       // little-endian TIFF, IFD at 8
        0x01, 0x00,                                           // one entry
        0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,       // Orientation, SHORT, count 1
        0x06, 0x00, 0x00, 0x00,                               // value 6
        0x00, 0x00, 0x00, 0x00};                              // no next IFD
    // The segment goes directly after the first two bytes, the JPEG start-of-image marker, ahead
    // of everything the encoder wrote.
    return jpeg.substr(0, 2) + std::string(reinterpret_cast<const char*>(app1), sizeof app1) +
           jpeg.substr(2);
}

std::string fixedImage(const std::string& kind) {
    if (kind == "wide-png")
        return encode(twoTone(1000, 500).get(), "png");
    if (kind == "small-png")
        return encode(twoTone(100, 100).get(), "png");
    if (kind == "large-jpeg")
        return encode(twoTone(3000, 3000).get(), "jpeg");
    if (kind == "oriented-jpeg") {
        Pixbuf upright = twoTone(400, 200);
        // Turning the 400x200 image counterclockwise stores a 200x400 image with the red half at
        // the bottom; orientation 6 tells a viewer to turn it clockwise, putting red back on the
        // left.
        Pixbuf stored(gdk_pixbuf_rotate_simple(upright.get(), GDK_PIXBUF_ROTATE_COUNTERCLOCKWISE));
        return withOrientation6(encode(stored.get(), "jpeg"));
    }
    return {};
}

} // namespace

std::optional<std::string> artworkBytes(const std::string& kind, const std::string& seed) {
    if (kind == "square-png")
        return encode(plain(300, seed).get(), "png");
    if (kind == "not-an-image")
        return std::string("this is not an image\n");
    if (kind == "empty")
        return std::string();
    if (kind != "wide-png" && kind != "small-png" && kind != "large-jpeg" &&
        kind != "oriented-jpeg")
        return std::nullopt;
    // Keyed by kind alone, so the seed plays no part for these four and every album of a given
    // kind gets the same bytes.
    static std::map<std::string, std::string> cache; // the server is single-threaded
    auto it = cache.find(kind);
    if (it == cache.end())
        it = cache.emplace(kind, fixedImage(kind)).first;
    return it->second;
}

} // namespace standin

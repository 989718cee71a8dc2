/*
 * Converts between BMP file bytes and 32-bit bitmaps. decodeBmp checks the headers, gathers size,
 * depth, compression, colour masks and palette, then converts each stored row to a bitmap line,
 * turning bottom-up files upright; loadBmp reads a whole file into it and puts the path before any
 * error. encodeBmp writes bottom-up 24-bit files, or 32-bit ones with colour masks, and saveBmp
 * stores those bytes; every failure is thrown as BmpError.
 */
#include "resources/Bmp.h"

#include <array>
#include <bit>
#include <fstream>
#include <iterator>

namespace resources {

namespace {

// Compression codes of the info header: plain pixels, and pixels read through colour masks without
// or with an alpha mask.
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;
constexpr std::size_t FileHeaderSize = 14;

std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at)
{
    // Little-endian: bytes 0x34, 0x12 give 0x1234. The caller must already know that both bytes
    // lie inside b.
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8;
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}

std::int32_t i32(std::span<const std::uint8_t> b, std::size_t at)
{
    // The same bits read as signed: 0xFFFFFF9C gives -100, which a height uses to mark a top-down
    // image.
    return static_cast<std::int32_t>(u32(b, at));
}

[[noreturn]] void fail(const std::string& why) { throw BmpError(why); }

// One channel read through a bit mask, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m = 0)
        : mask(m)
    {
        // Mask 0x0000F800 gives shift 11 and max 31; max + 1 must be a power of two, so 0x0000A000
        // (max 5, and 5 & 6 = 4) throws.
        if (m != 0) {
            shift = std::countr_zero(m);
            max = m >> shift;
            if ((max & (max + 1)) != 0)
                fail("Unsupported bitmap: colour masks must be contiguous");
        }
    }
    unsigned read(std::uint32_t px, unsigned absent) const
    {
        // A missing mask reads as `absent`: 0 for a colour and 255 for alpha, so an image without
        // an alpha mask comes out opaque.
        if (mask == 0)
            return absent;
        const std::uint32_t v = (px & mask) >> shift;
        // Scales to 0..255 with rounding: with max 31, v = 16 gives (4080 + 15) / 31 = 132.
        return max == 255 ? v : static_cast<unsigned>((v * 255u + max / 2) / max);
    }
};

void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

} // namespace

gfx::Bitmap32 decodeBmp(std::span<const std::uint8_t> file)
{
    // 26 bytes hold the file header and the smallest info header, the 12-byte core one.
    if (file.size() < FileHeaderSize + 12 || file[0] != 'B' || file[1] != 'M')
        fail("Not a BMP file");
    const std::uint32_t dataOffset = u32(file, 10);
    const std::uint32_t headerSize = u32(file, FileHeaderSize);
    // Only the 12-byte core header, or a header of 40 bytes or more, is read; sizes 13..39 are
    // rejected.
    if (headerSize != 12 && headerSize < 40)
        fail("Unsupported BMP header size " + std::to_string(headerSize));
    if (file.size() < FileHeaderSize + headerSize)
        fail("Truncated BMP file");

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bpp = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t coloursUsed = 0;
    std::size_t paletteEntrySize = 4;
    // The core header holds a 16-bit width and a signed 16-bit height, and its palette entries
    // take three bytes, not four.
    if (headerSize == 12) {
        width = u16(file, 18);
        height = static_cast<std::int16_t>(u16(file, 20));
        planes = u16(file, 22);
        bpp = u16(file, 24);
        paletteEntrySize = 3;
    } else {
        width = i32(file, 18);
        height = i32(file, 22);
        planes = u16(file, 26);
        bpp = u16(file, 28);
        compression = u32(file, 30);
        coloursUsed = u32(file, 46);
    }
    // A negative height marks rows stored top-down; held in 64 bits, even the lowest 32-bit value
    // negates.
    const bool topDown = height < 0;
    height = height < 0 ? -height : height;
    if (planes != 1)
        fail("Not a BMP file");
    if (width <= 0 || height <= 0 || width > MaxBmpSide || height > MaxBmpSide)
        fail("Unsupported BMP size " + std::to_string(width) + " x " + std::to_string(height));

    const bool bitfields = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
    // Masks are read only for 32-bit pixels, so a 16-bit bitfield image is rejected.
    if (compression != BI_RGB && !(bitfields && bpp == 32))
        fail("Unsupported BMP compression " + std::to_string(compression));
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        fail("Unsupported BMP: " + std::to_string(bpp) + " bits per pixel");

    // Colour masks of a 32-bit image; BI_RGB is B, G, R and the alpha byte.
    std::array<Channel, 4> channels{Channel(0x00FF0000), Channel(0x0000FF00), Channel(0x000000FF),
                                    Channel(0xFF000000)};
    if (bitfields) {
        // A plain info header is followed by the masks; later headers hold them.
        const std::size_t at = FileHeaderSize + 40;
        const bool withAlpha = compression == BI_ALPHABITFIELDS || headerSize >= 56;
        if (file.size() < at + (withAlpha ? 16 : 12))
            fail("Truncated BMP file");
        channels = {Channel(u32(file, at)), Channel(u32(file, at + 4)), Channel(u32(file, at + 8)),
                    Channel(withAlpha ? u32(file, at + 12) : 0)};
    }

    std::vector<gfx::Color32> palette;
    if (bpp <= 8) {
        const std::size_t maxColours = std::size_t{1} << bpp;
        // A count of 0 means the full palette, 256 entries at 8 bits; a count larger than 2^bpp
        // throws.
        const std::size_t count = coloursUsed == 0 ? maxColours : coloursUsed;
        if (count > maxColours)
            fail("Invalid BMP palette");
        const std::size_t at = FileHeaderSize + headerSize;
        if (file.size() < at + count * paletteEntrySize)
            fail("Truncated BMP file");
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t e = at + i * paletteEntrySize;
            // Entries are stored blue, green, red.
            palette.push_back(gfx::color32(file[e + 2], file[e + 1], file[e]));
        }
    }

    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // Rows are padded to four bytes: 5 pixels at 24 bits give (120 + 31) / 32 * 4 = 16 bytes, one
    // of them padding.
    const std::size_t stride = (w * bpp + 31) / 32 * 4;
    // Checking the offset first keeps the subtraction from wrapping, and dividing instead of
    // multiplying keeps stride * h from overflowing.
    if (dataOffset > file.size() || (file.size() - dataOffset) / stride < h)
        fail("Truncated BMP file");

    gfx::Bitmap32 bitmap(static_cast<int>(width), static_cast<int>(height));
    for (std::size_t row = 0; row < h; ++row) {
        const auto src = file.subspan(dataOffset + row * stride, stride);
        // Bottom-up files store the lowest line first, so file row 0 becomes bitmap line h - 1.
        const std::size_t y = topDown ? row : h - 1 - row;
        auto dst = bitmap.scanLine(static_cast<int>(y));
        for (std::size_t x = 0; x < w; ++x) {
            gfx::Color32 c = 0;
            if (bpp == 32) {
                const std::uint32_t px = u32(src, x * 4);
                c = gfx::color32(channels[0].read(px, 0), channels[1].read(px, 0),
                                 channels[2].read(px, 0), channels[3].read(px, 255));
            } else if (bpp == 24) {
                c = gfx::color32(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
            } else {
                const std::size_t bit = x * bpp;
                // Packed indices start at the high bits: at 4 bits, x = 3 is bit 12 and shift 8 -
                // 4 - 4 = 0, the low nibble of byte 1.
                const unsigned shift = static_cast<unsigned>(8 - bpp - bit % 8);
                const std::size_t index = (src[bit / 8] >> shift) & ((1u << bpp) - 1u);
                // A palette shorter than 2^bpp can leave indices that name no entry.
                if (index >= palette.size())
                    fail("Invalid BMP palette index");
                c = palette[index];
            }
            dst[x] = c;
        }
    }
    return bitmap;
}

gfx::Bitmap32 loadBmp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("Cannot open file " + path.string());
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (in.bad())
        fail("Cannot read file " + path.string());
    try {
        // Decoding errors are thrown again with the path in front.
        return decodeBmp(bytes);
    } catch (const BmpError& e) {
        fail(path.string() + ": " + e.what());
    }
}

std::vector<std::uint8_t> encodeBmp(const gfx::Bitmap32& bitmap, int bitsPerPixel)
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        fail("BMP files are written with 24 or 32 bits per pixel");
    if (bitmap.empty())
        fail("An empty bitmap cannot be written as BMP");
    const bool alpha = bitsPerPixel == 32;
    const auto w = static_cast<std::uint32_t>(bitmap.width());
    const auto h = static_cast<std::uint32_t>(bitmap.height());
    const std::uint32_t stride = (w * static_cast<std::uint32_t>(bitsPerPixel) + 31) / 32 * 4;
    // A 32-bit file takes the 108-byte header, which has room for the four masks and the colour
    // space.
    const std::uint32_t headerSize = alpha ? 108 : 40;
    const std::uint32_t dataOffset = static_cast<std::uint32_t>(FileHeaderSize) + headerSize;

    std::vector<std::uint8_t> out;
    out.reserve(dataOffset + stride * h);
    out.push_back('B');
    out.push_back('M');
    put32(out, dataOffset + stride * h);
    put32(out, 0);
    put32(out, dataOffset);
    put32(out, headerSize);
    put32(out, w);
    put32(out, h); // bottom-up
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bitsPerPixel));
    put32(out, alpha ? BI_BITFIELDS : BI_RGB);
    put32(out, stride * h);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    if (alpha) {
        put32(out, 0x00FF0000);
        put32(out, 0x0000FF00);
        put32(out, 0x000000FF);
        put32(out, 0xFF000000);
        put32(out, 0x73524742);            // 'sRGB'
        // 40 + 16 mask bytes + 4 type bytes + these 48 make the 108 of headerSize.
        out.insert(out.end(), 36 + 12, 0); // endpoints and gamma, unused for sRGB
    }
    for (std::uint32_t row = 0; row < h; ++row) {
        const auto line = bitmap.scanLine(static_cast<int>(h - 1 - row));
        for (gfx::Color32 c : line) {
            out.push_back(static_cast<std::uint8_t>(gfx::blueOf(c)));
            out.push_back(static_cast<std::uint8_t>(gfx::greenOf(c)));
            out.push_back(static_cast<std::uint8_t>(gfx::redOf(c)));
            if (alpha)
                out.push_back(static_cast<std::uint8_t>(gfx::alphaOf(c)));
        }
        // Padding: 16 - 5 * 3 = 1 byte for a 5-pixel, 24-bit row; 32-bit rows get none.
        out.insert(out.end(), stride - w * static_cast<std::uint32_t>(bitsPerPixel / 8), 0);
    }
    return out;
}

void saveBmp(const gfx::Bitmap32& bitmap, const std::filesystem::path& path, int bitsPerPixel)
{
    const std::vector<std::uint8_t> bytes = encodeBmp(bitmap, bitsPerPixel);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close, which flushes, so a failed open, write or flush all end here.
    if (!out)
        fail("Cannot write file " + path.string());
}

} // namespace resources

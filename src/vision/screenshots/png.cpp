#include "vision/screenshots/png.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace velto::vision::screenshots {

namespace {

// A screen is mostly flat runs and repeated rows: one fixed filter (each byte less the one
// above it) at the fastest level gives a file about the size of the thorough settings'
// (trying every filter on every row, as a general encoder does) in a fraction of the time;
// run-length matching alone is no faster on textured parts and far larger. Bands of rows
// are filtered straight from the captured pixels and compressed side by side, each in one
// call, and joined at byte-aligned flush points into one zlib stream. libdeflate, whose
// sums are used, compresses a whole image in one thread no faster than the bands do, and
// its streams cannot be joined.
constexpr int kLevel = 1;  // zlib's fastest
constexpr std::uint8_t kFilterUp = 2;
constexpr int kRowsPerBand = 128;
constexpr unsigned kMostBands = 4;

// The rows an encoder reads: 3 (B, G, R) or 4 (B, G, R, ignored) bytes a pixel.
struct Rows {
    const std::uint8_t* data;
    int width;
    int height;
    std::size_t stride;
    int channels;
    const std::uint8_t* row(int y) const { return data + static_cast<std::size_t>(y) * stride; }
};

// One source row as the PNG's filtered RGB row: the filter byte, then each of R, G, B less
// the same byte of the row above (zero above the first row). Alpha is never read.
template <int Channels>
void filter_row(const Rows& image, int y, std::uint8_t* __restrict out) {
    const std::uint8_t* __restrict row = image.row(y);
    const int w = image.width;
    *out++ = kFilterUp;
    if (y == 0) {
        for (int x = 0; x < w; ++x, row += Channels, out += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
        }
        return;
    }
    const std::uint8_t* __restrict above = image.row(y - 1);
    for (int x = 0; x < w; ++x, row += Channels, above += Channels, out += 3) {
        out[0] = static_cast<std::uint8_t>(row[2] - above[2]);
        out[1] = static_cast<std::uint8_t>(row[1] - above[1]);
        out[2] = static_cast<std::uint8_t>(row[0] - above[0]);
    }
}

void filter_rows(const Rows& image, int first, int last, std::uint8_t* out, std::size_t row_bytes) {
    for (int y = first; y < last; ++y, out += row_bytes) {
        if (image.channels == 4) filter_row<4>(image, y, out);
        else filter_row<3>(image, y, out);
    }
}

// Memory that is not cleared first: every byte is written before it is read.
struct Buffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    explicit Buffer(std::size_t size) : bytes(new std::uint8_t[size]) {}
    std::uint8_t* data() { return bytes.get(); }
};

void put_u32(std::string& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    out.append(bytes, 4);
}

std::uint32_t crc_of(const std::string& out, std::size_t from) {
    return libdeflate_crc32(0, out.data() + from, out.size() - from);
}

// A chunk whose data is small enough to be written in one piece.
void put_chunk(std::string& out, const char (&type)[5], std::string_view data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out.append(data);
    put_u32(out, crc_of(out, start));
}

struct Band {
    int first = 0;  // rows [first, last)
    int last = 0;
    bool final = false;
    std::size_t size = 0;  // compressed bytes
    std::unique_ptr<std::uint8_t[]> deflated;
    std::uint32_t adler = 1;
    std::uint32_t crc = 0;
    std::size_t raw = 0;  // bytes fed to the compressor
    std::string error;
};

// The band's rows filtered into `filtered`, then compressed in one call: ended with a sync
// flush (the next band starts on a byte boundary) or, for the last, with the stream's end.
void deflate_band(const Rows& image, std::uint8_t* filtered, std::size_t row_bytes, Band& band) {
    filter_rows(image, band.first, band.last, filtered, row_bytes);
    band.raw = row_bytes * static_cast<std::size_t>(band.last - band.first);
    band.adler = libdeflate_adler32(1, filtered, band.raw);
    z_stream z{};
    // Raw deflate: the zlib header and check value are written once, around every band.
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        band.error = "the compressor could not start";
        return;
    }
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(band.raw)) + 64;
    band.deflated.reset(new std::uint8_t[bound]);
    z.next_in = filtered;
    z.avail_in = static_cast<uInt>(band.raw);
    z.next_out = band.deflated.get();
    z.avail_out = static_cast<uInt>(bound);
    const int status = deflate(&z, band.final ? Z_FINISH : Z_SYNC_FLUSH);
    if (status == Z_STREAM_ERROR || z.avail_in != 0 || (band.final && status != Z_STREAM_END)) {
        band.error = "the compressor ran out of room";
        deflateEnd(&z);
        return;
    }
    band.size = bound - z.avail_out;
    deflateEnd(&z);
    band.crc = libdeflate_crc32(0, band.deflated.get(), band.size);
}

std::expected<std::string, std::string> encode_rows(const Rows& image) {
    const std::size_t row_bytes = 1 + static_cast<std::size_t>(image.width) * 3;
    Buffer filtered(row_bytes * static_cast<std::size_t>(image.height));
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count =
        std::clamp<unsigned>(static_cast<unsigned>(image.height / kRowsPerBand), 1u, std::min(cores, kMostBands));
    std::vector<Band> bands(count);
    for (unsigned i = 0; i < count; ++i) {
        bands[i].first = static_cast<int>(static_cast<long long>(image.height) * i / count);
        bands[i].last = static_cast<int>(static_cast<long long>(image.height) * (i + 1) / count);
        bands[i].final = i + 1 == count;
    }
    {
        auto run = [&](unsigned i) {
            deflate_band(image, filtered.data() + row_bytes * static_cast<std::size_t>(bands[i].first), row_bytes, bands[i]);
        };
        std::vector<std::jthread> helpers;
        helpers.reserve(count - 1);
        for (unsigned i = 1; i < count; ++i) helpers.emplace_back(run, i);
        run(0);
    }
    for (const Band& band : bands)
        if (!band.error.empty()) return std::unexpected("the PNG encoder failed: " + band.error);

    uLong adler = bands[0].adler;
    std::size_t deflated = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (i > 0) adler = adler32_combine(adler, bands[i].adler, static_cast<z_off_t>(bands[i].raw));
        deflated += bands[i].size;
    }
    const std::size_t idat = 2 + deflated + 4;
    if (idat > 0x7fffffffU) return std::unexpected(std::string("the image is too large for one PNG"));

    std::string out;
    out.reserve(8 + 25 + 12 + idat + 12);
    out.append("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(image.width));
    put_u32(header, static_cast<std::uint32_t>(image.height));
    header.append({'\x08', '\x02', '\x00', '\x00', '\x00'});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    put_chunk(out, "IHDR", header);

    // The image data in one chunk: the zlib header, the bands, the check value; its CRC is
    // put together from the bands' own.
    put_u32(out, static_cast<std::uint32_t>(idat));
    const std::size_t start = out.size();
    out.append("IDAT", 4);
    out.append("\x78\x01", 2);  // deflate, 32 KiB window, fastest level
    uLong crc = crc_of(out, start);
    for (const Band& band : bands) {
        out.append(reinterpret_cast<const char*>(band.deflated.get()), band.size);
        crc = crc32_combine(crc, band.crc, static_cast<z_off_t>(band.size));
    }
    std::string check;
    put_u32(check, static_cast<std::uint32_t>(adler));
    out.append(check);
    crc = libdeflate_crc32(static_cast<std::uint32_t>(crc), check.data(), 4);
    put_u32(out, static_cast<std::uint32_t>(crc));
    put_chunk(out, "IEND", {});
    return out;
}

}  // namespace

std::expected<std::string, std::string> encode_png(const std::uint8_t* pixels, int width, int height, std::size_t stride,
                                                   platform::PixelLayout layout) {
    if (width <= 0 || height <= 0)
        return std::unexpected("the image is empty (" + std::to_string(width) + "×" + std::to_string(height) + ")");
    // A PNG's width and height are 31-bit; the filtered rows are held in memory at once.
    if (width > (1 << 24) || height > (1 << 24))
        return std::unexpected("the image is too large (" + std::to_string(width) + "×" + std::to_string(height) + ")");
    const int channels = layout == platform::PixelLayout::Bgra ? 4 : 3;
    if (pixels == nullptr || stride < static_cast<std::size_t>(width) * channels)
        return std::unexpected(std::string("the image's pixels do not fill its size"));
    return encode_rows(Rows{pixels, width, height, stride, channels});
}

std::expected<std::string, std::string> encode_png(const platform::ScreenImage& image) {
    if (image.width <= 0 || image.height <= 0)
        return std::unexpected("the image is empty (" + std::to_string(image.width) + "×" + std::to_string(image.height) +
                               ")");
    const std::size_t row = static_cast<std::size_t>(image.width) * image.channels();
    if (image.stride < row || image.pixels.size() < image.stride * static_cast<std::size_t>(image.height - 1) + row)
        return std::unexpected(std::string("the image's pixels do not fill its size"));
    return encode_png(image.pixels.data(), image.width, image.height, image.stride, image.layout);
}

}  // namespace velto::vision::screenshots

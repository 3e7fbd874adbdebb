#include "host/services/png_writer.hpp"

#ifdef TOSSARO_HAVE_ZLIB

#include <cstring>

#include <zlib.h>

namespace host {

namespace {

void put32(std::string& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
    out.append(b, 4);
}

void chunk(std::string& out, const char type[4], const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    size_t start = out.size();
    out.append(type, 4);
    out += data;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start),
                      static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

std::string encodePng(const std::vector<std::uint8_t>& rgb, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return {};
    const size_t rowBytes = static_cast<size_t>(width) * 3;

    z_stream z{};
    // Level 1 with run-length matching only: a screenshot is mostly flat colour and gradients,
    // which the "up" filter turns into runs of zeros.
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return {};
    std::string idat;
    idat.resize(deflateBound(&z, static_cast<uLong>((rowBytes + 1) * height)));
    z.next_out = reinterpret_cast<Bytef*>(idat.data());
    z.avail_out = static_cast<uInt>(idat.size());
    std::vector<std::uint8_t> row(rowBytes + 1);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const std::uint8_t* cur = rgb.data() + static_cast<size_t>(y) * rowBytes;
        if (y == 0) {
            row[0] = 0; // none
            std::memcpy(row.data() + 1, cur, rowBytes);
        } else {
            const std::uint8_t* above = cur - rowBytes;
            row[0] = 2; // up
            for (size_t i = 0; i < rowBytes; ++i)
                row[i + 1] = static_cast<std::uint8_t>(cur[i] - above[i]);
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        int rc = deflate(&z, flush);
        ok = flush == Z_FINISH ? rc == Z_STREAM_END : rc == Z_OK;
    }
    idat.resize(z.total_out);
    deflateEnd(&z);
    if (!ok) return {};

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(width));
    put32(ihdr, static_cast<std::uint32_t>(height));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, adaptive, no interlace
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", idat);
    chunk(out, "IEND", {});
    return out;
}

} // namespace host

#endif // TOSSARO_HAVE_ZLIB

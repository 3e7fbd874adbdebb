#include "host/services/png_writer.hpp"

#ifdef TOSSARO_HAVE_ZLIB

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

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

// One band of rows deflated on its own: a raw deflate stream that ends on a byte boundary
// (a sync flush) so that the bands join into one stream, the last one closing it. Everything a
// band needs is allocated on the calling thread (prepare), so that a worker thread touches no
// fresh memory of its own but its output.
struct Band {
    int firstRow = 0, endRow = 0;
    z_stream z{};
    bool started = false;
    std::unique_ptr<Bytef[]> out; // left uninitialised: only what deflate writes is touched
    size_t capacity = 0;
    std::vector<std::uint8_t> row;
    uLong adler = 1;  // of the band's filtered rows
    uLong length = 0; // bytes of filtered rows
    bool ok = false;

    Band() = default;
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;
    ~Band() {
        if (started) deflateEnd(&z);
    }

    bool prepare(size_t rowBytes) {
        // Level 1 with run-length matching only: a screenshot is mostly flat colour and
        // gradients, which the "up" filter turns into runs of zeros.
        if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return false;
        started = true;
        length = static_cast<uLong>((rowBytes + 1) * static_cast<size_t>(endRow - firstRow));
        capacity = deflateBound(&z, length) + 64; // and the flush's empty block
        out.reset(new Bytef[capacity]);
        row.resize(rowBytes + 1);
        return true;
    }

    void run(const std::uint8_t* rgb, size_t rowBytes, bool last) {
        z.next_out = out.get();
        z.avail_out = static_cast<uInt>(capacity);
        adler = adler32(0L, Z_NULL, 0);
        bool good = true;
        for (int y = firstRow; y < endRow && good; ++y) {
            const std::uint8_t* cur = rgb + static_cast<size_t>(y) * rowBytes;
            if (y == 0) {
                row[0] = 0; // none
                std::memcpy(row.data() + 1, cur, rowBytes);
            } else {
                const std::uint8_t* above = cur - rowBytes;
                row[0] = 2; // up
                for (size_t i = 0; i < rowBytes; ++i)
                    row[i + 1] = static_cast<std::uint8_t>(cur[i] - above[i]);
            }
            adler = adler32(adler, row.data(), static_cast<uInt>(row.size()));
            z.next_in = row.data();
            z.avail_in = static_cast<uInt>(row.size());
            bool end = y + 1 == endRow;
            int flush = !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
            int rc = deflate(&z, flush);
            good = flush == Z_FINISH ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
        }
        ok = good;
    }
};

int autoBands(int height) {
#ifdef __EMSCRIPTEN__
    (void)height;
    return 1; // no threads in the browser build
#else
    // Two bands of at least 64 rows where there are two cores. Measured on a screen-sized
    // picture: the second thread takes a few milliseconds off the wall clock at no cost in
    // processor time, while more threads cost more processor time than they save.
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(std::min(cores, height / 64), 1, 2);
#endif
}

} // namespace

std::string encodePng(const std::vector<std::uint8_t>& rgb, int width, int height, int bands) {
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return {};
    const size_t rowBytes = static_cast<size_t>(width) * 3;

    // The rows are deflated in bands on several threads at once; each band is a complete run of
    // deflate blocks, so together they are one zlib stream, whose checksum is combined from the
    // bands' own.
    int count = std::clamp(bands > 0 ? bands : autoBands(height), 1, height);
    std::vector<Band> parts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Band& b = parts[static_cast<size_t>(i)];
        b.firstRow = static_cast<int>(static_cast<long>(height) * i / count);
        b.endRow = static_cast<int>(static_cast<long>(height) * (i + 1) / count);
        if (!b.prepare(rowBytes)) return {};
    }
    {
        std::vector<std::thread> workers;
        auto run = [&](int i) {
            parts[static_cast<size_t>(i)].run(rgb.data(), rowBytes, i + 1 == count);
        };
#ifdef __EMSCRIPTEN__
        for (int i = 1; i < count; ++i)
            run(i);
#else
        for (int i = 1; i < count; ++i)
            workers.emplace_back(run, i);
#endif
        run(0);
        for (std::thread& t : workers)
            t.join();
    }
    std::string idat("\x78\x01", 2); // deflate, 32 KiB window, fastest
    uLong adler = adler32(0L, Z_NULL, 0);
    for (const Band& b : parts) {
        if (!b.ok) return {};
        idat.append(reinterpret_cast<const char*>(b.out.get()), b.z.total_out);
        adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.length));
    }
    put32(idat, static_cast<std::uint32_t>(adler));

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

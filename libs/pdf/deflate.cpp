/*
 * Compresses bytes into zlib streams and inflates them again through libdeflate, whose functions
 * are called by way of a table of pointers resolved at run time. Each thread keeps its own
 * compressors and decompressor between calls, so the two functions need no lock for them.
 * Compression reports a failed allocation by throwing, while inflating answers unreadable input
 * with an empty array.
 */
#include "pdf/deflate.h"

#include "platform/runtime_library.h"

#include <algorithm>
#include <libdeflate.h>
#include <memory>
#include <stdexcept>

namespace pdf::detail {

namespace {

// libdeflate, loaded with the first stream compressed or read (platform/runtime_library.h): the
// application's start does not wait for a library that only documents use.
// clang-format off
#define WIRAMANI_DEFLATE_FUNCTIONS(F) F(libdeflate_alloc_compressor) F(libdeflate_free_compressor) \
    F(libdeflate_zlib_compress_bound) F(libdeflate_zlib_compress) F(libdeflate_alloc_decompressor) \
    F(libdeflate_free_decompressor) F(libdeflate_zlib_decompress)
// clang-format on
struct Deflate {
    WIRAMANI_DEFLATE_FUNCTIONS(WIRAMANI_RUNTIME_POINTER)
};

const Deflate& libdeflateTable()
{
    return platform::requiredRuntimeLibrary<std::runtime_error, Deflate>(
        WIRAMANI_DEFLATE_FILE,
        [](Deflate& t, const auto& resolve) { WIRAMANI_DEFLATE_FUNCTIONS(WIRAMANI_RUNTIME_RESOLVE) }, "libdeflate");
}

int levelOf(Effort effort)
{
    switch (effort) {
    case Effort::Interim:
        return 1;
    case Effort::Pixels:
        return 6;
    case Effort::Stream:
        return 9;
    case Effort::Utmost:
        return 12;
    }
    return 9;
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflateTable().libdeflate_free_compressor(c); }
};

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflateTable().libdeflate_free_decompressor(d); }
};

} // namespace

QByteArray deflated(QByteArrayView bytes, Effort effort)
{
    // A compressor holds its search tables (up to a few megabytes at the highest level): one a
    // thread and level, made on first use.
    thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> compressors[4];
    // The enumerator's value is the index, so the array needs a slot for every Effort; a new one
    // also needs its level in levelOf.
    auto& compressor = compressors[int(effort)];
    if (!compressor)
        compressor.reset(libdeflateTable().libdeflate_alloc_compressor(levelOf(effort)));
    if (!compressor)
        throw std::bad_alloc();
    // The bound is the worst case for this input size, so the single call below has room enough
    // and the buffer is only cut down afterwards.
    QByteArray out(qsizetype(libdeflateTable().libdeflate_zlib_compress_bound(compressor.get(), size_t(bytes.size()))),
                   Qt::Uninitialized);
    const size_t written = libdeflateTable().libdeflate_zlib_compress(
        compressor.get(), bytes.data(), size_t(bytes.size()), out.data(), size_t(out.size()));
    out.truncate(qsizetype(written));
    return out;
}

QByteArray inflated(QByteArrayView zlib, qsizetype expected)
{
    thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor{
        libdeflateTable().libdeflate_alloc_decompressor()};
    if (!decompressor || zlib.isEmpty())
        return {};
    // With no guess, 100 bytes start at 1024 and 1000 bytes at 4000; each round that runs out of
    // space starts over with four times the room.
    qsizetype capacity = std::max<qsizetype>({expected, zlib.size() * 4, 1024});
    for (;;) {
        QByteArray out(capacity, Qt::Uninitialized);
        size_t size = 0;
        const libdeflate_result result = libdeflateTable().libdeflate_zlib_decompress(
            decompressor.get(), zlib.data(), size_t(zlib.size()), out.data(), size_t(out.size()), &size);
        if (result == LIBDEFLATE_SUCCESS) {
            out.truncate(qsizetype(size));
            return out;
        }
        // Only a lack of space is worth another try; the size limit ends the growth for streams
        // that claim to inflate without end.
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || capacity > (qsizetype(1) << 30))
            return {};
        capacity *= 4;
    }
}

} // namespace pdf::detail

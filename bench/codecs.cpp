// Saving and loading a 1920x1080 screenshot-like image (text, flat areas, a
// photo region) as JPEG (quality 90), PNG and palette PNG through
// XBitmap::SaveToFile / LoadFromFile, each set against the bare library doing
// the same work with the same settings in the same run (encode from the same
// 32-bpp pixels and write the file; read the file and decode to BGR).
// Prints the best of several runs, the ratio ours / bare and the file sizes;
// then the RGB PNG at levels 1, 6 and 9 on 1, 2 and all threads and the
// palette PNG, medians against the bare libraries.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <libimagequant.h>
#include <png.h>

#include "foundation/XFileWriteStream.h"
#include "foundation/XLangTable.h"
#include "foundation/XMemoryWriteStream.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XCodecConfig.h"
#include "image/XPngParallel.h"
#include "image/XSaveSettings.h"
#include "bench/BenchPictures.h"
#include "bench/BenchUtil.h"

namespace {

using bench::Now;
using bench::BestOf;
using bench::BareJpegSave;
using bench::BarePngSave;
using bench::BarePngWrite;
using bench::MakeScreenshot;

// Takes the samples by value so sorting leaves the caller's vector alone. It returns the upper
// middle element: seven rounds sort to v[3], and four values give v[2]. An empty vector yields 0
// rather than indexing past the end.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Reads the size from the file's attributes and joins the high and low 32-bit halves, so sizes
// over 4 GB come out whole. It returns -1 when the path cannot be queried, and the tables print
// that -1 as it is.
int64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Reads the file into memory with a single ReadFile call. If the file cannot be opened, the result
// is an empty vector, so a later decode fails inside the library rather than here.
std::vector<uint8_t> ReadWhole(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    // Trims the buffer to what ReadFile reported, so a short read leaves no trailing zero bytes
    // for the decoder to see.
    bytes.resize(got);
    return bytes;
}

// ---- bare libjpeg-turbo ----

using bench::detail::JpegError;
using bench::detail::JpegFail;

// This is the reference decode for the JPEG rows. It reads the file into memory and decodes
// straight to 24-bit BGR rows, each padded to a multiple of 4 bytes. It returns false when a
// libjpeg error comes back through err.jump.
bool BareJpegLoad(const std::wstring& path, std::vector<uint8_t>& pixels) {
    std::vector<uint8_t>().swap(pixels);  // a fresh block per load, as a loaded bitmap gets
    const std::vector<uint8_t> file = ReadWhole(path);
    jpeg_decompress_struct d;
    JpegError err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    // A nonzero return here means an error came back through err.jump. The decompressor is
    // destroyed and the load reports failure.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    // The source points into file, which lives until the function returns, so the buffer outlives
    // every libjpeg read.
    jpeg_mem_src(&d, file.data(), file.size());
    jpeg_read_header(&d, TRUE);
    // This is set after the header and before start_decompress. It makes libjpeg-turbo emit bytes
    // in B, G, R order itself, so no swap pass is timed.
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    // Rounds each row up to a 4-byte multiple. For width 1920 this is 5760 bytes, already aligned;
    // for width 1921 it is (5763 + 3) & ~3 = 5764.
    const size_t stride = (d.output_width * 3 + 3) & ~size_t(3);
    pixels.resize(stride * d.output_height);
    // Reads one scanline per call. Each row pointer comes from output_scanline, which libjpeg
    // advances after every read.
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = pixels.data() + stride * d.output_scanline;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

// ---- bare libpng ----

bool BarePalettePngSave(const XBitmap& b, const std::wstring& path) {
    // libimagequant wants RGBA: a swapped copy, as any caller of it needs.
    std::vector<uint8_t> rgba(size_t(b.width) * b.height * 4);
    // These row pointers are what libimagequant reads from, so rgba and rows must stay alive until
    // liq_image_destroy near the end.
    std::vector<uint8_t*> rows(b.height);
    for (int y = 0; y < b.height; ++y) {
        const uint8_t* s = b.Row(y);
        uint8_t* d = rgba.data() + size_t(y) * b.width * 4;
        for (int x = 0; x < b.width; ++x, s += 4, d += 4) {
            // Converts BGRA to RGBA by swapping bytes 0 and 2 and keeping green and alpha.
            d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3];
        }
        // After the inner loop, d has moved width * 4 bytes past the row start, so stepping back
        // gives the start of row y.
        rows[y] = d - size_t(b.width) * 4;
    }
    // Allows up to 256 colours at speed 4. A minimum quality of 0 means quantizing is never
    // refused for low quality; 80 is the target.
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_set_speed(attr, 4);
    liq_set_quality(attr, 0, 80);
    // A gamma of 0 leaves the library default. The image is then added to a histogram, and the
    // histogram is quantized instead of the image directly.
    liq_image* image = liq_image_create_rgba_rows(attr, reinterpret_cast<void**>(rows.data()), b.width, b.height, 0);
    liq_histogram* histogram = liq_histogram_create(attr);
    liq_histogram_add_image(histogram, attr, image);
    liq_result* result = nullptr;
    // On failure, result stays null. The final destroy is guarded for that case, and no remap or
    // write is attempted.
    bool ok = liq_histogram_quantize(histogram, attr, &result) == LIQ_OK;
    std::vector<uint8_t> indices(size_t(b.width) * b.height);
    if (ok) {
        // Full dithering for the remap step.
        liq_set_dithering_level(result, 1.0f);
        // Writes one index byte per pixel into a width * height buffer with no row padding. That
        // is why indexRows below step by exactly b.width.
        ok = liq_write_remapped_image(result, image, indices.data(), indices.size()) == LIQ_OK;
    }
    if (ok) {
        const liq_palette* pal = liq_get_palette(result);
        png_color colours[256];
        png_byte alpha[256];
        int alphaCount = 0;
        // Copies the palette and tracks alphaCount, which ends one past the last entry with alpha
        // below 255. For example, if only entry 3 of 200 is translucent, alphaCount is 4; if every
        // entry is opaque, it is 0.
        for (unsigned i = 0; i < pal->count; ++i) {
            colours[i] = {pal->entries[i].r, pal->entries[i].g, pal->entries[i].b};
            alpha[i] = pal->entries[i].a;
            if (alpha[i] < 255) alphaCount = int(i) + 1;
        }
        std::vector<uint8_t*> indexRows(b.height);
        for (int y = 0; y < b.height; ++y) indexRows[y] = indices.data() + size_t(y) * b.width;
        // Writes the index rows together with the palette colours and the first alphaCount alpha
        // values.
        ok = BarePngWrite(path, b.width, b.height, indexRows.data(), false, colours, int(pal->count), alpha, alphaCount);
    }
    // Teardown mirrors creation in reverse, and it runs on both the success and the failure path.
    if (result) liq_result_destroy(result);
    liq_histogram_destroy(histogram);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
}

// Read cursor over an in-memory PNG: data and size describe the buffer, and at is the next byte to
// hand out.
struct PngIn {
    const uint8_t* data;
    size_t size, at;
};
// This is the libpng read callback. The check is written as size - at < size so it cannot overflow
// the way at + size could. png_error does not return; it unwinds to BarePngLoad's setjmp.
void PngRead(png_structp png, png_bytep data, png_size_t size) {
    auto* in = static_cast<PngIn*>(png_get_io_ptr(png));
    if (in->size - in->at < size) png_error(png, "short");
    memcpy(data, in->data + in->at, size);
    in->at += size;
}

// Reference PNG decode: reads the file into memory, expands palette and low bit depths, outputs
// BGR order, and drops alpha. The rows use the same 4-byte-padded 3-byte-per-pixel layout as
// BareJpegLoad, so both loaders produce comparable buffers.
bool BarePngLoad(const std::wstring& path, std::vector<uint8_t>& pixels) {
    std::vector<uint8_t>().swap(pixels);  // a fresh block per load, as a loaded bitmap gets
    const std::vector<uint8_t> file = ReadWhole(path);
    PngIn in{file.data(), file.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng error, including a short read from PngRead, lands here. Both structs are freed
    // and the load fails.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &in, PngRead);
    png_read_info(png, info);
    // Expand turns palette indices into RGB and tRNS into alpha, and strip_alpha then removes that
    // alpha. Together they give 3 bytes per pixel for the RGB and palette files written here.
    png_set_expand(png);
    png_set_bgr(png);
    png_set_strip_alpha(png);
    // Applies the transforms before width and stride are derived, so the row size matches what
    // png_read_image will write.
    png_read_update_info(png, info);
    const int width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    pixels.resize(stride * height);
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = pixels.data() + stride * y;
    png_read_image(png, rows.data());
    // Consumes the chunks after the image data; passing nullptr discards them.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- ours ----

XSaveSettings g_settings;
// Returns a copy of g_settings on each call, so whatever main sets in g_settings before a save is
// what this function hands out.
XSaveSettings BenchSettings() { return g_settings; }

// Loads into a local bitmap that is released on return, so each timed load includes allocation and
// release. kind selects the allocation: a top-down DIB by default, or XBMP_HEAP for the heap
// column.
bool OurLoad(const std::wstring& path, int kind = XBMP_DIB_TOPDOWN) {
    XBitmapLoadOptions options;
    options.allocSpec.kind = kind;
    XBitmap b;
    return b.LoadFromFile(path.c_str(), options);
}

}  // namespace

// Runs three parts in order: the per-format save and load table, JPEG into memory plus the cost of
// writing its bytes, and PNG levels across thread counts followed by the palette PNG. All
// temporary files share one folder.
int main() {
    // Both calls are made before any bitmap is created, saved or loaded below.
    XCodecInstallDefaultAllocator();
    SetSaveSettingsProvider(BenchSettings);

    wchar_t tempPath[MAX_PATH];
    GetTempPathW(MAX_PATH, tempPath);
    const std::wstring folder = std::wstring(tempPath) + L"nf_bench_codecs\\";
    // A failure here, for example because the folder already exists, is ignored. The final
    // RemoveDirectoryW only succeeds once every file inside has been deleted.
    CreateDirectoryW(folder.c_str(), nullptr);

    XBitmap picture;
    // This one picture is the source for every save in all three parts.
    MakeScreenshot(picture);

    // The JPEG and PNG rows pass type 1 and 2 to SaveToFile, and quant is copied to pngQuant. runs
    // counts the save rounds; loads run twice as many.
    struct Format {
        const char* name;
        int type;
        int32_t quant;
        const wchar_t* ext;
        bool (*bareSave)(const XBitmap&, const std::wstring&);
        bool (*bareLoad)(const std::wstring&, std::vector<uint8_t>&);
        int runs;
    } formats[] = {
        {"JPEG q90", 1, 0, L".jpg", BareJpegSave, BareJpegLoad, 15},
        {"PNG", 2, 0, L".png", BarePngSave, BarePngLoad, 5},
        {"palette PNG", 2, 1, L".p8.png", BarePalettePngSave, BarePngLoad, 5},
    };

    std::printf("1920x1080 screenshot-like image, best of N runs (ms)\n");
    std::printf("%-12s %10s %10s %7s | %10s %10s %7s | %10s %7s | %10s %10s\n", "format", "save", "bare", "ratio",
                "load", "bare", "ratio", "load heap", "ratio", "our bytes", "bare bytes");
    for (const Format& f : formats) {
        // Set again for each format because the provider copies g_settings at save time, and
        // pngQuant is what separates the two PNG rows.
        g_settings.jpegQuality = 90;
        g_settings.pngQuant = f.quant;
        const std::wstring ours = folder + L"ours" + f.ext;
        const std::wstring bare = folder + L"bare" + f.ext;
        bool ok = true;
        // Starting at 1e30 lets the first measured time replace each value through min.
        double saveOurs = 1e30, saveBare = 1e30, loadOurs = 1e30, loadBare = 1e30, loadHeap = 1e30;
        // Interleaved, so both see the same machine state.
        for (int i = 0; i < f.runs; ++i) {
            // BestOf(1, …) times a single call, and the min across interleaved rounds gives the
            // best-of-N. The &= keeps ok false once any step fails.
            saveOurs = std::min(saveOurs, BestOf(1, [&] { ok &= picture.SaveToFile(ours.c_str(), f.type, nullptr); }));
            saveBare = std::min(saveBare, BestOf(1, [&] { ok &= f.bareSave(picture, bare); }));
        }
        std::vector<uint8_t> pixels;
        // Three loaders take turns in each round. pixels is reused, but each bare load empties it
        // first, as its own comment notes.
        for (int i = 0; i < f.runs * 2; ++i) {
            loadOurs = std::min(loadOurs, BestOf(1, [&] { ok &= OurLoad(ours); }));
            loadBare = std::min(loadBare, BestOf(1, [&] { ok &= f.bareLoad(bare, pixels); }));
            loadHeap = std::min(loadHeap, BestOf(1, [&] { ok &= OurLoad(ours, XBMP_HEAP); }));
        }
        // Times are in seconds and multiplied by 1e3 for milliseconds. A ratio below 1 means ours
        // was faster. The heap column is also divided by the bare load.
        std::printf("%-12s %10.1f %10.1f %7.3f | %10.1f %10.1f %7.3f | %10.1f %7.3f | %10lld %10lld%s\n", f.name,
                    saveOurs * 1e3, saveBare * 1e3, saveOurs / saveBare, loadOurs * 1e3, loadBare * 1e3,
                    loadOurs / loadBare, loadHeap * 1e3, loadHeap / loadBare,
                    static_cast<long long>(FileSize(ours)), static_cast<long long>(FileSize(bare)),
                    ok ? "" : "  (a step failed)");
        DeleteFileW(ours.c_str());
        DeleteFileW(bare.c_str());
    }
    // JPEG q90 without the file: our encoder into a memory stream against
    // bare libjpeg-turbo into memory, then what the save adds around it
    // (temporary file, write, close, move over the target).
    {
        // jpeg_mem_dest allocates and grows out itself, so the buffer is freed with free on both
        // the normal path and the error path.
        auto bareToMemory = [&] {
            jpeg_compress_struct c;
            JpegError err;
            c.err = jpeg_std_error(&err.mgr);
            err.mgr.error_exit = JpegFail;
            unsigned char* out = nullptr;
            unsigned long size = 0;
            if (setjmp(err.jump)) {
                jpeg_destroy_compress(&c);
                std::free(out);
                return;
            }
            jpeg_create_compress(&c);
            jpeg_mem_dest(&c, &out, &size);
            bench::BareJpegCompress(c, picture);
            jpeg_destroy_compress(&c);
            std::free(out);
        };
        double ours = 1e30, bare = 1e30;
        for (int i = 0; i < 15; ++i) {
            // A new stream and options are built in each timed call, so stream setup counts
            // towards our time.
            ours = std::min(ours, BestOf(1, [&] {
                XMemoryWriteStream stream;
                XBitmapEncodeOptions options;
                options.format = XIMG_JPEG;
                options.quality = 90;
                XBitmap::EncodeWithCodec(picture, stream, &options);
            }));
            bare = std::min(bare, BestOf(1, bareToMemory));
        }
        const std::wstring temp = folder + L"file.tmp", target = folder + L"file.jpg";
        // Filler bytes of a fixed size, so all three write methods below move exactly the same
        // bytes; their value does not affect the writes.
        std::vector<uint8_t> bytes(666857, 0x55);
        // Writes a temporary file and then moves it over the target, the same file steps the
        // comment above lists for a save.
        const double file = BestOf(15, [&] {
            XFileWriteStream stream;
            stream.Open(temp.c_str());
            stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
            stream.Close();
            MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
        });
        // The same steps without the move, so the gap between the two times is the cost of
        // MoveFileExW.
        const double noMove = BestOf(15, [&] {
            XFileWriteStream stream;
            stream.Open(temp.c_str());
            stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
            stream.Close();
        });
        const double stdio = BestOf(15, [&] {
            FILE* f = _wfopen(target.c_str(), L"wb");
            // Writes 4096 bytes at a time; the last piece is whatever remains, computed by the
            // min.
            for (size_t at = 0; at < bytes.size(); at += 4096) fwrite(bytes.data() + at, 1, std::min<size_t>(4096, bytes.size() - at), f);
            fclose(f);
        });
        DeleteFileW(temp.c_str());
        DeleteFileW(target.c_str());
        std::printf("JPEG q90 into memory: %.1f ms, bare %.1f ms (ratio %.3f)\n", ours * 1e3, bare * 1e3, ours / bare);
        std::printf("writing its bytes: temporary file + move %.2f ms (without the move %.2f ms), stdio in 4 KB "
                    "pieces %.2f ms\n", file * 1e3, noMove * 1e3, stdio * 1e3);
    }
    // The RGB PNG at levels 1, 6 and 9 on 1, 2 and all threads (the processor
    // count the writer and its pool go by) against one-thread libpng at the
    // same level, all taking turns; medians. Level 9 is SaveToFile itself,
    // the other levels the same encoder into the same kind of file stream.
    {
        // The processor count read at startup; it is restored after every round so the rest of the
        // program sees the original value.
        const uint32_t all = GetCodecConfig().processorCount;
        const uint32_t threads[] = {1, 2, all};
        constexpr int kRounds = 7;
        const std::wstring ours = folder + L"level.png", bare = folder + L"level-bare.png";
        // Level 9 goes through SaveToFile. Other levels encode with an explicit pngCompression and
        // pngOpaque into a file stream, which returns false if Open fails. Close runs even when
        // the encode failed, and the result is true only when both succeed.
        auto ourSave = [&](int level) {
            if (level == 9) return picture.SaveToFile(ours.c_str(), 2, nullptr);
            XFileWriteStream stream;
            if (!stream.Open(ours.c_str())) return false;
            XBitmapEncodeOptions options;
            options.format = XIMG_PNG;
            options.pngCompression = level;
            options.pngOpaque = true;
            const bool ok = XBitmap::EncodeWithCodec(picture, stream, &options);
            return stream.Close() && ok;
        };
        // With pngQuant at 0, the level-9 SaveToFile writes the RGB PNG rather than the palette
        // one.
        g_settings.pngQuant = 0;
        std::printf("RGB PNG of the picture against one-thread libpng at the same level (medians of %d, taking "
                    "turns; %u processors here):\n", kRounds, all);
        for (int level : {1, 6, 9}) {
            std::vector<double> bareMs, ourMs[3];
            bool ok = true;
            // Each round times the bare save once and then ours on 1, 2 and all threads in turn,
            // so any drift in machine state reaches every column alike.
            for (int round = 0; round < kRounds; ++round) {
                double t0 = Now();
                ok &= BarePngSave(picture, bare, level);
                bareMs.push_back((Now() - t0) * 1e3);
                for (int t = 0; t < 3; ++t) {
                    // The thread count is changed through processorCount just before each of our
                    // saves.
                    GetCodecConfig().processorCount = threads[t];
                    t0 = Now();
                    ok &= ourSave(level);
                    ourMs[t].push_back((Now() - t0) * 1e3);
                }
                GetCodecConfig().processorCount = all;
            }
            // The libpng median is the divisor, so a printed factor above 1.00x means ours was
            // slower.
            const double reference = Median(bareMs);
            // The byte counts come from the files left by the last round.
            std::printf("  level %d: libpng %.1f ms, %lld bytes; ours", level, reference,
                        static_cast<long long>(FileSize(bare)));
            for (int t = 0; t < 3; ++t)
                std::printf("%s %u thread%s %.1f ms (%.2fx)", t ? "," : "", threads[t], threads[t] == 1 ? "" : "s",
                            Median(ourMs[t]), Median(ourMs[t]) / reference);
            std::printf(", %lld bytes%s\n", static_cast<long long>(FileSize(ours)), ok ? "" : "  (a step failed)");
        }
        std::printf("  goals: level 9 on one thread no slower than libpng (1.00x), on two no more than 0.75x\n");
        // KeptBytes is divided by 1048576 to print mebibytes.
        std::printf("  buffers the PNG writer keeps between pictures: %.1f MB\n", xpngpar::KeptBytes() / 1048576.0);
        // The palette PNG save against bare libimagequant + libpng, medians.
        g_settings.pngQuant = 1;
        std::vector<double> paletteMs, barePaletteMs;
        for (int round = 0; round < kRounds; ++round) {
            double t0 = Now();
            picture.SaveToFile(ours.c_str(), 2, nullptr);
            paletteMs.push_back((Now() - t0) * 1e3);
            t0 = Now();
            BarePalettePngSave(picture, bare);
            barePaletteMs.push_back((Now() - t0) * 1e3);
        }
        g_settings.pngQuant = 0;
        std::printf("palette PNG: ours %.1f ms, bare libimagequant + libpng %.1f ms: ratio %.2f (goal 1.10), "
                    "%lld / %lld bytes\n", Median(paletteMs), Median(barePaletteMs),
                    Median(paletteMs) / Median(barePaletteMs), static_cast<long long>(FileSize(ours)),
                    static_cast<long long>(FileSize(bare)));
        // Only after these deletions is the folder empty enough for RemoveDirectoryW to succeed.
        DeleteFileW(ours.c_str());
        DeleteFileW(bare.c_str());
    }
    RemoveDirectoryW(folder.c_str());
    return 0;
}

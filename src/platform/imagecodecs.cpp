#include "platform/imagecodecs.h"

#include <QtGlobal>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared before it
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace platform {

namespace {

// Larger pictures are refused rather than allocated (1 GiB of pixels).
constexpr qint64 kMaxPixels = qint64(1) << 28;

bool SizeAcceptable(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width * height <= kMaxPixels;
}

// --- BMP ---

quint32 ReadLE(const QByteArray& data, qsizetype at, int bytes) {
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | quint8(data[at + i]);
    return value;
}

// Qt's reader accepts a bitmap whose pixel rows end early and fills the rest; uncompressed
// bitmaps must hold all their rows here.
bool BmpComplete(const QByteArray& data) {
    if (data.size() < 26) return false;
    const qint64 offset = ReadLE(data, 10, 4);
    const quint32 headerSize = ReadLE(data, 14, 4);
    qint64 width, height, bits, compression = 0;
    if (headerSize == 12) {
        width = qint16(ReadLE(data, 18, 2));
        height = qint16(ReadLE(data, 20, 2));
        bits = ReadLE(data, 24, 2);
    } else {
        if (data.size() < 34) return false;
        width = qint32(ReadLE(data, 18, 4));
        height = qint32(ReadLE(data, 22, 4));
        bits = ReadLE(data, 28, 2);
        compression = ReadLE(data, 30, 4);
    }
    if (compression != 0 && compression != 3) return true; // run-length data: Qt checks it
    const qint64 stride = (std::abs(width) * bits + 31) / 32 * 4;
    return offset + stride * std::abs(height) <= data.size();
}

// --- JPEG ---
//
// libjpeg reports errors through error_exit, which must not return; it jumps back to the setjmp of
// the decoding phase that is running. Each phase is a function of its own whose frame holds no
// object with a destructor, so the jump skips nothing that needs cleaning up.

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are ignored, except data that ends before the picture does: libjpeg would fill the
// rest with grey and call it a success.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(cinfo);
}

void JpegOutputMessage(j_common_ptr) {}

// Creates the decompressor, reads the header and starts decompression.
bool JpegStart(jpeg_decompress_struct* cinfo, JpegErrorManager* err, const QByteArray* data) {
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(data->constData()),
                 static_cast<unsigned long>(data->size()));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo->out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo->out_color_space = JCS_CMYK;
        break;
    default:
        cinfo->out_color_space = JCS_RGB;
        break;
    }
    jpeg_start_decompress(cinfo);
    return true;
}

// Decodes every row into image (Format_RGB32, already sized) through the one-row buffer.
bool JpegReadRows(jpeg_decompress_struct* cinfo, JpegErrorManager* err, QImage* image,
                  JSAMPLE* row) {
    if (setjmp(err->jump)) return false;
    const int components = cinfo->out_color_components;
    // Adobe writes CMYK inverted (0 = full ink).
    const bool inverted = cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = static_cast<int>(cinfo->output_scanline);
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
        QRgb* out = reinterpret_cast<QRgb*>(image->scanLine(y));
        const JSAMPLE* in = row;
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x, in += components) {
            if (components == 1) {
                out[x] = qRgb(in[0], in[0], in[0]);
            } else if (components == 3) {
                out[x] = qRgb(in[0], in[1], in[2]);
            } else {
                int c = in[0], m = in[1], ye = in[2], k = in[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    ye = 255 - ye;
                    k = 255 - k;
                }
                out[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
            }
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// --- PNG ---
//
// libpng jumps to the setjmp of png_jmpbuf on every error; as with JPEG each phase arms it in a
// frame without objects that need destroying.

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

void PngRead(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->size - source->pos < length) png_error(png, "truncated");
    std::memcpy(out, source->data + source->pos, length);
    source->pos += length;
}

[[noreturn]] void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Reads the header and sets the transformations that give four bytes per pixel in the memory
// order of QImage's 32-bit formats; reports size and whether the picture has alpha.
bool PngStart(png_structp png, png_infop info, PngSource* source, png_uint_32* width,
              png_uint_32* height, bool* alpha) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, source, PngRead);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    *alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png); // B, G, R, A
    if (!*alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
#else
    if (*alpha)
        png_set_swap_alpha(png); // A, R, G, B
    else
        png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
#endif
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_get_image_width(png, info) * 4) return false;
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return true;
}

bool PngReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool DecodeBmp(const QByteArray& data, QImage& image) {
    if (!data.startsWith("BM") || !BmpComplete(data)) return false;
    QImage decoded;
    if (!decoded.loadFromData(data, "BMP") || !SizeAcceptable(decoded.width(), decoded.height()))
        return false;
    decoded = decoded.convertToFormat(decoded.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                : QImage::Format_RGB32);
    if (decoded.isNull()) return false;
    image = std::move(decoded);
    return true;
}

bool DecodeJpeg(const QByteArray& data, QImage& image) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.emit_message = JpegEmitMessage;
    err.pub.output_message = JpegOutputMessage;

    bool ok =
        JpegStart(&cinfo, &err, &data) && SizeAcceptable(cinfo.output_width, cinfo.output_height);
    QImage decoded;
    std::vector<JSAMPLE> row;
    if (ok) {
        decoded = QImage(static_cast<int>(cinfo.output_width),
                         static_cast<int>(cinfo.output_height), QImage::Format_RGB32);
        row.resize(size_t(cinfo.output_width) * size_t(cinfo.output_components));
        ok = !decoded.isNull() && JpegReadRows(&cinfo, &err, &decoded, row.data());
    }
    jpeg_destroy_decompress(&cinfo);
    if (ok) image = std::move(decoded);
    return ok;
}

bool DecodePng(const QByteArray& data, QImage& image) {
    if (data.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(data.constData()), 0, 8))
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<size_t>(data.size()), 0};
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
    bool ok =
        PngStart(png, info, &source, &width, &height, &alpha) && SizeAcceptable(width, height);
    QImage decoded;
    std::vector<png_bytep> rows;
    if (ok) {
        decoded = QImage(static_cast<int>(width), static_cast<int>(height),
                         alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        ok = !decoded.isNull();
    }
    if (ok) {
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = decoded.scanLine(static_cast<int>(y));
        ok = PngReadRows(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (ok) image = std::move(decoded);
    return ok;
}

} // namespace platform

/*
 * Turns JPEG bytes into a 32-bit bitmap and back through libjpeg, and lets one picture object hold
 * either form or both. Two plain functions do the coding on a job record: the caller fills in the
 * inputs, takes the results and turns a failed run into an EJPEG. FData and FBitmap are two forms
 * of the same picture, and the missing one is made from the other on demand. An edit of the bitmap
 * empties the bytes through its OnChange handler, so that handler has to be attached wherever a
 * bitmap is installed, and after the bitmap is filled.
 */
#include "forms/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "forms/detail/Dib.h"

namespace {

// libjpeg reports errors through error_exit, which must not return. Ours jumps back to the setjmp in the
// coding functions below; those hold only plain data (the compressor or decompressor record), so the
// jump skips no C++ destructor, and whatever they allocate lives in the job, which the caller frees.
struct JpegErrorManager {
  // Must stay the first member: cinfo->err points at pub, and ErrorExit casts that pointer back to
  // the whole record.
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int code;
};

// The message is formatted and the code saved before the jump, because the code at the setjmp
// destroys cinfo straight away.
void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  err->code = cinfo->err->msg_code;
  // The 1 becomes setjmp's return value, which sends the coding function into its clean-up branch.
  std::longjmp(err->jump, 1);
}

// Warnings are silent, except that data ending early is a broken file, not a picture with a grey tail.
void EmitMessage(j_common_ptr cinfo, int level) {
  // libjpeg gives warnings level -1 and trace messages 0 or more; the trace messages are dropped
  // here.
  if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF) ErrorExit(cinfo);
  if (level == -1) cinfo->err->num_warnings++;
}

// One coding run's inputs, outputs and error state. It lives in the caller's frame, so the message
// and the buffers can still be reached after the jump. Width and height are results when decoding
// but must be filled in before encoding.
struct JpegJob {
  JpegErrorManager err;
  // Decoding
  const uint8_t* data = nullptr;
  size_t size = 0;
  int scaleDenom = 1;
  bool grayscale = false;
  bool fast = false;
  uint32_t width = 0, height = 0;
  uint8_t* pixels = nullptr;  // 0xAARRGGBB... as 32-bit words, malloc'ed
  // Encoding
  const uint32_t* source = nullptr;
  int quality = 90;
  bool progressive = false;
  unsigned char* out = nullptr;  // made by libjpeg's memory destination (malloc'ed)
  unsigned long outSize = 0;
  uint8_t* row = nullptr;  // malloc'ed
};

// jpeg_std_error fills in every handler, so our two must be set after it. The code is cleared
// because RaiseJpeg takes a nonzero one to mean that libjpeg itself reported the failure.
void InitErrors(JpegJob* job) {
  jpeg_std_error(&job->err.pub);
  job->err.pub.error_exit = ErrorExit;
  job->err.pub.emit_message = EmitMessage;
  job->err.message[0] = '\0';
  job->err.code = 0;
}

// Returns false with a message in the job on failure. The pixels and row buffers stay in the job
// in either case.
bool DecodeJpeg(JpegJob* job) {
  jpeg_decompress_struct cinfo;
  InitErrors(job);
  cinfo.err = &job->err.pub;
  // Gives 0 on the way in and nonzero when ErrorExit jumps back here. It has to be set before the
  // libjpeg calls below, since the jump needs a live target.
  if (setjmp(job->err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // The source reads the caller's bytes in place, so they must not change or go away until
  // decoding is over.
  jpeg_mem_src(&cinfo, job->data, static_cast<unsigned long>(job->size));
  jpeg_read_header(&cinfo, TRUE);
  // Four-component files are decoded as CMYK and turned into RGB by hand in the pixel loop; the
  // others get their final colour space from libjpeg.
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : job->grayscale ? JCS_GRAYSCALE : JCS_RGB;
  // The scale has to be set after the header is read and before the output size is worked out.
  // libjpeg rounds up: a width of 101 at 1/2 gives 51.
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(job->scaleDenom);
  if (job->fast) {
    // Trades accuracy for speed: a less exact inverse transform, and colour samples repeated
    // instead of interpolated.
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
  }
  // Works out the scaled size without starting to decode, so the limit below is applied to the
  // picture that would be allocated and not to the size in the file.
  jpeg_calc_output_dimensions(&cinfo);
  if (cinfo.output_width == 0 || cinfo.output_height == 0 ||
      static_cast<int64_t>(cinfo.output_width) * cinfo.output_height > forms_detail::kMaxPixels) {
    // The code stays 0 here, so RaiseJpeg shows this text without an error number.
    std::snprintf(job->err.message, sizeof job->err.message, "Image too large");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  job->width = cinfo.output_width;
  job->height = cinfo.output_height;
  int comps = cinfo.output_components;
  // Both buffers are requested before either is tested. If one fails, the other stays in the job
  // for the caller, whose free accepts null as well.
  job->pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(job->width) * job->height * 4));
  job->row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(job->width) * comps));
  if (!job->pixels || !job->row) {
    std::snprintf(job->err.message, sizeof job->err.message, "Out of memory");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  auto* out = reinterpret_cast<uint32_t*>(job->pixels);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {job->row};
    // Read before the call, because jpeg_read_scanlines moves output_scanline on.
    uint32_t y = cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, rows, 1);
    uint32_t* dst = out + static_cast<size_t>(y) * job->width;
    for (uint32_t x = 0; x < job->width; ++x) {
      const uint8_t* p = job->row + static_cast<size_t>(x) * comps;
      uint32_t r, g, b;
      // One component is grey, three are RGB and four are CMYK. With a stored C of 255 (no ink)
      // and a stored K of 128, red becomes 255 * 128 / 255 = 128.
      if (comps == 1) {
        r = g = b = p[0];
      } else if (comps == 4) {
        // Adobe's CMYK is stored inverted: the samples are 255 - ink.
        r = p[0] * p[3] / 255, g = p[1] * p[3] / 255, b = p[2] * p[3] / 255;
      } else {
        r = p[0], g = p[1], b = p[2];
      }
      // The weights add up to 256, so the shift by 8 divides by their sum and white stays white:
      // 255 * 256 >> 8 = 255. Other greyscale pictures already arrive with one component.
      if (cmyk && job->grayscale) r = g = b = (r * 77 + g * 150 + b * 29) >> 8;
      // The top byte is left 0, so each word is 0x00RRGGBB.
      dst[x] = (r << 16) | (g << 8) | b;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Compresses source, which must hold width * height packed words, top row first. Failure is
// reported as in DecodeJpeg.
bool EncodeJpeg(JpegJob* job) {
  jpeg_compress_struct cinfo;
  InitErrors(job);
  cinfo.err = &job->err.pub;
  if (setjmp(job->err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  // libjpeg allocates the output and stores its final address and length when jpeg_finish_compress
  // runs, so out and outSize describe the finished file only after that call.
  jpeg_mem_dest(&cinfo, &job->out, &job->outSize);
  cinfo.image_width = job->width;
  cinfo.image_height = job->height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so they come after it; they would overwrite the
  // settings below, so they come before those.
  jpeg_set_defaults(&cinfo);
  // Changes the colour space of the file and not of the input: the rows below are still RGB and
  // libjpeg reduces them to brightness.
  if (job->grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  // TRUE keeps the quantisation values within what baseline JPEG allows, even at low quality.
  jpeg_set_quality(&cinfo, job->quality, TRUE);
  // The scan script is built from the colour components chosen so far, so this has to follow the
  // greyscale choice.
  if (job->progressive) jpeg_simple_progression(&cinfo);
  job->row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(job->width) * 3));
  if (!job->row) {
    std::snprintf(job->err.message, sizeof job->err.message, "Out of memory");
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint32_t* src = job->source + static_cast<size_t>(cinfo.next_scanline) * job->width;
    for (uint32_t x = 0; x < job->width; ++x) {
      // Writes the bytes in the order R, G, B: 0x00336699 becomes 0x33, 0x66, 0x99.
      job->row[3 * x] = static_cast<uint8_t>(src[x] >> 16);
      job->row[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
      job->row[3 * x + 2] = static_cast<uint8_t>(src[x]);
    }
    JSAMPROW rows[1] = {job->row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Call it after freeing the job's buffers: it throws, and the job has no destructor to free them.
[[noreturn]] void RaiseJpeg(const JpegJob& job) {
  if (job.err.code) throw EJPEG("JPEG error #" + std::to_string(job.err.code) + ": " + job.err.message);
  throw EJPEG(String("JPEG error: ") + job.err.message);
}

}  // namespace

TJPEGImage::~TJPEGImage() { FreeBitmap(); }

// Setting the pointer to null matters as much as freeing: DIBNeeded takes null as the sign that
// the picture must be made again.
void TJPEGImage::FreeBitmap() {
  FreeAndNil(FBitmap);
}

void TJPEGImage::BitmapChanged(TObject*) {
  // The picture was edited: the bytes no longer show it.
  FData.clear();
  FDataFromBitmap = false;
  Changed();
}

// Takes over another JPEG image, clears on null, or copies any other graphic into a bitmap.
// Sources of other kinds go to the inherited method.
void TJPEGImage::Assign(TPersistent* source) {
  if (auto* j = dynamic_cast<TJPEGImage*>(source)) {
    // Without this test the image would free its own bitmap, which may be its only copy of the
    // picture.
    if (j == this) return;
    FreeBitmap();
    FData = j->FData;
    FDataFromBitmap = j->FDataFromBitmap;
    FQuality = j->FQuality;
    FGrayscale = j->FGrayscale;
    FScale = j->FScale;
    FPerformance = j->FPerformance;
    FPixelFormat = j->FPixelFormat;
    FProgressiveEncoding = j->FProgressiveEncoding;
    FProgressiveDisplay = j->FProgressiveDisplay;
    FSmoothing = j->FSmoothing;
    // FData is already the source's here. When it has bytes they are enough and the bitmap is
    // decoded later; a source with nothing but a bitmap must have that copied.
    if (j->FBitmap && FData.empty()) {
      FBitmap = New<TBitmap>();
      FBitmap->Assign(j->FBitmap);
      FBitmap->OnChange = TNotifyEvent(this, &TJPEGImage::BitmapChanged);
    }
    Changed();
    return;
  }
  if (!source) {
    NewImage();
    Changed();
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source)) {
    // The copy is finished before anything of the old picture is dropped, so a failing Assign
    // leaves this image as it was.
    auto* bmp = New<TBitmap>();
    try {
      bmp->Assign(g);
    } catch (...) {
      bmp->Free();
      throw;
    }
    FreeBitmap();
    FData.clear();
    FBitmap = bmp;
    FBitmap->OnChange = TNotifyEvent(this, &TJPEGImage::BitmapChanged);
    Changed();
    return;
  }
  inherited::Assign(source);
}

// The size is read from the decoded picture, so asking for it can run a whole decode and raise
// EJPEG. The const_cast is there because that decode fills FBitmap.
int32_t TJPEGImage::Width() const {
  if (FData.empty() && !FBitmap) return 0;
  const_cast<TJPEGImage*>(this)->DIBNeeded();
  return FBitmap->Width();
}

int32_t TJPEGImage::Height() const {
  if (FData.empty() && !FBitmap) return 0;
  const_cast<TJPEGImage*>(this)->DIBNeeded();
  return FBitmap->Height();
}

// Answers without decoding: bytes alone count as a picture, even before they prove readable.
bool TJPEGImage::Empty() const { return FData.empty() && (!FBitmap || FBitmap->Empty()); }

void TJPEGImage::SetCompressionQuality(TJPEGQualityRange v) {
  // Out-of-range values are pulled in and not refused: 0 becomes 1 and 250 becomes 100.
  v = std::clamp(v, 1, 100);
  if (v == FQuality) return;
  FQuality = v;
  // Bytes we compressed ourselves are redone with the new quality; loaded bytes stay as they are.
  if (FDataFromBitmap && FBitmap) FData.clear();
}

void TJPEGImage::SetProgressiveEncoding(bool v) {
  if (v == FProgressiveEncoding) return;
  FProgressiveEncoding = v;
  // The bytes are dropped only if they were made here and the bitmap is still there to make them
  // again.
  if (FDataFromBitmap && FBitmap) FData.clear();
}

void TJPEGImage::SetGrayscale(bool v) {
  if (v == FGrayscale) return;
  FGrayscale = v;
  // With no bytes the bitmap is the only copy of the picture, so it must stay. The same test
  // guards SetScale and SetPerformance.
  if (!FData.empty()) FreeBitmap();
  Changed();
}

void TJPEGImage::SetScale(TJPEGScale v) {
  if (v == FScale) return;
  FScale = v;
  if (!FData.empty()) FreeBitmap();
  Changed();
}

void TJPEGImage::SetPerformance(TJPEGPerformance v) {
  if (v == FPerformance) return;
  FPerformance = v;
  if (!FData.empty()) FreeBitmap();
  Changed();
}

// Builds a new FBitmap from FData, which must not be empty. The old bitmap is replaced only once
// the new one is complete.
void TJPEGImage::Decode() {
  JpegJob job;
  job.data = reinterpret_cast<const uint8_t*>(FData.data());
  job.size = FData.size();
  // The enum's order serves as the exponent: jsFullSize 0 gives 1, jsHalf gives 2 and jsEighth 3
  // gives 8.
  job.scaleDenom = 1 << FScale;
  job.grayscale = FGrayscale;
  job.fast = FPerformance == jpBestSpeed;
  bool ok = DecodeJpeg(&job);
  // The row is scratch space and is freed whatever the result; the pixels are still needed on
  // success.
  std::free(job.row);
  if (!ok) {
    std::free(job.pixels);
    RaiseJpeg(job);
  }
  auto* bmp = New<TBitmap>();
  try {
    bmp->SetSize(static_cast<int32_t>(job.width), static_cast<int32_t>(job.height));
    const auto* px = reinterpret_cast<const uint32_t*>(job.pixels);
    for (uint32_t y = 0; y < job.height; ++y)
      std::memcpy(bmp->ScanLine(static_cast<int32_t>(y)), px + static_cast<size_t>(y) * job.width, job.width * 4u);
  } catch (...) {
    std::free(job.pixels);
    bmp->Free();
    throw;
  }
  std::free(job.pixels);
  FreeBitmap();
  FBitmap = bmp;
  // Attached last, so that filling the bitmap does not count as an edit, which would empty the
  // bytes it was decoded from.
  FBitmap->OnChange = TNotifyEvent(this, &TJPEGImage::BitmapChanged);
}

// Leaves FBitmap non-null or throws. An image without bytes gets an empty bitmap that can be drawn
// on and then compressed.
void TJPEGImage::DIBNeeded() {
  if (FBitmap) return;
  if (FData.empty()) {
    FBitmap = New<TBitmap>();
    FBitmap->OnChange = TNotifyEvent(this, &TJPEGImage::BitmapChanged);
    return;
  }
  Decode();
}

void TJPEGImage::Compress() {
  // With no picture to compress, existing bytes are kept as they are; it is an error only when
  // both are missing.
  if (!FBitmap || FBitmap->Empty()) {
    if (FData.empty()) throw EJPEG("JPEG error: no image to compress");
    return;
  }
  JpegJob job;
  job.width = static_cast<uint32_t>(FBitmap->Width());
  job.height = static_cast<uint32_t>(FBitmap->Height());
  // The encoder steps width words per row from this address, so the bitmap's rows must lie one
  // after another, top row first, without gaps.
  job.source = FBitmap->ScanLine(0);
  job.quality = FQuality;
  job.grayscale = FGrayscale;
  job.progressive = FProgressiveEncoding;
  bool ok = EncodeJpeg(&job);
  std::free(job.row);
  if (!ok) {
    std::free(job.out);
    RaiseJpeg(job);
  }
  FData.assign(reinterpret_cast<const char*>(job.out), job.outSize);
  std::free(job.out);
  // Marks the bytes as our own, which lets a later change of quality or progressive encoding
  // discard them.
  FDataFromBitmap = true;
}

void TJPEGImage::JPEGNeeded() {
  if (FData.empty()) Compress();
}

// The image keeps ownership of the returned bitmap. A call that replaces the picture, such as
// LoadFromStream, frees it.
TBitmap* TJPEGImage::Bitmap() {
  DIBNeeded();
  return FBitmap;
}

void TJPEGImage::NewBitmap() {
  FreeBitmap();
  FData.clear();
  FDataFromBitmap = false;
  FBitmap = New<TBitmap>();
  FBitmap->OnChange = TNotifyEvent(this, &TJPEGImage::BitmapChanged);
}

void TJPEGImage::NewImage() {
  FreeBitmap();
  FData.clear();
  FDataFromBitmap = false;
}

void TJPEGImage::Draw(TCanvas* canvas, const RECT& rect) {
  if (Empty()) return;
  DIBNeeded();
  FBitmap->Draw(canvas, rect);
}

void TJPEGImage::LoadFromStream(TStream* stream) {
  // Decoded at once, so that a damaged file fails here and leaves this image as it was.
  TJPEGImage loaded;
  loaded.FData = forms_detail::ReadRest(stream);
  // The trial image gets the same decoding settings, so its bitmap can be taken over as it is.
  loaded.FGrayscale = FGrayscale;
  loaded.FScale = FScale;
  loaded.FPerformance = FPerformance;
  if (loaded.FData.empty()) throw EJPEG("JPEG error: no data");
  loaded.Decode();
  FreeBitmap();
  FData = std::move(loaded.FData);
  FDataFromBitmap = false;
  FBitmap = loaded.FBitmap;
  // The bitmap now belongs to this image; without this line the destructor of loaded would free
  // it.
  loaded.FBitmap = nullptr;
  // Decode bound the handler to loaded, which is about to go, so it has to be bound again to this
  // image.
  FBitmap->OnChange = TNotifyEvent(this, &TJPEGImage::BitmapChanged);
  Changed();
}

void TJPEGImage::SaveToStream(TStream* stream) {
  if (Empty()) return;
  JPEGNeeded();
  stream->WriteBuffer(FData.data(), static_cast<int32_t>(FData.size()));
}

void TJPEGImage::ReadData(TStream* stream) {
  int32_t size = 0;
  stream->ReadBuffer(&size, 4);
  // The count is checked against what is left in the stream before memory is reserved for it.
  if (size < 0 || size > stream->Size() - stream->Position()) throw EJPEG("JPEG error: bad data size");
  String bytes(static_cast<size_t>(size), '\0');
  if (size) stream->ReadBuffer(bytes.data(), size);
  // The picture gets a stream of its own, so loading ends with these bytes and does not run on
  // into the form data after them.
  TStringStream data(std::move(bytes));
  LoadFromStream(&data);
}

void TJPEGImage::WriteData(TStream* stream) {
  // Must come before the size is taken, because it may be what creates the bytes.
  if (!Empty()) JPEGNeeded();
  auto size = static_cast<int32_t>(FData.size());
  stream->WriteBuffer(&size, 4);
  if (size) stream->WriteBuffer(FData.data(), size);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(EJPEG)
RTL_DEFINE_CLASS(TJPEGImage)

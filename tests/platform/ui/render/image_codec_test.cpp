/*
 * Checks reading and writing of picture files, and the textures made from them. Small pictures are
 * written as PNG or encoded with libjpeg, then decoded again and compared, exactly for PNG and
 * within a small margin for JPEG. Cut, malformed or oversized data has to come back as false with
 * a message, and a missing file as a null texture. Further tests decode on several threads at once
 * and check how a texture handles sizes and updates.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

#include <jpeglib.h>

#include "platform/ui/render/image_codec.h"
#include "platform/ui/render/texture.h"
#include "testing/temp_dir.h"

namespace kx::ui {
namespace {

// Eight RGBA pixels, row by row. Several alphas below 255, with colours that are not zero, would
// show a codec that drops or multiplies in the alpha.
RgbaImage Checker() {
  RgbaImage image;
  image.width = 4;
  image.height = 2;
  image.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128,
                  0, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  return image;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ImageCodec, PngRoundTripKeepsEveryPixel) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "checker.png").string();
  std::string error;
  ASSERT_TRUE(WritePng(path, Checker(), error)) << error;
  RgbaImage back;
  ASSERT_TRUE(ReadImageFile(path, back, error)) << error;
  EXPECT_EQ(back.width, 4);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, Checker().pixels);
  EXPECT_EQ(back.at(3, 0).a, 128);
  EXPECT_EQ(back.at(9, 9).a, 0) << "outside reads as transparent";

  TexturePtr texture = Texture::Load(path);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 4);
  EXPECT_EQ(texture->pixels(), Checker().pixels);
}

TEST(ImageCodec, JpegDecodesToOpaqueRgba) {
  // An 8 x 8 mid-grey picture, encoded here with the same library.
  std::vector<uint8_t> rgb(8 * 8 * 3, 128);
  // Starting from null lets jpeg_mem_dest() allocate the buffer. It then belongs to the caller,
  // hence the std::free() below.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines() advances next_scanline itself, so the loop needs no counter. The row
  // pointer steps by 8 * 3 = 24 bytes.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = rgb.data() + info.next_scanline * 8 * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copied after jpeg_finish_compress(), because the buffer and its size are final only then.
  std::vector<uint8_t> data(buffer, buffer + size);
  std::free(buffer);

  RgbaImage image;
  std::string error;
  ASSERT_TRUE(DecodeImage(data, image, error)) << error;
  EXPECT_EQ(image.width, 8);
  // JPEG loses a little, so the grey may be off by 2. It also stores no alpha, so the decoder has
  // to fill in 255.
  EXPECT_NEAR(image.at(4, 4).g, 128, 2);
  EXPECT_EQ(image.at(4, 4).a, 255);

  // Cut short: an error, not a crash.
  data.resize(data.size() / 2);
  RgbaImage broken;
  EXPECT_FALSE(DecodeImage(data, broken, error));
  EXPECT_NE(error.find("JPEG"), std::string::npos);
}

TEST(ImageCodec, BadDataFailsCleanly) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "x.png").string();
  std::string error;
  ASSERT_TRUE(WritePng(path, Checker(), error));
  std::vector<uint8_t> png = ReadAll(path);
  // Removes the closing IEND chunk, 12 bytes, and 8 bytes of the chunk before it, while the
  // signature and header stay intact.
  png.resize(png.size() - 20);
  RgbaImage image;
  EXPECT_FALSE(DecodeImage(png, image, error));
  EXPECT_FALSE(DecodeImage({1, 2, 3}, image, error));
  EXPECT_EQ(error, "neither PNG nor JPEG data");
  EXPECT_FALSE(ReadImageFile((dir.path() / "none.png").string(), image, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  EXPECT_EQ(Texture::Load((dir.path() / "none.png").string()), nullptr);
  // Missing folders are not created on the way; the write fails instead.
  EXPECT_FALSE(WritePng((dir.path() / "no" / "such" / "folder.png").string(), Checker(), error));
}

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Pictures also come from the network: a header that promises a huge
// picture is refused before any pixel is allocated, and a header that is not
// there is an error.
TEST(ImageCodec, HeadersAreCheckedBeforeDecoding) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    // A part of the expected message, not the whole: it is searched for, so the decoder may add
    // details such as the size.
    const char* error;
  };
  const std::vector<uint8_t> pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto png = [&](std::vector<uint8_t> rest) {
    std::vector<uint8_t> d = pngSignature;
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
  };
  // PNG sizes are big-endian: 0, 1, 0x86, 0xA0 is 100000 and 0x3E80 is 16000. At 16000 x 16000 the
  // picture would need 256 million pixels, about 1 GB as RGBA, though neither side is too long by
  // itself.
  const Case cases[] = {
      {"png 100000 wide",
       png({0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 1, 0x86, 0xA0, 0, 0, 0, 1, 8, 6, 0, 0, 0, 0, 0, 0, 0}),
       "PNG size out of range"},
      {"png 16000 square, each side allowed but too many pixels",
       png({0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0x3E, 0x80, 0, 0, 0x3E, 0x80, 8, 6, 0, 0, 0, 0, 0, 0, 0}),
       "PNG size out of range (16000x16000)"},
      {"png zero high", png({0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 0, 8, 6, 0, 0, 0, 0, 0, 0, 0}),
       "PNG size out of range"},
      {"png without IHDR", png({0, 0, 0, 13, 'i', 'D', 'A', 'T', 0, 0, 0, 1, 0, 0, 0, 1}), "not a readable PNG"},
      {"png signature only", pngSignature, "not a readable PNG"},
      {"jpeg 65535 square", {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0xFF, 0xFF, 0xFF, 0xFF, 3, 1, 0x22, 0, 2, 0x11, 1},
       "JPEG size out of range"},
      {"jpeg without a frame", {0xFF, 0xD8, 0xFF, 0xD9}, "not a readable JPEG"},
      {"jpeg segment past the end", {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0, 'J', 'F'}, "not a readable JPEG"},
      {"jpeg header in front of another format",
       Bytes("\xFF\xD8\xFF\xC7\x7F\xFF\x54\x20\x20\x01<svg xmlns='http://www.w3.org/2000/svg' width='8' "
             "height='8'><rect width='8' height='8' fill='red'/></svg>"),
       "JPEG decoding failed"},
      {"jpeg garbage after the start", {0xFF, 0xD8, 0xFF, 0x12, 0x00, 0x04, 0x00, 0x00, 0x47}, "JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RgbaImage image;
    std::string error;
    EXPECT_FALSE(DecodeImage(c.data, image, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // A refused picture leaves the output empty, so a caller never gets a size without pixels.
    EXPECT_TRUE(image.empty());
  }
}

// Downloads decode on their own threads, several at once.
TEST(ImageCodec, ThreadsDecodeAtTheSameTime) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "checker.png").string();
  std::string error;
  ASSERT_TRUE(WritePng(path, Checker(), error)) << error;
  const std::vector<uint8_t> png = ReadAll(path);
  // The threads count successes and leave the checking to the main thread. The counter is atomic
  // because they all raise it, while the PNG bytes they share are only read.
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        RgbaImage image;
        std::string e;
        if (DecodeImage(png, image, e) && image.pixels == Checker().pixels) ++good;
      }
    });
  }
  // The threads use locals of this test by reference, so they have to end before the count is read
  // and before those locals go.
  for (std::thread& t : threads) t.join();
  // Four threads with 20 decodes each; a single failed or wrong picture lowers the sum.
  EXPECT_EQ(good.load(), 80);
}

TEST(TextureBasics, SizesAndUpdates) {
  // Four bytes are a single pixel, while 2 x 2 pixels need 16.
  TexturePtr t = Texture::FromRgba(2, 2, {1, 2, 3, 4});
  EXPECT_EQ(t->pixels().size(), 16u) << "a short buffer is padded";
  const uint64_t v = t->version();
  // An update may change the size as well: 3 x 1 pixels take 12 bytes. The version has to grow so
  // that a user of the texture can tell its copy is out of date.
  t->Update(3, 1, std::vector<uint8_t>(12, 255));
  EXPECT_EQ(t->width(), 3);
  EXPECT_GT(t->version(), v);
  TexturePtr empty = Texture::FromRgba(0, 5, {});
  // A width of zero is raised to 1, so a texture always has at least one column here.
  EXPECT_EQ(empty->width(), 1);
  // Ids differ even between textures made from equally empty data.
  EXPECT_NE(Texture::FromRgba(1, 1, {})->id(), empty->id());
}

}  // namespace
}  // namespace kx::ui

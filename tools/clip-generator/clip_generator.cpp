// kx-clip-generator OUT.mp4 OUT.srt [SOUND_SECONDS]
//
// Draws a four-second clip (a night-blue background that brightens, a
// magenta bar sweeping from left to right, a cyan square that grows), so
// any two moments look different, with a sound track (a tone that climbs
// from 330 Hz to 660 Hz, one step a second, softer on the right), encodes
// it as MPEG-4 pictures and AAC sound in an MP4 file, and writes two
// subtitle cues for it. SOUND_SECONDS (1 to 4, default 4) makes the sound
// track stop early, as some recordings do.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace {

// Width and height must stay even: Draw writes one colour sample for each 2x2 block of pixels, so
// 320x180 fills colour planes of 160x90.
constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kFps = 25;
// Sets the number of pictures (25 * 4 = 100), the spacing of the tone's steps and the upper limit
// of SOUND_SECONDS. The usage error in main spells that limit out as text and has to follow a
// change here.
constexpr int kSeconds = 4;
constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Paints a whole picture from its index alone, so nothing left over from the previous one shows
// through. The frame must be writable, YUV420P and kWidth by kHeight. Index 50 gives t = 0.5, a
// bar starting at x = 140 and a square value of 60.
void Draw(AVFrame* frame, int index) {
  const double t = static_cast<double>(index) / (kFps * kSeconds);
  const int barX = static_cast<int>(t * (kWidth - 40));
  const int square = 10 + static_cast<int>(t * 100);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int r = 10, g = 14 + static_cast<int>(t * 60), b = 60 + static_cast<int>(t * 120);
      if (x >= barX && x < barX + 40) r = 230, g = 40, b = 150;
      // Tested after the bar, so the square wins where they overlap. Its right and top edges stay
      // put while it grows left and down; at index 50 it covers x 241 to 299 and y 21 to 79.
      if (x > kWidth - 20 - square && x < kWidth - 20 && y > 20 && y < 20 + square) r = 40, g = 220, b = 230;
      // BT.601 limited range.
      const int yy = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
      // Rows are linesize bytes apart, which may be more than the width because of alignment
      // padding. The bar's colour (230, 40, 150) gives 24218 >> 8 = 94, plus 16 = 110.
      frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(yy);
      // Colour is taken from the top left pixel of each 2x2 block, without averaging the other
      // three.
      if (x % 2 == 0 && y % 2 == 0) {
        const int u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
        const int v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
        frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = static_cast<uint8_t>(u);
        frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = static_cast<uint8_t>(v);
      }
    }
  }
}

// The tone's samples from `first` on; the phase is carried between calls
// so the steps do not click.
void Tone(AVFrame* frame, int64_t first, double& phase) {
  // Planar float: each channel has its own plane, so the frame must be AV_SAMPLE_FMT_FLTP with two
  // channels.
  auto* left = reinterpret_cast<float*>(frame->data[0]);
  auto* right = reinterpret_cast<float*>(frame->data[1]);
  for (int i = 0; i < frame->nb_samples; ++i) {
    const int64_t n = first + i;
    const int64_t second = n / kSampleRate;
    // The pitch depends on the whole second only: about 330, 392, 467 and 555 Hz for seconds 0 to
    // 3.
    const double hz = 330.0 * std::pow(2.0, static_cast<double>(second) / kSeconds);
    // The last frame can run past the fourth second, and that remainder is silence. With
    // 1024-sample frames, 173 frames hold 177152 samples, 752 more than the 176400 of four
    // seconds.
    const double value = n < static_cast<int64_t>(kSampleRate) * kSeconds ? 0.3 * std::sin(phase) : 0.0;
    phase = std::fmod(phase + 2 * kPi * hz / kSampleRate, 2 * kPi);
    left[i] = static_cast<float>(value);
    right[i] = static_cast<float>(value * 0.6);
  }
}

// Moves every packet the encoder has ready into the file. EAGAIN means it wants more input and EOF
// that it is flushed, so both end the loop as success. Main calls it after each frame sent and
// again after the flush.
bool Drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet) {
  for (;;) {
    const int rc = avcodec_receive_packet(codec, packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return false;
    // The muxer may replace the stream's time base when the header is written, so it is read here
    // for each packet. With a stream base of 1/12800, picture 1 would get timestamp 512.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // This call takes over the packet's data and leaves the packet blank, which is why one packet
    // serves the whole run.
    if (av_interleaved_write_frame(format, packet) < 0) return false;
  }
}

int Fail(const char* what) {
  std::fprintf(stderr, "kx-clip-generator: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return Fail("usage: kx-clip-generator OUT.mp4 OUT.srt [SOUND_SECONDS]");
  // Text that is not a number becomes 0, which the range check below refuses.
  const int soundSeconds = argc == 4 ? std::atoi(argv[3]) : kSeconds;
  if (soundSeconds < 1 || soundSeconds > kSeconds) return Fail("SOUND_SECONDS is 1 to 4");
  // The encoders report their statistics at the end; only failures matter.
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!encoder) return Fail("no MPEG-4 encoder");
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, "mp4", argv[1]) < 0 || !format) return Fail("no MP4 muxer");
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVCodecContext* codec = avcodec_alloc_context3(encoder);
  codec->width = kWidth;
  codec->height = kHeight;
  codec->time_base = AVRational{1, kFps};
  codec->framerate = AVRational{kFps, 1};
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->gop_size = kFps;
  codec->bit_rate = 400000;
  // Same bytes on every run.
  codec->flags |= AV_CODEC_FLAG_BITEXACT;
  format->flags |= AVFMT_FLAG_BITEXACT;
  // MP4 keeps the codec headers in the file header instead of in the packets. The flag has to be
  // set before the encoder is opened.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(codec, encoder, nullptr) < 0) return Fail("cannot open the encoder");
  // Copied after opening, because the encoder produces its header data then.
  avcodec_parameters_from_context(stream->codecpar, codec);
  stream->time_base = codec->time_base;
  const AVCodec* soundEncoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!soundEncoder) return Fail("no AAC encoder");
  AVStream* soundStream = avformat_new_stream(format, nullptr);
  AVCodecContext* sound = avcodec_alloc_context3(soundEncoder);
  sound->sample_fmt = AV_SAMPLE_FMT_FLTP;
  sound->sample_rate = kSampleRate;
  av_channel_layout_default(&sound->ch_layout, 2);
  sound->bit_rate = 96000;
  sound->time_base = AVRational{1, kSampleRate};
  sound->flags |= AV_CODEC_FLAG_BITEXACT;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(sound, soundEncoder, nullptr) < 0) return Fail("cannot open the sound encoder");
  avcodec_parameters_from_context(soundStream->codecpar, sound);
  soundStream->time_base = sound->time_base;
  if (avio_open(&format->pb, argv[1], AVIO_FLAG_WRITE) < 0) return Fail("cannot write the clip");
  if (avformat_write_header(format, nullptr) < 0) return Fail("cannot write the header");

  AVFrame* frame = av_frame_alloc();
  frame->format = codec->pix_fmt;
  frame->width = kWidth;
  frame->height = kHeight;
  av_frame_get_buffer(frame, 0);
  AVFrame* tone = av_frame_alloc();
  tone->format = sound->sample_fmt;
  // The encoder sets frame_size when it opens; 0 means that it accepts any size.
  tone->nb_samples = sound->frame_size > 0 ? sound->frame_size : 1024;
  tone->sample_rate = kSampleRate;
  av_channel_layout_copy(&tone->ch_layout, &sound->ch_layout);
  av_frame_get_buffer(tone, 0);
  AVPacket* packet = av_packet_alloc();
  // Pictures and sound in time order, so the file interleaves them.
  int64_t toneSamples = 0;
  double phase = 0;
  const int64_t totalSamples = static_cast<int64_t>(kSampleRate) * soundSeconds;
  for (int i = 0; i < kFps * kSeconds; ++i) {
    // The encoder may still hold a reference to the last picture; this gives the frame its own
    // buffer before Draw overwrites it.
    av_frame_make_writable(frame);
    Draw(frame, i);
    frame->pts = i;
    if (avcodec_send_frame(codec, frame) < 0 || !Drain(codec, format, stream, packet)) return Fail("encoding failed");
    // The sample position where picture i ends. For i = 0 it is 1764, so two 1024-sample frames go
    // out before the next picture.
    const int64_t soundUntil = static_cast<int64_t>(i + 1) * kSampleRate / kFps;
    while (toneSamples < soundUntil && toneSamples < totalSamples) {
      av_frame_make_writable(tone);
      Tone(tone, toneSamples, phase);
      tone->pts = toneSamples;
      toneSamples += tone->nb_samples;
      if (avcodec_send_frame(sound, tone) < 0 || !Drain(sound, format, soundStream, packet)) {
        return Fail("sound encoding failed");
      }
    }
  }
  // A null frame starts the flush, and Drain then collects what the encoder held back. Both
  // encoders must be flushed before the trailer is written.
  avcodec_send_frame(codec, nullptr);
  if (!Drain(codec, format, stream, packet)) return Fail("encoding failed");
  avcodec_send_frame(sound, nullptr);
  if (!Drain(sound, format, soundStream, packet)) return Fail("sound encoding failed");
  av_write_trailer(format);
  avio_closep(&format->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  av_frame_free(&tone);
  avcodec_free_context(&codec);
  avcodec_free_context(&sound);
  avformat_free_context(format);

  std::ofstream srt(argv[2], std::ios::binary);
  srt << "1\n00:00:00,500 --> 00:00:02,000\nThe bar starts its run\n\n"
      << "2\n00:00:02,500 --> 00:00:03,800\nAlmost there\n\n";
  // A failed open also leaves the stream in a failed state, so this one check covers it too.
  return srt ? 0 : Fail("cannot write the subtitles");
}

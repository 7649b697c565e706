// Owners of the FFmpeg codec objects that the decoder and the MP3 meter make.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>

namespace files {

struct CodecFree {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

using OwnedCodec = std::unique_ptr<AVCodecContext, CodecFree>;
using OwnedFrame = std::unique_ptr<AVFrame, FrameFree>;
using OwnedPacket = std::unique_ptr<AVPacket, PacketFree>;

}  // namespace files

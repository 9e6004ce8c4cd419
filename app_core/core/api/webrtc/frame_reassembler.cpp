/*
 * Collects the chunks of one frame at a time in slots numbered by chunk index and joins them once
 * every slot is full. A complete frame, joined or dropped, ends in reset, so the next chunk starts
 * a new one.
 */
#include "core/api/webrtc/frame_reassembler.h"

#include <cstring>
#include <string>

#include "core/util/debug_log.h"

namespace zelvo::api {

namespace {

std::uint32_t readU32(const std::uint8_t* at) {
  // Each byte is widened before its shift, since 0x80 or more moved 24 places would not fit a
  // signed int.
  return (std::uint32_t{at[0]} << 24U) | (std::uint32_t{at[1]} << 16U) | (std::uint32_t{at[2]} << 8U) | at[3];
}
std::uint16_t readU16(const std::uint8_t* at) { return static_cast<std::uint16_t>((at[0] << 8U) | at[1]); }

}  // namespace

GPtr<GBytes> FrameReassembler::add(GBytes* message) {
  if (message == nullptr) return nullptr;
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(message, &size));
  if (size < kHeaderSize) return nullptr;
  const std::uint32_t id = readU32(data);
  const std::uint16_t index = readU16(data + 4);
  const std::uint16_t count = readU16(data + 6);
  const std::uint32_t total = readU32(data + 8);
  if (count == 0) return nullptr;

  // The first chunk to arrive fixes the slot count and total; an empty frameId_ differs from every
  // id, 0 included.
  if (frameId_ != id) {
    frameId_ = id;
    chunks_.clear();
    chunks_.resize(count);
    received_ = 0;
    total_ = total;
  }
  // With a count of 3, indexes 0 to 2 fit; a repeat returns before received_ grows, so received_
  // equals the filled slots.
  if (index >= chunks_.size() || chunks_[index]) return nullptr;
  chunks_[index].reset(g_bytes_new_from_bytes(message, kHeaderSize, size - kHeaderSize));
  if (++received_ < chunks_.size()) return nullptr;

  std::size_t length = 0;
  for (const auto& chunk : chunks_) length += g_bytes_get_size(chunk.get());
  // Copied out first because reset clears both members.
  const std::uint32_t announced = total_;
  const std::uint32_t frameId = *frameId_;
  if (announced != 0 && length != announced) {
    reset();
    debugLog("webrtc", "frame " + std::to_string(frameId) + " is " + std::to_string(length) + "/" +
                           std::to_string(announced) + " bytes (dropped)");
    return nullptr;
  }
  // One copy, straight into the memory the published frame owns.
  auto* joined = static_cast<std::uint8_t*>(g_malloc(length));
  // Chunks of 1000, 1000 and 500 bytes land at offsets 0, 1000 and 2000.
  std::size_t offset = 0;
  for (const auto& chunk : chunks_) {
    gsize chunkSize = 0;
    const void* chunkData = g_bytes_get_data(chunk.get(), &chunkSize);
    if (chunkSize > 0) std::memcpy(joined + offset, chunkData, chunkSize);
    offset += chunkSize;
  }
  reset();
  return GPtr<GBytes>(g_bytes_new_take(joined, length));
}

void FrameReassembler::reset() {
  frameId_.reset();
  chunks_.clear();
  received_ = 0;
  total_ = 0;
}

}  // namespace zelvo::api

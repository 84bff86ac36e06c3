// The trailer at the end of a program file that carries resources, as the
// resource store reads it and the build writes it: a size for each chunk
// (signed 32-bit little-endian, the program image first), the number of
// chunks in one byte, and the signature.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace core {

// The last ten bytes of a program file that carries resources.
constexpr std::array<std::uint8_t, 10> TrailerSignature = {'1', '.', '0', '_', 'K', 'E', 'G', '!', '_', 0};

// Resource numbers are bytes: slot 0 is unused, slot 1 is the whole file and
// chunk N is slot N + 1, so a trailer lists 254 chunks at most.
constexpr int MostTrailerChunks = 254;

// The length of a trailer that lists Chunks chunks.
constexpr std::size_t TrailerBytes(std::size_t Chunks) { return 4 * Chunks + 1 + TrailerSignature.size(); }

// One chunk's size as the trailer stores it.
constexpr std::array<std::uint8_t, 4> ChunkSizeBytes(std::uint32_t Size) {
  return {static_cast<std::uint8_t>(Size), static_cast<std::uint8_t>(Size >> 8), static_cast<std::uint8_t>(Size >> 16),
          static_cast<std::uint8_t>(Size >> 24)};
}

// The chunk size stored in the four bytes at Bytes.
constexpr std::uint32_t ChunkSizeAt(const std::uint8_t* Bytes) {
  return std::uint32_t{Bytes[0]} | std::uint32_t{Bytes[1]} << 8 | std::uint32_t{Bytes[2]} << 16 |
         std::uint32_t{Bytes[3]} << 24;
}

}  // namespace core

// A receiver ends a frame at the first "-~" after its start marker. Only JPEG data are escaped, so
// a payload, a length field or a check sum that holds those two bytes would cut a frame short.
// These checks build the frames a message becomes and find such messages before they are sent;
// the server then packs the message another way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qz::peers {

using Bytes = std::vector<uint8_t>;

// True when the first "-~" after the start marker is the frame's own end marker.
bool endMarkerOnlyAtEnd(std::span<const uint8_t> frame);

// True when every frame of the message, cut at the network's chunk limit and carrying this slot
// byte, ends only at its end marker. payload is what goes on the line: a leading value included,
// JPEG data escaped.
bool messageFramesClean(uint16_t command, uint8_t slot, std::span<const uint8_t> payload);

// The same for each slot of the outgoing ring: which one the transport takes is not known when
// the message is placed, and the slot byte counts in the check sum.
bool ringMessageClean(uint16_t command, std::span<const uint8_t> payload);

// A picture made longer by n bytes: a comment segment after the JPEG's start marker (n >= 4), or
// n zero bytes at the end of data that is not a JPEG.
Bytes padPicture(std::span<const uint8_t> jpeg, size_t n);

// The picture, padded as little as needed so that the image frames of the camera (the header,
// then the escaped JPEG) are clean; nullopt when the header itself holds "-~".
std::optional<Bytes> cleanPicture(
    std::span<const uint8_t> header, std::span<const uint8_t> jpeg, uint8_t camera);

} // namespace qz::peers

#pragma once
// The packets of an Ogg Vorbis file (identification, comment and setup headers, then the audio), taken
// out of their Ogg pages with libogg, and the bare packet stream the sample banks store: each packet
// behind its length in two little-endian bytes.

#include <ogg/ogg.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo::test {

inline std::vector<std::vector<uint8_t>> oggVorbisPackets(const std::vector<uint8_t>& file) {
    std::vector<std::vector<uint8_t>> packets;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool streamOpen = false;
    char* buffer = ogg_sync_buffer(&sync, long(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, long(file.size()));
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!streamOpen) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamOpen = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1)
            packets.emplace_back(packet.packet, packet.packet + packet.bytes);
    }
    if (streamOpen)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets;
}

inline void appendVorbisPacket(std::vector<uint8_t>& out, const std::vector<uint8_t>& packet) {
    out.push_back(uint8_t(packet.size()));
    out.push_back(uint8_t(packet.size() >> 8));
    out.insert(out.end(), packet.begin(), packet.end());
}

} // namespace vireo::test

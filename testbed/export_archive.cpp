/*
 * Builds by hand a zip archive with one stored, uncompressed entry: a local file header followed
 * by the name and contents, one central directory entry pointing back to offset 0, and an end
 * record that counts one entry. Because nothing is compressed, the zlib CRC-32 and both size
 * fields describe the raw contents.
 */
#include "export_archive.h"

#include <cstdint>
#include <zlib.h>

namespace standin {
namespace {

// Zip fields are little-endian: put16(out, 0x0102) appends 0x02 then 0x01.
void put16(std::string& out, uint16_t v) {
    out += char(v & 0xff);
    out += char(v >> 8);
}

void put32(std::string& out, uint32_t v) {
    put16(out, uint16_t(v & 0xffff));
    put16(out, uint16_t(v >> 16));
}

} // namespace

std::string exportArchive(const std::string& fileName, const std::string& contents) {
    const uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(contents.data()), uInt(contents.size())));
    const auto size = uint32_t(contents.size());
    const auto nameLength = uint16_t(fileName.size());

    std::string zip;
    put32(zip, 0x04034b50); // local file header
    put16(zip, 10);         // version needed
    put16(zip, 0);          // flags
    put16(zip, 0);          // stored
    put16(zip, 0);          // time
    put16(zip, 0x21);       // date: 1980-01-01
    put32(zip, crc);
    put32(zip, size);
    put32(zip, size);
    put16(zip, nameLength);
    put16(zip, 0);
    zip += fileName + contents;

    // The length of header, name and contents is where the central directory starts, and the end
    // record stores this offset.
    const auto centralOffset = uint32_t(zip.size());
    put32(zip, 0x02014b50); // central directory entry
    put16(zip, 20);
    put16(zip, 10);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0x21);
    put32(zip, crc);
    put32(zip, size);
    put32(zip, size);
    put16(zip, nameLength);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put32(zip, 0);
    put32(zip, 0); // local header offset
    zip += fileName;
    const auto centralSize = uint32_t(zip.size()) - centralOffset;

    put32(zip, 0x06054b50); // end of central directory
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, centralSize);
    put32(zip, centralOffset);
    put16(zip, 0);
    return zip;
}

} // namespace standin

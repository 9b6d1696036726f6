// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/VersionApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "system/ProgramFile.h"

namespace farrowick::system {

namespace {

// Headers and name tables beyond these sizes are not an executable of ours.
constexpr std::uint64_t kMaxSectionTableBytes = 16u << 20;
constexpr std::uint64_t kMaxNameTableBytes = 16u << 20;
constexpr std::uint32_t kSectionNoBits = 8;
constexpr std::uint16_t kExtendedIndex = 0xFFFF;

constexpr std::size_t kNodeHeaderBytes = 6;  // wLength, wValueLength, wType
constexpr std::uint16_t kTextType = 1;

std::size_t AlignUp4(std::size_t offset)
{
    return (offset + 3) & ~std::size_t{3};
}

std::uint16_t ReadLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// An open file read at offsets, every read checked against the file's size.
class FileReader {
public:
    explicit FileReader(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode))
            size_ = static_cast<std::uint64_t>(info.st_size);
    }
    ~FileReader()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool Contains(std::uint64_t offset, std::uint64_t count) const
    {
        return offset <= size_ && count <= size_ - offset;
    }

    bool Read(std::uint64_t offset, void* out, std::size_t count) const
    {
        if (fd_ < 0 || !Contains(offset, count))
            return false;
        auto* bytes = static_cast<char*>(out);
        while (count > 0) {
            ssize_t got = ::pread(fd_, bytes, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            bytes += got;
            offset += static_cast<std::uint64_t>(got);
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Field access in either byte order, within a span already read.
class Fields {
public:
    Fields(const std::uint8_t* bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}
    std::uint64_t Get(std::size_t offset, std::size_t width) const
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            std::size_t index = bigEndian_ ? i : width - 1 - i;
            value = (value << 8) | bytes_[offset + index];
        }
        return value;
    }

private:
    const std::uint8_t* bytes_;
    bool bigEndian_;
};

struct SectionHeader {
    std::uint32_t name;
    std::uint32_t type;
    std::uint64_t offset;
    std::uint64_t size;
    std::uint32_t link;
};

// The file position and size of the named ELF section, every header checked.
std::optional<SectionHeader> FindElfSection(const FileReader& file, std::string_view wanted)
{
    std::uint8_t ident[64] = {};
    if (!file.Read(0, ident, 16) || std::memcmp(ident, "\x7F" "ELF", 4) != 0)
        return std::nullopt;
    const bool is64 = ident[4] == 2;
    if (!(ident[4] == 1 || is64) || !(ident[5] == 1 || ident[5] == 2))
        return std::nullopt;
    const bool bigEndian = ident[5] == 2;
    const std::size_t headerBytes = is64 ? 64 : 52;
    if (!file.Read(0, ident, headerBytes))
        return std::nullopt;
    Fields header(ident, bigEndian);
    const std::uint64_t tableOffset = is64 ? header.Get(0x28, 8) : header.Get(0x20, 4);
    const std::uint64_t entryBytes = header.Get(is64 ? 0x3A : 0x2E, 2);
    std::uint64_t count = header.Get(is64 ? 0x3C : 0x30, 2);
    std::uint64_t namesIndex = header.Get(is64 ? 0x3E : 0x32, 2);
    const std::size_t neededEntryBytes = is64 ? 64 : 40;
    if (tableOffset == 0 || entryBytes < neededEntryBytes)
        return std::nullopt;

    auto readHeader = [&](std::uint64_t index) -> std::optional<SectionHeader> {
        std::uint8_t raw[64];
        if (index >= 0x100000000u || !file.Read(tableOffset + index * entryBytes, raw, neededEntryBytes))
            return std::nullopt;
        Fields f(raw, bigEndian);
        if (is64)
            return SectionHeader{static_cast<std::uint32_t>(f.Get(0, 4)), static_cast<std::uint32_t>(f.Get(4, 4)),
                                 f.Get(0x18, 8), f.Get(0x20, 8), static_cast<std::uint32_t>(f.Get(0x28, 4))};
        return SectionHeader{static_cast<std::uint32_t>(f.Get(0, 4)), static_cast<std::uint32_t>(f.Get(4, 4)),
                             f.Get(0x10, 4), f.Get(0x14, 4), static_cast<std::uint32_t>(f.Get(0x18, 4))};
    };

    // Many sections: the real count and name-table index live in section 0.
    if (count == 0 || namesIndex == kExtendedIndex) {
        std::optional<SectionHeader> first = readHeader(0);
        if (!first)
            return std::nullopt;
        if (count == 0)
            count = first->size;
        if (namesIndex == kExtendedIndex)
            namesIndex = first->link;
    }
    if (count == 0 || count > kMaxSectionTableBytes / entryBytes ||
        !file.Contains(tableOffset, count * entryBytes) || namesIndex >= count)
        return std::nullopt;

    std::optional<SectionHeader> namesHeader = readHeader(namesIndex);
    if (!namesHeader || namesHeader->type == kSectionNoBits || namesHeader->size > kMaxNameTableBytes)
        return std::nullopt;
    std::vector<char> names(static_cast<std::size_t>(namesHeader->size));
    if (!file.Read(namesHeader->offset, names.data(), names.size()))
        return std::nullopt;

    for (std::uint64_t index = 0; index < count; ++index) {
        std::optional<SectionHeader> section = readHeader(index);
        if (!section)
            return std::nullopt;
        if (section->name >= names.size())
            continue;
        const char* name = names.data() + section->name;
        const void* terminator = std::memchr(name, '\0', names.size() - section->name);
        if (terminator == nullptr || std::string_view(name, static_cast<const char*>(terminator) - name) != wanted)
            continue;
        // The first section of that name is the one; it must hold bytes in the file.
        if (section->type == kSectionNoBits || !file.Contains(section->offset, section->size))
            return std::nullopt;
        return section;
    }
    return std::nullopt;
}

// One block of the tree: its header, key, value and children, all within [start, end).
struct Node {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;
    std::size_t keyStart = 0;
    std::size_t keyChars = 0;  // without the terminator
    std::size_t valueStart = 0;
    std::size_t childrenStart = 0;
};

std::optional<Node> ParseNode(const std::uint8_t* data, std::size_t start, std::size_t limit)
{
    if (start > limit || limit - start < kNodeHeaderBytes)
        return std::nullopt;
    Node node;
    node.start = start;
    const std::size_t length = ReadLe16(data + start);
    if (length < kNodeHeaderBytes || length > limit - start)
        return std::nullopt;
    node.end = start + length;
    node.valueLength = ReadLe16(data + start + 2);
    node.type = ReadLe16(data + start + 4);
    node.keyStart = start + kNodeHeaderBytes;

    std::size_t position = node.keyStart;
    for (;;) {
        if (node.end - position < 2)
            return std::nullopt;  // key not terminated within the block
        if (ReadLe16(data + position) == 0)
            break;
        position += 2;
    }
    node.keyChars = (position - node.keyStart) / 2;
    node.valueStart = std::min(AlignUp4(position + 2), node.end);

    if (node.type == kTextType) {
        // Texts are read up to their terminator; their length fields are often wrong.
        std::size_t valueBytes = std::min<std::size_t>(std::size_t{node.valueLength} * 2, node.end - node.valueStart);
        node.childrenStart = std::min(AlignUp4(node.valueStart + valueBytes), node.end);
    } else {
        if (node.valueLength > node.end - node.valueStart)
            return std::nullopt;
        node.childrenStart = std::min(AlignUp4(node.valueStart + node.valueLength), node.end);
    }
    return node;
}

// Windows-1252 for the characters outside ASCII and Latin-1 it holds.
char ToSingleByte(std::uint16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    static constexpr std::uint16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (std::size_t i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

bool KeyEquals(const std::uint8_t* data, const Node& node, std::string_view wanted)
{
    if (node.keyChars != wanted.size())
        return false;
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        char stored = ToSingleByte(ReadLe16(data + node.keyStart + 2 * i));
        if (lower(static_cast<unsigned char>(stored)) != lower(static_cast<unsigned char>(wanted[i])))
            return false;
    }
    return true;
}

std::optional<Node> FindChild(const std::uint8_t* data, const Node& parent, std::string_view key)
{
    std::size_t position = parent.childrenStart;
    while (position < parent.end && parent.end - position >= kNodeHeaderBytes) {
        std::optional<Node> child = ParseNode(data, position, parent.end);
        if (!child)
            return std::nullopt;
        if (KeyEquals(data, *child, key))
            return child;
        // Each child is at least a header long, so the walk always moves on.
        position = AlignUp4(child->end);
    }
    return std::nullopt;
}

bool RootKeyIsVersionInfo(const std::uint8_t* data, const Node& root)
{
    return KeyEquals(data, root, "VS_VERSION_INFO");
}

// The version block of a file found by name, checked to be a tree root.
std::optional<std::vector<std::uint8_t>> ReadVersionBlock(const std::string& fileName)
{
    const std::string path = FindProgramFile(fileName);
    if (path.empty())
        return std::nullopt;
    FileReader file(path);
    std::optional<SectionHeader> section = FindElfSection(file, kVersionSectionName);
    if (!section || section->size < kNodeHeaderBytes)
        return std::nullopt;
    std::uint8_t lengthBytes[2];
    if (!file.Read(section->offset, lengthBytes, 2))
        return std::nullopt;
    const std::size_t length = ReadLe16(lengthBytes);
    if (length < kNodeHeaderBytes || length > section->size)
        return std::nullopt;
    std::vector<std::uint8_t> block(length);
    if (!file.Read(section->offset, block.data(), block.size()))
        return std::nullopt;
    std::optional<Node> root = ParseNode(block.data(), 0, block.size());
    if (!root || !RootKeyIsVersionInfo(block.data(), *root))
        return std::nullopt;
    return block;
}

// Past the block (aligned) lies room for the single-byte texts: a text at
// block offset o lands at o / 2, so no two texts overlap.
std::size_t ScratchOffset(std::size_t blockLength)
{
    return AlignUp4(blockLength);
}

std::size_t BufferSizeFor(std::size_t blockLength)
{
    return ScratchOffset(blockLength) + blockLength / 2 + 2;
}

}  // namespace

std::uint32_t GetFileVersionInfoSize(const std::string& fileName, std::uint32_t* handle)
{
    if (handle != nullptr)
        *handle = 0;
    std::optional<std::vector<std::uint8_t>> block = ReadVersionBlock(fileName);
    return block ? static_cast<std::uint32_t>(BufferSizeFor(block->size())) : 0;
}

bool GetFileVersionInfo(const std::string& fileName, std::uint32_t /*handle*/, std::uint32_t size,
                        void* data)
{
    if (data == nullptr || size == 0)
        return false;
    std::optional<std::vector<std::uint8_t>> block = ReadVersionBlock(fileName);
    if (!block)
        return false;
    std::memcpy(data, block->data(), std::min<std::size_t>(size, block->size()));
    return true;
}

bool VerQueryValue(void* data, std::size_t dataSize, std::string_view subBlock, const void** value,
                   std::uint32_t* length)
{
    if (data == nullptr || value == nullptr || length == nullptr || dataSize < kNodeHeaderBytes)
        return false;
    auto* bytes = static_cast<std::uint8_t*>(data);
    const std::size_t blockLength = ReadLe16(bytes);
    if (blockLength > dataSize)
        return false;
    std::optional<Node> node = ParseNode(bytes, 0, blockLength);
    if (!node || !RootKeyIsVersionInfo(bytes, *node))
        return false;

    while (!subBlock.empty()) {
        std::size_t separator = subBlock.find('\\');
        std::string_view component = subBlock.substr(0, separator);
        subBlock = separator == std::string_view::npos ? std::string_view() : subBlock.substr(separator + 1);
        if (component.empty())
            continue;
        node = FindChild(bytes, *node, component);
        if (!node)
            return false;
    }

    if (node->type != kTextType) {
        *value = bytes + node->valueStart;
        *length = node->valueLength;
        return true;
    }

    // The text: up to its terminator, its stated length, or the block's end.
    std::size_t available = (node->end - node->valueStart) / 2;
    std::size_t limit = std::min<std::size_t>(node->valueLength, available);
    const std::size_t scratch = ScratchOffset(blockLength) + node->valueStart / 2;
    if (scratch > dataSize || dataSize - scratch < limit + 1)
        return false;
    char* out = reinterpret_cast<char*>(bytes + scratch);
    std::size_t written = 0;
    for (std::size_t i = 0; i < limit; ++i) {
        std::uint16_t c = ReadLe16(bytes + node->valueStart + 2 * i);
        if (c == 0)
            break;
        // A surrogate pair is one character, shown as one "?".
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < limit) {
            std::uint16_t low = ReadLe16(bytes + node->valueStart + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF)
                ++i;
        }
        out[written++] = ToSingleByte(c);
    }
    out[written] = '\0';
    *value = out;
    *length = static_cast<std::uint32_t>(written + 1);
    return true;
}

}  // namespace farrowick::system

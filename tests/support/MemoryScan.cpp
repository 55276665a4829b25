#include "support/MemoryScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace
{
constexpr unsigned char Mask = 0x5A;
constexpr std::size_t ChunkSize = 4 << 20;

// The code points of UTF-8 text (an invalid byte stands for itself).
std::vector<std::uint32_t> CodePoints(std::string_view utf8)
{
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < utf8.size();)
    {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        if (length == 1 || i + length > utf8.size())
        {
            points.push_back(lead);
            ++i;
            continue;
        }
        std::uint32_t point = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

struct Mapping
{
    std::uintptr_t m_start = 0;
    std::uintptr_t m_end = 0;
    std::string m_line;
};

std::vector<Mapping> ReadableMappings()
{
    std::vector<Mapping> mappings;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
    {
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        const std::size_t dash = range.find('-');
        std::string offset, device, inode, path;
        fields >> offset >> device >> inode >> path;
        // Read-only mappings of files (programs and libraries, their code and constants) hold nothing
        // the program decrypted; the test program's own constants would only match themselves there.
        const bool fileConstants =
            !path.empty() && path[0] == '/' && permissions.size() > 1 && permissions[1] != 'w';
        if (dash == std::string::npos || permissions.empty() || permissions[0] != 'r' || fileConstants ||
            path == "[vvar]" || path == "[vsyscall]")
            continue;
        Mapping mapping;
        mapping.m_start = std::stoull(range.substr(0, dash), nullptr, 16);
        mapping.m_end = std::stoull(range.substr(dash + 1), nullptr, 16);
        mapping.m_line = line;
        mappings.push_back(mapping);
    }
    return mappings;
}

bool MatchesAt(const unsigned char* bytes, const std::vector<unsigned char>& masked)
{
    for (std::size_t i = 0; i < masked.size(); ++i)
        if ((bytes[i] ^ Mask) != masked[i])
            return false;
    return true;
}
} // namespace

void MemoryScan::Add(std::string_view utf8, const std::string& label, std::size_t minimum)
{
    if (utf8.size() < minimum)
        return;
    AddForms(utf8, label);
    // The allocator writes its own 16 bytes over the start of a freed block, which is the first four
    // wide characters: what remains of a copy freed unwiped is the rest of the secret.
    constexpr std::size_t Overwritten = 4;
    std::size_t start = 0;
    for (std::size_t skipped = 0; skipped < Overwritten && start < utf8.size(); ++skipped)
        do
            ++start;
        while (start < utf8.size() && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80);
    if (utf8.size() - start >= minimum)
        AddForms(utf8.substr(start), "the tail of " + label);
}

void MemoryScan::AddForms(std::string_view utf8, const std::string& label)
{
    Secret narrow{{}, label, "UTF-8"};
    for (char c : utf8)
        narrow.m_masked.push_back(static_cast<unsigned char>(c) ^ Mask);
    Secret wide{{}, label, "UTF-32"};
    for (std::uint32_t point : CodePoints(utf8))
        for (int shift = 0; shift < 32; shift += 8)
            wide.m_masked.push_back(static_cast<unsigned char>((point >> shift) & 0xFF) ^ Mask);
    m_secrets.push_back(std::move(narrow));
    m_secrets.push_back(std::move(wide));
}

std::vector<MemoryScan::Finding> MemoryScan::Scan() const
{
    std::vector<Finding> findings;
    if (m_secrets.empty())
        return findings;
    // Candidates by their first two bytes, so that memory is walked once for all secrets.
    std::vector<std::vector<std::size_t>> byPrefix(65536);
    std::size_t longest = 0;
    for (std::size_t index = 0; index < m_secrets.size(); ++index)
    {
        const auto& masked = m_secrets[index].m_masked;
        byPrefix[((masked[0] ^ Mask) | ((masked[1] ^ Mask) << 8))].push_back(index);
        longest = std::max(longest, masked.size());
    }

    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return {{"(cannot open /proc/self/mem)", "", ""}};
    std::vector<unsigned char> chunk(ChunkSize + longest);
    std::set<std::pair<std::size_t, std::string>> seen;
    for (const Mapping& mapping : ReadableMappings())
    {
        // Each chunk overlaps the next by the longest secret, so that none is cut in two.
        for (std::uintptr_t at = mapping.m_start; at < mapping.m_end; at += ChunkSize)
        {
            const std::size_t wanted = std::min<std::uintptr_t>(ChunkSize + longest, mapping.m_end - at);
            const ssize_t got = ::pread(memory, chunk.data(), wanted, static_cast<off_t>(at));
            if (got <= 0)
                break;
            const auto length = static_cast<std::size_t>(got);
            for (std::size_t i = 0; i + 1 < length; ++i)
            {
                const auto& candidates = byPrefix[chunk[i] | (chunk[i + 1] << 8)];
                for (std::size_t index : candidates)
                {
                    const Secret& secret = m_secrets[index];
                    if (i + secret.m_masked.size() <= length && MatchesAt(&chunk[i], secret.m_masked) &&
                        seen.insert({index, mapping.m_line}).second)
                        findings.push_back({secret.m_label, secret.m_form, mapping.m_line});
                }
            }
            // What was read may hold a secret: it does not stay in this buffer.
            explicit_bzero(chunk.data(), chunk.size());
        }
    }
    ::close(memory);
    return findings;
}

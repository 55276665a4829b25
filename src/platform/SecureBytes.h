#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Overwrites `size` bytes with zeroes in a way the compiler may not drop (at memset's speed).
inline void WipeBytes(void* data, std::size_t size)
{
    explicit_bzero(data, size);
}

// An allocator that wipes memory before handing it back, for buffers that hold decrypted or
// unprotected data. Strings short enough to live inside the object itself are not covered, so
// secrets travel in SecureBytes rather than in short std::string values where it matters.
template <typename T> struct ZeroingAllocator
{
    using value_type = T;

    ZeroingAllocator() noexcept = default;
    template <typename U> ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }

    void deallocate(T* pointer, std::size_t count) noexcept
    {
        WipeBytes(pointer, count * sizeof(T));
        std::allocator<T>().deallocate(pointer, count);
    }

    template <typename U> bool operator==(const ZeroingAllocator<U>&) const noexcept { return true; }
};

using SecureBytes = std::vector<unsigned char, ZeroingAllocator<unsigned char>>;
using SecureString = std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>>;

// Overwrites the characters of an ordinary string in place (before it is cleared or freed).
inline void WipeString(std::string& text)
{
    WipeBytes(text.data(), text.size());
    text.clear();
}

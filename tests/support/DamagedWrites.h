#pragma once

#include "ground/FileHelpers.h"

#include <cstdio>
#include <string>

// For the life of the scope, every file the checked write makes is damaged between the write and its
// check: the byte at `offset` (the middle of the file when negative) becomes another letter, "B", or
// "C" where it was "B". A letter, because base64 text reads a character outside its alphabet like "A",
// so another change might leave the decoded file as it was.
class DamagedWrites
{
  public:
    explicit DamagedWrites(long offset = -1)
    {
        SetAfterWriteHookForTests(
            [offset](const std::string& written)
            {
                std::FILE* file = std::fopen(written.c_str(), "r+b");
                if (file == nullptr)
                    return;
                std::fseek(file, 0, SEEK_END);
                const long at = offset >= 0 ? offset : std::ftell(file) / 2;
                std::fseek(file, at, SEEK_SET);
                const int byte = std::fgetc(file);
                std::fseek(file, at, SEEK_SET);
                std::fputc(byte == 'B' ? 'C' : 'B', file);
                std::fclose(file);
            });
    }
    ~DamagedWrites() { SetAfterWriteHookForTests({}); }
    DamagedWrites(const DamagedWrites&) = delete;
    DamagedWrites& operator=(const DamagedWrites&) = delete;
};

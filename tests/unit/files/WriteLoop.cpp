// Writes one kind of file again and again, through the program's own writers, until it is killed:
// the crash test kills it at random moments. Each write is slowed between the write and its check,
// so that kills land inside the writes too.
//
//   brimel-write-loop csv|encrypted|offline FOLDER [named] [ROUNDS]
//
// Exports alternate between two vaults (WriteLoopData) into FOLDER/b.csv or FOLDER/b.xml; offline
// copies alternate between two service replies. After the first write "written" is printed. "named"
// takes the way of the file systems without O_TMPFILE; ROUNDS ends the loop after so many writes
// (exit 0), the first failure ends it with 1 and the reason on standard error.
#include "WriteLoopData.h"

#include "ground/FileHelpers.h"
#include "session/ExportVerification.h"
#include "session/OfflineCopy.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include <wx/init.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    wxInitializer wx;
    const std::string kind = argv[1];
    const wxString folder = wxString::FromUTF8(argv[2]);
    unsigned long rounds = 0;
    for (int at = 3; at < argc; ++at)
    {
        if (std::strcmp(argv[at], "named") == 0)
            SetUnnamedFilesForTests(false);
        else
            rounds = std::strtoul(argv[at], nullptr, 10);
    }

    std::mt19937 random(std::random_device{}());
    SetAfterWriteHookForTests([&random](const std::string&)
                              { std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000)); });

    const WriteLoop::Data data = WriteLoop::Make();
    for (unsigned long round = 0; rounds == 0 || round < rounds; ++round)
    {
        const std::size_t which = round % 2;
        wxString problem;
        if (kind == "offline")
            problem = OfflineCopy::Keep(folder, WriteLoop::Copy(which));
        else
        {
            const wxString path = WriteLoop::ExportPath(folder, kind);
            const CheckedWrite write = WriteVerifiedExport(path, data.vaults[which], WriteLoop::KeyText(),
                                                           WriteLoop::Iterations, kind == "encrypted");
            if (!write.m_written)
                problem = ExportFailureMessage(path, write).m_text;
        }
        if (!problem.empty())
        {
            std::fprintf(stderr, "%s\n", problem.utf8_str().data());
            return 1;
        }
        if (round == 0)
        {
            std::fputs("written\n", stdout);
            std::fflush(stdout);
        }
    }
    return 0;
}

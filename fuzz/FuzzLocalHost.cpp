/*
 * Stands in for the open window while the local data reader runs on a fuzzed file, and aborts when
 * the reader breaks its contract. Handing over data, sending a verify request, showing a message
 * and opening again each count as an outcome, and a reading must end in exactly one. Verify
 * requests are queued during the reading and answered after it returns.
 */
#include "FuzzLocalHost.h"

#include "FuzzTarget.h"

#include "crypto/KeyDerivation.h"
#include "ground/PropertyStore.h"
#include "vault/LocalData.h"
#include "vault/TypedCopy.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Far more new opens than a file with two disagreeing counts can cause.
constexpr int MaxReopens = 8;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "local data reader: %s\n", what);
    std::abort();
}
} // namespace

const wxString& FuzzEmail()
{
    static const wxString email = "fuzz@brimel.invalid";
    return email;
}

const wxString& FuzzYubikeyCode()
{
    static const wxString code = "cccccckdvbtjfhkbdbvghugjrlnkhjrrtrivgtdljhen";
    return code;
}

Fuzzlocalhost::Fuzzlocalhost(const wxString& path) : m_path(path) {}

void Fuzzlocalhost::Read()
{
    // Static, so each later Read puts back the count found before the first one.
    static const std::int32_t startCount = IterationCount();
    OpenLocalData(FuzzKeyText(), FuzzEmail(), *this, m_path);
    ExpectOneOutcome("the reading");
    for (const VerifyRequest& request : m_requests)
    {
        // The request was itself the outcome of the reading, so the reply is counted from zero.
        m_outcomes = 0;
        VerifyReply reply;
        reply.command = request.replyCommand;
        reply.resultCode = "OK";
        reply.rowCount = 1;
        reply.firstRowName = "data";
        reply.otpSecretKey = FuzzKeyText();
        HandleVerifyReply(*this, reply);
        ExpectOneOutcome("the verify reply");
    }
    SetIterationCount(startCount);
    // Properties left by one input must not influence the next.
    Properties().Clear();
}

void Fuzzlocalhost::ExpectOneOutcome(const char* step)
{
    if (m_outcomes != 1)
    {
        std::fprintf(stderr, "%s ended in %d outcomes\n", step, m_outcomes);
        Fail("not exactly one outcome");
    }
}

void Fuzzlocalhost::OpenAgain()
{
    ++m_outcomes;
    // The tally is not reset between readings of one host: the eighth new open still runs, the
    // ninth aborts.
    if (++m_reopens > MaxReopens)
        Fail("the reader keeps opening again");
    // The nested reading is checked on its own count. With 1 saved here, it runs from 0 to 1, then
    // the 1 is restored, so the outer reading also ends in one outcome.
    const int outcomes = m_outcomes;
    m_outcomes = 0;
    OpenLocalData(FuzzKeyText(), FuzzEmail(), *this, m_path);
    ExpectOneOutcome("a new open");
    m_outcomes = outcomes;
}

void Fuzzlocalhost::HandOverData(SecureString data)
{
    ++m_outcomes;
    const std::string_view view(data);
    // Only the start of the text is checked; empty data fails too.
    if (!view.starts_with("<?xml") && !view.starts_with("<response") && !view.starts_with("KVB64"))
        Fail("handed over something that is not vault data");
}

bool Fuzzlocalhost::AskYubikeyCode(wxString& code)
{
    code = FuzzYubikeyCode();
    return true;
}

bool Fuzzlocalhost::AskMireloCode(bool offline, wxString& code)
{
    code = offline ? FuzzKeyText() : wxString("123456");
    return true;
}

void Fuzzlocalhost::SendVerifyRequest(const VerifyRequest& request)
{
    ++m_outcomes;
    m_requests.push_back(request);
}

void Fuzzlocalhost::ShowMessage(const wxString&, const wxString&, long)
{
    ++m_outcomes;
}

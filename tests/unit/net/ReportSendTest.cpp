/*
 * Runs the diagnostics flush against a real local HTTP server and checks the exact request it
 * makes, then against a port where nothing listens. Each test points the base URL property at its
 * server, installs the report sender, buffers entries and flushes them with Report. The buffer,
 * the sender and the properties are shared by the whole process, so the fixture resets them around
 * each test.
 */
#include "net/ReportSend.h"

#include "TestServer.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "net/Envelope.h"
#include "net/Http.h"

#include <gtest/gtest.h>

namespace
{
class ReportSendTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        Diagnostics::ResetForTests();
        Properties().Clear();
        AppProperty::AppName.Set("brimel");
        AppProperty::AppVersion.Set("2.0.2");
        AppProperty::SessionId.Set(wxString('s', 40));
    }
    void TearDown() override
    {
        // The sender is global and would otherwise outlive the test and the server it was pointed
        // at.
        Diagnostics::SetReportSender(nullptr);
        Diagnostics::ResetForTests();
        Properties().Clear();
    }
};

TEST_F(ReportSendTest, FlushSendsTheBufferAsOneInfoRequest)
{
    TestServer server([](const httplib::Request&, httplib::Response& response)
                      { TestServer::Reply(response, "<korvatin rc=\"OK\"/>"); });
    AppProperty::BaseUrl.Set(server.BaseUrl());
    InstallReportSender([] { return wxString("Debian GNU/Linux 12"); });

    Error(false, "first & last");
    Info(wxString::FromUTF8("caf\xc3\xa9"));
    EXPECT_TRUE(Report("", ""));
    EXPECT_TRUE(Diagnostics::BufferedEntries().empty());
    Warning("again");
    EXPECT_TRUE(Report("", ""));

    ASSERT_EQ(server.RequestCount(), 2u);
    TestServer::Received first = server.Requests()[0];
    EXPECT_EQ(first.target, "/korvatin/api.php?reqid=0");
    EXPECT_EQ(server.Requests()[1].target, "/korvatin/api.php?reqid=1");
    // The fields after data stand in alphabetical order. Both buffered entries travel in the one
    // data value, where the ampersand becomes %26 and a space becomes +, while the two UTF-8 bytes
    // of the accented letter stay as they are.
    std::string expectedBody =
        "cmd=info&cookie=unknown&data=0_KVMSG_error_KVMSG_first+%26+last_KVMSG_0_KVMSG_info_KVMSG_"
        "caf\xc3\xa9_KVMSG_"
        "&ffversion=&ieversion=&kvappname=brimel&kvcompiledate=" +
        Http::UrlEncode(BuildDate()).utf8_string() +
        "&kvcompiletime=" + Http::UrlEncode(BuildTime()).utf8_string() +
        "&kvpreversion=&kvversion=2.0.2&numruns=0&osversion=Debian+GNU%2FLinux+12&username=";
    EXPECT_EQ(first.body, expectedBody);
    EXPECT_EQ(Http::ProcessSendTimeoutMs(), ReportSendTimeoutMs);
}

TEST_F(ReportSendTest, UnreachableServiceMakesTheFlushFail)
{
    int closedPort = 0;
    {
        // Leaving the block destroys this server, so the port was free a moment ago but has no
        // listener when the report is sent.
        TestServer gone([](const httplib::Request&, httplib::Response&) {});
        closedPort = gone.Port();
    }
    AppProperty::BaseUrl.Set(wxString::Format("http://127.0.0.1:%d/", closedPort));
    InstallReportSender();
    Info("lost");
    EXPECT_FALSE(Report("", ""));
}
} // namespace

/*
 * Checks SpeechChannel against a FakeSpeechServer, or against something that is no server, placed
 * at a socket path inside a per-test temporary folder. Each test builds a channel with a
 * client-name suffix, switches it active, and runs the event loop through waitFor or runFor until
 * the bytes the server received, the messages it parsed or its connection counts show the expected
 * effect. The fixture catches every Qt message while a test runs and fails any test in which one
 * was printed. A parameterised suite repeats one fast typing loop against each misbehaving server,
 * where nothing may block and reconnection attempts stay near one a second.
 */
#include "fakespeechserver.h"
#include "speechchannel.h"
#include "speechtesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace riderar::testing {
namespace {

using Behaviour = FakeSpeechServer::Behaviour;

class SpeechChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every qDebug or qWarning from the channel lands in printed() for the rest of the test;
        // the old handler is kept so TearDown can put it back.
        m_previousHandler = qInstallMessageHandler(&SpeechChannelTest::keepMessage);
        // The list is static and outlives each test, so it is cleared here or one test's messages
        // would fail the next.
        printed().clear();
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        // The caught messages become the failure text, one per line.
        EXPECT_TRUE(printed().isEmpty()) << printed().join(u'\n').toStdString();
    }

    // Each test has its own temporary folder, so a server can be stopped and a new one started at
    // the same path without touching other tests.
    QString socketPath() const { return m_dir.filePath(QStringLiteral("speechd.sock")); }

    // The channel prints nothing, whatever the server does.
    static QStringList &printed()
    {
        // A function-local static, because the handler is a plain function pointer with no fixture
        // object to reach.
        static QStringList messages;
        return messages;
    }
    static void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        printed().append(message);
    }

    QTemporaryDir m_dir;
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(SpeechChannelTest, SaysEachMessageWithTheLearnersVoiceItsLanguageAndItsPriority)
{
    FakeSpeechServer server(socketPath(), Behaviour::Answer);
    SpeechChannel channel(socketPath(), "hints");
    SpeechVoice voice;
    voice.rate = 30;
    voice.pitch = 10;
    voice.capitalPitch = 50;
    voice.volume = 80;
    voice.outputModule = "espeak-ng";
    channel.setVoice(voice);
    channel.setActive(true);
    ASSERT_TRUE(channel.isConnected());
    channel.say(QStringLiteral("T"), SpeechLanguage::English, SpeechPriority::Important, true);
    channel.say(QStringLiteral("新短文"), SpeechLanguage::Chinese, SpeechPriority::Message);
    channel.say(QStringLiteral("first line\n.second line"), SpeechLanguage::English,
                SpeechPriority::Message);
    channel.cancel();
    // CANCEL SELF is the last command sent, so once it arrives every earlier command has arrived
    // too.
    ASSERT_TRUE(waitFor([&] { return server.received().contains("CANCEL SELF"); }));

    // Settings go out only when they change: the third message sends only LANGUAGE, as its
    // priority and pitch match the second. A raised-pitch message uses capitalPitch (50) and the
    // others use pitch (10). Line breaks go as CRLF, a line that starts with a dot gets a second
    // dot, and a line holding a lone dot ends each message.
    const QByteArray expected =
        "SET SELF CLIENT_NAME user:riderar-typing:hints\r\n"
        "SET SELF NOTIFICATION BEGIN on\r\nSET SELF NOTIFICATION END on\r\n"
        "SET SELF NOTIFICATION CANCEL on\r\n"
        "SET SELF OUTPUT_MODULE espeak-ng\r\nSET SELF RATE 30\r\nSET SELF VOLUME 80\r\n"
        "SET SELF LANGUAGE en\r\nSET SELF PRIORITY IMPORTANT\r\nSET SELF PITCH 50\r\n"
        "SPEAK\r\nT\r\n.\r\n"
        "SET SELF LANGUAGE zh\r\nSET SELF PRIORITY MESSAGE\r\nSET SELF PITCH 10\r\n"
        "SPEAK\r\n\xe6\x96\xb0\xe7\x9f\xad\xe6\x96\x87\r\n.\r\n"
        "SET SELF LANGUAGE en\r\n"
        "SPEAK\r\nfirst line\r\n..second line\r\n.\r\n"
        "CANCEL SELF\r\n";
    EXPECT_EQ(server.received().toStdString(), expected.toStdString());
    // The server's parsed messages show the dot doubling and line endings undone.
    EXPECT_EQ(server.messages(), (QList<QString>{QStringLiteral("T"), QStringLiteral("新短文"),
                                                 QStringLiteral("first line\n.second line")}));
}

TEST_F(SpeechChannelTest, ANewVoiceReachesTheServerAtOnceAndAgainAfterAReconnection)
{
    auto server = std::make_unique<FakeSpeechServer>(socketPath(), Behaviour::Answer);
    SpeechChannel channel(socketPath(), "cues");
    channel.setActive(true);
    SpeechVoice slower;
    slower.rate = -20;
    channel.setVoice(slower);
    ASSERT_TRUE(waitFor([&] { return server->received().contains("SET SELF RATE -20\r\n"); }));
    // Destroying the server drops the connection; a new server at the same path only sees the rate
    // if the channel sends the voice again after it reconnects.
    server.reset();
    server = std::make_unique<FakeSpeechServer>(socketPath(), Behaviour::Answer);
    ASSERT_TRUE(waitFor([&] { return server->received().contains("SET SELF RATE -20\r\n"); }));
}

TEST_F(SpeechChannelTest, ComesBackWithinASecondOrSoOfTheServerComingBack)
{
    auto server = std::make_unique<FakeSpeechServer>(socketPath(), Behaviour::Answer);
    SpeechChannel channel(socketPath(), "hints");
    channel.setActive(true);
    channel.say(QStringLiteral("a"), SpeechLanguage::English, SpeechPriority::Important);
    ASSERT_TRUE(waitFor([&] { return server->messages().size() == 1; }));

    server->stop(); // the server dies
    // The channel must notice the loss by itself before it is asked to say anything.
    ASSERT_TRUE(waitFor([&] { return !channel.isConnected(); }));
    // Said while disconnected, "b" is not held for later: the new server gets only "c".
    channel.say(QStringLiteral("b"), SpeechLanguage::English, SpeechPriority::Important);
    server = std::make_unique<FakeSpeechServer>(socketPath(), Behaviour::Answer); // and is back
    // 2500 ms rather than the default, which leaves room for a retry that comes at most once a
    // second.
    ASSERT_TRUE(waitFor([&] { return channel.isConnected(); }, 2500));
    channel.say(QStringLiteral("c"), SpeechLanguage::English, SpeechPriority::Important);
    ASSERT_TRUE(waitFor([&] { return !server->messages().isEmpty(); }));
    EXPECT_EQ(server->messages(), QList<QString>{QStringLiteral("c")});
}

TEST_F(SpeechChannelTest, KeepsNoConnectionAndTriesNoneWhileNoScreenReaderRuns)
{
    FakeSpeechServer server(socketPath(), Behaviour::Answer);
    SpeechChannel channel(socketPath(), "hints");
    channel.say(QStringLiteral("a"), SpeechLanguage::English, SpeechPriority::Important);
    // An inactive channel neither connects nor queues; the say above leaves no trace.
    runFor(100);
    EXPECT_EQ(server.connectionsTaken(), 0);
    channel.setActive(true);
    ASSERT_TRUE(waitFor([&] { return server.connectionsOpen() == 1; }));
    channel.setActive(false);
    ASSERT_TRUE(waitFor([&] { return server.connectionsOpen() == 0; }));
    // 1.5 s of idling after deactivation shows that no retry timer is left running.
    runFor(1500);
    EXPECT_EQ(channel.connectionAttempts(), 1);
    EXPECT_EQ(server.connectionsTaken(), 1);
}

TEST_F(SpeechChannelTest, AMessageTheServerHasBegunIsLetEndAndOneItHasNotIsDropped)
{
    FakeSpeechServer server(socketPath(), Behaviour::Answer);
    SpeechChannel channel(socketPath(), "line-ends");
    channel.setActive(true);
    channel.say(QStringLiteral("Enter"), SpeechLanguage::English, SpeechPriority::Important);
    channel.cancelUnlessSaying(); // not begun: dropped
    // A message the server has not begun is cancelled, and CANCEL SELF goes out.
    ASSERT_TRUE(waitFor([&] { return server.received().endsWith("CANCEL SELF\r\n"); }));

    channel.say(QStringLiteral("Enter"), SpeechLanguage::English, SpeechPriority::Important);
    // The server's event lines, marked 701 for BEGIN and 702 for END, are what isSaying follows.
    server.sendToAll("701-2\r\n701-1\r\n701 BEGIN\r\n");
    ASSERT_TRUE(waitFor([&] { return channel.isSaying(); }));
    // The size before the call is kept so that 201 can show nothing at all was sent.
    const qsizetype before = server.received().size();
    channel.cancelUnlessSaying(); // begun: let end
    runFor(100);
    EXPECT_EQ(server.received().size(), before);

    server.sendToAll("702-2\r\n702-1\r\n702 END\r\n");
    ASSERT_TRUE(waitFor([&] { return !channel.isSaying(); }));
    // Once END has come in, the same call cancels again, as nothing is being said.
    channel.cancelUnlessSaying();
    ASSERT_TRUE(waitFor([&] { return server.received().size() > before; }));
    EXPECT_TRUE(server.received().endsWith("CANCEL SELF\r\n"));
}

TEST_F(SpeechChannelTest, AMessageIsUnqueuedUntilTheServerSaysItQueuedIt)
{
    FakeSpeechServer answering(socketPath(), Behaviour::Answer);
    SpeechChannel channel(socketPath(), "cues");
    channel.setActive(true);
    ASSERT_TRUE(waitFor([&] { return channel.isConnected(); }));
    EXPECT_FALSE(channel.hasUnqueued());
    channel.say(QStringLiteral("wrong h"), SpeechLanguage::English, SpeechPriority::Important);
    // A message counts as unqueued from the moment it is said, before any reply can arrive.
    EXPECT_TRUE(channel.hasUnqueued());
    EXPECT_TRUE(waitFor([&] { return !channel.hasUnqueued(); }));
    // The first server is stopped so the second can take the same path.
    answering.stop();

    // A server that never reads never queues it.
    FakeSpeechServer silent(socketPath(), Behaviour::NeverRead);
    SpeechChannel waiting(socketPath(), "cues");
    waiting.setActive(true);
    ASSERT_TRUE(waitFor([&] { return waiting.isConnected(); }));
    waiting.say(QStringLiteral("wrong h"), SpeechLanguage::English, SpeechPriority::Important);
    runFor(200);
    EXPECT_TRUE(waiting.hasUnqueued());
}

// Whatever the server does, the channel answers at once, tries again at most once a second,
// and holds on to nothing: a keystroke's words go out or are dropped, and the window goes on.
struct Misbehaviour
{
    // Used as the test-name suffix and as what gtest prints for the parameter.
    const char *name;
    // Puts a server, or something else, at the path; returns null when no server runs.
    std::function<std::unique_ptr<FakeSpeechServer>(const QString &path)> start;
};

// Without this, gtest would print the parameter as raw bytes.
void PrintTo(const Misbehaviour &misbehaviour, std::ostream *out)
{
    *out << misbehaviour.name;
}

class SpeechChannelServerTest : public SpeechChannelTest,
                                public ::testing::WithParamInterface<Misbehaviour>
{};

TEST_P(SpeechChannelServerTest, NeverWaitsOnTheServerAndTriesAgainAtMostOnceASecond)
{
    const std::unique_ptr<FakeSpeechServer> server = GetParam().start(socketPath());
    SpeechChannel channel(socketPath(), "hints");
    channel.setActive(true);
    // Typing at 50 keys a second for 3 seconds, each key with words enough to fill a socket's
    // buffer in a second. Were any call to wait on the server, the test would never end.
    const QString words = QStringLiteral("x").repeated(2000);
    QElapsedTimer typing;
    typing.start();
    while (typing.elapsed() < 3000) {
        // Each key cancels the last one's words before it says its own, as fast typing does.
        channel.cancel();
        channel.say(words, SpeechLanguage::English, SpeechPriority::Important);
        // 20 ms of event loop per key, about 50 keys a second.
        runFor(20);
    }
    // Rounds up to whole seconds: 3040 ms gives (3040 + 999) / 1000 = 4, so at most 5 attempts,
    // one more for the attempt made at activation.
    const qint64 seconds = (typing.elapsed() + 999) / 1000;
    EXPECT_LE(channel.connectionAttempts(), seconds + 1);
    EXPECT_GE(channel.connectionAttempts(), 1);
    if (server) {
        // The server is null for the regular-file, folder and dead-path cases.
        EXPECT_LE(server->connectionsOpen(), 1); // what it dropped, it closed
    }
}

std::unique_ptr<FakeSpeechServer> serving(const QString &path, Behaviour behaviour)
{
    return std::make_unique<FakeSpeechServer>(path, behaviour);
}

INSTANTIATE_TEST_SUITE_P(
    Misbehaviours, SpeechChannelServerTest,
    ::testing::Values(
        Misbehaviour{"ListensAndNeverAccepts",
                     [](const QString &path) { return serving(path, Behaviour::NeverAccept); }},
        Misbehaviour{"AcceptsAndNeverReads",
                     [](const QString &path) { return serving(path, Behaviour::NeverRead); }},
        Misbehaviour{"FloodsReplies",
                     [](const QString &path) { return serving(path, Behaviour::Flood); }},
        Misbehaviour{"ClosesInTheMiddleOfAMessage",
                     [](const QString &path) { return serving(path, Behaviour::CloseMidMessage); }},
        Misbehaviour{"IsARegularFile",
                     [](const QString &path) {
                         // Opening for writing creates an empty regular file where the socket
                         // would be.
                         QFile file(path);
                         EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                         return std::unique_ptr<FakeSpeechServer>();
                     }},
        Misbehaviour{"IsADirectory",
                     [](const QString &path) {
                         // A folder at the socket's path.
                         EXPECT_TRUE(QDir().mkpath(path));
                         return std::unique_ptr<FakeSpeechServer>();
                     }},
        Misbehaviour{"IsADeadPath",
                     [](const QString &) { return std::unique_ptr<FakeSpeechServer>(); }}),
    [](const ::testing::TestParamInfo<Misbehaviour> &info) {
        // The name becomes the suffix of the test's name.
        return std::string(info.param.name);
    });

TEST_F(SpeechChannelTest, DropsAServerThatFloodsItAndReadsNoMoreOfItThanItAsked)
{
    FakeSpeechServer server(socketPath(), Behaviour::Flood);
    SpeechChannel channel(socketPath(), "hints");
    channel.setActive(true);
    // The flood has begun once the server has written anything.
    ASSERT_TRUE(waitFor([&] { return server.sent() > 0; }));
    // The channel must close the connection itself; the flooding server never does.
    ASSERT_TRUE(waitFor([&] { return server.connectionsOpen() == 0; }));
    // What it read before it let go: the allowance for the few commands it had sent, with what
    // one wake-up reads on top, and whatever the socket's buffers held.
    EXPECT_LT(server.sent(), 4 * 1024 * 1024);
}

TEST_F(SpeechChannelTest, DropsAServerThatDoesNotReadOnceItsWordsBackUp)
{
    FakeSpeechServer server(socketPath(), Behaviour::NeverRead);
    SpeechChannel channel(socketPath(), "hints");
    channel.setActive(true);
    // Connected first, so that the loop below measures backed-up writes, not a failed connect.
    ASSERT_TRUE(waitFor([&] { return server.connectionsTaken() == 1; }));
    const QString words = QStringLiteral("x").repeated(4000);
    ASSERT_TRUE(waitFor(
        [&] {
            // Each poll says another 4000 characters, so the unread bytes keep growing until the
            // channel gives up on the server, within 5 s.
            channel.say(words, SpeechLanguage::English, SpeechPriority::Important);
            return !channel.isConnected();
        },
        5000));
}

} // namespace
} // namespace riderar::testing

// The mirelo-termsim program as scripts use it: the printed address and its refusals.
#include "link/frame.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// The program sits in the build folder, one level above the test executables.
QString programPath() {
    // /proc/self/exe gives this test's own path on Linux. Where it has no target, the program path
    // stays empty and each test is skipped.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (self.isEmpty())
        return {};
    const QString p = QFileInfo(self).dir().absoluteFilePath(QStringLiteral("../mirelo-termsim"));
    // Only an executable file counts; otherwise the path is empty and the tests skip.
    return QFileInfo(p).isExecutable() ? QFileInfo(p).canonicalFilePath() : QString();
}

struct Program : ::testing::Test {
    QString path = programPath();
    QProcess proc;
    void SetUp() override {
        if (path.isEmpty())
            GTEST_SKIP() << "mirelo-termsim is not built";
    }
    // A case that fails before the process ends would leave it running; killing it here keeps it
    // from outliving the test.
    void TearDown() override {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(3000);
        }
    }
};

} // namespace

TEST_F(Program, PrintsWhereItListensAndAnswers) {
    // Port 0 lets the system choose a free port, and the first output line reports the one it got.
    proc.start(path, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--model"), QStringLiteral("RK-B2N"),
                      QStringLiteral("--serial-number"), QStringLiteral("7")});
    ASSERT_TRUE(proc.waitForStarted(5000));
    ASSERT_TRUE(proc.waitForReadyRead(5000)) << proc.readAllStandardError().toStdString();
    const QString line = QString::fromLocal8Bit(proc.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith(QLatin1String("listening on 127.0.0.1:"))) << line.toStdString();
    // The text after the last colon is the port number.
    const quint16 port = line.section(QLatin1Char(':'), -1).toUShort();
    ASSERT_NE(port, 0);

    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(s.waitForConnected(3000));
    s.write(mirelo::link::buildCommand(7, mirelo::link::Command::ReadModel));
    ASSERT_TRUE(s.waitForBytesWritten(3000));
    QByteArray reply;
    // A reply may arrive across several reads. Collecting stops at 19 bytes, or when no data comes
    // for 3 seconds.
    while (reply.size() < 19 && s.waitForReadyRead(3000))
        reply += s.readAll();
    // Bytes 1 to 4 carry the serial number 7 given by --serial-number, and bytes 9 to 16 carry the
    // model name padded with NULs to eight bytes.
    EXPECT_EQ(reply.mid(1, 4), QByteArray::fromHex("00000007"));
    EXPECT_EQ(reply.mid(9, 8), QByteArray("RK-B2N\0\0", 8));
}

TEST_F(Program, RefusesBadOptions) {
    const QStringList cases[] = {
        {QStringLiteral("--listen"),
         QStringLiteral("0.0.0.0:0")}, // not loopback without --allow-remote
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:70000")},
        {QStringLiteral("--refuse"), QStringLiteral("0x1FF")},
        {QStringLiteral("--model"), QStringLiteral("TOOLONGNAME")},
        {QStringLiteral("--no-tcp")},
    };
    // One QProcess is reused because each case finishes before the next starts. Each option must
    // be rejected at start with exit code 2 and no standard output, so scripts never see an
    // address line.
    for (const auto& args : cases) {
        proc.start(path, args);
        ASSERT_TRUE(proc.waitForFinished(5000)) << args.join(' ').toStdString();
        EXPECT_EQ(proc.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(proc.readAllStandardOutput().isEmpty());
    }
}

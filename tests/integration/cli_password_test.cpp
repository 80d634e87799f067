// mirelo-cli password set / clear: the stored form is the one the password dialog writes.
#include "cli/cli_app.h"
#include "cli_run.h"
#include "ops/admin_password.h"
#include "store/profile_file.h"
#include "support/test_support.h"

#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

// input is taken by value so that the QTextStream reads from a string that lives through the run;
// with interactive 0, password set still reads its two entries from opts.in.
mirelo::testing::CliRun runWithInput(const QStringList& args, QString input) {
    QTextStream in(&input);
    cli::CliOptions opts;
    opts.interactive = 0;
    opts.in = &in;
    return mirelo::testing::runCliCaptured(args, opts);
}

// Reads AdminPwd under SYSCONTROL from DOZurov.dat in the home folder; the "<missing>" default
// keeps an absent key apart from an empty stored value.
QString storedPassword(const QString& home) {
    return store::ProfileFile(home + "DOZurov.dat")
        .readString("SYSCONTROL", "AdminPwd", "<missing>");
}

TEST(CliPassword, SetTakesTheSamePasswordTwice) {
    const QString home = mirelo::testing::makeTempDir();
    auto r = runWithInput({"--home", home, "password", "set"}, "admin\nadmin\n");
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // The stored text is compared exactly, so any change in how the password is stored fails here.
    EXPECT_EQ(storedPassword(home), "IGFPILAPGJ");

    // Two different entries, or only one, change nothing.
    for (const QString& input : {QStringLiteral("abc\nabd\n"), QStringLiteral("abc\n")}) {
        r = runWithInput({"--home", home, "password", "set"}, input);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains("nothing was written")) << r.err.toStdString();
        EXPECT_EQ(storedPassword(home), "IGFPILAPGJ");
    }

    // Non-ASCII text goes through the settings file's code page both ways.
    r = runWithInput({"--home", home, "password", "set"}, "密码 1\n密码 1\n");
    EXPECT_EQ(r.rc, 0);
    // Compared after decoding, so this checks the round trip, not the stored bytes.
    EXPECT_EQ(ops::decodeAdminPassword(storedPassword(home)), QStringLiteral("密码 1"));

    // An empty one removes the login.
    r = runWithInput({"--home", home, "password", "set"}, "\n\n");
    EXPECT_EQ(r.rc, 0);
    // An empty stored value, not the "<missing>" default: the key stays but holds nothing.
    EXPECT_EQ(storedPassword(home), "");
}

TEST(CliPassword, ClearAsksOrTakesYes) {
    const QString home = mirelo::testing::makeTempDir();
    ASSERT_TRUE(ops::storeAdminPassword(home, "secret"));
    // No --yes and nobody to ask: status 2, and the password is still readable afterwards.
    auto r = runWithInput({"--home", home, "password", "clear"}, "");
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(ops::decodeAdminPassword(storedPassword(home)), "secret");

    r = runWithInput({"--home", home, "password", "clear", "--yes"}, "");
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(storedPassword(home), "");

    r = runWithInput({"--home", home, "password"}, "");
    // A bare "password" is a usage error whose message points to the set action.
    EXPECT_EQ(r.rc, 2);
    EXPECT_TRUE(r.err.contains("password set")) << r.err.toStdString();
}

} // namespace

// mirelo-cli's option parsing: usage errors, each command's --help, and option values given as
// "--opt value" or "--opt=value".
#include "cli/cli_app.h"
#include "integration/cli_run.h"
#include "support/db_fixture.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

using mirelo::testing::CliRun;

CliRun run(const QStringList& args) {
    cli::CliOptions opts;
    opts.interactive = 0;
    return mirelo::testing::runCliCaptured(args, opts);
}

// Each case runs with --home and a fresh folder put before its words, so a case such as {"--home"}
// ends up giving --home twice, the second time with no value; a usage error must give status 2,
// print nothing on stdout and say on stderr what is wrong.
TEST(CliParser, UsageErrorsSayWhatIsWrongAndExit2) {
    mirelo::testing::ensureCoreApp();
    const QString home = mirelo::testing::makeTempDir();
    // A terminal named by address and machine number, added to commands that need one, so that a
    // missing terminal is not what the parser reports.
    const QStringList terminal = {"--tcp", "127.0.0.1:1", "--id", "1"};
    // A range of a single day, added to export so that the misplaced --tcp is the only fault left
    // in that case.
    const QStringList range = {"--from", "2024-03-05", "--to", "2024-03-05"};
    struct Case {
        QStringList args;
        const char* says;
        // An empty hint makes the loop skip the "Try '...'" check, so only cases that give one are
        // held to it.
        const char* hint; // the help that the error points to
    };
    const Case cases[] = {
        // Unknown options, before and after the command, and those of another command.
        {{"--all", "download"}, "unknown option --all", "mirelo-cli --help"},
        {QStringList{"model", "--bogus=1"} + terminal, "model: unexpected argument --bogus",
         "mirelo-cli model --help"},
        {QStringList{"download", "--yes"} + terminal, "download: unexpected argument --yes",
         "mirelo-cli download --help"},
        {QStringList{"init", "-yq"} + terminal, "init: unexpected argument -yq", ""},
        {{"terminals", "list", "--number", "1"}, "terminals list: unexpected argument --number",
         "mirelo-cli terminals list --help"},
        {{"terminals", "add", "--usb", "--dept", "1"}, "terminals add: unexpected argument --dept",
         ""},
        {QStringList{"--tcp", "127.0.0.1", "--id", "1", "export", "--out", "x.txt"} + range,
         "export: unexpected argument --tcp", ""},
        // Values missing, empty, or given to an option that takes none.
        {{"--home"}, "--home needs a value", ""},
        {{"--home=", "db", "check"}, "--home needs a value", ""},
        {{"model", "--tcp="}, "--tcp needs a value", ""},
        {{"monitor", "--tcp", "127.0.0.1", "--id", "1", "--seconds"},
         "monitor: --seconds needs a value", ""},
        {{"records", "count", "--from", "2024-03-05", "--to"}, "records count: --to needs a value",
         ""},
        {QStringList{"download", "--all=yes"} + terminal, "download: --all takes no value", ""},
        // Bad values.
        {QStringList{"monitor", "--seconds", "0"} + terminal, "--seconds takes a number", ""},
        {QStringList{"monitor", "--seconds=soon"} + terminal, "--seconds takes a number", ""},
        {{"employees", "list", "--dept="}, "--dept takes a department id", ""},
        // Words where none or one is taken.
        {{"terminals", "remove", "1", "2"}, "one terminal number", ""},
        {{"db", "check", "now"}, "db check: unexpected argument now", ""},
        {{"db", "--home", home}, "expected 'db check'", "mirelo-cli db --help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run(QStringList{"--home", home} + c.args);
        EXPECT_EQ(r.rc, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // Every error line carries the program prefix, whichever command or action produced it.
        EXPECT_TRUE(r.err.startsWith("mirelo-cli: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        // *c.hint is false for an empty string, so the pointer to the help is checked only where a
        // case names it.
        if (*c.hint) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("Try '%1'").arg(c.hint)))
                << r.err.toStdString();
        }
    }
}

// Every command and action prints its usage with its own options; the list names them all.
TEST(CliParser, EachCommandsHelpListsItsOptions) {
    mirelo::testing::ensureCoreApp();
    // The top-level list is fetched once; the loop below checks that it names every command with
    // its summary.
    const CliRun list = run({"--help"});
    EXPECT_EQ(list.rc, 0);
    EXPECT_TRUE(list.err.isEmpty());

    // Runs the three spellings of help for one command or action: --help after the words, -h
    // before them and -h after them; all three must print the same usage on stdout with status 0.
    const auto check = [](const QStringList& words, const cli::CliCommand& c) {
        const QString name = words.join(' ');
        SCOPED_TRACE(name.toStdString());
        for (const QStringList& args :
             {words + QStringList{"--help"}, QStringList{"-h"} + words, words + QStringList{"-h"}}) {
            const CliRun r = run(args);
            EXPECT_EQ(r.rc, 0) << r.err.toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            // The words are joined with spaces, so the action "add" of "terminals" must start with
            // "Usage: mirelo-cli [--home DIR] terminals add".
            EXPECT_TRUE(r.out.startsWith("Usage: mirelo-cli [--home DIR] " + name))
                << r.out.toStdString();
            EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.summary))) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains("Exit status"));
            for (const QCommandLineOption& o : c.options) {
                // Only the first of an option's names is looked for, always written with two
                // dashes.
                const QString label = "--" + o.names().first();
                // Hidden options must not appear at all; a visible one must appear with its value
                // name after a space if it has one, so an option "x" with value name "V" must show
                // as "--x V", and one without as just "--x".
                if (o.flags().testFlag(QCommandLineOption::HiddenFromHelp))
                    EXPECT_FALSE(r.out.contains(label)) << label.toStdString();
                else
                    EXPECT_TRUE(r.out.contains(label + (o.valueName().isEmpty()
                                                            ? QString()
                                                            : ' ' + o.valueName())))
                        << label.toStdString() << "\n"
                        << r.out.toStdString();
            }
            // The --yes line must appear exactly when the command's asks field is set, and the
            // Terminals section exactly when needsTerminals is set; an extra line is as wrong as a
            // missing one.
            EXPECT_EQ(r.out.contains("--yes, -y"), c.asks) << r.out.toStdString();
            EXPECT_EQ(r.out.contains("\nTerminals:\n  --tcp HOST[:PORT]"), c.needsTerminals)
                << r.out.toStdString();
            // A group's usage names each of its actions as "group action".
            for (const cli::CliCommand& a : c.actions)
                EXPECT_TRUE(r.out.contains(name + ' ' + a.name)) << a.name;
        }
    };
    for (const cli::CliCommand& c : cli::commandTable()) {
        const QString name = QString::fromLatin1(c.name);
        // Matches a line indented by two spaces, then the name, one or more spaces and the
        // summary; both are escaped so that characters such as brackets in a summary match
        // literally.
        EXPECT_TRUE(list.out.contains(QRegularExpression(
            "\n  " + QRegularExpression::escape(name) + " +" +
            QRegularExpression::escape(QString::fromUtf8(c.summary)) + "\n")))
            << c.name;
        check({name}, c);
        // Each action is checked through its own help, and the group's help must also carry the
        // action's options.
        for (const cli::CliCommand& a : c.actions) {
            check({name, QString::fromLatin1(a.name)}, a);
            // The group's usage shows the action's options too.
            const CliRun group = run({name, "--help"});
            for (const QCommandLineOption& o : a.options)
                EXPECT_TRUE(group.out.contains("--" + o.names().first())) << a.name;
        }
    }
}

// Values given either way, before the command or after it.
TEST(CliParser, OptionValuesFollowTheOptionOrItsEqualsSign) {
    mirelo::testing::ensureCoreApp();
    const QString home = mirelo::testing::makeTempDir();
    // The values are given in both forms and in three places: --home= before the command,
    // --group=3 between the group and its action, the rest after the action with a space.
    const CliRun added = run({"--home=" + home, "terminals", "--group=3", "add", "--number", "7",
                              "--id=20000", "--name", "Front door", "--usb", "--rec-status", "2"});
    ASSERT_EQ(added.rc, 0) << added.err.toStdString();
    EXPECT_EQ(added.out, "added 7[Front door]\n");
    // Here --home comes after the command, so the same folder is found from either position.
    const CliRun list = run({"terminals", "list", "--home", home});
    ASSERT_EQ(list.rc, 0) << list.err.toStdString();
    const QStringList rows = list.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << list.out.toStdString();
    // simplified() folds the column padding; the row shows number, machine number, link, group,
    // record status and name in that order, matching the values given to add.
    EXPECT_EQ(rows[1].simplified(), "7 20000 usb 3 2 Front door");
}

} // namespace

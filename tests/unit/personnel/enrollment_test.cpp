// Fingerprint enrollment with the simulated scanner, on a clock of the test's own.
#include "enroll_hooks.h"
#include "personnel/employee.h"
#include "personnel/enrollment.h"
#include "personnel/scanner/simulated_scanner.h"
#include "store/lang_text.h"
#include "store/template_file.h"
#include "store/texts.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace mirelo::personnel;
using mirelo::testing::VirtualHooks;
namespace store = mirelo::store;
namespace texts = mirelo::texts;

namespace {

using Step = SimulatedScanner::Step;

QByteArray templateOf(const Feature& f) {
    const QByteArray half(reinterpret_cast<const char*>(f.data()), kTemplateFeatureBytes);
    return half + half;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class EnrollmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = mirelo::testing::makeTempDir() + QStringLiteral("/Template/");
        auto s = std::make_unique<SimulatedScanner>();
        for (const char* name : {"a", "b", "c"})
            s->addFinger(QString::fromLatin1(name), SimulatedScanner::featureOf(name));
        s->setClock(hooks.clock());
        m_sim = s.get();
        m_enroll = std::make_unique<Enrollment>(std::move(s));
        ASSERT_TRUE(m_enroll->openScanner(0).opened);
    }

    // A template file for `userid` made from finger `finger`.
    void enrolled(const QString& userid, int slot, const char* finger) {
        QDir().mkpath(m_dir);
        ASSERT_EQ(store::saveTemplateFile(templatePath(m_dir, userid, slot),
                                          templateOf(SimulatedScanner::featureOf(finger))),
                  store::TemplateFileError::None);
    }

    EnrollResult enroll(const QString& userid, int slot = 0, bool enable1N = false) {
        return m_enroll->enrollFinger(m_dir, userid, slot, enable1N, hooks);
    }

    // A finger placed for 400 ms, lifted for 100 ms, placed again: one good pair.
    static QList<Step> pair(const char* finger, int liftAfter = 100) {
        const QString f = QString::fromLatin1(finger);
        return {{f, 400}, {{}, 100}, {f, 400}, {{}, liftAfter}};
    }

    VirtualHooks hooks;
    QString m_dir;
    SimulatedScanner* m_sim = nullptr;
    std::unique_ptr<Enrollment> m_enroll;
};

TEST_F(EnrollmentTest, TwoPressesOfOneFingerWriteTheTemplateAndFillTheTable) {
    m_sim->setScript(pair("a", 100000));
    const EnrollResult r = enroll("42", 1);
    ASSERT_EQ(r.outcome, EnrollOutcome::Enrolled);
    EXPECT_EQ(r.path, m_dir + "42_1.ftm");
    EXPECT_EQ(hooks.infos, (QStringList{store::text(texts::Msg94), store::text(texts::Msg150),
                                        store::text(texts::Msg95)}));
    // Both halves of the template are the first 169 bytes of the feature.
    const store::TemplateLoad t = store::loadTemplateFile(r.path);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.tmpl, templateOf(SimulatedScanner::featureOf("a")));
    EXPECT_TRUE(r.added);
    ASSERT_EQ(m_enroll->table().count(), 1);
    EXPECT_EQ(m_enroll->table().userid(0), "42");
    EXPECT_EQ(hooks.firstImage.left(2), "BM");
    EXPECT_EQ(hooks.secondImage.size(), 1078 + kScannerImageBytes);
    EXPECT_FALSE(QFile::exists(m_dir + "42_0.ftm"));
}

// The finger of the first press left on the sensor is not the second press: it times out.
TEST_F(EnrollmentTest, AFingerNeverLiftedIsNotTheSecondPress) {
    m_sim->place("a");
    const EnrollResult r = enroll("42");
    EXPECT_EQ(r.outcome, EnrollOutcome::TimedOut);
    EXPECT_EQ(hooks.infos.last(), store::text(texts::Msg149));
    EXPECT_TRUE(hooks.infos.contains(store::text(texts::Msg150)));
    EXPECT_GT(hooks.now, 10000); // the second press had its own 10 s
    EXPECT_FALSE(QFile::exists(r.path));
    EXPECT_EQ(m_enroll->table().count(), 0);
}

TEST_F(EnrollmentTest, NoFingerTimesOutAndAStopEndsTheWaitWithoutAFile) {
    const EnrollResult r = enroll("42");
    EXPECT_EQ(r.outcome, EnrollOutcome::TimedOut);
    EXPECT_EQ(hooks.infos, (QStringList{store::text(texts::Msg94), store::text(texts::Msg149)}));
    EXPECT_GT(hooks.now, 10000);
    EXPECT_LT(hooks.now, 10100);

    // The dialog closing clears the flag: the enrollment ends at its next look.
    VirtualHooks closing;
    closing.stopAt = 3000;
    m_sim->setClock(closing.clock());
    m_sim->place("a");
    EXPECT_EQ(m_enroll->enrollFinger(m_dir, "42", 0, false, closing).outcome,
              EnrollOutcome::Stopped);
    EXPECT_LT(closing.now, 3100);
    EXPECT_FALSE(QFile::exists(m_dir + "42_0.ftm"));

    // Without a number nothing starts.
    EXPECT_EQ(enroll(QString()).outcome, EnrollOutcome::NotStarted);
}

// Two presses of different fingers: Msg151 in red, two seconds, then a new attempt.
TEST_F(EnrollmentTest, PressesOfTwoFingersStartAgain) {
    QList<Step> script = {{"a", 400}, {{}, 100}, {"b", 400}, {{}, 2500}};
    script += pair("c", 100000);
    m_sim->setScript(script);
    const EnrollResult r = enroll("42");
    ASSERT_EQ(r.outcome, EnrollOutcome::Enrolled);
    EXPECT_EQ(r.attempts, 2);
    const int refused = int(hooks.infos.indexOf(store::text(texts::Msg151)));
    ASSERT_GE(refused, 0);
    EXPECT_EQ(hooks.tones[refused], InfoTone::Red);
    EXPECT_EQ(hooks.infos[refused + 1], store::text(texts::Msg94)); // the restart
    EXPECT_EQ(store::loadTemplateFile(r.path).tmpl, templateOf(SimulatedScanner::featureOf("c")));
}

// The 1:N check: a finger enrolled for employee 7 refuses employee 8 under Enable1N (then 8
// enrolls another finger), passes without it, and passes for 7 himself.
TEST_F(EnrollmentTest, OneToNRefusesAFingerOfAnotherEmployee) {
    struct Case {
        bool enable1N;
        const char* userid;
        int attempts;
    };
    const Case cases[] = {{true, "8", 2}, {false, "8", 1}, {true, "7", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.userid) + (c.enable1N ? " with 1:N" : " without"));
        QDir(m_dir).removeRecursively();
        enrolled("7", 0, "a");
        ASSERT_EQ(m_enroll->loadMatchTable(m_dir, {}).loaded, 1);
        hooks = VirtualHooks();
        m_sim->setClock(hooks.clock());
        QList<Step> script = pair("a", 2500);
        script += pair("b", 100000);
        m_sim->setScript(script);

        const EnrollResult r = enroll(c.userid, 1, c.enable1N);
        ASSERT_EQ(r.outcome, EnrollOutcome::Enrolled);
        EXPECT_EQ(r.attempts, c.attempts);
        EXPECT_EQ(hooks.infos.contains(store::text(texts::Msg152)), c.attempts == 2);
        EXPECT_EQ(store::loadTemplateFile(r.path).tmpl,
                  templateOf(SimulatedScanner::featureOf(c.attempts == 2 ? "b" : "a")));
        EXPECT_EQ(m_enroll->table().count(), 2);
    }
}

// An entry whose employee has no template file left (deleted, or a new employee abandoned)
// refuses nobody: it goes from the table.
TEST_F(EnrollmentTest, AnEntryWithoutItsFilesNoLongerRefuses) {
    enrolled("7", 0, "a");
    ASSERT_EQ(m_enroll->loadMatchTable(m_dir, {}).loaded, 1);
    ASSERT_TRUE(QFile::remove(templatePath(m_dir, "7", 0)));
    m_sim->setScript(pair("a", 100000));
    const EnrollResult r = enroll("8", 0, true);
    ASSERT_EQ(r.outcome, EnrollOutcome::Enrolled);
    EXPECT_EQ(r.attempts, 1);
    ASSERT_EQ(m_enroll->table().count(), 1);
    EXPECT_EQ(m_enroll->table().userid(0), "8");
}

// Files over 512 bytes are not read; files that do not unpack are left out; both are named in
// the status bar. The table holds at most 10,000 entries; a later enrollment still writes its
// file.
TEST_F(EnrollmentTest, LoadingTheTableSkipsLongAndBadFilesAndStopsAtTenThousand) {
    enrolled("1", 0, "a");
    enrolled("2", 1, "b");
    const QByteArray good = store::encodeTemplateFile(templateOf(SimulatedScanner::featureOf("c")));
    writeFile(m_dir + "3_0.ftm", good + QByteArray(600 - good.size(), '\x55'));
    QByteArray bad = good;
    bad[20] = char(bad[20] ^ 1); // the checksum no longer holds
    writeFile(m_dir + "4_0.ftm", bad);

    QStringList statuses;
    LoadReport report;
    report.status = [&](const QString& s) { statuses << s; };
    LoadResult r = m_enroll->loadMatchTable(m_dir, report);
    EXPECT_EQ(r.loaded, 2);
    EXPECT_EQ(r.tooLong, QStringList{"3_0.ftm"});
    EXPECT_EQ(r.unreadable, QStringList{"4_0.ftm"});
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_EQ(statuses[0], store::text(texts::Msg153));
    EXPECT_TRUE(statuses[1].startsWith(store::text(texts::Msg154)));
    EXPECT_TRUE(statuses[1].contains("3_0.ftm") && statuses[1].contains("4_0.ftm"));
    EXPECT_EQ(m_enroll->table().userid(1), "2");
    EXPECT_TRUE(m_enroll->templatesLoaded());

    QDir(m_dir).removeRecursively();
    QDir().mkpath(m_dir);
    for (int i = 1; i <= kMatchTableCapacity + 1; ++i)
        writeFile(templatePath(m_dir, QString::number(i), 0), good);
    r = m_enroll->loadMatchTable(m_dir, {});
    EXPECT_EQ(r.loaded, kMatchTableCapacity);
    EXPECT_TRUE(m_enroll->table().full());

    m_sim->setScript(pair("a", 100000));
    const EnrollResult e = enroll("20000", 1, true);
    ASSERT_EQ(e.outcome, EnrollOutcome::Enrolled);
    EXPECT_TRUE(QFile::exists(e.path));
    EXPECT_FALSE(e.added);
    EXPECT_EQ(m_enroll->table().count(), kMatchTableCapacity);
}

TEST_F(EnrollmentTest, AStoppedLoadLeavesNothingLoaded) {
    for (int i = 1; i <= 5; ++i)
        enrolled(QString::number(i), 0, "a");
    int asked = 0;
    QStringList statuses;
    LoadReport report;
    report.running = [&] { return ++asked < 3; };
    report.status = [&](const QString& s) { statuses << s; };
    EXPECT_TRUE(m_enroll->loadMatchTable(m_dir, report).stopped);
    EXPECT_EQ(m_enroll->table().count(), 0);
    EXPECT_FALSE(m_enroll->templatesLoaded());
    EXPECT_EQ(statuses.last(), QString());

    // A 1:N check needs a loaded table: without one a finger of another passes.
    m_sim->setScript(pair("a", 100000));
    EXPECT_EQ(enroll("9", 0, true).attempts, 1);
}

TEST(Scanner, NoneConnectedOrFailingToOpenLeavesTheScannerClosed) {
    Enrollment none(std::make_unique<NoScanner>("no library"));
    OpenResult r = none.openScanner(0);
    EXPECT_EQ(r.devices, 0);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.problem, "no library");

    auto s = std::make_unique<SimulatedScanner>();
    SimulatedScanner* sim = s.get();
    Enrollment failing(std::move(s));
    sim->setOpenFails(true);
    r = failing.openScanner(0);
    EXPECT_EQ(r.devices, 1);
    EXPECT_FALSE(r.opened);
    failing.closeScanner();
    EXPECT_EQ(sim->closeCount(), 0); // never opened, never closed

    sim->setOpenFails(false);
    EXPECT_TRUE(failing.openScanner(0).opened);
    failing.closeScanner();
    failing.closeScanner();
    EXPECT_EQ(sim->closeCount(), 1);
}

// A folder of fingers (an image, a feature, or both) and a script that repeats.
TEST(Scanner, SimulationFolderGivesFingersAndAScript) {
    const QString dir = mirelo::testing::makeTempDir();
    const Feature fa = SimulatedScanner::featureOf("thumb");
    writeFile(dir + "/thumb.fea", QByteArray(reinterpret_cast<const char*>(fa.data()), 256));
    writeFile(dir + "/index.raw", QByteArray(kScannerImageBytes, '\x40'));
    writeFile(dir + "/script.txt", "# a press, then nothing\nplace thumb 300\n\nlift 200\n");
    QString why;
    std::unique_ptr<SimulatedScanner> s = SimulatedScanner::fromFolder(dir, &why);
    ASSERT_TRUE(s) << why.toStdString();
    EXPECT_EQ(s->fingers(), (QStringList{"index", "thumb"}));
    qint64 now = 0;
    s->setClock([&] { return now; });
    s->setScript(SimulatedScanner::parseScript("place thumb 300\nlift 200"));
    ASSERT_TRUE(s->openDevice(0, 0));
    QByteArray image;
    Feature f{};
    const std::pair<qint64, bool> looks[] = {{0, true},    {299, true}, {300, false},
                                             {499, false}, {500, true}, {1300, false}};
    for (const auto& [t, on] : looks) {
        now = t;
        EXPECT_EQ(s->getImage(0, image), on) << t;
        if (on) {
            ASSERT_TRUE(s->process(image, f));
            EXPECT_EQ(f, fa);
        }
    }
    // The image-only finger has a feature of its own.
    s->place("index");
    ASSERT_TRUE(s->getImage(0, image));
    EXPECT_EQ(image, QByteArray(kScannerImageBytes, '\x40'));
    ASSERT_TRUE(s->process(image, f));
    EXPECT_NE(f, fa);

    for (const char* bad : {"place thumb", "lift soon", "wave 10", "lift 0"}) {
        why.clear();
        EXPECT_TRUE(SimulatedScanner::parseScript(bad, &why).isEmpty()) << bad;
        EXPECT_FALSE(why.isEmpty()) << bad;
    }
    EXPECT_FALSE(SimulatedScanner::fromFolder(mirelo::testing::makeTempDir(), &why));
}

} // namespace

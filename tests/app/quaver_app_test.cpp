// Start-up: the command line's splash switches, the main window as the program opens it, the
// menus with the items built from the settings file and the filter table, the about box and the
// end of the event loop at "Exit". Each test runs in a working directory of its own.

#include "app/quaver_app.h"

#include "frame_fixture.h"

#include <clocale>
#include <ctime>
#include <string>

#include <QApplication>
#include <QMenuBar>
#include <QTimer>

#include "app/about_box.h"
#include "filters/filter_table.h"

namespace {

// One command line, the program's own name first, and whether the splash must still be on after
// parsing it.
struct SwitchCase {
    QStringList arguments;
    bool splash;
};

// A switch is a single dash or slash followed by the whole word in any letter case, at any place
// after the first. So "/embedding" turns the splash off, while "--Embedding" has a dash too many
// and "-Embeddings" a letter too many, and both leave it on.
TEST(CommandLine, EmbeddingAndAutomationTurnTheSplashOff) {
    const SwitchCase cases[] = {
        {{"quaver"}, true},
        {{"quaver", "-Embedding"}, false},
        {{"quaver", "/embedding"}, false},
        {{"quaver", "-automation"}, false},
        {{"quaver", "/AUTOMATION"}, false},
        {{"quaver", "extra", "/Embedding"}, false},
        {{"quaver", "Embedding"}, true},
        {{"quaver", "--Embedding"}, true},
        {{"quaver", "-Embeddings"}, true},
        {{"quaver", "/Automate"}, true},
        {{"quaver", "-"}, true},
        {{"-Embedding"}, true}, // the program's own name is no switch
    };
    for (const SwitchCase &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // A fresh object for each row keeps a switch found in one row out of the next, and lets
        // the bare "quaver" row check the default.
        CCommandLineInfo info;
        ParseCommandLine(c.arguments, &info);
        EXPECT_EQ(info.m_bShowSplash, c.splash);
    }
}

// An unknown word with a leading slash counts as a file, as it looks just like an absolute path;
// unknown words with a leading dash and empty ones are dropped. Of "/Automate", "--help", "-" and
// "" only the first is kept.
TEST(CommandLine, ArgumentsThatAreNoSwitchesAreFilesInTheirOrder) {
    const struct {
        QStringList arguments;
        QStringList files;
    } cases[] = {
        {{"quaver"}, {}},
        {{"quaver", "a.mseed", "/data/b.msd"}, {"a.mseed", "/data/b.msd"}},
        {{"quaver", "-Embedding", "a.mseed", "/automation"}, {"a.mseed"}},
        {{"quaver", "/Automate", "--help", "-", ""}, {"/Automate"}},
        {{"quaver", "dir with blanks/c.seed"}, {"dir with blanks/c.seed"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        CCommandLineInfo info;
        ParseCommandLine(c.arguments, &info);
        EXPECT_EQ(info.m_files, c.files);
    }
}

// The expected content of one drop-down; ids and texts run in parallel, in menu order.
struct MenuRow {
    QString title;
    std::vector<int> ids;
    std::vector<QString> texts;
};

// Runs the real InitInstance but not the event loop. A test that needs a settings file writes it
// through dir before calling Start, because the menus are built from it during start-up.
class StartUp : public testing::Test {
protected:
    // With a null locale setlocale only asks. The answer is copied, since a later setlocale call
    // may overwrite the returned text.
    void SetUp() override { m_locale = std::setlocale(LC_ALL, nullptr); }
    void TearDown() override {
        // The program goes before the splash and the process-wide settings are put back. The
        // splash switch and the locale are not part of app and would otherwise carry over into the
        // next test.
        app.reset();
        CloseSplash();
        CSplashScreen::EnableSplashScreen(true);
        std::setlocale(LC_ALL, m_locale.c_str());
    }

    /// Runs the start-up with arguments; the splash, if any, is closed afterwards unless keep.
    CMainFrame &Start(const QStringList &arguments = {QStringLiteral("quaver")},
                      bool keepSplash = false) {
        // On a second call the new application is constructed before the assignment destroys the
        // old one, so a test that starts twice resets app in between.
        app = std::make_unique<CQuaverApp>();
        EXPECT_TRUE(app->InitInstance(arguments));
        if (!keepSplash)
            CloseSplash();
        return *app->MainWnd();
    }
    // Pending deleteLater deletions are carried out here at once, as they would otherwise wait for
    // an event loop that most of these tests never run.
    static void CloseSplash() {
        if (CSplashScreen *splash = CSplashScreen::Instance())
            splash->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Goes through app, so it may be called only after Start.
    QMenu *Amp() const { return app->MainWnd()->GetSubMenu(kAmpMenuPos); }

    ScopedWorkDir dir;
    std::unique_ptr<CQuaverApp> app;

private:
    std::string m_locale;
};

TEST_F(StartUp, WithoutSettingsFileOpensTheMaximisedWindowInModeAuto) {
    CMainFrame &frame = Start();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.isMaximized());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Quaver(VEX)"));
    EXPECT_FALSE(frame.windowIcon().isNull());
    EXPECT_EQ(frame.TraceWnd().Settings().ampMode, AmplitudeMode::Auto);
    EXPECT_EQ(Amp()->title(), QStringLiteral("Ampl:A"));
    // Exactly one of the five mode items is checked, 32792 (Auto), in step with the mode read
    // above.
    for (int id : {32791, 32792, 32796, 32797, 32795})
        EXPECT_EQ(FindCommand(Amp(), id)->isChecked(), id == 32792) << id;
    EXPECT_EQ(ItemIds(Amp()).size(), 8u) << "the fixed items only";
    EXPECT_TRUE(frame.TraceWnd().Traces().empty());
    EXPECT_EQ(frame.MessageText(), QStringLiteral("Ready"));
    EXPECT_TRUE(QDir::current().entryList(QDir::Files).isEmpty()) << "start-up writes nothing";
}

TEST_F(StartUp, TheMenuHasEveryItemWithItsNumber) {
    CMainFrame &frame = Start();
    // The Filters row is built from the filter table: "none" first, then entry i with the number
    // 5500 + i.
    std::vector<QString> filterNames{QStringLiteral("none")};
    std::vector<int> filterIds{32804};
    for (int i = 0; i < kFilterCount; ++i) {
        filterNames.push_back(QString::fromLatin1(kFilterTable[i].name));
        filterIds.push_back(5500 + i);
    }
    const MenuRow rows[] = {
        {"File",
         {32771, 32807, 32808, 32809, 32805, 32802},
         {"Select channels...", "Open files...", "Save data as...", "Export picture...", "Print",
          "Exit"}},
        {"Traces",
         {32785, 32786, 32787, 32788, 32790},
         {"Select", "Delete", "Original", "Select All", "Delete All"}},
        {"Ampl:A",
         {32791, 32792, 32796, 32797, 32795, 32794, 32798, 32799},
         {"Fixed", "Auto", "Auto0", "Auto1", "AutoA", "Clip off", "Invert", "Gain=1"}},
        {"Filters", filterIds, filterNames},
        {"Commands",
         {32803, 32801, 32806, 32784, 32772, 32774, 32775, 32783, 32778, 32780, 32779},
         {"Fit", "Set Time", "Follow live data", "Shift up", "Shift down", "Shift left",
          "Shift right", "Expand vertical", "Contract vertical", "Expand horizontal",
          "Contract horizontal"}},
        {"&Help", {32810, 57664}, {"Keys...", "&About Quaver..."}},
    };
    const QMenuBar *bar = frame.GetMenu();
    ASSERT_NE(bar, nullptr);
    // The loop below pairs positions 0 to 5 with rows, so another count must stop the test here.
    ASSERT_EQ(bar->actions().size(), 6);
    for (int pos = 0; pos < 6; ++pos) {
        const MenuRow &row = rows[pos];
        SCOPED_TRACE(row.title.toStdString());
        const QMenu *menu = frame.GetSubMenu(pos);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), row.title);
        EXPECT_EQ(ItemIds(menu), row.ids);
        EXPECT_EQ(ItemTexts(menu), row.texts);
    }
    // The expected names and numbers came from the table itself, so these two lines tie it to
    // fixed values: a last number of 5510 means eleven filters, 5500 to 5510.
    EXPECT_EQ(filterNames[1], QStringLiteral("0.02 LP"));
    EXPECT_EQ(filterIds.back(), 5510);
    // Every item has a handler, the application's About included.
    for (QAction *top : bar->actions()) {
        // No menu is opened in this test, so the item states are brought up to date by hand before
        // they are read.
        frame.Commands().UpdateMenu(top->menu());
        for (const QAction *item : top->menu()->actions())
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
    EXPECT_EQ(FindCommand(bar, 32771)->statusTip(),
              QStringLiteral("Select channels for visualization"));
}

// The keys are read from gain0 upwards until one is missing. Without gain1 the list ends after
// item 5000, and gain2 is not reached.
TEST_F(StartUp, AGapInTheGainKeysEndsTheList) {
    dir.WriteSettings("[GAIN]\ngain0=x2\ngain2=/2\n");
    Start();
    EXPECT_EQ(ItemIds(Amp()),
              (std::vector<int>{32791, 32792, 32796, 32797, 32795, 32794, 32798, 32799, 5000}));
    EXPECT_EQ(ItemTexts(Amp()).back(), QStringLiteral("GAINx2"));
}

TEST_F(StartUp, AtMostTwentyGainItems) {
    std::string settings = "[GAIN]\n";
    // Writes 21 keys, gain0=x1 to gain20=x21, one more than the menu takes; the last must leave no
    // item.
    for (int i = 0; i <= 20; ++i)
        settings += "gain" + std::to_string(i) + "=x" + std::to_string(i + 1) + "\n";
    dir.WriteSettings(settings);
    Start();
    const std::vector<int> ids = ItemIds(Amp());
    const std::vector<QString> texts = ItemTexts(Amp());
    // Stops the test on a wrong count, because the loop indexes up to entry 27.
    ASSERT_EQ(ids.size(), 8u + 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(ids[size_t(8 + i)], 5000 + i);
        EXPECT_EQ(texts[size_t(8 + i)], QStringLiteral("GAINx%1").arg(i + 1));
    }
}

// An "x" multiplies and a "/" divides, so "/2" gives 0.5. A decimal comma is read like a point
// ("x1,5" gives 1.5), and a value without either sign ("2") leaves the gain at 1.
TEST_F(StartUp, GainItemsFromTheSettingsScaleTheGain) {
    dir.WriteSettings("[GAIN]\ngain0=x2\ngain1=/2\ngain2=x1.5\ngain3=x1.05\ngain4=x0.1\n"
                      "gain5=x1,5\ngain6=2\n");
    CMainFrame &frame = Start();
    const double factors[] = {2.0, 0.5, 1.5, 1.05, 0.1, 1.5, 1.0};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Gain items act on the current gain, so each round starts again from 1.
        FindCommand(Amp(), 32799)->trigger(); // Gain=1
        ASSERT_EQ(frame.TraceWnd().Settings().gain, 1.0);
        FindCommand(Amp(), 5000 + i)->trigger();
        EXPECT_DOUBLE_EQ(frame.TraceWnd().Settings().gain, factors[i]);
    }
    // Choosing x2 twice multiplies twice: 1 * 2 * 2 = 4.
    FindCommand(Amp(), 32799)->trigger();
    FindCommand(Amp(), 5000)->trigger();
    FindCommand(Amp(), 5000)->trigger();
    EXPECT_EQ(frame.TraceWnd().Settings().gain, 4.0);
    FindCommand(Amp(), 32799)->trigger();
    EXPECT_EQ(frame.TraceWnd().Settings().gain, 1.0);
}

TEST_F(StartUp, TheSplashShowsUnlessSwitchedOff) {
    // The splash window is expected only when its picture can be loaded from the resources.
    const bool havePicture = !QImage(QStringLiteral(":/bitmap/104.xpm")).isNull();
    // The splash is kept, as Start would otherwise close it before the checks can see it.
    Start({QStringLiteral("quaver")}, true);
    EXPECT_TRUE(CSplashScreen::IsSplashEnabled());
    EXPECT_EQ(CSplashScreen::Instance() != nullptr, havePicture);
    app.reset();
    CloseSplash();

    for (const char *argument : {"/Embedding", "-automation"}) {
        SCOPED_TRACE(argument);
        Start({QStringLiteral("quaver"), QString::fromLatin1(argument)}, true);
        EXPECT_FALSE(app->CommandLine().m_bShowSplash);
        EXPECT_FALSE(CSplashScreen::IsSplashEnabled());
        EXPECT_EQ(CSplashScreen::Instance(), nullptr);
        app.reset();
    }
}

TEST_F(StartUp, TheLocaleNamesDaysInEnglish) {
    Start();
    const std::string name = std::setlocale(LC_ALL, nullptr);
    EXPECT_TRUE(name == "en_US.UTF-8" || name == "C.UTF-8" || name == "C") << name;
    // strftime takes the weekday's name from tm_wday and does not work it out from the date, so it
    // is set by hand: 1 January 2024 was a Monday, which is 1 counted from Sunday as 0. Months
    // count from 0 too.
    std::tm day{};
    day.tm_year = 2024 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 1;
    day.tm_wday = 1;
    char text[64] = {};
    ASSERT_GT(std::strftime(text, sizeof text, "%A, %B", &day), 0u);
    EXPECT_STREQ(text, "Monday, January");
    // Setting the locale a second time must settle on the same name.
    EXPECT_EQ(std::string(SetProgramLocale()), name);
}

TEST_F(StartUp, AboutOpensTheAboutBoxModally) {
    CMainFrame &frame = Start();
    bool sawBox = false;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        sawBox = dynamic_cast<CAboutBox *>(modal) != nullptr;
        // Closes whatever modal window is up, even a wrong one, since the command would otherwise
        // never return.
        if (modal)
            modal->close();
    });
    // Started before the command, because SendCommand comes back only once the box is closed; the
    // timer fires inside the box's own event loop.
    closer.start(0);
    EXPECT_TRUE(SendCommand(&frame, 57664));
    EXPECT_TRUE(sawBox);
}

TEST_F(StartUp, ExitEndsTheEventLoop) {
    CMainFrame &frame = Start();
    QTimer exit;
    exit.setSingleShot(true);
    QObject::connect(&exit, &QTimer::timeout,
                     [&] { FindCommand(frame.GetMenu(), 32802)->trigger(); });
    // Fires only once exec is running; ending a loop that has not started yet would have no
    // effect.
    exit.start(0);
    // A loop that Exit does not end is ended after a while with another code.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    // Exit ends the loop with 0, while the guard would end it with 99 after 20 seconds.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(frame.isVisible());
}

} // namespace

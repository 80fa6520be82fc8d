#pragma once
// A main frame built as the program builds it (menu, gain and filter items, mode Auto), shown on
// the off-screen platform without the splash window, and a working directory of its own for
// tests that read or write quaver.ini.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "app/menu_tables.h"
#include "app/splash_screen.h"
#include "platform/command_event.h"
#include "platform/command_table.h"

/// Makes a new empty directory the working directory for its lifetime.
class ScopedWorkDir {
public:
    ScopedWorkDir() : m_old(QDir::currentPath()) {
        EXPECT_TRUE(m_dir.isValid());
        EXPECT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    ~ScopedWorkDir() { QDir::setCurrent(m_old); }
    ScopedWorkDir(const ScopedWorkDir &) = delete;
    ScopedWorkDir &operator=(const ScopedWorkDir &) = delete;

    /// Writes quaver.ini with text.
    void WriteSettings(const std::string &text) const {
        QFile file(m_dir.filePath(QStringLiteral("quaver.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
    }

private:
    QTemporaryDir m_dir;
    QString m_old;
};

/// The texts of the items of menu, in order.
inline std::vector<QString> ItemTexts(const QMenu *menu) {
    std::vector<QString> texts;
    for (const QAction *action : menu->actions())
        texts.push_back(action->text());
    return texts;
}

/// The command numbers of the items of menu, in order.
inline std::vector<int> ItemIds(const QMenu *menu) {
    std::vector<int> ids;
    for (const QAction *action : menu->actions())
        ids.push_back(CommandId(action));
    return ids;
}

inline constexpr int kFrameWidth = 800;
inline constexpr int kFrameHeight = 600;

class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        CSplashScreen::EnableSplashScreen(false);
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(
            frame->Create(QStringLiteral("Quaver(VEX)"), QRect(0, 0, kFrameWidth, kFrameHeight)));
        frame->SetMenu(LoadMainMenu(frame->Commands(), frame.get()));
        AppendGainItems(frame->Commands(), frame->GetSubMenu(kAmpMenuPos),
                        {"x2", "/2", "x1.5", "2"});
        AppendFilterItems(frame->Commands(), frame->GetSubMenu(kFiltersMenuPos));
        ASSERT_TRUE(SendCommand(frame.get(), ID_AMP_AUTO));
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override {
        frame.reset();
        CSplashScreen::EnableSplashScreen(true);
    }

    QMenu *Amp() const { return frame->GetSubMenu(kAmpMenuPos); }
    QAction *Item(int id) const { return FindCommand(frame->GetMenu(), id); }
    CTraceWnd &Trace() const { return frame->TraceWnd(); }
    const DisplaySettings &Settings() const { return frame->TraceWnd().Settings(); }

    std::unique_ptr<CMainFrame> frame;
};

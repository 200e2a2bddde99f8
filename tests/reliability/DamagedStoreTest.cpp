// The game started from a store file with a spoiled page: it starts, the warning names the file
// and where the damaged one went, and the progress that could still be read is played from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "flow/SavedKeys.h"
#include "platform/store/SettingsStore.h"
#include "tests/reliability/HeadlessGame.h"
#include "tests/store/TempFolder.h"

namespace reliability {
namespace {

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DamagedStore, TheGameStartsFromTheProgressThatCanStillBeRead) {
    platform::TempFolder temp;
    const std::filesystem::path file = temp.Path() / "settings.db";
    {
        platform::SettingsStoreOpenResult made = platform::SettingsStore::Open(file);
        ASSERT_TRUE(made.Ok()) << made.warning;
        ASSERT_TRUE(SavedKeys::Write(*made.store, SavedKeys::CurrentLevel, 6));
        ASSERT_TRUE(SavedKeys::Write(*made.store, SavedKeys::UserCoins, 480));
        // Filler after them, on the later pages, one of which is spoiled below.
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(
                made.store->SetString("zz_note_" + std::to_string(i), std::string(200, 'n')));
    }
    std::string bytes = Bytes(file);
    ASSERT_GT(bytes.size(), 8u * 4096u);
    for (std::size_t i = bytes.size() - 3 * 4096; i < bytes.size() - 2 * 4096; ++i)
        bytes[i] = static_cast<char>(0x5A ^ (i * 7));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    GameSetup setup;
    setup.storePath = file.string();
    HeadlessGame game(setup);
    const std::string& warning = game.Engine().StoreWarning();
    EXPECT_NE(warning.find(file.string()), std::string::npos) << warning;
    EXPECT_NE(warning.find("damaged"), std::string::npos) << warning;
    EXPECT_NE(warning.find(".damaged-"), std::string::npos)
        << "where the old file went: " << warning;
    EXPECT_NE(warning.find("could still be read"), std::string::npos) << warning;
    EXPECT_EQ(game.Log().firstLevel, 6);
    EXPECT_EQ(SavedKeys::Read(game.Engine().Store(), SavedKeys::UserCoins), 480);
    EXPECT_TRUE(game.Log().dataErrors.empty());

    // It plays on and keeps what it plays.
    ScriptedPlayer player(1);
    for (int frame = 0; frame < 60 * 60 && game.Log().levelsLoaded < 2; ++frame) {
        player.BeforeFrame(game);
        game.Step();
    }
    EXPECT_EQ(game.Log().levelsLoaded, 2);
    EXPECT_GT(SavedKeys::Read(game.Engine().Store(), SavedKeys::CurrentLevel), 6);
}

}  // namespace
}  // namespace reliability

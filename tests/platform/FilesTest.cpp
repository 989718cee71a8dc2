/*
 * Tests replaceFile, which writes the new bytes to a temporary path given by temporaryFor and then
 * renames it over the target file. The fixture gives every test one path, file(), inside its
 * TempFolder folder. The tests cover four cases, each time checking what remains on disk: a plain
 * write and replace, a throw from the hook that runs before the rename, a temporary file that
 * cannot be created (CreateFileError) and a rename that fails (WriteError).
 */
#include "platform/Files.h"
#include "TempFolder.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ReplaceFile : public testsupport::TempFolder {
protected:
    // Every test works on this one path inside the fixture's folder.
    std::filesystem::path file() const { return folder / "scores.dat"; }
};

TEST_F(ReplaceFile, WritesANewFileAndReplacesAnOldOne)
{
    // The first call finds no old file. The second replaces three bytes with one, so any leftover
    // old bytes would show in the read.
    replaceFile(file(), Bytes{1, 2, 3});
    EXPECT_EQ(readBytes(file()), (Bytes{1, 2, 3}));
    replaceFile(file(), Bytes{9});
    EXPECT_EQ(readBytes(file()), (Bytes{9}));
    // After a successful replace, the temporary file must not be left behind.
    EXPECT_FALSE(std::filesystem::exists(temporaryFor(file())));
}

TEST_F(ReplaceFile, ACrashBeforeTheRenameLeavesTheOldFileWhole)
{
    writeBytes(file(), Bytes(100, 7));
    struct Crash {};
    // The third argument is a hook that replaceFile runs once the temporary file is complete.
    // Throwing from it stands for the process dying before the rename.
    EXPECT_THROW(replaceFile(file(), Bytes(200, 1),
                             [&] {
                                 // The new bytes are complete on disk, beside the old file.
                                 EXPECT_EQ(readBytes(temporaryFor(file())), Bytes(200, 1));
                                 throw Crash{};
                             }),
                 Crash);
    // The throw came out of replaceFile untouched, and the 100 old bytes are still the file's
    // contents.
    EXPECT_EQ(readBytes(file()), Bytes(100, 7));
}

TEST_F(ReplaceFile, AFileThatCannotBeCreatedNamesItselfAndKeepsTheOldOne)
{
    writeBytes(file(), Bytes{5, 5});
    // Something else stands where the temporary file would go.
    std::filesystem::create_directory(temporaryFor(file()));
    try {
        // With a directory on the temporary path, creating the temporary file fails before the
        // real file is touched.
        replaceFile(file(), Bytes{1});
        FAIL() << "no error";
    } catch (const CreateFileError& e) {
        // The message names the target file, not the temporary path, and reason() must not be
        // empty.
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + file().string());
        EXPECT_EQ(e.path(), file());
        EXPECT_FALSE(e.reason().empty());
    }
    EXPECT_EQ(readBytes(file()), (Bytes{5, 5}));
    // replaceFile leaves the blocking directory where it was.
    EXPECT_TRUE(std::filesystem::is_directory(temporaryFor(file())));

    // A missing parent folder also fails at creation, with the same error type.
    EXPECT_THROW(replaceFile(folder / "missing" / "x.dat", Bytes{1}), CreateFileError);
}

TEST_F(ReplaceFile, ARenameThatFailsIsAWriteError)
{
    // A non-empty folder where the file should be cannot be replaced.
    std::filesystem::create_directories(file() / "inside");
    try {
        // The temporary file can be written, but renaming it over a non-empty directory fails.
        replaceFile(file(), Bytes{1});
        FAIL() << "no error";
    } catch (const WriteError& e) {
        EXPECT_STREQ(e.what(), "Stream write error");
        EXPECT_EQ(e.path(), file());
    }
    // Even when the rename fails, the temporary file is removed.
    EXPECT_FALSE(std::filesystem::exists(temporaryFor(file())));
}

} // namespace
} // namespace platform

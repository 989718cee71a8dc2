// What went wrong with a file, in the player's words: the window words the
// errors of the layers below by their kind, not by their English what().

#include "shell/ErrorTexts.h"
#include "platform/Files.h"
#include "resources/SpritePack.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace shell {
namespace {

// Each row pairs an error thrown by the file or sprite-pack layer with the sentence
// errorWithReason makes of it. The wording follows the error's type and PackError kind, so the "x"
// detail given to the read errors never shows. A create error adds its reason in brackets only
// when that reason is not empty. A plain runtime_error falls back to its own what() text.
TEST(ErrorTexts, FileAndPackErrorsAreWordedByTheirKind)
{
    using resources::PackError;
    // The rows hold their errors through shared_ptr<std::exception>, so errors of different types
    // fit one array. Each is then passed by base reference with its real type kept for
    // errorWithReason to tell apart.
    const struct {
        // The error is made through make_shared of its concrete type, so the exception object
        // keeps that type.
        std::shared_ptr<std::exception> error;
        // The exact sentence expected.
        std::string text;
    } rows[] = {
        {std::make_shared<platform::CreateFileError>("/folder/keyscore.dat", ""),
         "Cannot create file /folder/keyscore.dat"},
        {std::make_shared<platform::CreateFileError>("/folder/keyscore.dat",
                                                     "the file is read-only"),
         "Cannot create file /folder/keyscore.dat (the file is read-only)"},
        {std::make_shared<platform::WriteError>("/folder/keyscore.dat", "No space left on device"),
         "Stream write error (No space left on device)"},
        {std::make_shared<resources::OpenFileError>("/folder/keyresources.dat"),
         "Cannot open file /folder/keyresources.dat"},
        {std::make_shared<resources::ReadError>(PackError::Kind::InvalidFormat, "x"),
         "Invalid stream format"},
        {std::make_shared<resources::ReadError>(PackError::Kind::StreamRead, "x"),
         "Stream read error"},
        {std::make_shared<resources::ReadError>(PackError::Kind::MissingProperty, "x",
                                                "TBitmap32List", "Bitmaps"),
         "Error reading TBitmap32List.Bitmaps: Property does not exist"},
        {std::make_shared<std::runtime_error>("something else"), "something else"},
    };
    // EXPECT_EQ rather than an assertion, so one wrong row is reported without hiding the rows
    // after it.
    for (const auto& row : rows)
        EXPECT_EQ(errorWithReason(*row.error), row.text);
}

} // namespace
} // namespace shell
